// How the playlist manager reads the arguments of each of its script calls
// and what it answers, row for row beside the table of names and counts
// (scriptcalls::kManagerCalls). Names compare exactly (case and length); a
// known name with another argument count is not answered here.
#pragma once

#include <cstdint>

namespace pmcalls {

enum class Arg : uint8_t {
    kNone = 0,
    kValue,   // handed on as a copy
    kInt,     // an integer; 1 when it does not read as one
    kFlag,    // false only when it reads as the integer 0
    kNumber,  // a double passed on as a float; 1.0 when it does not read as one
    kText,    // a wide text
};

enum class Answer : uint8_t {
    kHandlerValue = 0,  // whatever the handler gives
    kEmpty,             // a fresh value: undefined to the page
    kFalse,             // boolean false
    kInteger,           // the handler's integer
};

// One id per row, in the order the dispatcher tests them.
enum class Call : uint8_t {
    GetPLItem, GetTI, RequestThumb, OnGetTreeItem, OnGetTreeFolder, OnFillTreeSubFolder, PMS, LPLC,
    LPL_SaveView, LPL_OnEmpty, LPL_OnPreChange, LPL_OnChange, LPL_AddNew_Items, LPL_AddNew_FolderTree,
    LPL_AddNew_Folder, LPL_AddNew_ZippedFolder, LPL_AddNew_Youtube, LPL_Rename, LPL_Delete, LPL_Move,
    LPL_ChangeShuffle, TreeRebuild, TreePrepareSelected, TreeExpand, TreeRS, PL_PrepareSelected, Menu_Get,
    Menu_OnList, Menu_OnCheckbox, Menu_OnButton, Menu_OnRotFlip, MenuClose, GetIX, LockChange, Command,
    OnSeek, PMC, PME, Drop, Busy, GetS,
};

struct Kinds {
    Arg args[4];
    Answer answer;
    Call call;
};

constexpr int kRowCount = 41;
extern const Kinds kKinds[kRowCount];

// The kinds for this name and argument count, or null; `row` gets the row.
const Kinds* Find(const char* name, uint32_t argc, int* row = nullptr);

}  // namespace pmcalls
