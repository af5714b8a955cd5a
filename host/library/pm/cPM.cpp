#include "cPM.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FilePicker.h"
#include "HostGlobals.h"
#include "ImportPairs.h"
#include "ItemRows.h"
#include "MediaKind.h"
#include "PageNames.h"
#include "PathList.h"
#include "ProgressText.h"
#include "StoreLock.h"
#include "TextTables.h"
#include "ThumbBind.h"
#include "UIThumbPage.h"
#include "UIValues.h"
#include "cStore.h"
#include "cUIScript.h"
#include "cUIThumbs.h"

using pm::Log;

namespace {

// Exchanging 0 for 0 leaves the value unchanged and returns it, which gives an atomic read with a
// full memory barrier.
int32_t AtomicRead(volatile int32_t* v) {
    return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(v), 0, 0);
}

// Gives an empty string for a missing translation, so callers can pass the result on without a
// null test.
const wchar_t* TextOr(const wchar_t* section, const wchar_t* key) {
    const wchar_t* t = LookupText(section, key);
    return t ? t : L"";
}

}  // namespace

bool pm::PageGoingAway() {
    if (!ActiveEventLog || !ActiveEventLog->block) return false;
    // One byte: a plain volatile read is whole on this processor.
    return *static_cast<volatile uint8_t*>(&ActiveEventLog->block->uiState) == 3;
}

using pm::PageGoingAway;

// A job owns its three lists, so they are freed on each path that drops it: done, stale, not
// posted or still queued at the end. Code that frees a list earlier must set the pointer to null.
cPM::Job::~Job() {
    DeletePathList(folders);
    DeletePathList(zips);
    DeletePathList(files);
}

cPM::cPM(int instanceIndex, HWND uiWindow, cUIScript* script, cStore* store, EngineParams* params,
         InstanceBlock* instance)
    : instanceIndex_(instanceIndex),
      params_(params),
      instance_(instance),
      store_(store),
      uiWindow_(uiWindow),
      script_(script) {
    shared_ = store ? store->shared() : nullptr;
    if (shared_) shared_->uiSeenPlayerStatus = -1;
    thumbs_ = new cUIThumbs(params, instance, &library_, store, shared_, uiWindow);
    thumbPage_ = new UIThumbPage(script);
    if (!thumbs_->Start()) Log(27, "thumbs!");
    Log(27);
}

cPM::~cPM() {
    StopThumbnails();
    delete thumbPage_;
    ReleaseStoreState();
    Log(30);
}

void cPM::ReleaseStoreState() {
    if (storeReleased_) return;
    storeReleased_ = true;
    library_.ReleaseShuffleOrder();
    library_.ReleaseTexts();
}

void cPM::Delete() {
    if (entries_ > 0) {
        // The UI host may close the store and free the page before the call
        // below us returns: what the destructor does with them is done now.
        ReleaseStoreState();
        deletePending_ = true;
        return;
    }
    delete this;
}

// May be called before destruction. The pointer is set to null, so the destructor's own call then
// does nothing and Start skips the blobs.
void cPM::StopThumbnails() {
    if (!thumbs_) return;
    thumbs_->Stop();
    delete thumbs_;
    thumbs_ = nullptr;
}

iPlaylistManager* CreatePlaylistManager(const PlaylistManagerArgs& a) {
    return new cPM(a.instanceIndex, a.uiWindow, a.script, a.store, a.params, a.instance);
}

// ---------------------------------------------------------------------------
// Start and stop

