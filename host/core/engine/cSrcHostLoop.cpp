// The engine thread's message loop: start-up (desktop-level window,
// settings, message window, engineReady, first layer), the running loop with
// its timer round and MSG_ENG_* handlers, the exits, the dormant loop and its
// resumption.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "EngineMessages.h"
#include "EngineSeams.h"
#include "EventRecorder.h"
#include "FileHelpers.h"
#include "HostGlobals.h"
#include "MediaKind.h"
#include "StoreLock.h"
#include "cMediaLayer.h"
#include "cSettingsFile.h"
#include "cSrcHost.h"

namespace {

constexpr double kShortFade = 0.30000001192092896;  // the single-precision 0.3
constexpr int kVolumeMax = 10000;
// A muted volume keeps its level: 4000 is stored as 104000 while muted and goes back to 4000
// afterwards. Values above kVolumeMax therefore mean muted.
constexpr int kMuteOffset = 100000;
constexpr int kVolumeStep = 1000;

// Sequentially consistent store for flags in the shared block that other threads look at; the old
// value is not needed.
void Exchange(volatile int32_t* word, int32_t value) { __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST); }

bool StoreErrorSet(EngineSharedBlock* shared) { return __atomic_load_n(&shared->storeError, __ATOMIC_SEQ_CST) != 0; }

// ShowCursor keeps a counter and not a state, so an exit path should pass through here just once.
void ShowCursorAgain() {
    if (HostMode == kHostFullScreen) ShowCursor(TRUE);
}

// A saved path that can still be played: a file with content, or a web video.
bool SavedItemUsable(const wchar_t* path, const ViewState& view) {
    // Paths of up to five characters are refused: "C:\a" has four and fails, "C:\a.b" has six and
    // goes on to the file check.
    if (!path || wcslen(path) <= 5) return false;
    MediaKind kind;
    memcpy(&kind, view.mediaKind, sizeof kind);
    return QueryFileSize(path) > 0 || IsWebVideo(kind);
}

}  // namespace

// ------------------------------------------------------------ settings

void cSrcHost::ReadSettings() {
    auto* file = static_cast<cSettingsFile*>(settings);
    SettingsValues values;
    // Without a settings file the defaults of SettingsValues go into the shared block, so its
    // fields are filled either way.
    if (file) file->ReadSettings(&values);
    shared_->currentPlaylist = values.currentPlaylist;
    // An overlong folder is cut to kLastFolderMax characters. The terminator is written at index
    // n, so the array needs room for one character more than that.
    const size_t n = std::min(values.lastFolder.size(), SettingsValues::kLastFolderMax);
    wmemcpy(shared_->lastFolder, values.lastFolder.c_str(), n);
    shared_->lastFolder[n] = L'\0';
    shared_->volume = values.volume;
    shared_->viewOption = values.viewOption;
}

void cSrcHost::WriteSettings() {
    auto* file = static_cast<cSettingsFile*>(settings);
    if (!file) return;
    SettingsValues values;
    values.currentPlaylist = shared_->currentPlaylist;
    // The bounded length keeps the read inside the array even if the text in the shared block has
    // lost its terminator.
    values.lastFolder.assign(shared_->lastFolder, wcsnlen(shared_->lastFolder, shared::kLastFolderChars - 1));
    values.volume = shared_->volume;
    values.viewOption = shared_->viewOption;
    file->WriteSettings(values);
}

// ------------------------------------------------------------ the loop

Result cSrcHost::LoadCurrentPlaylist() { return library.LoadPlaylist(); }

// Moves the thread through its states: start-up, running, leaving, dormant, resumed, and running
// again. A return ends the engine's loop for good. The inner steps signal this by their results
// or, for a cancelled library load, by cancelled_.
void cSrcHost::MessageLoop() {
    cancelled_ = false;
    if (!StartUp()) return;
    for (;;) {
        const WPARAM w = RunningLoop();
        // EndAfterCancel has already destroyed the layers and stopped the sandwich, so just the
        // window is left. Going through LeaveRunningLoop would tear down a second time and save
        // the state of a load that did not finish.
        if (cancelled_) {
            CloseOwnWindow();
            return;
        }
        if (LeaveRunningLoop(w) == Exit::kEnd) return;
        if (!DormantLoop()) return;
        Resume();
    }
}

