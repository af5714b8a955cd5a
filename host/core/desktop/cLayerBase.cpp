/*
 * Runs one media layer on its own thread: it opens a message window, starts a player child and
 * then lets posted messages and timer ticks drive a small state machine until the layer ends.
 * Handle takes what the players and the engine post and picks the state, and Tick computes fade
 * levels and the time left from two stopwatches. The engine thread steers through atomic flags
 * that Handle tests before it looks at a message. A player is replaced by starting the next of the
 * four child slots and cross-fading to it. Item data is read or changed under the shared store
 * lock, and progress goes out through the shared block.
 */
#include "cLayerBase.h"

#include <dwmapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "ChildCommandLine.h"
#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FileHelpers.h"
#include "HostGlobals.h"
#include "StoreLock.h"
#include "TextTables.h"
#include "cLibrary.h"
#include "cStoreCore.h"

namespace {

// Timer periods: 25 ms gives about 40 fade steps a second, 100 ms is enough while playing, and 2
// ms brings a tick quickly so that a stop is noticed.
constexpr int kPlayPeriodMs = 100;
constexpr int kFadePeriodMs = 25;
constexpr int kStopPeriodMs = 2;
constexpr DWORD kWaitStepMs = 100;
constexpr DWORD kTerminateWaitMs = 2000;
constexpr int kVolumeMax = 10000;
constexpr double kMessageSeconds = 15.0;
constexpr float kShortClipSeconds = 60.0f;
constexpr const wchar_t* kLabelSection = L"layer";
constexpr const wchar_t* kLabelKey = L"label";

int64_t Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// The flags cross between the engine thread and the layer thread, so they are read and written
// atomically and in one order for both.
bool Load(const volatile int32_t* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST) != 0; }
void Exchange(volatile int32_t* word, int32_t value) { __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST); }

}  // namespace

cLayerBase::cLayerBase() {
    fadeClock.Init();
    playClock.Init();
}

cLayerBase::~cLayerBase() = default;

// ------------------------------------------------------------ engine thread

bool cLayerBase::Destroy() {
    LogEventFormat(ActiveEventLog, kLogTag, 31, "u%x", static_cast<unsigned>(layerNumber));
    // Set before the wait, because StopChild checks it and then skips its grace period, which
    // shortens the thread's way out.
    Exchange(&destroying, 1);
    if (thread && !StopThread(destroyWaitMs)) {
        // Its thread still runs and may touch every member: the object stays.
        LogEventFormat(ActiveEventLog, kLogTag, 32, "u%x leak!", static_cast<unsigned>(layerNumber));
        return false;
    }
    LogEventFormat(ActiveEventLog, kLogTag, 32, "u%x", static_cast<unsigned>(layerNumber));
    sourceText.Free();
    // Mapped until now: the engine writes volume and values into the block,
    // and reads its duration, for as long as it holds the layer.
    mapping.Close();
    return true;
}

// Engine thread. The kind is stored before the request flag, so a layer thread that sees the
// request also finds its kind. The message posted first is the one a finished fade-in sends.
void cLayerBase::RequestFadeOut(int32_t kind) {
    if (engineThreadId) PostThreadMessageW(engineThreadId, MSG_ENG_LAYER_1, 1, layerNumber);
    Exchange(&fadeOutKind, kind);
    SetPeriod(kFadePeriodMs);
    Exchange(&fadeOutRequested, 1);
}

// Ends the layer without a fade: the next message of any sort makes Handle return false, and the
// short period makes sure one comes soon.
void cLayerBase::RequestStop() {
    SetPeriod(kStopPeriodMs);
    Exchange(&stopNow, 1);
}

// True from the end of the setup in Run until EndLayer begins.
bool cLayerBase::IsReady() {
    AcquireSRWLockShared(&readyLock_);
    const bool ready = ready_ != 0;
    ReleaseSRWLockShared(&readyLock_);
    return ready;
}

// ------------------------------------------------------------ the thread