void cPM::Start(const void* samples, uint32_t samplesSize, const void* blobA, uint32_t blobASize,
                const void* blobB, uint32_t blobBSize) {
    Log(10);
    if (!shared_) return;
    library_.Attach(store_, params_, instance_);
    // The manager's jobs end with the manager, not with the engine.
    library_.SetStopFlag(&stopWord_);
    library_.LoadSamples(samples, samplesSize);
    if (thumbs_)
        thumbs_->SetBlobs(static_cast<const uint8_t*>(blobA), blobASize, static_cast<const uint8_t*>(blobB),
                          blobBSize);

    // The emptiness test is repeated under the lock: the engine may fill the
    // list between a look without it and the lock.
    bool madeDemo = false;
    if (shared_->playlistList.count == 0) {
        library_.LockExclusive();
        if (shared_->playlistList.count == 0) {
            shared_->currentPlaylist = library_.CreateDemoPlaylists();
            library_.SavePlaylistList();
            madeDemo = true;
        }
        library_.UnlockExclusive();
    }

    if (storelock::TryLockShared(shared_)) {
        int current = 0;
        std::vector<PlaylistRow> rows = CollectRows(&current);
        const CurrentLine line = CollectCurrentLine();
        library_.UnlockShared();
        FillPlaylistList(rows, current, line);
        shared_->uiSeenPlayerStatus = -1;
        shared_->uiSeenPlaylistState = -1;
        if (HostMode == kHostBlackBackground && params_ && params_->firstSelectionSent == 0) {
            AnnouncePlaylistType(line);
            shared_->playlistState = 1;
            PostToEngine(MSG_ENG_SELECT_PLAYLIST, shared_->currentPlaylist, 1);
            params_->firstSelectionSent = 1;
        } else {
            Log(208);
            library_.LockShared();
            SetMarks(0);
            library_.UnlockShared();
            RefreshView();
        }
    } else {
        AnnouncePlaylistType(ReadCurrentLine());
        shared_->playlistState = 1;
    }
    if (madeDemo) PostToEngine(MSG_ENG_SELECT_PLAYLIST, shared_->currentPlaylist, 0);

    threadStarted_ = StartThread();
    if (!threadStarted_ || !ready_.WaitReady(thread)) Log(45, "thread!");
    if (res::Failed(timer_.Start(uiWindow_))) Log(11, "timer!");
    Log(11);
}

uint32_t cPM::Run() {
    HMODULE module = shared_ ? shared_->uiModule : nullptr;
    if (res::Failed(Create(module))) Log(45, "window!");
    Log(45);
    ready_.SignalReady();
    MSG msg;
    bool endThread = false;
    while (!endThread) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        if (msg.hwnd == nullptr &&
            (msg.message == pm::MSG_PM_ADD_PICKED || msg.message == pm::MSG_PM_ADD_TREE_ROOTS ||
             msg.message == pm::MSG_PM_REBUILD_TREE)) {
            std::unique_ptr<Job> job(reinterpret_cast<Job*>(msg.lParam));
            // A job that runs out of memory ends as a logged failure, never
            // with the thread, and never keeping the store lock.
            try {
                if (job) {
                    if (job->kind == pm::MSG_PM_REBUILD_TREE)
                        RebuildTree(*job, &endThread);
                    else
                        RunJob(*job);
                }
            } catch (const std::exception& e) {
                EndCaught(e);
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Jobs still queued own their lists.
    while (PeekMessageW(&msg, nullptr, pm::MSG_PM_ADD_PICKED, pm::MSG_PM_REBUILD_TREE, PM_REMOVE))
        if (msg.hwnd == nullptr) delete reinterpret_cast<Job*>(msg.lParam);
    if (hwnd) DestroyWindow(hwnd);
    hwnd = nullptr;
    UnregisterClassW(className, module);
    Log(46);
    return 0;
}

void cPM::EndCaught(const std::exception& e) {
    library_.ReleaseExclusiveHeldHere();
    Log(103, dynamic_cast<const std::bad_alloc*>(&e) ? "memory" : "exception");
}

bool cPM::Stop() {
    if (stopped_) return threadsEnded_;
    stopped_ = true;
    Log(13);
    // Called from inside the file dialog's modal loop: the dialog closes as
    // a Cancel would, and its pick is dropped once it has returned.
    if (picker_) picker_->Cancel();
    __atomic_store_n(&stopWord_, 1, __ATOMIC_SEQ_CST);
    bool ended = true;
    if (!timer_.Stop(threadStopMs_)) {
        Log(316, "hung");
        ended = false;
    }
    Log(316);
    if (thread && !StopThread(threadStopMs_)) {
        Log(317, "hung");
        ended = false;
    }
    Log(317);
    threadsEnded_ = ended;
    if (!shared_) return ended;
    // A thread that runs on may hold the store lock: no page call and no
    // wait for the lock then, and the page's view value stays as stored.
    if (!ended) {
        Log(14, "left");
        return false;
    }
    // A page that is gone, or that answers no integer, leaves the stored
    // view value as it was.
    if (script_ && !PageGoingAway()) {
        UIValue r = script_->Call0(page::kViewValue);
        int32_t v = 0;
        if (uivalue::ReadInt(r, &v) && uivalue::TypeOf(r) == kUIInt) shared_->viewState.pageValue1 = v;
        uivalue::Clear(r);
    }
    // The engine marks a deleted current playlist with -1; the replacement
    // the page chose is taken only when it names a playlist of the list.
    if (shared_->currentPlaylist <= 0 && replacementPlaylist_ > 0) {
        library_.LockExclusive();
        int32_t index = -1;
        if (shared_->currentPlaylist <= 0 && store_->ListFind(&shared_->playlistList, replacementPlaylist_, &index) &&
            index >= 0)
            shared_->currentPlaylist = replacementPlaylist_;
        else
            LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "repl!%d", replacementPlaylist_);
        library_.UnlockExclusive();
    }
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 0);
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->editHold), 0);
    Log(14);
    return true;
}