// Brings the engine from a bare thread to its first layer. False means the thread has to end and
// what was opened here has been closed again. The sandwich comes first because layers copy its
// window, and the settings come before engineReady so that whoever waits for it finds them loaded.
bool cSrcHost::StartUp() {
    LogEvent(logTag, 154, nullptr);
    // Stored before engineReady is set, so whoever sees the engine ready also finds the thread to
    // post to.
    __atomic_store_n(&shared_->engineThreadId, static_cast<uint32_t>(GetCurrentThreadId()), __ATOMIC_SEQ_CST);
    sandwich.rect = {bounds.left, bounds.top, bounds.width, bounds.height};
    sandwich.Start();
    ReadSettings();
    // Nothing but the sandwich exists at this point, so it alone is undone. engineReady is not set
    // on this path.
    if (res::Failed(cBaseWindow::Create(params->engineModule))) {
        sandwich.Stop();
        return false;
    }
    Exchange(&shared_->engineReady, 1);
    reachedReady_ = true;
    quick = instance ? instance->quickStart : 0;
    paused = 0;

    {
        // The shared hold ends with this block, before the exclusive lock is requested below;
        // still holding it there would make the thread wait for itself.
        storelock::SharedGuard lock(&shared_->storeLock);
        if (!PlaylistExists(shared_->currentPlaylist)) {
            StoreItem* first = store.ListAt(&shared_->playlistList, 0, nullptr);
            // With no playlist at all there is nothing to play.
            shared_->currentPlaylist = first ? first->id : -1;
        }
    }
    if (params->shortFades) ExitFadeSeconds = kShortFade;

    // Held exclusively from the choice of the item to the creation of its layer, so the list
    // cannot change in between. Layers retired meanwhile are merely queued, and their threads are
    // joined after the unlock.
    library.LockExclusive();
    if (HostMode != kHostBlackBackground && shared_->currentPlaylist < 0) {
        shared_->playlistState = 0;
        currentLayer = CreateEmptyLayer(quick, true);
    } else if (HostMode != kHostBlackBackground) {
        // Stays set while the playlist is loaded and the first layer chosen; it is cleared near
        // the end of start-up.
        Exchange(&shared_->changeLock, 1);
        const bool restored = library.LoadViewState();
        const ViewState& view = shared_->viewState;
        if (restored && SavedItemUsable(library.currentItemText(), view)) {
            LogEvent(logTag, 158, nullptr);
            // The saved item starts before the playlist is loaded, so a long load does not delay
            // the picture. The code below then checks whether the loaded list still contains it.
            currentLayer = CreateResumeLayer(quick);
            if (LoadCurrentPlaylist() == res::kCancelled) {
                sandwich.BeginFadeOut();
                if (currentLayer && HostMode != kHostBlackBackground)
                    currentLayer->RequestFadeOut(HostMode == kHostWallpaper ? 4 : 5);
                shared_->playerStatus = 0;
                sandwich.WaitFadeOut();
                // The layer's thread takes the store lock in its handlers, so the lock is released
                // before FreeLayer waits for that thread.
                library.UnlockExclusive();
                FreeLayer(currentLayer);
                currentLayer = nullptr;
                sandwich.Stop();
                ShowCursorAgain();
                sandwich.EndFadeOut();
                CloseOwnWindow();
                return false;
            }
            if (shared_->itemList.count > 0) {
                shared_->playlistState = 2;
                StoreItem* found = nullptr;
                // Types 1 to 3 look the saved item up by id, types 4 and 10 by its path. For any
                // other type nothing is found, and the first item replaces the resumed layer.
                const int type = library.GetPlaylistType(shared_->currentPlaylist);
                if (type >= 1 && type <= 3) found = FindListItem(view.currentItemId);
                else if (type == 4 || type == 10) found = FindItemByPath(library.currentItemText());
                if (found) {
                    library.SetCurrentItem(found->id);
                } else {
                    // The resumed item is not in the loaded list, so its layer fades out and the
                    // first item starts from the beginning.
                    RetireAll();
                    const int32_t id = library.FirstItemId();
                    currentLayer = CreateItemLayer(FindListItem(id), 0, false, quick, false, true);
                    library.SetCurrentItem(id);
                }
            } else {
                shared_->playlistState = 0;
                RetireAll();
                currentLayer = CreateEmptyLayer(quick, true);
            }
        } else {
            if (LoadCurrentPlaylist() == res::kCancelled) {
                shared_->playerStatus = 0;
                library.UnlockExclusive();
                FreeLayer(currentLayer);
                currentLayer = nullptr;
                sandwich.Stop();
                ShowCursorAgain();
                CloseOwnWindow();
                return false;
            }
            // The saved position belongs to the saved item. If that item is not in the list, the
            // first one is taken at position 0, and an empty list ends in an empty layer.
            StoreItem* item = restored ? FindListItem(view.currentItemId) : nullptr;
            const int32_t position = item ? view.playPosition : 0;
            if (!item) item = FindListItem(library.FirstItemId());
            currentLayer = CreateItemLayer(item, position, false, quick, false, true);
            library.SetCurrentItem(item ? item->id : 0);
            shared_->playlistState = shared_->itemList.count > 0 ? 2 : 0;
        }
    }
    library.UnlockExclusive();
    // RetireAll may have pushed layers out of the ring while the lock was held; they can be joined
    // now.
    DestroyEvicted();

    // Matches just a resumed layer that survived the check against the list. It was built without
    // an item, so it now gets the id and the data that depend on the item.
    if (currentLayer && currentLayer->itemId == 0 && currentLayer->resume) {
        storelock::SharedGuard lock(&shared_->storeLock);
        currentLayer->itemId = shared_->currentItemId;
        // Made before the playlist was loaded: its item updates belong to
        // the playlist as loaded now.
        currentLayer->playlistNumber = shared_->currentPlaylist;
        currentLayer->loadGeneration = library.loadGeneration();
        if (StoreItem* item = FindListItem(currentLayer->itemId)) {
            if (currentLayer->PlayerInfo0()) item->item.flags43 |= 2;
            else item->item.flags43 &= ~2;
        }
        currentLayer->UpdateTimedFlag();
    }
    // The layer's thread has been running since its creation and may have reached one of these
    // states already, in which case the duration and status are published from here.
    if (currentLayer && (currentLayer->state == 1 || currentLayer->state == 3)) {
        shared_->playTime = currentLayer->Duration();
        shared_->playerStatus = 2;
    }
    Exchange(&shared_->changeLock, 0);
    PostToUi(MSG_UI_PLAYLIST_LOADED, 0);
    return true;
}

