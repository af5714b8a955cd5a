// The layer thread: start, message loop, frame tick and end.
#include "cLayerBase.h"

#include <dwmapi.h>

#include <cmath>
#include <cstring>

#include "BoundedCopy.h"
#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FileHelpers.h"
#include "HostGlobals.h"
#include "LayerMessages.h"
#include "LayerRules.h"
#include "OverlayText.h"
#include "StoreLock.h"
#include "TextTables.h"

namespace {

// The first sleep runs in slices of 10 ms, at most 30 of them, so a stop or fade-out request is
// noticed within about one slice instead of after the full 300 ms.
constexpr DWORD kFirstSleepMs = 300;
constexpr DWORD kSleepSliceMs = 10;
// Frame periods in milliseconds: 100 gives about 10 ticks a second while an item just plays, 25
// gives about 40 while something fades.
constexpr int kPeriodIdle = 100, kPeriodFade = 25;

}  // namespace

namespace layer {
const wchar_t* const kSampleCaptionKeys[4] = {L"Ov_Sample1", L"Ov_Sample2", L"Ov_Sample3", L"Ov_Sample4"};
}

cLayerBase::cLayerBase() {
    fadeClock.Init();
    playClock.Init();
}

// A destructor cannot pass on a false result, so the owner must call Destroy itself and delete the
// object only when that returned true.
cLayerBase::~cLayerBase() { Destroy(); }

// Two separate words lead here, stopNow from RequestStop and destroying from Destroy. Either one
// ends the loop without a fade.
bool cLayerBase::StopAsked() const {
    return __atomic_load_n(&stopNow, __ATOMIC_SEQ_CST) || __atomic_load_n(&destroying, __ATOMIC_SEQ_CST);
}

// fadeOutRequested covers the time between the engine's request and BeginFadeOut, which clears
// that word and sets leaving_ in its place. Handlers that would start or show a player ask this
// first, so a late report cannot undo a fade-out.
bool cLayerBase::Leaving() const {
    return leaving_ || StopAsked() || __atomic_load_n(&fadeOutRequested, __ATOMIC_SEQ_CST);
}

// True from the end of StartUp until the first step of EndOfLayer; the lock makes the flag
// readable from other threads.
bool cLayerBase::IsReady() {
    AcquireSRWLockShared(&readyLock_);
    const bool r = ready_ != 0;
    ReleaseSRWLockShared(&readyLock_);
    return r;
}

// Seconds between the clock's last mark and now, or its pendingStart when that is set, which
// freezes the result. With a frequency of 10,000,000, a distance of 5,000,000 counts gives 0.5. A
// frequency of zero gives 0 instead of a division by zero.
double cLayerBase::FadeSeconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t at = fadeClock.pendingStart ? fadeClock.pendingStart : now.QuadPart;
    return fadeClock.frequency > 0 ? static_cast<double>(at - fadeClock.last) / fadeClock.frequency : 0.0;
}

// Works like FadeSeconds on the play clock. SetPaused freezes that clock and later moves its mark
// forward, so paused time is not counted as play time.
double cLayerBase::PlaySeconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t at = playClock.pendingStart ? playClock.pendingStart : now.QuadPart;
    return playClock.frequency > 0 ? static_cast<double>(at - playClock.last) / playClock.frequency : 0.0;
}

// The layer number travels as lParam, so the engine can tell which layer a message came from.
// Without a shared block or an engine thread id the message is dropped.
void cLayerBase::PostEngine(UINT message, WPARAM wParam) {
    if (shared && shared->engineThreadId) PostThreadMessageW(shared->engineThreadId, message, wParam, layerNumber);
}

// The window is created and destroyed on this thread, as Windows requires. When StartUp returns
// false it has already undone its own work, so EndOfLayer runs only after a successful start.
uint32_t cLayerBase::Run() {
    LogEventFormat(ActiveEventLog, logTag, 45, "u%x", layerNumber);
    if (StartUp()) {
        MSG msg;
        for (;;) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got <= 0) break;  // WM_QUIT (Destroy) or an error
            if (Handle(msg)) break;
        }
        EndOfLayer();
    }
    LogEvent(logTag, 46, nullptr);
    return 0;
}

