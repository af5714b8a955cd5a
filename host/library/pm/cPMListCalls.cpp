// The page's playlist list: its rows (the fill, the current row, the current
// playlist's line) and the script calls on it (select, delete, move, the
// emptied list, adding and renaming, the page's texts).
#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "PageNames.h"
#include "PmScriptCall.h"
#include "StoreLock.h"
#include "TextTables.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIScript.h"

using pm::Log;
using pmcall::IntOf;

bool cPM::ListScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::LPL_OnEmpty:
        c.answer = OnListEmpty();
        return true;
    case Call::LPL_OnPreChange:
        Log(0, "oprc");
        // Busy until the engine loads the selection; the state before is
        // kept for a selection that selects nothing.
        if (preChangeState_ < 0) preChangeState_ = shared_->playlistState;
        shared_->playlistState = 1;
        return true;
    case Call::LPL_OnChange: {
        Log(237);
        // A number that names no playlist of the list selects nothing, and
        // the busy state of the change before it goes again.
        PlaylistRow row;
        bool listed = false;
        {
            storelock::SharedGuard hold(shared_);
            listed = PlaylistRowOf(c.args[0].integer, &row);
        }
        if (listed) {
            PostToEngine(MSG_ENG_SELECT_PLAYLIST, c.args[0].integer, 0);
        } else if (preChangeState_ >= 0) {
            InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&shared_->playlistState), preChangeState_, 1);
        }
        preChangeState_ = -1;
        return true;
    }
    case Call::LPL_Delete:
        c.answer = DeletePlaylist(c.argv);
        return true;
    case Call::LPL_Move:
        c.answer = MovePlaylist(c.argv);
        return true;
    case Call::GetS:
        c.answer = GetText(c.argv);
        return true;
    case Call::LPLC:
        // Nothing to do: the arguments are only copied and released.
        return true;
    case Call::LPL_AddNew_Items:
        AddNewPlaylist(PLT_ITEMS);
        return true;
    case Call::LPL_AddNew_FolderTree:
        AddNewPlaylist(PLT_TREE);
        return true;
    case Call::LPL_AddNew_Folder:
        c.answer = AddNewPickedPlaylist(PICK_FOLDER);
        return true;
    case Call::LPL_AddNew_ZippedFolder:
        c.answer = AddNewPickedPlaylist(PICK_ZIP);
        return true;
    case Call::LPL_AddNew_Youtube:
        c.answer = AddNewLinkPlaylist(c.argv);
        return true;
    case Call::LPL_Rename:
        c.answer = RenamePlaylist(c.argv);
        return true;
    default:
        return false;
    }
}

std::vector<cPM::PlaylistRow> cPM::CollectRows(int* currentPosition) {
    std::vector<PlaylistRow> rows;
    *currentPosition = 0;
    // One walk along the chain: a lookup by position per row would make the
    // fill quadratic in the number of playlists.
    StoreList* list = &shared_->playlistList;
    const int n = list->count;
    rows.reserve(n > 0 ? n : 0);
    int32_t index = list->first;
    for (int i = 0; i < n && index >= 0; ++i) {
        StoreItem* e = store_->GetItem(index);
        if (!e) break;
        const wchar_t* name = store_->GetString(e->text);
        rows.push_back({e->id, e->text2, name ? name : L""});
        if (e->id == shared_->currentPlaylist) *currentPosition = i;
        index = e->next;
    }
    return rows;
}

cPM::CurrentLine cPM::CollectCurrentLine() {
    CurrentLine line;
    line.listed = PlaylistRowOf(shared_->currentPlaylist, &line.row);
    line.shuffle = shared_->viewState.shuffle;
    line.kindMask = shared_->treeKindMask;
    return line;
}

cPM::CurrentLine cPM::ReadCurrentLine() {
    storelock::SharedGuard hold(shared_);
    return CollectCurrentLine();
}

// Page functions are called with no store lock held: a page that calls back
// into a script call that takes the lock would otherwise spin for ever.
void cPM::FillSequence() {
    int current = 0;
    std::vector<PlaylistRow> rows;
    CurrentLine line;
    {
        storelock::SharedGuard hold(shared_);
        rows = CollectRows(&current);
        line = CollectCurrentLine();
    }
    FillPlaylistList(rows, current, line);
}

void cPM::FillPlaylistList(const std::vector<PlaylistRow>& rows, int currentPosition, const CurrentLine& line) {
    for (const PlaylistRow& row : rows) AddPlaylistRow(row);
    SelectPlaylistRow(currentPosition);
    ShowCurrentPlaylist(line);
    InterlockedExchange(&listFilled_, 1);
}

bool cPM::PlaylistRowOf(int32_t number, PlaylistRow* out) {
    int32_t index = -1;
    StoreItem* e = store_->ListFind(&shared_->playlistList, number, &index);
    if (!e || index < 0) return false;
    const wchar_t* name = store_->GetString(e->text);
    *out = {e->id, e->text2, name ? name : L""};
    return true;
}

