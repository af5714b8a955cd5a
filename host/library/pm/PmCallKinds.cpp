#include "PmCallKinds.h"

#include "ScriptCallTable.h"

namespace pmcalls {

namespace {
constexpr Arg V = Arg::kValue, I = Arg::kInt, F = Arg::kFlag, N = Arg::kNumber, T = Arg::kText;
constexpr Answer H = Answer::kHandlerValue, E = Answer::kEmpty;
}  // namespace

// Row for row beside scriptcalls::kManagerCalls, which holds the names and counts.
const Kinds kKinds[kRowCount] = {
    {{V}, H, Call::GetPLItem},  // TIS_GetPLItem
    {{V}, H, Call::GetTI},  // TIS_GetTI
    {{I, T}, E, Call::RequestThumb},  // TIS_RequestThumb
    {{V}, H, Call::OnGetTreeItem},  // TIS_OnGetTreeItem
    {{V}, H, Call::OnGetTreeFolder},  // TIS_OnGetTreeFolder
    {{V}, H, Call::OnFillTreeSubFolder},  // TIS_OnFillTreeSubFolder
    {{V, V}, H, Call::PMS},  // TIS_PMS
    {{V, V, V}, E, Call::LPLC},  // TIS_LPLC
    {{I, I}, E, Call::LPL_SaveView},  // TIS_LPL_SaveView
    {{}, H, Call::LPL_OnEmpty},  // TIS_LPL_OnEmpty
    {{}, E, Call::LPL_OnPreChange},  // TIS_LPL_OnPreChange
    {{I}, Answer::kFalse, Call::LPL_OnChange},  // TIS_LPL_OnChange
    {{}, E, Call::LPL_AddNew_Items},  // TIS_LPL_AddNew_Items
    {{}, E, Call::LPL_AddNew_FolderTree},  // TIS_LPL_AddNew_FolderTree
    {{}, H, Call::LPL_AddNew_Folder},  // TIS_LPL_AddNew_Folder
    {{}, H, Call::LPL_AddNew_ZippedFolder},  // TIS_LPL_AddNew_ZippedFolder
    {{V, V}, H, Call::LPL_AddNew_Youtube},  // TIS_LPL_AddNew_Youtube
    {{V, V}, H, Call::LPL_Rename},  // TIS_LPL_Rename
    {{V, V, V}, H, Call::LPL_Delete},  // TIS_LPL_Delete
    {{V, V}, H, Call::LPL_Move},  // TIS_LPL_Move
    {{F}, E, Call::LPL_ChangeShuffle},  // TIS_LPL_ChangeShuffle
    {{I}, E, Call::TreeRebuild},  // TIS_TreeRebuild
    {{V, V}, H, Call::TreePrepareSelected},  // TIS_TreePrepareSelected
    {{}, H, Call::TreeExpand},  // TIS_TreeExpand
    {{V, V}, H, Call::TreeRS},  // TIS_TreeRS
    {{}, H, Call::PL_PrepareSelected},  // TIS_PL_PrepareSelected
    {{V}, H, Call::Menu_Get},  // TIS_Menu_Get
    {{V, V, V, V}, H, Call::Menu_OnList},  // TIS_Menu_OnList
    {{V, V}, H, Call::Menu_OnCheckbox},  // TIS_Menu_OnCheckbox
    {{I}, E, Call::Menu_OnButton},  // TIS_Menu_OnButton
    {{I}, E, Call::Menu_OnRotFlip},  // TIS_Menu_OnRotFlip
    {{}, H, Call::MenuClose},  // TIS_MenuClose
    {{I}, Answer::kInteger, Call::GetIX},  // TIS_GetIX
    {{F}, E, Call::LockChange},  // TIS_LockChange
    {{I}, E, Call::Command},  // TIS_Command
    {{N}, E, Call::OnSeek},  // TIS_OnSeek
    {{I, I, I}, Answer::kInteger, Call::PMC},  // TIS_PMC
    {{V, V}, H, Call::PME},  // TIS_PME
    {{V, V}, H, Call::Drop},  // TIS_Drop
    {{F}, E, Call::Busy},  // TIS_Busy
    {{V, V}, H, Call::GetS},  // TIS_GetS
};

const Kinds* Find(const char* name, uint32_t argc, int* row) {
    const int i = scriptcalls::Find(scriptcalls::kManagerCalls, name);
    if (i < 0 || scriptcalls::kManagerCalls[i].argc != argc) return nullptr;
    if (row) *row = i;
    return &kKinds[i];
}

}  // namespace pmcalls