// Returns the wParam of the message that ended the loop, and LeaveRunningLoop reads it as the exit
// code. For a timer exit that is the timer id, so the id must not coincide with one of the
// kShutdown codes. Both request flags start at 0, so a shutdown served before a resume has no
// effect now.
WPARAM cSrcHost::RunningLoop() {
    shutdownRequested = resumeRequested = 0;
    ClearHandshake();
    loopWatch.Start();
    SetTimer(hwnd, kEngineTimerId, kEngineTimerMs, nullptr);
    LogEvent(logTag, 37, nullptr);
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return msg.wParam;
        if (got == -1) return 0;
        // Thread messages have no window and would be lost in dispatching, so every message is
        // handled here first. Window messages still go on to the window procedure, including the
        // one that ends the loop.
        const bool leave = Handle(msg);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        DestroyEvicted();  // every handler has released the store lock by now
        if (leave || cancelled_) return msg.wParam;
    }
}

// Layers are identified by number and not by pointer, so a late message from a retired or
// destroyed layer matches neither slot and is dropped.
bool cSrcHost::LayerNamed(LPARAM number, cMediaLayer* layer) const {
    return layer && layer->layerNumber == static_cast<int32_t>(number);
}

// Handles one message; true ends the running loop. The two layer slots change over by a handshake:
// MSG_ENG_LAYER_5 prepares a held next layer, MSG_ENG_LAYER_3 reports that one ready, and
// MSG_ENG_LAYER_6 reports the current one ended. Whichever of the last two arrives second triggers
// the promotion.
bool cSrcHost::Handle(const MSG& msg) {
    const WPARAM w = msg.wParam;
    switch (msg.message) {
    case WM_TIMER:
        return w == kEngineTimerId && TimerRound();
    case MSG_ENG_GOTO_ITEM: {
        LogEvent(logTag, 159, nullptr);
        storelock::SharedGuard lock(&shared_->storeLock);
        // An id from another list or an old message names nothing.
        if (FindListItem(static_cast<int32_t>(w))) GoToItem(static_cast<int32_t>(w), quick);
        return false;
    }
    case MSG_ENG_SET_QUICK:
        SetQuick(w != 0);
        return false;
    case MSG_ENG_PLAY_FIRST: {
        LogEvent(logTag, 166, nullptr);
        RetireAll();
        storelock::SharedGuard lock(&shared_->storeLock);
        // For an empty list the id is 0: an empty layer is created, and 0 is published as the
        // current item.
        const int32_t id = FirstId();
        currentLayer = CreateItemLayer(FindListItem(id), 0, false, quick, false, false);
        Publish(id);
        PostToUi(MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(id));
        return false;
    }
    case MSG_ENG_SELECT_PLAYLIST:
        SelectPlaylist(static_cast<int32_t>(w), msg.lParam != 0);
        return false;
    case MSG_ENG_LIST_CHANGED:
        ListChanged(true);
        return false;
    case MSG_ENG_PLAYLIST_DELETED:
        PlaylistDeleted(true);
        return false;
    case MSG_ENG_COMMAND:
        switch (w) {
        case kEngCommandStop:
            LogEvent(logTag, 176, nullptr);
            // With this flag the wallpaper goes dormant in LeaveRunningLoop and can be resumed;
            // without it the thread ends.
            shutdownRequested = 1;
            return true;
        case kEngCommandPause:
            LogEvent(logTag, 175, nullptr);
            if (currentLayer) PostThreadMessageW(currentLayer->threadId, MSG_LAYER_TOGGLE_PAUSE, 0, 0);
            return false;
        case kEngCommandPrevious:
        case kEngCommandNext: {
            LogEvent(logTag, w == kEngCommandPrevious ? 177 : 178, nullptr);
            // Stepping changes shared_->currentItemId, which GoToItem then reads. Both happen
            // under one hold of the lock, so no other writer can slip in between.
            storelock::SharedGuard lock(&shared_->storeLock);
            if (w == kEngCommandPrevious) library.StepBack();
            else library.StepForward();
            GoToItem(shared_->currentItemId, quick);
            PostToUi(MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(shared_->currentItemId));
            return false;
        }
        default:
            return false;
        }
    case MSG_ENG_SEEK:
        if (currentLayer && currentLayer->ControlWindow())
            PostMessageW(currentLayer->ControlWindow(), MSG_PLAYER_SEEK, w, 0);
        return false;
    case MSG_ENG_ITEM_SETTINGS:
        if (currentLayer) {
            library.LockExclusive();
            if (currentLayer->RefreshSettings()) PostToUi(MSG_UI_SETTINGS_APPLIED, 0);
            library.UnlockExclusive();
        }
        return false;
    case MSG_ENG_SET_LAYER_VALUE:
        // Kept in the instance block as well, because FillCommon copies it from there into later
        // layers.
        if (instance) instance->layerValue = static_cast<int32_t>(w);
        if (currentLayer) {
            currentLayer->SetLayerValue(static_cast<int32_t>(w));
            if (currentLayer->Still() && currentLayer->ControlWindow())
                PostMessageW(currentLayer->ControlWindow(), MSG_PLAYER_VALUE, 0, 0);
        }
        return false;
    case MSG_ENG_VOLUME:
        ApplyVolume();
        return false;
    case MSG_ENG_MENU_COMMAND: {
        LogEventFormat(ActiveEventLog, logTag, 179, "%x", static_cast<unsigned>(w));
        const DWORD self = GetCurrentThreadId();
        // The command is in the low 16 bits of wParam; whatever the upper half holds is ignored.
        switch (static_cast<int>(w & 0xFFFF)) {
        // Posted to the own thread and not carried out here, so a menu choice takes the same path
        // as a command from outside, including the exit from the loop for Stop.
        case kMenuStop: PostThreadMessageW(self, MSG_ENG_COMMAND, kEngCommandStop, 0); break;
        case kMenuPrevious: PostThreadMessageW(self, MSG_ENG_COMMAND, kEngCommandPrevious, 0); break;
        case kMenuPause: PostThreadMessageW(self, MSG_ENG_COMMAND, kEngCommandPause, 0); break;
        case kMenuNext: PostThreadMessageW(self, MSG_ENG_COMMAND, kEngCommandNext, 0); break;
        case kMenuVolumeDown:
        case kMenuVolumeUp:
        case kMenuMute:
            VolumeStep(static_cast<int>(w & 0xFFFF));
            ApplyVolume();
            PostToUi(MSG_UI_VOLUME_CHANGED, 0);
            break;
        default: break;
        }
        return false;
    }
    case MSG_ENG_LAYER_1:
        sandwich.Cover();
        return false;
    case MSG_ENG_LAYER_2: {
        // Only the layers the engine holds may ask for a new item.
        if (!LayerNamed(msg.lParam, currentLayer) && !LayerNamed(msg.lParam, nextLayer)) return false;
        // Both layers are stopped without a fade, since a fresh current layer for the next item
        // replaces them at once.
        RetireNow(nextLayer);
        RetireNow(currentLayer);
        {
            storelock::SharedGuard lock(&shared_->storeLock);
            const int32_t id = library.NextItemId();
            currentLayer = CreateItemLayer(FindListItem(id), 0, false, quick, false, false);
            Publish(id);
            PostToUi(MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(id));
        }
        ClearHandshake();
        return false;
    }
    case MSG_ENG_LAYER_3:
        if (LayerNamed(msg.lParam, nextLayer)) {
            // The current layer ended earlier and was waiting for this one, so the change happens
            // now. Otherwise the flag waits for MSG_ENG_LAYER_6.
            if (currentEnded) PromoteNext(false);
            else nextReady = 1;
        }
        return false;
    case MSG_ENG_LAYER_4:
        // An immediate promotion does not wait for the current layer to end, and the new layer
        // gets no resume message.
        if (LayerNamed(msg.lParam, nextLayer)) PromoteNext(true);
        return false;
    case MSG_ENG_LAYER_5:
        if (!LayerNamed(msg.lParam, currentLayer) && !LayerNamed(msg.lParam, nextLayer)) return false;
        RetireNow(nextLayer);
        // A next layer that sends this about itself has just been retired, and no successor is
        // made for it. Only a request from the current layer prepares a new one.
        if (LayerNamed(msg.lParam, currentLayer)) {
            storelock::SharedGuard lock(&shared_->storeLock);
            nextLayerItemId = library.NextItemId();
            // Created as held: it is not announced in the shared block and waits for the resume
            // message from PromoteNext.
            nextLayer = CreateItemLayer(FindListItem(nextLayerItemId), 0, true, quick, false, false);
        }
        return false;
    case MSG_ENG_LAYER_6:
        if (LayerNamed(msg.lParam, currentLayer)) {
            if (nextReady) PromoteNext(false);
            else currentEnded = 1;
        }
        return false;
    case MSG_ENG_KEY:
        switch (w) {
        case VK_LEFT: PostMessageW(hwnd, MSG_ENG_COMMAND, kEngCommandPrevious, 0); break;
        case VK_RIGHT: PostMessageW(hwnd, MSG_ENG_COMMAND, kEngCommandNext, 0); break;
        case VK_UP: PostMessageW(hwnd, MSG_ENG_MENU_COMMAND, kMenuVolumeUp, 0); break;
        case VK_DOWN: PostMessageW(hwnd, MSG_ENG_MENU_COMMAND, kMenuVolumeDown, 0); break;
        default: break;
        }
        return false;
    case MSG_ENG_SHUTDOWN:
        // A zero wParam is the request to resume, which has a meaning in the dormant loop only.
        if (w == 0) return false;
        LogEvent(logTag, 180, nullptr);
        shutdownRequested = 1;
        return true;
    case MSG_ENG_SET_PAUSE:
        paused = w != 0;
        LogEvent(logTag, paused ? 182 : 183, nullptr);
        if (currentLayer) PostThreadMessageW(currentLayer->threadId, MSG_LAYER_SET_PAUSE, w, 0);
        return false;
    case MSG_ENG_PLAYER_POKE:
        if (currentLayer && currentLayer->DisplayWindow())
            PostMessageW(currentLayer->DisplayWindow(), MSG_PLAYER_DISPLAY_POKE, 0, 0);
        return false;
    case MSG_ENG_REFRESH_TEXTS:
        if (currentLayer) seam::RefreshOverlayTexts(currentLayer);
        return false;
    default:
        return false;
    }
}

