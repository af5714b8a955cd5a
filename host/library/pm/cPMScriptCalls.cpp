// The playlist manager's script calls: argument conversion by the table's
// kinds, the handlers that live in the dispatcher, and the page's playlist
// list (fill, select, delete, move, the empty list, texts).
#include <cstring>
#include <exception>
#include <new>

#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "PageNames.h"
#include "PmCallKinds.h"
#include "StoreLock.h"
#include "TextTables.h"
#include "UIEngineBinding.h"
#include "UIValues.h"
#include "cPM.h"

#include <exception>
#include <new>
#include "cStore.h"
#include "cUIScript.h"
#include "cUIThumbs.h"

namespace {

void Log(int code, const char* text = nullptr) { LogEvent(pm::kLogSource, code, text); }

// An argument as the table's kind reads it.
struct Argument {
    UIValue value = uivalue::Empty();
    int32_t integer = 0;
    bool flag = false;
    float number = 0;
    std::wstring text;
};

void Convert(pmcalls::Arg kind, const UIValue& in, Argument* out) {
    switch (kind) {
    case pmcalls::Arg::kValue:
        GetUIEngineApi()->ValueCopy(&out->value, &in);
        break;
    case pmcalls::Arg::kInt:
        if (!uivalue::ReadInt(in, &out->integer)) out->integer = 1;
        break;
    case pmcalls::Arg::kFlag: {
        int32_t v = 0;
        out->flag = !uivalue::ReadInt(in, &v) || v != 0;
        break;
    }
    case pmcalls::Arg::kNumber: {
        double d = 0;
        out->number = uivalue::ReadFloat(in, &d) ? static_cast<float>(d) : 1.0f;
        break;
    }
    case pmcalls::Arg::kText:
        out->text = uivalue::ReadText(in);
        break;
    case pmcalls::Arg::kNone:
        break;
    }
}

// An integer argument of a "value" row; false when it is none.
bool IntOf(const UIValue& v, int32_t* out) {
    return uivalue::TypeOf(v) == kUIInt && uivalue::ReadInt(v, out);
}

}  // namespace

// A call of the UI engine: no exception leaves it. One that runs out of
// memory answers nothing, logged, and never keeps the store lock.
bool cPM::OnScriptCall(UIElement element, const char* name, uint32_t argc, const UIValue* argv, UIValue* result) try {
    const pmcalls::Kinds* row = pmcalls::Find(name, argc);
    if (!row) return false;
    Argument args[4];
    for (uint32_t i = 0; i < argc && i < 4; ++i) Convert(row->args[i], argv[i], &args[i]);
    UIValue answer = uivalue::Empty();
    int32_t integer = 0;
    using pmcalls::Call;
    switch (row->call) {
    case Call::RequestThumb:
        if (thumbs_ && thumbs_->RequestThumb(args[0].integer, args[1].text.c_str())) BindThumbnail(args[0].integer);
        break;
    case Call::LPL_SaveView:
        SaveView(args[0].integer, args[1].integer);
        break;
    case Call::LPL_OnEmpty:
        answer = OnListEmpty();
        break;
    case Call::LPL_OnPreChange:
        Log(0, "oprc");
        shared_->playlistState = 1;
        break;
    case Call::LPL_OnChange: {
        Log(237);
        // A number that names no playlist of the list selects nothing.
        PlaylistRow row;
        if (FindPlaylistRow(args[0].integer, &row)) PostToEngine(MSG_ENG_SELECT_PLAYLIST, args[0].integer, 0);
        break;
    }
    case Call::LPL_Delete:
        answer = DeletePlaylist(argv);
        break;
    case Call::LPL_Move:
        answer = MovePlaylist(argv);
        break;
    case Call::LPL_ChangeShuffle:
        ChangeShuffle(args[0].flag);
        break;
    case Call::TreeRebuild:
        TreeRebuild(args[0].integer);
        break;
    case Call::GetIX:
        integer = ItemPosition(args[0].integer);
        break;
    case Call::LockChange:
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), args[0].flag ? 1 : 0);
        break;
    case Call::Command:
        PostToEngine(MSG_ENG_COMMAND, static_cast<WPARAM>(args[0].integer), 0);
        break;
    case Call::OnSeek:
        Seek(args[0].number);
        break;
    case Call::Busy:
        if (params_) params_->scriptFlag = args[0].flag ? 1 : 0;
        Log(198);
        break;
    case Call::GetS:
        answer = GetText(argv);
        break;
    default:
        // The pages of items, the folder tree and the menus answer these as
        // they come; until then the page gets an empty value.
        break;
    }
    for (uint32_t i = 0; i < argc && i < 4; ++i) uivalue::Clear(args[i].value);
    const UIEngineApi* api = GetUIEngineApi();
    switch (row->answer) {
    case pmcalls::Answer::kHandlerValue:
        api->ValueCopy(result, &answer);
        break;
    case pmcalls::Answer::kEmpty: {
        UIValue fresh = uivalue::Empty();
        api->ValueCopy(result, &fresh);
        break;
    }
    case pmcalls::Answer::kFalse: {
        UIValue f = uivalue::Bool(false);
        api->ValueCopy(result, &f);
        uivalue::Clear(f);
        break;
    }
    case pmcalls::Answer::kInteger: {
        UIValue v = uivalue::Int(integer);
        api->ValueCopy(result, &v);
        uivalue::Clear(v);
        break;
    }
    }
    uivalue::Clear(answer);
    return true;
} catch (const std::exception& e) {
    library_.ReleaseExclusiveHeldHere();
    LogEvent(pm::kLogSource, 103, dynamic_cast<const std::bad_alloc*>(&e) ? "memory" : "exception");
    return true;
}

