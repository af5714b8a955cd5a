// A media layer: one item on the desktop-level window while it plays. The
// engine thread creates it with its LayerBlock filled and its four child
// command lines built, starts its thread and later retires and destroys it.
// The layer thread owns the message window the players post to, the frame
// timer, the player children (started through the launcher, ended with a
// bounded wait) and every LayerBlock write after creation. This form keeps
// the protocol with the engine and the players whole; the overlays hang on
// the ShowMessage and RefreshTexts hooks.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Handles.h"
#include "LayerBlockMapping.h"
#include "MediaKind.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cStopwatch.h"
#include "cTimerThread.h"
#include "cWideString.h"

struct EngineParams;
struct EngineSharedBlock;
struct InstanceBlock;
class cStore;
class cLibrary;

// One player child: its process, its ChildMutex and what it is started with.
struct ChildSlot {
    PROCESS_INFORMATION process;
    UniqueHandle mutex;
    wchar_t commandLine[260];
    wchar_t token[130];
};

class cLayerBase : public cBaseWindow, public cBaseThread {
public:
    static constexpr int kLogTag = 15;
    // Longest wait for the layer's thread when it is destroyed; a thread
    // that takes longer is left running with its object (never freed
    // under it).
    static constexpr DWORD kDestroyWaitMs = 10000;
    enum State : int32_t { kWaiting = 0, kFadingIn = 1, kHeld = 2, kPlaying = 3, kFadingOut = 4, kCrossFading = 5 };
    enum : int32_t { kNoFade = -1 };

    cLayerBase();
    ~cLayerBase() override;

    // The layer thread.
    uint32_t Run() override;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Engine thread. Destroy ends the thread (bounded), unmaps the block and
    // returns whether the object may be freed.
    bool Destroy();
    void RequestFadeOut(int32_t kind);
    void RequestStop();
    // Re-reads the current item's settings (exclusive store lock held); true
    // when a child restart was asked of the layer thread.
    bool RefreshSettings();
    // The timed flag from the playlist's and the item's settings (store lock
    // held); layer thread, or the engine thread for a resumed layer.
    void UpdateTimedFlag();
    // The overlays prepare their texts again (engine thread).
    virtual void RefreshTexts() {}

    LayerBlock* block() const { return mapping.block(); }
    bool IsReady();
    bool ShowsMessage() const { return __atomic_load_n(&messageShown, __ATOMIC_SEQ_CST) != 0; }
    void SetPeriod(int32_t ms) { timer.periodMs = ms; }
    int32_t period() const { return timer.periodMs; }

    // Set by the engine at creation.
    int32_t layerNumber = 0;
    int32_t itemId = 0;
    EngineParams* params = nullptr;
    InstanceBlock* instance = nullptr;
    EngineSharedBlock* shared = nullptr;
    cStore* store = nullptr;
    cLibrary* library = nullptr;
    uint32_t engineThreadId = 0;
    LayerBlockMapping mapping;
    ChildSlot children[layerblock::kSlots] = {};
    int currentChild = 0;
    int previousChild = 3;
    cWideString sourceText;
    float playTime = 0.0f;
    MediaKind mediaKind = {};
    uint8_t startLayer = 0, quick = 0, chosen = 0, empty = 0, resume = 0, paused = 0;
    // Written by the engine thread, read by the layer thread.
    volatile int32_t fadeOutKind = kNoFade;
    volatile int32_t fadeOutRequested = 0;
    volatile int32_t stopNow = 0;
    volatile int32_t destroying = 0;
    volatile int32_t state = kWaiting;
    float loadingDelay = 5.0f;
    DWORD destroyWaitMs = kDestroyWaitMs;

protected:
    // The message overlay: the player failed or there is nothing to play.
    // This form has no overlay window; it reports its "window" ready at once
    // so the layer runs its course (a message stays 15 s).
    virtual void ShowMessage();

    bool StartChild(int slot);
    void StopChild(int slot, int waits);
    void SetPaused(bool pause);
    void SetAlpha(float level, int slot);
    void ApplyVolume();
    void UpdateProgress();
    void PostEngine(UINT message, WPARAM wParam);
    void Raise(int slot);
    void PublishReport();
    // One message of the loop; false when the loop ends.
    bool Handle(const MSG& msg);
    // One frame tick; false when the layer has faded out and ends.
    bool Tick();
    void FirstWindowUp(bool message);
    void Restart(int32_t height, uint8_t reason);
    double FadeClock() const;
    void RestartClocks(bool playToo);
    double PlaySeconds() const;
    void EndLayer();

    cTimerThread timer;
    cStopwatch fadeClock;
    cStopwatch playClock;
    SRWLOCK readyLock_ = SRWLOCK_INIT;
    uint8_t ready_ = 0;
    volatile int32_t messageShown = 0;
    uint32_t frameTicks = 0;
    // The layer thread's own state.
    double fadeInSeconds = 2.0;
    double fadeStart = 0.15;
    double fadeBase = 0.0;
    bool successorAsked = false;
    bool endReported = false;
    bool playFrozen = false;
};