// The instance block keeps the choice for the next StartUp, while the member applies to layers
// created from now on. This also works while dormant, when there is no current layer to inform.
void cSrcHost::SetQuick(bool on) {
    if (instance) instance->quickStart = on;
    quick = on;
    if (currentLayer) PostThreadMessageW(currentLayer->threadId, MSG_LAYER_SET_QUICK, quick, 0);
}

// Periodic check; true leaves the running loop. The store error is tested before anything is
// reopened or saved. These exits do not set shutdownRequested, so by themselves they end the
// thread instead of making it dormant.
bool cSrcHost::TimerRound() {
    if (StoreErrorSet(shared_)) return true;
    store.Reopen();
    if ((instance && instance->stopRequest) || stopFlag) return true;
    SaveDirty();
    if (HostMode != kHostWallpaper) return false;
    if (sandwich.CheckParent() != cSandwich::ParentState::kLost) return false;
    // The shell restarted and took the window's parent with it.
    if (!sandwich.Restart()) return false;
    // The old layers were given the lost window in their blocks, so they are stopped and the
    // current item is created again for the new one, from its beginning.
    RetireNow(nextLayer);
    RetireNow(currentLayer);
    ClearHandshake();
    storelock::SharedGuard lock(&shared_->storeLock);
    currentLayer = CreateItemLayer(FindListItem(shared_->currentItemId), 0, false, false, true, false);
    return false;
}