void cPM::PostToEngine(UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD engine = shared_ ? shared_->engineThreadId : 0;
    // A message that cannot be posted is logged and lost; there is no retry, and callers are not
    // told.
    if (!engine || !PostThreadMessageW(engine, message, wParam, lParam)) Log(pm::kEvNote, "post!");
}

// ---------------------------------------------------------------------------
// Window messages

// Under the read lock: the page's mark on the item `markedId` only (0: none).
void cPM::SetMarks(int32_t markedId) {
    StoreList* list = &shared_->itemList;
    int32_t index = list->first;
    for (int i = 0; i < list->count && index >= 0; ++i) {
        StoreItem* it = store_->GetItem(index);
        if (!it) break;
        // Each item is written, not just the marked one, so an old mark disappears in the same
        // walk: ids 4, 7 and 9 with markedId 7 give 0, 1, 0.
        it->item.mark = markedId > 0 && it->id == markedId ? 1 : 0;
        index = it->next;
    }
}

// Called from the UI host's window procedure: no exception leaves it.
void cPM::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) try {
    if (!shared_) return;
    switch (message) {
    case WM_TIMER:
        if (wParam == cTimerThread::kTimerId) OnStatusTimer();
        break;
    case WM_COPYDATA:
        ImportPairs(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        break;
    case MSG_UI_THUMB_READY:
        BindThumbnail(static_cast<int32_t>(wParam));
        break;
    case MSG_UI_PLAYLIST_LOADED: {
        Log(192);
        if (listFilled() < 1) FillSequence();
        Log(195);
        editing_ = 0;
        ShowCurrentPlaylist(ReadCurrentLine());
        RefreshView();
        break;
    }
    case MSG_UI_CURRENT_ITEM: {
        Log(196);
        Log(208);
        const int32_t id = static_cast<int32_t>(wParam);
        library_.LockShared();
        SetMarks(0);
        Log(206);
        SetMarks(id);
        const int32_t position = store_->ListIndexOf(&shared_->itemList, id);
        library_.UnlockShared();
        ShowCurrentItemAt(id, position);
        break;
    }
    case MSG_UI_ITEM_TITLE:
    case MSG_UI_ITEM_KIND: {
        const bool title = message == MSG_UI_ITEM_TITLE;
        Log(190, title ? "1" : "2");
        const int32_t id = static_cast<int32_t>(wParam);
        std::wstring text;
        int category = 0;
        bool found = false;
        {
            storelock::SharedGuard hold(shared_);
            if (StoreItem* it = library_.FindItem(id)) {
                found = true;
                if (title) {
                    const wchar_t* t = store_->GetString(it->text2);
                    text = t ? t : L"";
                } else {
                    category = itemrows::RowClass(itemrows::KindOf(*it));
                }
            }
        }
        if (found && script_) {
            UIValue r = title ? script_->Call2(page::kItemTitle, uivalue::Int(id), uivalue::Text(text.c_str()))
                              : script_->Call2(page::kItemKind, uivalue::Int(id), uivalue::Int(category));
            uivalue::Clear(r);
        }
        break;
    }
    case MSG_UI_IMPORT_TITLE: {
        Log(191);
        PlaylistRow row;
        bool listed = false;
        {
            storelock::SharedGuard hold(shared_);
            listed = PlaylistRowOf(static_cast<int32_t>(wParam), &row);
        }
        if (listed && script_) {
            UIValue r = script_->Call2(page::kPlaylistName, uivalue::Int(row.number), uivalue::Text(row.name.c_str()));
            uivalue::Clear(r);
        }
        break;
    }
    case MSG_UI_SETTINGS_APPLIED:
        Log(193);
        if (script_) {
            UIValue r = script_->Call0(page::kSettingsApplied);
            uivalue::Clear(r);
        }
        shared_->playerStatus = 1;
        break;
    case MSG_UI_PAGE_VALUE:
        if (script_) {
            UIValue r = script_->Call1(page::kPageValue, uivalue::Int(static_cast<int32_t>(wParam)));
            uivalue::Clear(r);
        }
        break;
    case MSG_UI_ITEMS_ADDED:
        ReportItemsAdded(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
        break;
    case MSG_UI_TREE_CHANGED:
        if (script_) {
            UIValue r = script_->Call0(page::kTreeChanged);
            uivalue::Clear(r);
        }
        break;
    default:  // MSG_UI_ITEM_PROBE and the rest: nothing here
        break;
    }
} catch (const std::exception& e) {
    EndCaught(e);
}

// Under the lock: the import's playlist is still the current one, and loaded.
bool cPM::ImportTargetStill(int32_t playlist) {
    return shared_->playlistHeader.type == PLT_ITEMS && AtomicRead(&shared_->playlistLoaded) > 0 &&
           shared_->currentPlaylist == playlist && playlist >= 0;
}

// The sender always gets the default window procedure's answer; a payload
// that is not whole pairs within its byte count adds nothing. The pairs go
// in by chunks with the write lock released between, so a big payload does
// not keep the engine from the store; the import ends where the store's
// reserve begins, or where the playlist stopped being current.
void cPM::ImportPairs(const COPYDATASTRUCT* data) {
    // Nothing is imported while no item playlist is loaded (after the
    // current one was deleted, for one).
    if (!data || shared_->playlistHeader.type != PLT_ITEMS || AtomicRead(&shared_->playlistLoaded) <= 0) return;
    std::vector<importpairs::Pair> pairs;
    const importpairs::Error e = importpairs::Parse(data->lpData, data->cbData, &pairs);
    if (e != importpairs::Error::kNone) {
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "cpd!%d", static_cast<int>(e));
        return;
    }
    if (pairs.empty()) {
        ReportItemsAdded(shared_->itemList.count, 0);  // an empty text: nothing added, as the page is told
        return;
    }
    const int32_t playlist = shared_->currentPlaylist;
    int32_t base = -1, added = 0;
    size_t next = 0;
    const char* ended = nullptr;
    while (next < pairs.size() && !ended) {
        if (next > 0) Sleep(1);  // a waiter gets the lock between chunks
        library_.LockExclusive();
        // The playlist may have changed while we parsed or slept.
        if (!ImportTargetStill(playlist)) {
            ended = "cpd:stale";
        } else {
            // Under the exclusive lock the store may keep its summaries.
            cStoreCore::Batch batch(*store_);
            if (base < 0) base = shared_->itemList.count;
            const size_t end = std::min(pairs.size(), next + pm::kImportPairsPerHold);
            for (; next < end && !ended; ++next) {
                if (!store_->HasRoom(cStoreCore::kItemPool, pm::kImportReserveItemBlocks) ||
                    !store_->HasRoom(cStoreCore::kStringPool, pm::kImportReserveStringBlocks)) {
                    ended = "cpd:full";
                    break;
                }
                if (!AddImportedItem(pairs[next])) ended = "cpd:full";
                else ++added;
            }
        }
        library_.UnlockExclusive();
    }
    if (ended) LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "%s %d/%d", ended, added,
                              static_cast<int>(pairs.size()));
    // Items of a playlist the page no longer shows are not reported to it.
    if (base >= 0 && (!ended || std::strcmp(ended, "cpd:full") == 0)) ReportItemsAdded(base, added);
}