bool cLayerBase::StartUp() {
    // The first sleep gives a layer that is replaced at once the chance to
    // end before it starts anything; it wakes early for a stop.
    if (!startLayer && !quick)
        for (DWORD slept = 0; slept < kFirstSleepMs && !StopAsked() && !fadeOutRequested; slept += kSleepSliceMs)
            Sleep(kSleepSliceMs);
    if (!view || fadeOutRequested || StopAsked()) return false;
    if (res::Failed(Create(shared->engineModule)) || !hwnd) return false;
    // Published before a child is started, because the players post their reports to this window.
    view->layerWindow = hwnd;
    // A request may have come in while the window was being created. The window is taken down here
    // because Run skips EndOfLayer after a false result.
    if (fadeOutRequested || StopAsked()) {
        DestroyWindow(hwnd);
        UnregisterClassW(className, shared->engineModule);
        hwnd = nullptr;
        return false;
    }
    ApplyVolume();

    bool started = true;
    if (empty) {
        view->status = layerblock::kStatusNoItem;
    } else {
        if (instance) CopyTerminated(view->cacheFolder, instance->cacheFolder, 260);
        view->itemPath[layerblock::kItemPathUnits - 1] = L'\0';
        // Only a plain path is checked on disk. A size of 0 sets the missing-file status, and the
        // negative-status test below then keeps a player from being started for it.
        if (view->sourceForm == layerblock::kPlainPath && QueryFileSize(view->itemPath) == 0)
            view->status = layerblock::kStatusMissingFile;
        if (view->status >= 0 && !StopAsked()) started = StartChild(currentChild);
    }
    // A fast player may already have posted its report, but that waits in the queue until the loop
    // runs, so the fade length and loading delay are in place before it is handled.
    fadeInSeconds_ = layerrules::FadeInSeconds(quick, chosen, startLayer, ExitFadeSeconds);
    loadingDelay = layerrules::LoadingDelay(quick, chosen);
    if (playTime > 0.0f) view->timed = 1;
    if (!started && !StopAsked()) ShowFailure();
    else if (view->status < 0 && !StopAsked()) ShowMessage();

    CopyTerminated(view->label, LookupText(overlay::kSection, layer::kLabelKey), 32);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    fadeClock.Start();
    frameTimer.Start(hwnd);
    // Set last, so a thread that sees IsReady return true finds the timer running and the first
    // player or message already dealt with.
    AcquireSRWLockExclusive(&readyLock_);
    ready_ = 1;
    ReleaseSRWLockExclusive(&readyLock_);
    LogEvent(logTag, 37, nullptr);
    return true;
}

// Starts the fade from the opacity reached so far. If a 2 s fade-in that began at 0.15 is
// interrupted at t = 1.15, half is done and fadeBase_ becomes 0.5; OnTick adds it to the
// fade-out's progress, so without a delay the level goes on from 0.5 instead of jumping to 1.
void cLayerBase::BeginFadeOut() {
    __atomic_store_n(&fadeOutRequested, 0, __ATOMIC_SEQ_CST);
    leaving_ = true;
    const double t = FadeSeconds();
    if (state == kFadingIn) fadeBase_ = 1.0 - (t - fadeStart_) / fadeInSeconds_;
    fadeStart_ = t + layerrules::FadeOutDelay(fadeOutKind);
    state = kFadingOut;
}