// Takes the store lock separately for each file, so callers must have released their own hold. A
// store error keeps both files untouched.
void cSrcHost::SaveDirty() {
    if (StoreErrorSet(shared_)) return;
    if (shared_->playlistDirty) {
        storelock::SharedGuard lock(&shared_->storeLock);
        library.SavePlaylist();
    }
    if (shared_->playlistListDirty) {
        storelock::SharedGuard lock(&shared_->storeLock);
        library.SavePlaylistList();
    }
}

// A negative number, such as the -1 that stands for no playlist, is answered without a search.
bool cSrcHost::PlaylistExists(int32_t number) {
    return number >= 0 && store.ListFind(&shared_->playlistList, number, nullptr) != nullptr;
}

// Follows the item links from the head of the list; the caller holds the store lock. The count
// bounds the walk, so a damaged chain cannot loop forever. The comparison is exact, including
// case, and among duplicates the first item wins.
StoreItem* cSrcHost::FindItemByPath(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    int32_t at = shared_->itemList.first;
    for (int32_t n = 0; n < shared_->itemList.count && at >= 0; ++n) {
        StoreItem* item = store.GetItem(at);
        if (!item) break;
        const wchar_t* text = store.GetString(item->text);
        if (text && wcscmp(text, path) == 0) return item;
        at = item->next;
    }
    return nullptr;
}

void cSrcHost::NewShuffleSeed() {
    LARGE_INTEGER first, second;
    QueryPerformanceCounter(&first);
    Sleep(0);
    QueryPerformanceCounter(&second);
    // The first reading supplies the upper half without the sign bit, the second the lower 16
    // bits. Readings ending in 0x5678 and 0xABCD give 0x5678ABCD. The mask keeps the seed from
    // becoming negative.
    const uint32_t high = (static_cast<uint32_t>(first.LowPart) * 65536u) & 0x7FFF0000u;
    shared_->viewState.shuffleSeed = static_cast<int32_t>(high | (second.LowPart & 0xFFFFu));
    // Invalidated after the new seed is stored, so an order built from now on uses that seed.
    Exchange(&shared_->shuffleValid, 0);
}