uint32_t cLayerBase::Run() {
    LogEventFormat(ActiveEventLog, kLogTag, 45, "u%x", static_cast<unsigned>(layerNumber));
    // The flags are read after this pause, so a layer cancelled during it ends without having made
    // a window or a child.
    if (!startLayer && !quick) Sleep(300);
    LayerBlock* b = block();
    if (!b || Load(&fadeOutRequested) || Load(&stopNow)) {
        LogEvent(kLogTag, 46, nullptr);
        return 0;
    }
    if (res::Failed(cBaseWindow::Create(shared ? shared->engineModule : nullptr))) {
        LogEvent(kLogTag, 46, nullptr);
        return 0;
    }
    // Has to be in the block before StartChild, since the players post their messages to this
    // window.
    b->layerWindow = hwnd;
    // A request may have come while the window was being created. No child or timer exists yet, so
    // only the window and its class are undone here.
    if (Load(&fadeOutRequested) || Load(&stopNow)) {
        DestroyWindow(hwnd);
        hwnd = nullptr;
        UnregisterClassW(className, shared ? shared->engineModule : nullptr);
        LogEvent(kLogTag, 46, nullptr);
        return 0;
    }
    ApplyVolume();
    if (empty) {
        b->status = layerblock::kStatusNoItem;
    } else {
        if (instance) wcsncpy(b->cacheFolder, instance->cacheFolder, layerblock::kCacheFolderUnits - 1);
        // A size of 0 marks the file as missing, and this comes before the start so that no player
        // is launched for it.
        if (b->status >= 0 && b->sourceForm == layerblock::kPlainPath && QueryFileSize(b->itemPath) == 0)
            b->status = layerblock::kStatusMissingFile;
        if (b->status >= 0 && !Load(&stopNow)) StartChild(currentChild);
    }
    // Later lines override earlier ones, so the order is the priority: a chosen layer that is not
    // quick takes 0.3 s even when it is also the start layer. A quick layer that was not chosen
    // gets 4 s and a loading delay of 9 instead of 5.
    fadeInSeconds = 2.0;
    if (quick && !chosen) {
        fadeInSeconds = 4.0;
        loadingDelay += 4.0f;
    }
    if (startLayer) fadeInSeconds = ExitFadeSeconds;
    if (chosen) fadeInSeconds = quick ? 0.6 : 0.3;
    if (playTime > 0) b->timed = 1;
    // The message is only posted here and waits in the queue until the loop below runs.
    if (b->status < 0 && !Load(&stopNow)) ShowMessage();
    if (const wchar_t* label = LookupText(kLabelSection, kLabelKey))
        wcsncpy(b->label, label, layerblock::kLabelUnits - 1);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    fadeClock.Start();
    timer.Start(hwnd);
    // Published last, once the window, the first child and the timer have been dealt with.
    AcquireSRWLockExclusive(&readyLock_);
    ready_ = 1;
    ReleaseSRWLockExclusive(&readyLock_);
    LogEvent(kLogTag, 37, nullptr);

    MSG msg;
    for (;;) {
        // A null window also fetches messages posted to the thread itself. 0 is WM_QUIT and -1 an
        // error, and both lead to EndLayer.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        if (!Handle(msg)) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EndLayer();
    return 0;
}

// Posted messages have already been through Handle when they get here. One that is sent instead of
// posted bypasses the loop and gets default handling only.
LRESULT cLayerBase::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void cLayerBase::ShowMessage() {
    // From here on Tick measures the layer by playTime instead of the player's position, unless
    // there is no item.
    Exchange(&messageShown, 1);
    if (shared) shared->playerStatus = 6;
    PostMessageW(hwnd, MSG_LAYER_WINDOW_READY, 0, 0);
}

bool cLayerBase::Handle(const MSG& msg) {
    // Tested ahead of the message itself, so a stop wins over anything queued.
    if (Load(&stopNow)) return false;
    if (Load(&fadeOutRequested)) {
        // Nothing has been shown yet, so there is nothing to fade and the layer ends at once.
        if (state == kWaiting) return false;
        Exchange(&fadeOutRequested, 0);
        const double t = FadeClock();
        // Starts the fade-out at the level reached so far. A 2 s fade-in broken off after 0.5 s
        // stands at 0.25, so fadeBase becomes 0.75 and the fade-out begins at 1 - 0.75 = 0.25
        // without a jump.
        if (state == kFadingIn) fadeBase = 1.0 - (t - fadeStart) / fadeInSeconds;
        fadeStart = t + (fadeOutKind == 1 ? 0.15 : 0.0);
        state = kFadingOut;
    }
    LayerBlock* b = block();
    const unsigned number = static_cast<unsigned>(layerNumber);
    switch (msg.message) {
    case WM_TIMER:
        // Timers of other ids or windows are let through, and only this layer's own tick can end
        // the loop.
        return msg.wParam != cTimerThread::kTimerId || msg.hwnd != hwnd || Tick();
    case MSG_LAYER_CHILD_1:
        LogEventFormat(ActiveEventLog, kLogTag, 172, "u%x", number);
        // lParam carries the sender's slot. A child that Restart has already replaced may still
        // report, and it must not change the state.
        if (msg.lParam != currentChild) {
            LogEventFormat(ActiveEventLog, kLogTag, 172, "u%x badix!", number);
            return true;
        }
        Raise(currentChild);
        PublishReport();
        FirstWindowUp(false);
        return !Load(&stopNow);
    case MSG_LAYER_CHILD_2:
    case MSG_LAYER_CHILD_3:
        if (msg.lParam != currentChild) {
            LogEventFormat(ActiveEventLog, kLogTag, 172, msg.message == MSG_LAYER_CHILD_2 ? "1 u%x badix!" : "2 u%x badix!",
                           number);
            return true;
        }
        Raise(currentChild);
        state = kCrossFading;
        SetPeriod(kFadePeriodMs);
        // With the clock started again, the new picture stays at level 0 for one second and then
        // rises for another: at 1.5 s the level is 0.5. The play clock is left alone, so played
        // time runs on across the change of player.
        fadeStart = fadeInSeconds = 1.0;
        fadeClock.Start();
        if (shared) {
            shared->playTime = b->duration;
            shared->playerStatus = 2;
        }
        if (library && shared) {
            storelock::SharedGuard lock(&shared->storeLock);
            UpdateTimedFlag();
        }
        return true;
    case MSG_LAYER_WINDOW_READY:
        LogEventFormat(ActiveEventLog, kLogTag, 171, "u%x", number);
        Raise(currentChild);
        playTime = static_cast<float>(kMessageSeconds);
        FirstWindowUp(true);
        return !Load(&stopNow);
    case MSG_LAYER_STATUS:
        LogEventFormat(ActiveEventLog, kLogTag, 174, "u%x %x", number, static_cast<unsigned>(msg.wParam));
        ShowMessage();
        return true;
    case MSG_LAYER_TITLE:
        if (library && shared) {
            storelock::ExclusiveGuard lock(&shared->storeLock);
            StoreItem* item = library->FindItem(itemId);
            cStoreCore* s = library->store();
            // An item with bit 1 of flags43 set keeps its title. The exclusive lock is needed
            // because both the item and the store's strings change.
            if (item && !(item->item.flags43 & 1) && b->reportedTitle[0]) {
                wchar_t title[layerblock::kTitleUnits];
                // Works on a terminated copy, so the comparison and the store see the same bounded
                // text.
                wcsncpy(title, b->reportedTitle, layerblock::kTitleUnits - 1);
                title[layerblock::kTitleUnits - 1] = L'\0';
                const wchar_t* old = s->GetString(item->text2);
                // The comparison ignores case, so a title that differs only in case is not stored
                // again.
                if (!old || lstrcmpiW(old, title) != 0) {
                    const int32_t stored = s->AddString(title);
                    // The old string is freed only after the new one is stored, so a failed
                    // AddString leaves the item with its old title.
                    if (stored >= 0) {
                        if (item->text2 >= 0) s->FreeString(item->text2);
                        item->text2 = stored;
                        // Posted rather than sent, so the layer thread does not wait for the
                        // window's thread while it holds the store lock.
                        if (shared->uiWindow) PostMessageW(shared->uiWindow, MSG_UI_ITEM_TITLE, itemId, 0);
                        shared->playlistDirty = 1;
                    }
                }
            }
        }
        return true;
    case MSG_LAYER_CHILD_DONE:
        LogEventFormat(ActiveEventLog, kLogTag, 173, "u%x", number);
        // Same height as before, so only the reason tells the new player why it was started.
        Restart(b->videoHeight, layerblock::kPreviousFinished);
        return true;
    case MSG_LAYER_RESTART:
        Restart(static_cast<int32_t>(msg.wParam), layerblock::kNewHeight);
        return true;
    case MSG_LAYER_MEDIA_KIND:
        if (library && shared) {
            {
                storelock::ExclusiveGuard lock(&shared->storeLock);
                // Indexed by wParam: 3 gives MEDIA_GIF. Entry 0 is a filler, because only 1 to 4
                // are accepted.
                static const uint8_t kMedia[] = {0, MEDIA_VIDEO, MEDIA_IMAGE, MEDIA_GIF, MEDIA_ANIMATION};
                StoreItem* item = library->FindItem(itemId);
                if (item && msg.wParam >= 1 && msg.wParam <= 4) item->item.mediaKind[1] = kMedia[msg.wParam];
                shared->playlistDirty = 1;
            }
            // Outside the inner block, so the store lock is already released when the window is
            // told.
            if (shared->uiWindow) PostMessageW(shared->uiWindow, MSG_UI_ITEM_KIND, itemId, 0);
        }
        return true;
    case MSG_LAYER_RESUME:
        // Promoted before its window was up: it fades in once it is, rather
        // than waiting as held for a resume that has already come.
        b->held = 0;
        if (state == kWaiting) return true;
        if (b->controlWindow[currentChild]) PostMessageW(b->controlWindow[currentChild], MSG_PLAYER_PLAY, 0, 0);
        RestartClocks(true);
        state = kFadingIn;
        SetPeriod(kFadePeriodMs);
        if (library && shared) {
            storelock::SharedGuard lock(&shared->storeLock);
            UpdateTimedFlag();
        }
        return true;
    case MSG_LAYER_SET_QUICK:
        // Once a successor has been asked for, the mode is fixed: switching quick off then would
        // take the other ending, which posts MSG_ENG_LAYER_2 on top of that request.
        if ((state == kFadingIn || state == kPlaying) && !successorAsked) quick = msg.wParam != 0;
        return true;
    case MSG_LAYER_TOGGLE_PAUSE:
        SetPaused(!paused);
        return true;
    case MSG_LAYER_SET_PAUSE:
        SetPaused(msg.wParam != 0);
        return true;
    default:
        return true;
    }
}

// Moves a waiting layer on once its player, or with `message` its message, is up: to kHeld if the
// engine holds it, otherwise to the fade-in. Player results are stored only when there is a real
// player.
void cLayerBase::FirstWindowUp(bool message) {
    LayerBlock* b = block();
    if (!message && shared && b->webVideo && instance) {
        // Option B is looked at before option A. An option is dropped, and noted on the instance
        // as done, when its own info byte is set and playerInfo2 is not.
        if (b->optionB) {
            if (b->playerInfo4 && !b->playerInfo2) {
                b->optionB = 0;
                instance->playerOptionBDone = 1;
                LogEvent(kLogTag, 328, nullptr);
            }
        } else if (b->optionA) {
            if (b->playerInfo3 && !b->playerInfo2) {
                b->optionA = 0;
                instance->playerOptionADone = 1;
                LogEvent(kLogTag, 327, nullptr);
            }
        } else if (!b->playerInfo2) {
            instance->playerNoticeDone = 1;
            LogEvent(kLogTag, 326, nullptr);
        }
    }
    if (!message && shared && library && shared->playlistLoaded) {
        storelock::ExclusiveGuard lock(&shared->storeLock);
        if (StoreItem* item = library->FindItem(itemId)) {
            MediaKind kind;
            memcpy(&kind, item->item.mediaKind, sizeof kind);
            // Short means up to and including 60 s. This bit is only set here, while the flags43
            // bit below follows the player's report both ways.
            if (!IsWebVideo(kind) && b->duration <= kShortClipSeconds) item->item.flags |= 2;
            if (b->playerInfo0) item->item.flags43 |= 2;
            else item->item.flags43 &= ~2;
        }
    }
    if (b->held) {
        if (Load(&stopNow)) return;
        // The clocks stay untouched while held. MSG_LAYER_RESUME restarts them, so the time spent
        // waiting does not count as played.
        state = kHeld;
        PostEngine(MSG_ENG_LAYER_3, 0);
        return;
    }
    state = kFadingIn;
    SetPeriod(kFadePeriodMs);
    // Both clocks begin when the window is up, which keeps loading time out of the fade and out of
    // the play time.
    RestartClocks(true);
    if (shared) {
        // UpdateProgress publishes playProgress only for the layer named here, so a layer that is
        // on its way out stops writing it.
        shared->startedLayer = layerNumber;
        if (!message) shared->playTime = b->duration;
        shared->playerStatus = message ? 6 : 2;
    }
    if (!message && library && shared && shared->playlistLoaded) {
        storelock::SharedGuard lock(&shared->storeLock);
        UpdateTimedFlag();
    }
    if (chosen && quick) PostEngine(MSG_ENG_LAYER_4, 0);
}

// Hands over to a new player in the next slot while the old one keeps showing. The block's fields
// are written before StartChild so that the new child finds them.
void cLayerBase::Restart(int32_t height, uint8_t reason) {
    LayerBlock* b = block();
    b->held = 0;
    b->restartReason = reason;
    b->startPosition = b->resumeMark;
    b->videoHeight = height;
    previousChild = currentChild;
    // Slots go round 0, 1, 2, 3, 0, which relies on there being four. From this line on, messages
    // from the old slot count as stale.
    currentChild = (currentChild + 1) & 3;
    StartChild(currentChild);
}

// Advances the current state by one timer tick. Levels come from the clock rather than from
// counting ticks, so a late tick makes a bigger step but does not lengthen the fade.
bool cLayerBase::Tick() {
    LayerBlock* b = block();
    ++frameTicks;
    const double t = FadeClock();
    const int cur = currentChild;
    switch (state) {
    case kWaiting:
        if (b->loadProgress && shared) shared->loadingValue = b->loadProgress;
        break;
    case kFadingIn: {
        // Negative until fadeStart is reached, hence the clamp. With the initial 0.15 s start and
        // a 2 s fade, the level is 0.5 at 1.15 s.
        const double level = std::max(0.0, (t - fadeStart) / fadeInSeconds);
        if (level < 1.0) {
            b->level[cur] = static_cast<float>(level);
            SetAlpha(static_cast<float>(level), cur);
        } else {
            b->level[cur] = 1.0f;
            SetAlpha(1.0f, cur);
            SetPeriod(kPlayPeriodMs);
            state = kPlaying;
            PostEngine(MSG_ENG_LAYER_1, 1);
        }
        UpdateProgress();
        break;
    }
    case kPlaying: {
        if (empty) break;
        // Seconds left. A timed layer counts from its play clock, and 100 stands for no end in
        // sight, as it stays above both limits below.
        double r = static_cast<double>(b->duration) - b->position;
        if (b->timed) r = playTime - PlaySeconds();
        else if (b->playerInfo0) r = 100.0;
        if (ShowsMessage() && b->status != layerblock::kStatusNoItem) r = playTime - PlaySeconds();
        r = std::max(0.0, r);
        UpdateProgress();
        if (shared) {
            // While held this way, neither the successor request nor the fade-out below can start.
            // One case is a list with fewer than two items.
            b->hold = shared->changeLock || shared->editHold || shared->itemList.count < 2;
            if (b->hold) break;
        }
        if (quick) {
            // The two flags make each message go out once, although the condition stays true on
            // the following ticks.
            if (r < 4.0 && !successorAsked) {
                PostEngine(MSG_ENG_LAYER_5, 0);
                successorAsked = true;
            }
            // An exact comparison works because the clamp above turns everything past the end into
            // 0.
            if (r == 0.0 && !endReported) {
                PostEngine(MSG_ENG_LAYER_6, 0);
                endReported = true;
            }
        } else if (r < 2.0) {
            SetPeriod(kFadePeriodMs);
            state = kFadingOut;
            if (shared) shared->playerStatus = 5;
            fadeStart = t + 0.07;
        }
        break;
    }
    case kFadingOut: {
        const int32_t kind = fadeOutKind == kNoFade ? 0 : fadeOutKind;
        const double length = kind == 0 ? 2.0 : kind == 1 ? 4.0 : kind == 3 ? 0.3 : ExitFadeSeconds;
        const bool opacity = kind == 0 || kind == 3 || kind == 5;
        // fadeBase is the part already faded. With 0.75 and a 2 s length, f reaches 1.0 half a
        // second after fadeStart.
        const double f = std::max(0.0, (t - fadeStart) / length + fadeBase);
        if (f < 1.0) {
            b->level[cur] = static_cast<float>(1.0 - f);
            // Kinds 0, 3 and 5 fade the window's opacity. For the others only the level in the
            // block falls, and the window keeps its alpha.
            if (opacity) SetAlpha(static_cast<float>(1.0 - f), cur);
            UpdateProgress();
        } else {
            // Only a plain end of a layer that is not quick is reported here.
            if (kind == 0 && !quick) PostEngine(MSG_ENG_LAYER_2, 0);
            if (opacity) SetAlpha(0.0f, cur);
            if (kind == 4) Sleep(100);
            state = kWaiting;
            return false;
        }
        break;
    }
    case kCrossFading: {
        const double level = std::max(0.0, (t - fadeStart) / fadeInSeconds);
        if (level < 1.0) {
            b->level[previousChild] = static_cast<float>(1.0 - level);
            b->level[cur] = static_cast<float>(level);
            // Only the new window's alpha changes. The old one stays as it is beneath, so the
            // desktop does not show through halfway.
            SetAlpha(static_cast<float>(level), cur);
        } else {
            b->level[cur] = 1.0f;
            SetAlpha(1.0f, cur);
            SetPeriod(kPlayPeriodMs);
            state = kPlaying;
            // The old player is only asked to leave. Its process handles are kept until StopChild
            // runs for the slot, when the slot is used again or in EndLayer.
            layerblock::SetByte(&b->stopRequest[previousChild], 1);
            layerblock::SetByte(&b->childState[previousChild], layerblock::kChildFadedOut);
        }
        UpdateProgress();
        break;
    }
    default:
        break;
    }
    return true;
}

// Layer thread, after the loop. Readiness is withdrawn first, then the children are stopped, and
// the window goes after the timer that targets it.
void cLayerBase::EndLayer() {
    LogEventFormat(ActiveEventLog, kLogTag, 38, "u%x", static_cast<unsigned>(layerNumber));
    AcquireSRWLockExclusive(&readyLock_);
    ready_ = 0;
    ReleaseSRWLockExclusive(&readyLock_);
    LayerBlock* b = block();
    for (int slot = 0; slot < layerblock::kSlots; ++slot) {
        // Each child is asked in two ways, by WM_QUIT and by the stop byte, before StopChild gives
        // it about 100 ms and then ends it by force.
        if (children[slot].process.dwThreadId) PostThreadMessageW(children[slot].process.dwThreadId, WM_QUIT, 0, 0);
        layerblock::SetByte(&b->stopRequest[slot], 1);
        StopChild(slot, 1);
    }
    timer.Stop();
    for (ChildSlot& slot : children) slot.mutex.reset();
    if (hwnd) DestroyWindow(hwnd);
    hwnd = nullptr;
    // A class can be unregistered only when no window of it is left, so this follows
    // DestroyWindow.
    UnregisterClassW(className, shared ? shared->engineModule : nullptr);
    LogEvent(kLogTag, 46, nullptr);
}

// ------------------------------------------------------------ children

bool cLayerBase::StartChild(int slot) {
    if (empty) return true;
    LayerBlock* b = block();
    LogEvent(kLogTag, 67, nullptr);
    // After four starts the slots come round again, and an earlier player in this slot must be
    // gone before its handles are overwritten.
    if (layerblock::ReadByte(&b->childState[slot]) != layerblock::kChildEmpty) StopChild(slot, 1);
    ChildSlot& child = children[slot];
    // Created once per slot, named by the slot's token and owned by the layer thread from the
    // start. Later starts in the same slot reuse it.
    if (!child.mutex) child.mutex.reset(CreateMutexW(nullptr, TRUE, child.token));
    child.process = {};
    LogChildCommandLine(kLogTag, child.commandLine);
    // The start flag keeps the busy cursor from appearing. On success the slot owns both process
    // handles until StopChild closes them.
    if (!StartChildProcess(child.commandLine, STARTF_FORCEOFFFEEDBACK, &child.process)) {
        child.process = {};
        LogEvent(kLogTag, 67, "FAIL!");
        return false;
    }
    layerblock::SetByte(&b->childState[slot], layerblock::kChildStarted);
    return true;
}

// Waits up to `waits` times 100 ms for the child to end, then terminates it. With no process in
// the slot, it just resets the slot's bytes.
void cLayerBase::StopChild(int slot, int waits) {
    LayerBlock* b = block();
    LogEvent(kLogTag, 68, nullptr);
    ChildSlot& child = children[slot];
    if (child.process.hProcess) {
        // A child that has reported itself finished is neither waited for nor terminated.
        bool ended = layerblock::ReadByte(&b->childState[slot]) == layerblock::kChildFinished;
        for (int i = 0; !ended && i < waits && !Load(&destroying); ++i)
            ended = WaitForSingleObject(child.process.hProcess, kWaitStepMs) == WAIT_OBJECT_0;
        // A last look without waiting, for when the loop was skipped because the layer is being
        // destroyed.
        if (!ended) ended = WaitForSingleObject(child.process.hProcess, 0) == WAIT_OBJECT_0;
        if (!ended) {
            LogEventFormat(ActiveEventLog, kLogTag, 70, "u%x", static_cast<unsigned>(layerNumber));
            TerminateProcess(child.process.hProcess, 15);
            // Termination completes asynchronously; the lock is freed once
            // the child can no longer write into the log.
            WaitForSingleObject(child.process.hProcess, kTerminateWaitMs);
            ForceReleaseRingLock(ActiveEventLog);
        }
        // These two close the handles at the end of the block, and clearing the slot keeps them
        // from being closed again.
        UniqueHandle process(child.process.hProcess);
        UniqueHandle thread(child.process.hThread);
        child.process = {};
    }
    layerblock::SetByte(&b->childState[slot], layerblock::kChildEmpty);
    // Cleared last, so the next child in this slot does not start with an old stop request.
    layerblock::SetByte(&b->stopRequest[slot], 0);
    LogEvent(kLogTag, 69, nullptr);
}

// ------------------------------------------------------------ helpers

void cLayerBase::SetPaused(bool pause) {
    LayerBlock* b = block();
    const HWND control = b->controlWindow[currentChild];
    if (pause) {
        // A second pause keeps the first mark, otherwise the time between the two would count as
        // played.
        if (!playFrozen) {
            playClock.pendingStart = Now();
            playFrozen = true;
        }
        if (control) PostMessageW(control, MSG_PLAYER_PAUSE, 0, 0);
        paused = 1;
        if (shared) shared->playerStatus = 4;
    } else {
        if (playFrozen) {
            // The paused span does not count as played.
            const int64_t now = Now();
            // Moves the start forward by the length of the pause. Started at 0 s, paused at 10 and
            // resumed at 25, the start becomes 15, and at 30 s the played time is 15.
            playClock.start += now - playClock.pendingStart;
            playClock.pendingStart = 0;
            playFrozen = false;
        }
        if (control) PostMessageW(control, MSG_PLAYER_PLAY, 0, 0);
        paused = 0;
        if (shared) shared->playerStatus = 2;
    }
}

// While paused, time is read at the moment the pause began, so the result stands still.
double cLayerBase::PlaySeconds() const { return playClock.ElapsedAt(playFrozen ? playClock.pendingStart : Now()); }

double cLayerBase::FadeClock() const { return fadeClock.ElapsedAt(Now()); }

void cLayerBase::RestartClocks(bool playToo) {
    fadeClock.pendingStart = 0;
    fadeClock.Start();
    if (playToo) {
        playClock.pendingStart = 0;
        playClock.Start();
        playFrozen = false;
    }
}

void cLayerBase::SetAlpha(float level, int slot) {
    const HWND display = block()->displayWindow[slot];
    if (!display) return;
    // Waits for the desktop's next composition, so steps of a fade land on separate frames. A slot
    // without a window returns earlier and does not wait.
    DwmFlush();
    SetLayeredWindowAttributes(display, 0, static_cast<BYTE>(std::min(1.0f, std::max(0.0f, level)) * 255), LWA_ALPHA);
}

void cLayerBase::ApplyVolume() {
    if (!shared) return;
    const int32_t v = shared->volume;
    // Maps 0 to 10000 onto 0 to 1, so 2500 becomes 0.25. A value outside the range gives silence
    // rather than full volume.
    block()->volume = v >= 0 && v <= kVolumeMax ? static_cast<float>(v) / kVolumeMax : 0.0f;
}

void cLayerBase::UpdateProgress() {
    if (!shared) return;
    LayerBlock* b = block();
    const float duration = b->duration, position = b->position;
    // A duration of 0, before the player has reported one, gives 0 instead of a division by zero.
    if (shared->startedLayer == layerNumber) shared->playProgress = duration > 0 ? position / duration : 0.0f;
    // A place to resume is kept only when it is more than 10 s from both ends. In a 100 s clip, 50
    // s is kept, while 5 s or 95 s gives 0.
    shared->viewState.playPosition =
        position > 10.0f && duration - position > 10.0f ? static_cast<int32_t>(b->resumeMark) : 0;
}

// The layer number travels in lParam, so the engine can tell which layer a message came from.
void cLayerBase::PostEngine(UINT message, WPARAM wParam) {
    if (engineThreadId) PostThreadMessageW(engineThreadId, message, wParam, layerNumber);
}

void cLayerBase::Raise(int slot) {
    const HWND display = block()->displayWindow[slot];
    // Brought to the top without taking the focus, moving or resizing.
    if (display) SetWindowPos(display, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void cLayerBase::PublishReport() {
    if (!shared) return;
    const LayerBlock* b = block();
    // Fixed layout of 17 bytes: five single bytes, with playerInfo2 last, then three 4-byte
    // heights at 5, 9 and 13. Those offsets are not aligned, hence memcpy.
    uint8_t* r = shared->playerReport;
    r[0] = b->playerInfo0;
    r[1] = b->playerInfo1;
    r[2] = b->playerInfo3;
    r[3] = b->playerInfo4;
    r[4] = b->playerInfo2;
    memcpy(r + 5, &b->playedHeight, 4);
    memcpy(r + 9, &b->minHeight, 4);
    memcpy(r + 13, &b->maxHeight, 4);
}