// Runs for each message and returns true to end the loop. Stop and fade-out requests are looked at
// before the message itself, so whatever arrives, even the WM_NULL from RequestStop, is enough to
// have them taken up.
bool cLayerBase::Handle(const MSG& msg) {
    if (StopAsked()) return true;
    if (__atomic_load_n(&fadeOutRequested, __ATOMIC_SEQ_CST)) {
        // The item has not begun to fade in, so there is nothing to fade out and the layer can end
        // at once.
        if (state == kWaiting) return true;
        BeginFadeOut();
    }
    bool leave = false;
    switch (msg.message) {
    case WM_TIMER:
        if (msg.wParam == cTimerThread::kTimerId) leave = OnTick();
        break;
    case MSG_LAYER_CHILD_1: leave = OnChildUp(static_cast<int>(msg.lParam)); break;
    case MSG_LAYER_CHILD_2: OnChildRestarted(static_cast<int>(msg.lParam), "1 u%x badix!"); break;
    case MSG_LAYER_CHILD_3: OnChildRestarted(static_cast<int>(msg.lParam), "2 u%x badix!"); break;
    case MSG_LAYER_WINDOW_READY: leave = OnWindowReady(); break;
    case MSG_LAYER_STATUS: OnStatus(msg.wParam); break;
    case MSG_LAYER_TITLE: OnTitle(); break;
    case MSG_LAYER_CHILD_DONE: OnChildDone(); break;
    case MSG_LAYER_MEDIA_KIND: OnMediaKind(msg.wParam); break;
    case MSG_LAYER_DROP_LOADING: DropLoading(); break;
    case MSG_LAYER_CHILD_4: break;
    case MSG_LAYER_RESUME: OnResume(); break;
    case MSG_LAYER_RESTART:
        // The engine re-read the settings of a web video: the new height plays
        // on the next slot, from where the current one is.
        if (!Leaving()) {
            // The block is filled in before NextSlot, since the player started there takes its
            // start position and height from it.
            view->held = 0;
            view->restartReason = layerblock::kNewHeight;
            view->startPosition = view->resumeMark;
            view->videoHeight = static_cast<int32_t>(msg.wParam);
            NextSlot();
        }
        break;
    case MSG_LAYER_SET_QUICK:
        // The two modes end differently in OnTick, so the mode may change only until a successor
        // has been asked for; a later switch would mix both endings.
        if ((state == kFadingIn || state == kPlaying) && !successorAsked_) quick = msg.wParam != 0;
        break;
    case MSG_LAYER_TOGGLE_PAUSE: SetPaused(!paused); break;
    case MSG_LAYER_SET_PAUSE: SetPaused(msg.wParam != 0); break;
    case WM_APP:
        // A null window marks the thread message sent by RefreshTexts. The overlays run on threads
        // of their own, so it is passed on to each that exists.
        if (!msg.hwnd) {
            if (messageOverlay) PostThreadMessageW(messageOverlay->threadId, WM_APP, 0, 0);
            if (loadingOverlay) PostThreadMessageW(loadingOverlay->threadId, WM_APP, 0, 0);
        }
        break;
    default: break;
    }
    if (leave) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return false;
}

bool cLayerBase::OnTick() {
    ++frameTicks;
    if ((frameTicks & 0xFF) == 0 && state != kWaiting) AccountUsage();
    // A player may die at any time: one that is gone is noticed at the next
    // tick, whatever the layer was doing, unless the layer is leaving.
    if (!Leaving() && CurrentChildDied()) return false;
    const double t = FadeSeconds();
    float* level = const_cast<float*>(view->level);
    switch (state) {
    case kWaiting: {
        if (t > loadingDelay && !loadingOverlay) {
            loadingOverlay = std::make_unique<cLayerLoading>(view, params, shared, view, startLayer != 0);
            loadingOverlay->Start();
        }
        const int8_t progress = __atomic_load_n(&view->loadProgress, __ATOMIC_SEQ_CST);
        if (progress != 0) shared->loadingValue = progress;
        break;
    }
    case kFadingIn: {
        const double l = std::max(0.0, (t - fadeStart_) / fadeInSeconds_);
        if (l < 1.0) {
            level[currentChild] = static_cast<float>(l);
            SetAlpha(static_cast<float>(l), currentChild);
        } else {
            level[currentChild] = 1.0f;
            SetAlpha(1.0f, currentChild);
            periodMs = kPeriodIdle;
            state = kPlaying;
            PostEngine(MSG_ENG_LAYER_1, 1);
            DropLoading();
        }
        UpdateProgress();
        break;
    }
    case kPlaying: {
        if (empty) break;
        layerrules::RemainingInput in = {view->duration, view->position, view->timed != 0, playTime, PlaySeconds(),
                                         view->playerInfo0 != 0, messageOverlay != nullptr,
                                         view->status == layerblock::kStatusNoItem};
        const double r = layerrules::Remaining(in);
        UpdateProgress();
        const bool hold = shared->changeLock || shared->editHold || shared->itemList.count < 2;
        view->hold = hold;
        if (hold) break;
        if (quick) {
            if (r < 4.0 && !successorAsked_) {
                PostEngine(MSG_ENG_LAYER_5, 0);
                successorAsked_ = true;
            }
            if (r <= 0.0 && !endReported_) {
                PostEngine(MSG_ENG_LAYER_6, 0);
                endReported_ = true;
            }
        } else if (r < 2.0) {
            if (fadeOutKind == kNoFade) fadeOutKind = layerrules::kOwnEnd;
            periodMs = kPeriodFade;
            state = kFadingOut;
            leaving_ = true;
            shared->playerStatus = 5;
            fadeStart_ = t + 0.07;
        }
        break;
    }
    case kFadingOut: {
        const double length = layerrules::FadeOutSeconds(fadeOutKind, ExitFadeSeconds);
        const double f = std::max(0.0, (length > 0.0 ? (t - fadeStart_) / length : 1.0) + fadeBase_);
        const bool opacity = layerrules::FadeOutSetsOpacity(fadeOutKind);
        if (f < 1.0) {
            level[currentChild] = static_cast<float>(1.0 - f);
            if (opacity) SetAlpha(static_cast<float>(1.0 - f), currentChild);
            UpdateProgress();
            break;
        }
        if (fadeOutKind == layerrules::kOwnEnd && !quick) PostEngine(MSG_ENG_LAYER_2, 0);
        if (opacity) SetAlpha(0.0f, currentChild);
        if (fadeOutKind == layerrules::kEndWallpaper) Sleep(100);
        state = kWaiting;
        return true;
    }
    case kCrossFading: {
        const double l = std::max(0.0, (t - fadeStart_) / fadeInSeconds_);
        if (l < 1.0) {
            level[previousChild] = static_cast<float>(1.0 - l);
            level[currentChild] = static_cast<float>(l);
            SetAlpha(static_cast<float>(l), currentChild);
        } else {
            level[currentChild] = 1.0f;
            SetAlpha(1.0f, currentChild);
            periodMs = kPeriodIdle;
            state = kPlaying;
            layerblock::SetByte(&view->stopRequest[previousChild], 1);
            layerblock::SetByte(&view->childState[previousChild], layerblock::kChildFadedOut);
        }
        UpdateProgress();
        break;
    }
    default: break;
    }
    return false;
}