void cPM::SaveView(int32_t a, int32_t b) {
    shared_->viewState.pageValue1 = b;
    shared_->viewState.pageValue2 = a;
    if (instance_ && instance_->callerWindow) PostMessageW(instance_->callerWindow, MSG_CALLER_NOTIFY, 0, 0);
}

void cPM::ChangeShuffle(bool on) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, 289, "%d", on ? 1 : 0);
    shared_->viewState.shuffle = on ? 1 : 0;
    if (!on) return;
    LARGE_INTEGER first, second;
    QueryPerformanceCounter(&first);
    Sleep(0);
    QueryPerformanceCounter(&second);
    shared_->viewState.shuffleSeed =
        static_cast<int32_t>(((static_cast<uint32_t>(first.LowPart) & 0x7FFF) << 16) |
                             (static_cast<uint32_t>(second.LowPart) & 0xFFFF));
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->shuffleValid), 0);
}

void cPM::TreeRebuild(int32_t kindMask) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, 290, "%d", kindMask);
    // A rebuild wipes the items of any other kind of playlist.
    if (shared_->playlistHeader.type != PLT_TREE) return;
    if (shared_->treeKindMask != kindMask) {
        Log(290);
        shared_->treeKindMask = kindMask;
        shared_->playlistDirty = 1;
    }
    std::unique_ptr<Job> job = MakeJob(pm::MSG_PM_REBUILD_TREE, nullptr, nullptr, nullptr,
                                       static_cast<uint8_t>(kindMask));
    PostJob(std::move(job));
}

int32_t cPM::ItemPosition(int32_t itemId) {
    Log(201);
    library_.LockShared();
    const int32_t position = store_->ListIndexOf(&shared_->itemList, itemId);
    library_.UnlockShared();
    return position;
}

void cPM::Seek(float position) {
    if (shared_->playerStatus != 2) return;
    uint32_t bits = 0;
    std::memcpy(&bits, &position, sizeof bits);
    PostToEngine(MSG_ENG_SEEK, bits, 0);
}

UIValue cPM::GetText(const UIValue* argv) {
    const std::wstring section = uivalue::ReadText(argv[0]);
    const std::wstring key = uivalue::ReadText(argv[1]);
    const wchar_t* text = LookupText(section.c_str(), key.c_str());
    return uivalue::Text(text ? text : L"");
}

// ---------------------------------------------------------------------------
// The page's playlist list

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

void cPM::ShowCurrentPlaylist() {
    PlaylistRow row;
    if (!FindPlaylistRow(shared_->currentPlaylist, &row) || !script_) return;
    UIValue r = script_->Call4(page::kShowCurrentPlaylist, uivalue::Int(row.type), uivalue::Text(row.name.c_str()),
                               uivalue::Int(shared_->viewState.shuffle), uivalue::Int(shared_->treeKindMask));
    uivalue::Clear(r);
}

void cPM::AnnouncePlaylistType() {
    PlaylistRow row;
    const int32_t type = FindPlaylistRow(shared_->currentPlaylist, &row) ? row.type : 1;
    if (!script_) return;
    UIValue r = script_->Call1(page::kAnnounceType, uivalue::Int(type));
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