// Picks the saved item if its file is still usable and the list contains its id, otherwise the
// first item, or 0 for an empty list. The view state and the playlist must both have been loaded
// before.
int32_t cSrcHost::ResumeChoice(bool restored) {
    const ViewState& view = shared_->viewState;
    if (restored && SavedItemUsable(library.currentItemText(), view) && FindListItem(view.currentItemId))
        return view.currentItemId;
    return FirstId();
}

// Switches to another playlist while holding the store lock exclusively. `first` leaves out saving
// and unloading, as there is no earlier playlist to put away. Each way out releases the lock; on a
// cancelled load EndAfterCancel does it.
void cSrcHost::SelectPlaylist(int32_t number, bool first) {
    LogEvent(logTag, 160, nullptr);
    library.LockExclusive();
    // Thread messages carry no sender: a number that names no playlist
    // leaves everything as it is.
    if (!PlaylistExists(number)) {
        library.UnlockExclusive();
        LogEventFormat(ActiveEventLog, logTag, 161, "%d none", number);
        return;
    }
    if (!first) {
        // The old playlist is saved while currentPlaylist still names it and its layers are still
        // in place. Saving after the change of number below would mix the two playlists.
        library.SaveViewState();
        library.SavePlaylist();
        shared_->playlistState = 1;
        RetireAll();
        shared_->playerStatus = 1;
        library.UnloadPlaylist();
    } else {
        // A first selection normally finds no layer; one that exists must
        // not be lost when the new one takes its place.
        RetireNow(nextLayer);
        RetireFading(currentLayer, 3);
        shared_->playlistState = 1;
        shared_->playerStatus = 1;
    }
    shared_->currentPlaylist = number;
    const bool restored = library.LoadViewState();
    if (LoadCurrentPlaylist() == res::kCancelled) {
        EndAfterCancel();
        return;
    }
    int32_t position = 0;
    if (shared_->itemList.count > 0) {
        shared_->playlistState = 2;
        const int32_t id = ResumeChoice(restored);
        // The saved position applies to the saved item; a fallback to a different one starts at 0.
        if (restored && id == shared_->viewState.currentItemId) {
            LogEvent(logTag, 158, nullptr);
            position = shared_->viewState.playPosition;
        }
        library.SetCurrentItem(id);
    } else {
        shared_->playlistState = 0;
    }
    StoreItem* item = FindListItem(shared_->currentItemId);
    // The current id may name nothing in the new list. The first item is tried then, and for an
    // empty list this gives an empty layer.
    if (!item) {
        item = FindListItem(FirstId());
        position = 0;
    }
    currentLayer = CreateItemLayer(item, position, false, quick, first, false);
    PostToUi(MSG_UI_PLAYLIST_LOADED, 0);
    library.UnlockExclusive();
    LogEvent(logTag, 161, nullptr);
}

// Tears down after a cancelled load. It is entered with the exclusive lock held and gives it back.
// SelectPlaylist has retired both slots by then, so destroying the ring reaches all its layers.
// cancelled_ makes the running loop return, and MessageLoop then closes the window.
void cSrcHost::EndAfterCancel() {
    sandwich.BeginFadeOut();
    shared_->playerStatus = 0;
    sandwich.WaitFadeOut();
    // Layer threads take the store lock: it is free before they are joined.
    library.UnlockExclusive();
    DestroyRetiredLayers();
    sandwich.Stop();
    ShowCursorAgain();
    sandwich.EndFadeOut();
    cancelled_ = true;
}

// Brings the current item into line with an edited list. The dormant loop passes false for
// `running`, so the item is published but no layer is made.
void cSrcHost::ListChanged(bool running) {
    LogEvent(logTag, 162, nullptr);
    storelock::SharedGuard lock(&shared_->storeLock);
    if (shared_->itemList.count > 0) {
        NewShuffleSeed();
        shared_->playlistState = 2;
    }
    // Compared by path and not by id: as long as the path is still listed, its item becomes
    // current under whatever id it has now, and the running layer plays on undisturbed.
    if (StoreItem* same = FindItemByPath(library.currentItemText())) {
        Publish(same->id);
    } else {
        const int32_t id = FirstId();
        Publish(id);
        // With an empty list the id is 0, and the running layer gives way to an empty one.
        if (running) GoToItem(id, quick);
    }
    PostToUi(MSG_UI_PLAYLIST_LOADED, 0);
    // Cleared last, when the published current item fits the list again.
    Exchange(&shared_->changeLock, 0);
}