void cLayerBase::EndOfLayer() {
    LogEventFormat(ActiveEventLog, logTag, 38, "u%x", layerNumber);
    AcquireSRWLockExclusive(&readyLock_);
    ready_ = 0;
    ReleaseSRWLockExclusive(&readyLock_);
    for (int slot = 0; slot < layerblock::kSlots; ++slot) {
        // Only a slot that still holds a process: a reaped slot's thread id
        // may by now belong to another program.
        if (children[slot].process) PostThreadMessageW(children[slot].threadId, WM_QUIT, 0, 0);
        layerblock::SetByte(&view->stopRequest[slot], 1);
        StopChild(slot, 1);
    }
    frameTimer.Stop();
    for (ChildSlot& c : children) c.mutex.reset();
    if (hwnd) {
        DestroyWindow(hwnd);
        UnregisterClassW(className, shared->engineModule);
        hwnd = nullptr;
    }
    // Both overlays are told to end first, so their bounded waits overlap.
    if (messageOverlay && messageOverlay->threadId) PostThreadMessageW(messageOverlay->threadId, WM_QUIT, 0, 0);
    if (loadingOverlay && loadingOverlay->threadId) PostThreadMessageW(loadingOverlay->threadId, WM_QUIT, 0, 0);
    StopOverlay(messageOverlay, 329);
    StopOverlay(loadingOverlay, 330);
}

template <class Overlay>
void cLayerBase::StopOverlay(std::unique_ptr<Overlay>& overlay, int event) {
    if (event) LogEvent(logTag, event, nullptr);
    if (!overlay) return;
    if (!overlay->Stop(Overlay::kStopWaitMs)) {
        // Its window's end waits on a hung parent: the thread still uses the
        // object and the block, so both stay until it has ended.
        LogEventFormat(ActiveEventLog, logTag, 32, "u%x overlay kept", layerNumber);
        Overlay* kept = overlay.release();
        try {
            keptOverlays_.emplace_back(kept);
        } catch (...) {
            keptUntracked_ = true;  // never freed, and so neither is the layer
        }
        return;
    }
    overlay.reset();
}

template void cLayerBase::StopOverlay(std::unique_ptr<cLayerMsg>&, int);
template void cLayerBase::StopOverlay(std::unique_ptr<cLayerLoading>&, int);

bool cLayerBase::ReleaseEndedOverlays() {
    if (keptUntracked_) return false;
    for (auto it = keptOverlays_.begin(); it != keptOverlays_.end();) {
        HANDLE t = (*it)->thread;
        if (t && WaitForSingleObject(t, 0) == WAIT_TIMEOUT) {
            ++it;
        } else {
            it = keptOverlays_.erase(it);  // ended: its own stop returns at once
        }
    }
    return keptOverlays_.empty();
}

