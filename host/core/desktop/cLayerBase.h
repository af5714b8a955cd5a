// A media layer as the engine thread sees it: its number and item, how it is
// to leave (stopNow, periodMs, the fade-out kind) and the values the engine
// writes into its block. This is the first form: it has a thread with a
// message queue, so what the engine posts to it can be observed, and it
// starts no player children; the layer work completes it (the LayerBlock in
// shared memory, the children, fades and the notifications it sends).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "ReadyHandshake.h"
#include "cBaseThread.h"

// The few LayerBlock values the engine reads and writes; the layer work puts
// them into the named block.
struct LayerValues {
    volatile float volume = 1.0f;
    volatile int32_t layerValue = 0;
    uint8_t still = 0;
    uint8_t playerInfo0 = 0;
    float duration = 0.0f;
    HWND controlWindow = nullptr;  // of the current child; none without children
    HWND displayWindow = nullptr;
};

struct LayerMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class cLayerBase : public cBaseThread {
public:
    // Longest wait for the layer's thread as it is destroyed.
    static constexpr DWORD kStopWaitMs = 5000;
    enum : int32_t { kNoFade = -1 };

    cLayerBase() = default;
    ~cLayerBase() override;

    // The thread: takes its messages until stopNow is set or, after a fade
    // was requested, until the fade's length has passed.
    uint32_t Run() override;

    // Tells the engine the window is about to be uncovered (MSG_ENG_LAYER_1)
    // and lets the layer leave with a fade of `kind`.
    void RequestFadeOut(int32_t kind);
    // Leaves at its next tick.
    void RequestStop();
    // Re-reads the current item's settings; true when a child had to be
    // restarted. Without children nothing restarts.
    bool RefreshSettings();
    // Sets the still/timed flag from the item; nothing to do without a player.
    void UpdateTimedFlag() {}
    // Stops the thread (bounded) and frees what the layer holds.
    void Destroy();

    // What the thread received so far.
    std::vector<LayerMessage> Received() const;

    int32_t layerNumber = 0;
    int32_t itemId = 0;
    int32_t startPosition = 0;
    int32_t state = 0;
    uint32_t engineThreadId = 0;
    uint8_t quick = 0, chosen = 0, startLayer = 0, held = 0, empty = 0, resume = 0;
    volatile int32_t stopNow = 0;
    volatile int32_t periodMs = 100;
    volatile int32_t fadeOutKind = kNoFade;
    volatile uint8_t fadeOutRequested = 0;
    DWORD fadeMs = 1000;
    LayerValues block;
    // Given once the thread has its queue: a message posted before that
    // would be lost, so the engine waits for it (briefly) after the start.
    ReadyHandshake queued;
    static constexpr DWORD kQueueWaitMs = 2000;

private:
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<LayerMessage> received_;
};