// Leaves the engine without playlist and layer: the number becomes -1, and both slots stay empty
// until a later message creates a layer. Status 6 has to be set after RetireAll, which writes 5.
void cSrcHost::PlaylistDeleted(bool running) {
    LogEvent(logTag, 165, nullptr);
    library.LockExclusive();
    shared_->playlistState = 0;
    if (running) RetireAll();
    shared_->playerStatus = 6;
    library.UnloadPlaylist();
    shared_->currentPlaylist = -1;
    library.UnlockExclusive();
}

// Muting adds 100000 and unmuting takes it off, so 4000 becomes 104000 and then 4000 again. A step
// first removes the mute: up from 104000 gives 5000. Results are kept within 0..10000, so up from
// 9500 gives 10000.
void cSrcHost::VolumeStep(int command) {
    int32_t v = shared_->volume;
    if (command == kMenuMute) {
        v = v <= kVolumeMax ? v + kMuteOffset : v - kMuteOffset;
    } else {
        if (v > kVolumeMax) v -= kMuteOffset;
        v += command == kMenuVolumeUp ? kVolumeStep : -kVolumeStep;
        v = std::max(0, std::min(kVolumeMax, v));
    }
    shared_->volume = v;
}

void cSrcHost::ApplyVolume() {
    if (!currentLayer) return;
    const int32_t v = shared_->volume;
    // A stored 5000 becomes 0.5. A muted value lies above kVolumeMax and, like a negative one,
    // gives silence.
    currentLayer->SetVolume(v >= 0 && v <= kVolumeMax ? static_cast<float>(v) / kVolumeMax : 0.0f);
}

// ------------------------------------------------------------ the exits

cSrcHost::Exit cSrcHost::LeaveRunningLoop(WPARAM w) {
    // There are three ways out: the end-thread code stops everything without a fade, full screen
    // and the other non-wallpaper modes save and end, and the wallpaper fades out and may go
    // dormant. In all of them the settings, view state and dirty playlists are saved before the
    // loop is left.
    LogEvent(logTag, 38, nullptr);
    KillTimer(hwnd, kEngineTimerId);
    ExitFadeSeconds = w == kShutdownShortFade ? kShortFade : 1.0;
    if (w == kShutdownEndThread) {
        {
            storelock::SharedGuard lock(&shared_->storeLock);
            library.SaveViewState();
        }
        WriteSettings();
        RetireNow(currentLayer);
        RetireNow(nextLayer);
        SaveDirty();
        FinalTeardown();
        return Exit::kEnd;
    }
    if (HostMode == kHostWallpaper) RetireFading(currentLayer, 4);
    else if (HostMode == kHostFullScreen) RetireFading(currentLayer, 5);
    else RetireNow(currentLayer);
    RetireNow(nextLayer);

    if (HostMode != kHostWallpaper) {
        // Full screen has no sandwich fade to wait for, so the thread sleeps for the length of the
        // layer's fade: 1000 ms, or 300 ms for the short one.
        if (HostMode == kHostFullScreen) Sleep(static_cast<DWORD>(ExitFadeSeconds * 1000));
        WriteSettings();
        {
            storelock::SharedGuard lock(&shared_->storeLock);
            library.SaveViewState();
        }
        SaveDirty();
        FinalTeardown();
        return Exit::kEnd;
    }

    // Saving takes place between the start of the fade and the wait for its end, so the file work
    // runs while the picture fades.
    sandwich.BeginFadeOut();
    shared_->playerStatus = 0;
    WriteSettings();
    {
        storelock::SharedGuard lock(&shared_->storeLock);
        library.SaveViewState();
    }
    SaveDirty();
    sandwich.WaitFadeOut();
    // The fade is over and no store lock is held, so the layer threads can be joined. They go
    // before the sandwich, whose window their blocks refer to.
    DestroyRetiredLayers();
    sandwich.Stop();
    ShowCursorAgain();
    sandwich.EndFadeOut();
    // Leaving without a shutdown request, for instance after a store error or a stop flag, ends
    // the thread. Otherwise the message window stays open for the dormant loop.
    if (!shutdownRequested) {
        CloseOwnWindow();
        return Exit::kEnd;
    }
    return Exit::kDormant;
}

// Destroys the ring but not the two slots, so both layers must have been retired before. The order
// runs from the layers to the sandwich to the message window.
void cSrcHost::FinalTeardown() {
    DestroyRetiredLayers();
    sandwich.Stop();
    CloseOwnWindow();
}

void cSrcHost::CloseOwnWindow() {
    // The window goes before its class, because Windows refuses to unregister a class that still
    // has windows.
    if (hwnd) DestroyWindow(hwnd);
    hwnd = nullptr;
    UnregisterClassW(className, params->engineModule);
    LogEvent(logTag, 155, nullptr);
}

// ------------------------------------------------------------ dormant