void cLayerBase::BeginDestroy() {
    if (destroyBegun_) return;
    destroyBegun_ = true;
    LogEventFormat(ActiveEventLog, logTag, 31, "u%x", layerNumber);
    __atomic_store_n(&destroying, 1, __ATOMIC_SEQ_CST);
    if (thread && threadId) PostThreadMessageW(threadId, WM_QUIT, 0, 0);
}

bool cLayerBase::Destroy(DWORD waitMs) {
    if (destroyed_) return true;  // Free destroys, and so does the destructor
    BeginDestroy();
    if (thread && !StopThread(waitMs)) {
        // The thread still runs and may touch every member and the block:
        // the object and its view stay; the caller must not free it.
        LogEventFormat(ActiveEventLog, logTag, 32, "u%x leak!", layerNumber);
        return false;
    }
    if (!ReleaseEndedOverlays()) return false;
    destroyed_ = true;
    LogEventFormat(ActiveEventLog, logTag, 32, "u%x", layerNumber);
    sourceText.Free();
    // The engine thread may read the block of its current layer until here,
    // so the view goes only once the thread is gone, on the engine thread.
    view = nullptr;
    mapping.Close();
    return true;
}

// Kind and period are written before the flag, since the layer thread reads the kind as soon as it
// sees the request. Nothing wakes the thread here; the next message or timer tick takes the
// request up.
void cLayerBase::RequestFadeOut(int32_t kind) {
    PostEngine(MSG_ENG_LAYER_1, 1);
    fadeOutKind = kind;
    periodMs = kPeriodFade;
    __atomic_store_n(&fadeOutRequested, 1, __ATOMIC_SEQ_CST);
}

void cLayerBase::RequestStop() {
    // The short period lets the frame timer reach the stop check in Handle soon.
    periodMs = 2;
    __atomic_exchange_n(&stopNow, 1, __ATOMIC_SEQ_CST);
    // The thread's own wake-up, should its timer not tick soon.
    if (threadId) PostThreadMessageW(threadId, WM_NULL, 0, 0);
}

void cLayerBase::RefreshTexts() {
    if (threadId) PostThreadMessageW(threadId, WM_APP, 0, 0);
}

// Pausing twice or resuming twice leaves the clock alone because of the stopped flag, while the
// player message and status are sent again. The message is posted, so a player that hangs cannot
// block the layer.
void cLayerBase::SetPaused(bool pause) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    HWND control = view->controlWindow[currentChild];
    if (pause) {
        if (!playClock.stopped) {
            playClock.pendingStart = playClock.start = now.QuadPart;
            playClock.stopped = 1;
        }
        if (control) PostMessageW(control, MSG_PLAYER_PAUSE, 0, 0);
        paused = 1;
        shared->playerStatus = 4;
    } else {
        if (playClock.stopped) {
            // Moves the mark forward by the length of the pause. Marked at 0, paused at 50 and
            // resumed at 80, the mark becomes 30, so at 90 the clock shows 60 played.
            playClock.last += now.QuadPart - playClock.pendingStart;
            playClock.pendingStart = 0;
            playClock.start = now.QuadPart;
            playClock.stopped = 0;
        }
        if (control) PostMessageW(control, MSG_PLAYER_PLAY, 0, 0);
        paused = 0;
        shared->playerStatus = 2;
    }
}

// DwmFlush waits for the compositor, which paces the steps to the screen's frames. The level must
// lie in 0 to 1; 0.5 becomes 127, as the fraction is cut off. Before the player has a window
// nothing happens.
void cLayerBase::SetAlpha(float level, int slot) {
    HWND display = view->displayWindow[slot & 3];
    if (!display) return;
    DwmFlush();
    SetLayeredWindowAttributes(display, 0, static_cast<BYTE>(static_cast<int>(level * 255.0f)), LWA_ALPHA);
}

void cLayerBase::ApplyVolume() {
    const int32_t v = shared->volume;
    // The shared value runs from 0 to 10000, so 7500 becomes 0.75; a value outside that range
    // mutes the player.
    view->volume = v >= 0 && v <= 10000 ? static_cast<float>(v / 10000.0) : 0.0f;
}
