// Every script call the library page makes, with its fixed argument count:
// the seven the UI host answers itself and the 41 of the playlist manager,
// in the order its dispatcher tests them. The page's bridge declares the
// same list; a test holds the two together.
#pragma once

#include <cstdint>
#include <cstring>

struct ScriptCallName {
    const char* name;
    uint32_t argc;
};

namespace scriptcalls {

constexpr ScriptCallName kHostCalls[] = {
    {"DOG1", 1},
    {"DOG2", 1},
    {"TIS_OnView", 1},
    {"TIS_OnMore", 0},
    {"TIS_OnVolume", 1},
    {"TIS_OnFrameReady", 0},
    {"TIS_OnFrameLoaded", 0},
};

constexpr ScriptCallName kManagerCalls[] = {
    {"TIS_GetPLItem", 1},
    {"TIS_GetTI", 1},
    {"TIS_RequestThumb", 2},
    {"TIS_OnGetTreeItem", 1},
    {"TIS_OnGetTreeFolder", 1},
    {"TIS_OnFillTreeSubFolder", 1},
    {"TIS_PMS", 2},
    {"TIS_LPLC", 3},
    {"TIS_LPL_SaveView", 2},
    {"TIS_LPL_OnEmpty", 0},
    {"TIS_LPL_OnPreChange", 0},
    {"TIS_LPL_OnChange", 1},
    {"TIS_LPL_AddNew_Items", 0},
    {"TIS_LPL_AddNew_FolderTree", 0},
    {"TIS_LPL_AddNew_Folder", 0},
    {"TIS_LPL_AddNew_ZippedFolder", 0},
    {"TIS_LPL_AddNew_Youtube", 2},
    {"TIS_LPL_Rename", 2},
    {"TIS_LPL_Delete", 3},
    {"TIS_LPL_Move", 2},
    {"TIS_LPL_ChangeShuffle", 1},
    {"TIS_TreeRebuild", 1},
    {"TIS_TreePrepareSelected", 2},
    {"TIS_TreeExpand", 0},
    {"TIS_TreeRS", 2},
    {"TIS_PL_PrepareSelected", 0},
    {"TIS_Menu_Get", 1},
    {"TIS_Menu_OnList", 4},
    {"TIS_Menu_OnCheckbox", 2},
    {"TIS_Menu_OnButton", 1},
    {"TIS_Menu_OnRotFlip", 1},
    {"TIS_MenuClose", 0},
    {"TIS_GetIX", 1},
    {"TIS_LockChange", 1},
    {"TIS_Command", 1},
    {"TIS_OnSeek", 1},
    {"TIS_PMC", 3},
    {"TIS_PME", 2},
    {"TIS_Drop", 2},
    {"TIS_Busy", 1},
    {"TIS_GetS", 2},
};

static_assert(sizeof kHostCalls / sizeof kHostCalls[0] == 7, "the UI host answers seven names");
static_assert(sizeof kManagerCalls / sizeof kManagerCalls[0] == 41, "the playlist manager answers 41 names");

// The row of `name` in `table`, compared over its full length; -1 when none.
template <size_t N>
int Find(const ScriptCallName (&table)[N], const char* name) {
    if (!name) return -1;
    const size_t length = strlen(name);
    for (size_t i = 0; i < N; ++i)
        if (strlen(table[i].name) == length && memcmp(table[i].name, name, length) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace scriptcalls