bool cSrcHost::DormantLoop() {
    // Waits without layers, sandwich or timer until a message asks to resume. True lets
    // MessageLoop resume with the window still open; false means the window is closed and the
    // thread ends.
    LogEvent(logTag, 156, nullptr);
    LogEvent(logTag, 37, nullptr);
    MSG msg;
    bool resume = false;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        HandleDormant(msg, &resume);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        DestroyEvicted();
        if (resume || cancelled_) break;
    }
    LogEvent(logTag, 38, nullptr);
    if (resume && !cancelled_) return true;
    // Changes made while dormant have had no timer round to save them, so they are written here.
    // After a cancelled load nothing is written.
    if (!cancelled_) {
        WriteSettings();
        {
            storelock::SharedGuard lock(&shared_->storeLock);
            library.SaveViewState();
        }
        SaveDirty();
    }
    CloseOwnWindow();
    return false;
}

// Changes only the library's state and sets *resume when playback should return. No layer is made
// here: Resume creates it from the item published as current, after the handler has released the
// store lock.
bool cSrcHost::HandleDormant(const MSG& msg, bool* resume) {
    const WPARAM w = msg.wParam;
    switch (msg.message) {
    case MSG_ENG_COMMAND:
        if (w == kEngCommandPause) {
            LogEvent(logTag, 175, nullptr);
            *resume = true;
        } else if (w == kEngCommandPrevious || w == kEngCommandNext) {
            LogEvent(logTag, w == kEngCommandPrevious ? 177 : 178, nullptr);
            {
                storelock::SharedGuard lock(&shared_->storeLock);
                if (w == kEngCommandPrevious) library.StepBack();
                else library.StepForward();
            }
            PostToUi(MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(shared_->currentItemId));
            *resume = true;
        }
        return true;
    case MSG_ENG_GOTO_ITEM: {
        LogEvent(logTag, 159, nullptr);
        storelock::SharedGuard lock(&shared_->storeLock);
        // An id that names nothing in the list is ignored and does not wake the engine.
        if (FindListItem(static_cast<int32_t>(w))) {
            Publish(static_cast<int32_t>(w));
            *resume = true;
        }
        return true;
    }
    case MSG_ENG_SELECT_PLAYLIST: {
        LogEvent(logTag, 160, nullptr);
        library.LockExclusive();
        if (!PlaylistExists(static_cast<int32_t>(w))) {
            library.UnlockExclusive();
            LogEventFormat(ActiveEventLog, logTag, 161, "%d none", static_cast<int>(w));
            return true;
        }
        shared_->playlistState = 1;
        shared_->playerStatus = 1;
        library.UnloadPlaylist();
        shared_->currentPlaylist = static_cast<int32_t>(w);
        const bool restored = library.LoadViewState();
        // LeaveRunningLoop has already removed the layers and the sandwich, so a cancelled load
        // just gives back the lock and lets the loop end.
        if (LoadCurrentPlaylist() == res::kCancelled) {
            shared_->playerStatus = 0;
            library.UnlockExclusive();
            cancelled_ = true;
            return true;
        }
        if (shared_->itemList.count > 0) {
            shared_->playlistState = 2;
            Publish(ResumeChoice(restored));
        } else {
            shared_->playlistState = 0;
        }
        PostToUi(MSG_UI_PLAYLIST_LOADED, 0);
        LogEvent(logTag, 161, nullptr);
        *resume = true;
        library.UnlockExclusive();
        return true;
    }
    case MSG_ENG_LIST_CHANGED:
        ListChanged(false);
        *resume = true;
        return true;
    case MSG_ENG_PLAYLIST_DELETED:
        // Does not ask to resume: without a playlist the engine stays dormant until another
        // message wakes it.
        PlaylistDeleted(false);
        return true;
    case MSG_ENG_PLAY_FIRST: {
        LogEvent(logTag, 166, nullptr);
        shared_->playerStatus = 5;
        {
            storelock::SharedGuard lock(&shared_->storeLock);
            Publish(FirstId());
        }
        PostToUi(MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(shared_->currentItemId));
        *resume = true;
        return true;
    }
    case MSG_ENG_SET_QUICK:
        SetQuick(w != 0);
        return true;
    case MSG_ENG_SHUTDOWN:
        // Zero asks to resume. A further shutdown request changes nothing, as the engine is
        // dormant already.
        if (w == 0) {
            LogEvent(logTag, 181, nullptr);
            *resume = true;
        }
        return true;
    default:
        return false;
    }
}

void cSrcHost::Resume() {
    // Started before the layer is created, because FillCommon copies the sandwich's window and
    // size into the layer's block.
    sandwich.Start();
    {
        storelock::SharedGuard lock(&shared_->storeLock);
        StoreItem* item = FindListItem(shared_->currentItemId);
        int32_t position = shared_->viewState.playPosition;
        // The saved position is dropped when the current item is no longer listed. The first item
        // then starts from the beginning, or an empty layer if the list has none.
        if (!item) {
            item = FindListItem(FirstId());
            position = 0;
        }
        currentLayer = CreateItemLayer(item, position, false, quick, false, true);
    }
    LogEvent(logTag, 157, nullptr);
}