// Under the exclusive lock: one pair as an item at the end of the list;
// false (nothing kept) when the store has no room for it.
bool cPM::AddImportedItem(const importpairs::Pair& p) {
    int32_t index = -1;
    StoreItem* it = store_->AllocItem(&index);
    if (index < 0) return false;
    const int32_t a = store_->AddString(p.path.data(), p.path.size());
    const int32_t b = store_->AddString(p.title.data(), p.title.size());
    if (a < 0 || b < 0) {
        store_->FreeString(a);
        store_->FreeString(b);
        store_->FreeItem(index);
        return false;
    }
    it->id = ++shared_->lastItemId;
    it->text = a;
    it->text2 = b;
    it->item.parentEntry = 0;
    it->item.mediaKind[0] = SRC_FILE;
    it->item.mediaKind[1] = MEDIA_VIDEO;
    it->item.flags = 0x10;
    store_->ListAppend(&shared_->itemList, it, index);
    shared_->playlistDirty = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Status poll

void cPM::StatusText(float a, float b, const wchar_t* text) {
    if (!script_) return;
    UIValue r = script_->Call3(page::kStatusText, uivalue::Float(a), uivalue::Float(b), uivalue::Text(text));
    uivalue::Clear(r);
}

bool cPM::GetCurrentItemText(std::wstring* text) {
    Log(194);
    text->clear();
    storelock::SharedGuard hold(shared_);
    if (StoreItem* it = library_.FindItem(shared_->currentItemId)) {
        const wchar_t* t = store_->GetString(shared_->playlistHeader.type == PLT_TREE ? it->text : it->text2);
        if (t) {
            *text = t;
            return true;
        }
    }
    return false;
}

void cPM::BusyText() {
    wchar_t text[260] = {};
    const int count = shared_->progressCount, pending = shared_->progressPending;
    const int both[2] = {count, pending};
    // The type byte of the loaded playlist: no unlocked walk of the list.
    switch (shared_->playlistHeader.type) {
    case PLT_ITEMS:
        // With 12 and 30, a format "%d of %d" gives "12 of 30". A format with only one conversion
        // is not used as one, and "12/30" follows its text.
        pmtext::FormatNumbers(text, 260, TextOr(pm::kSectionProgress, pm::kKeyItemsProgress), both, 2);
        break;
    case PLT_FOLDER:
    case PLT_ZIP:
        pmtext::FormatNumbers(text, 260, TextOr(pm::kSectionProgress, pm::kKeyFolderProgress), &count, 1);
        break;
    case PLT_TREE:
        pmtext::FormatNumbers(text, 260, TextOr(pm::kSectionProgress, pm::kKeyTreeProgress), both, 2);
        break;
    case PLT_YOUTUBE:
        pmtext::FormatNumbers(text, 260, TextOr(pm::kSectionProgress, pm::kKeyImportProgress), &count, 1);
        break;
    // Other types leave the buffer as it was initialised, so the page gets an empty text.
    default:
        break;
    }
    StatusText(0, 0, text);
}

void cPM::LoadingText() {
    // Read once, so the test for 0 and the number shown cannot disagree while the engine changes
    // the value.
    const int value = shared_->loadingValue;
    if (value == 0) {
        StatusText(0, 0, TextOr(pm::kSectionShared, pm::kKeyLoading));
        return;
    }
    wchar_t text[260] = {};
    pmtext::FormatNumbers(text, 260, TextOr(pm::kSectionShared, pm::kKeyLoadingNumber), &value, 1);
    StatusText(0, 0, text);
}

// The page's status with the list's length as the store has it now.
void cPM::ReportStatus(int32_t playerStatus, int32_t playlistState) {
    const int32_t t = shared_->playlistHeader.type;
    const int32_t n = shared_->itemList.count;
    if (script_) {
        UIValue r = script_->Call4(page::kStatus, uivalue::Int(playerStatus), uivalue::Int(playlistState),
                                   uivalue::Int(t), uivalue::Int(n));
        uivalue::Clear(r);
    }
    snapPlayerStatus_ = playerStatus, snapPlaylistState_ = playlistState, snapType_ = t, snapCount_ = n;
}

void cPM::OnStatusTimer() {
    const int32_t s = shared_->playerStatus;
    const int32_t l = shared_->playlistState;
    enum Stage { kDispatch, kBusy, kProgress, kLoading, kDone } next = kDispatch;
    if (s != shared_->uiSeenPlayerStatus || l != shared_->uiSeenPlaylistState) {
        if (s != snapPlayerStatus_ || l != snapPlaylistState_ ||
            shared_->playlistHeader.type != snapType_ || shared_->itemList.count != snapCount_)
            ReportStatus(s, l);
        if (shared_->uiSeenPlaylistState == 2 && shared_->uiSeenPlayerStatus != s) {
            shared_->uiSeenPlayerStatus = s;
            int32_t act = s;
            if (act == 3) {
                shared_->playerStatus = 2;
                shared_->uiSeenPlayerStatus = 2;
                act = 2;
            }
            std::wstring text;
            if (act == 2) {
                if (AtomicRead(&shared_->playlistLoaded) > 0 && GetCurrentItemText(&text))
                    StatusText(shared_->playTime, 0, text.c_str());
            } else if (act == 6) {
                if (l != 0) StatusText(0, 0, L"");
            } else if (act == 0) {
                StatusText(0, 0, TextOr(pm::kSectionShared, pm::kKeyNothingPlaying));
            }
        }
        if (shared_->uiSeenPlaylistState == l) {
            next = kDispatch;
        } else {
            shared_->uiSeenPlaylistState = l;
            if (l == 0) {
                StatusText(0, 0, TextOr(pm::kSectionShared, pm::kKeyEmptyList));
                next = kLoading;
            } else if (l == 2) {
                std::wstring text;
                if (GetCurrentItemText(&text)) StatusText(shared_->playTime, 0, text.c_str());
                next = kProgress;
            } else {
                next = kBusy;
            }
        }
    }
    if (next == kDispatch) next = l == 2 ? kProgress : kBusy;
    if (next == kBusy) {
        if (l != 1) {
            next = kLoading;
        } else {
            if (++tick_ % 2 == 0) return;
            BusyText();
            return;
        }
    }
    if (next == kProgress) {
        if (s != 2 && s != 5) {
            next = kLoading;
        } else {
            if (PageGoingAway() || !script_) return;
            UIValue r = script_->Call1(page::kProgress, uivalue::Float(shared_->playProgress * 100.0));
            uivalue::Clear(r);
            return;
        }
    }
    if (next == kLoading) {
        if (s != 1) return;
        if (++tick_ % 2 == 0) return;
        LoadingText();
    }
}