void cPM::AddPlaylistRow(const PlaylistRow& row) {
    if (!script_) return;
    UIValue r = script_->Call3(page::kAddPlaylistRow, uivalue::Int(row.number), uivalue::Int(row.type),
                               uivalue::Text(row.name.c_str()));
    int32_t answer = 1;
    if (!uivalue::ReadInt(r, &answer)) answer = 1;
    uivalue::Clear(r);
    LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "row:%d", answer);
}

void cPM::SelectPlaylistRow(int position) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "sc:%d", position);
    if (!script_) return;
    UIValue r = script_->Call1(page::kSelectPlaylistRow, uivalue::Int(position));
    uivalue::Clear(r);
}

void cPM::ShowCurrentPlaylist(const CurrentLine& line) {
    if (!line.listed || !script_) return;
    UIValue r = script_->Call4(page::kShowCurrentPlaylist, uivalue::Int(line.row.type),
                               uivalue::Text(line.row.name.c_str()), uivalue::Int(line.shuffle),
                               uivalue::Int(line.kindMask));
    uivalue::Clear(r);
}

void cPM::AnnouncePlaylistType(const CurrentLine& line) {
    if (!script_) return;
    UIValue r = script_->Call1(page::kAnnounceType, uivalue::Int(line.listed ? line.row.type : 1));
    uivalue::Clear(r);
}

UIValue cPM::DeletePlaylist(const UIValue* argv) {
    Log(239);
    int32_t position = 0, replacement = 0, extra = 0;
    // A destructive call whose position is no integer changes nothing.
    if (!IntOf(argv[0], &position)) {
        Log(239, "pos!");
        return uivalue::Empty();
    }
    if (!IntOf(argv[1], &replacement)) replacement = 1;
    if (!IntOf(argv[2], &extra)) extra = 1;
    library_.LockExclusive();
    LogEventFormat(ActiveEventLog, pm::kLogSource, 239, "n:%d x:%d p:%d r:%d", shared_->playlistList.count, extra,
                   position, replacement);
    int32_t index = -1;
    StoreItem* e = store_->ListAt(&shared_->playlistList, position, &index);
    if (!e || index < 0) {
        LogEvent(0, 4, nullptr);
        if (ActiveEventLog && ActiveEventLog->block) ActiveEventLog->block->scriptErrorSeen = 1;
        library_.UnlockExclusive();
        return uivalue::Empty();
    }
    const int32_t number = e->id;
    wchar_t path[cLibrary::kPathChars];
    if (library_.GetViewFilePath(path, number)) DeleteFileW(path);
    if (library_.GetPlaylistFilePath(path, number)) DeleteFileW(path);
    if (number == shared_->currentPlaylist) {
        replacementPlaylist_ = replacement;
        PostToEngine(MSG_ENG_PLAYLIST_DELETED, 0, 0);
    }
    const int32_t removed = store_->ListRemoveAt(&shared_->playlistList, position);
    if (StoreItem* r = store_->GetItem(removed)) {
        store_->FreeString(r->text);
        store_->FreeItem(removed);
    }
    shared_->playlistListDirty = 1;
    library_.UnlockExclusive();
    return uivalue::Empty();
}

UIValue cPM::OnListEmpty() {
    Log(238);
    library_.LockExclusive();
    // The page's word is not enough: only a list that is empty under the
    // lock gets the demo playlists (rows of its own are not sent again).
    if (shared_->playlistList.count != 0) {
        LogEventFormat(ActiveEventLog, pm::kLogSource, 238, "n:%d", shared_->playlistList.count);
        library_.UnlockExclusive();
        return uivalue::Empty();
    }
    shared_->currentPlaylist = -1;
    const int32_t first = library_.CreateDemoPlaylists();
    int current = 0;
    std::vector<PlaylistRow> rows = CollectRows(&current);
    PostToEngine(MSG_ENG_SELECT_PLAYLIST, first, 0);
    library_.UnlockExclusive();
    // The rows go to the page once the write lock is released.
    for (const PlaylistRow& row : rows) AddPlaylistRow(row);
    SelectPlaylistRow(0);
    return uivalue::Int(first);
}

UIValue cPM::MovePlaylist(const UIValue* argv) {
    int32_t position = 0, direction = 0;
    if (!IntOf(argv[0], &position)) position = 1;
    if (!IntOf(argv[1], &direction)) direction = 1;
    library_.LockExclusive();
    StoreList* list = &shared_->playlistList;
    const int32_t index = store_->ListRemoveAt(list, position);
    if (StoreItem* record = index >= 0 ? store_->GetItem(index) : nullptr) {
        const int target = direction < 0 ? position - 1 : position + 1;
        const bool moves = direction != 0 && target >= 0 && target <= list->count;
        store_->ListInsertAt(list, moves ? target : position, record, index);
    }
    shared_->playlistListDirty = 1;
    library_.UnlockExclusive();
    return uivalue::Empty();
}

UIValue cPM::GetText(const UIValue* argv) {
    const std::wstring section = uivalue::ReadText(argv[0]);
    const std::wstring key = uivalue::ReadText(argv[1]);
    const wchar_t* text = LookupText(section.c_str(), key.c_str());
    return uivalue::Text(text ? text : L"");
}
