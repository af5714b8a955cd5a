/*
 * Resolves the name of a page script call to a constant row that gives its argument count, the
 * type expected of each argument, the kind of answer and the call code. Find walks the table from
 * the top and returns a pointer into it, so callers must not free the row. The table is constant,
 * so lookups need no lock and no setup.
 */
#include "ScriptCallTable.h"

#include <cstring>

namespace pmcalls {

namespace {
// One-letter names keep each row on a single line; the unnamed namespace keeps them out of other
// sources.
constexpr Arg V = Arg::kValue, I = Arg::kInt, F = Arg::kFlag, N = Arg::kNumber, T = Arg::kText;
constexpr Answer H = Answer::kHandlerValue, E = Answer::kEmpty;
}  // namespace

// The number in a row must match the list in its braces, since Find compares only the number. The
// array size is fixed by kRowCount: a row too many does not compile, and a row too few leaves a
// last entry without a name, which Find would still measure.
const Row kRows[kRowCount] = {
    {"TIS_GetPLItem", 1, {V}, H, Call::GetPLItem},
    {"TIS_GetTI", 1, {V}, H, Call::GetTI},
    {"TIS_RequestThumb", 2, {I, T}, E, Call::RequestThumb},
    {"TIS_OnGetTreeItem", 1, {V}, H, Call::OnGetTreeItem},
    {"TIS_OnGetTreeFolder", 1, {V}, H, Call::OnGetTreeFolder},
    {"TIS_OnFillTreeSubFolder", 1, {V}, H, Call::OnFillTreeSubFolder},
    {"TIS_PMS", 2, {V, V}, H, Call::PMS},
    {"TIS_LPLC", 3, {V, V, V}, E, Call::LPLC},
    {"TIS_LPL_SaveView", 2, {I, I}, E, Call::LPL_SaveView},
    {"TIS_LPL_OnEmpty", 0, {}, H, Call::LPL_OnEmpty},
    {"TIS_LPL_OnPreChange", 0, {}, E, Call::LPL_OnPreChange},
    {"TIS_LPL_OnChange", 1, {I}, Answer::kFalse, Call::LPL_OnChange},
    {"TIS_LPL_AddNew_Items", 0, {}, E, Call::LPL_AddNew_Items},
    {"TIS_LPL_AddNew_FolderTree", 0, {}, E, Call::LPL_AddNew_FolderTree},
    {"TIS_LPL_AddNew_Folder", 0, {}, H, Call::LPL_AddNew_Folder},
    {"TIS_LPL_AddNew_ZippedFolder", 0, {}, H, Call::LPL_AddNew_ZippedFolder},
    {"TIS_LPL_AddNew_Youtube", 2, {V, V}, H, Call::LPL_AddNew_Youtube},
    {"TIS_LPL_Rename", 2, {V, V}, H, Call::LPL_Rename},
    {"TIS_LPL_Delete", 3, {V, V, V}, H, Call::LPL_Delete},
    {"TIS_LPL_Move", 2, {V, V}, H, Call::LPL_Move},
    {"TIS_LPL_ChangeShuffle", 1, {F}, E, Call::LPL_ChangeShuffle},
    {"TIS_TreeRebuild", 1, {I}, E, Call::TreeRebuild},
    {"TIS_TreePrepareSelected", 2, {V, V}, H, Call::TreePrepareSelected},
    {"TIS_TreeExpand", 0, {}, H, Call::TreeExpand},
    {"TIS_TreeRS", 2, {V, V}, H, Call::TreeRS},
    {"TIS_PL_PrepareSelected", 0, {}, H, Call::PL_PrepareSelected},
    {"TIS_Menu_Get", 1, {V}, H, Call::Menu_Get},
    {"TIS_Menu_OnList", 4, {V, V, V, V}, H, Call::Menu_OnList},
    {"TIS_Menu_OnCheckbox", 2, {V, V}, H, Call::Menu_OnCheckbox},
    {"TIS_Menu_OnButton", 1, {I}, E, Call::Menu_OnButton},
    {"TIS_Menu_OnRotFlip", 1, {I}, E, Call::Menu_OnRotFlip},
    {"TIS_MenuClose", 0, {}, H, Call::MenuClose},
    {"TIS_GetIX", 1, {I}, Answer::kInteger, Call::GetIX},
    {"TIS_LockChange", 1, {F}, E, Call::LockChange},
    {"TIS_Command", 1, {I}, E, Call::Command},
    {"TIS_OnSeek", 1, {N}, E, Call::OnSeek},
    {"TIS_PMC", 3, {I, I, I}, Answer::kInteger, Call::PMC},
    {"TIS_PME", 2, {V, V}, H, Call::PME},
    {"TIS_Drop", 2, {V, V}, H, Call::Drop},
    {"TIS_Busy", 1, {F}, E, Call::Busy},
    {"TIS_GetS", 2, {V, V}, H, Call::GetS},
};

// Null comes back for a null name, an unknown name and a wrong argument count alike, so a caller
// cannot tell them apart.
const Row* Find(const char* name, uint32_t argc) {
    if (!name) return nullptr;
    size_t length = std::strlen(name);
    for (const Row& row : kRows) {
        // Comparing lengths first keeps a prefix from matching: TIS_LPL_AddNew_Folder has 21
        // characters and TIS_LPL_AddNew_FolderTree 25. The first equal name decides, so a second
        // row with the same name and another count would not be reached.
        if (std::strlen(row.name) == length && std::memcmp(row.name, name, length) == 0)
            return row.argc == argc ? &row : nullptr;
    }
    return nullptr;
}

}  // namespace pmcalls
