// The loading overlay: a band of pulsing squares and a caption over every
// monitor while the layer's item takes long to start. It fades itself in,
// tells the engine when it is fully shown, and after the layer asks it to
// fade out, asks the layer to drop it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "GdiHandles.h"
#include "LoadingFade.h"
#include "OverlayText.h"
#include "ReadyHandshake.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cRTWnd.h"
#include "cStopwatch.h"

struct EngineParams;
struct EngineSharedBlock;
struct LayerBlock;

class cLayerLoading : public cBaseWindow, public cRTWnd, public cBaseThread {
public:
    static constexpr DWORD kTickMs = 32;
    // How long its owner waits for the thread to end (see cLayerMsg).
    static constexpr DWORD kStopWaitMs = 5000;

    cLayerLoading(LayerBlock* layerBlock, EngineParams* params, EngineSharedBlock* sharedBlock, LayerBlock* target,
                  bool startLayer);
    // Stops the thread (after its set-up) and waits for it without a limit;
    // an owner that could not stop it in its bound must keep the object.
    ~cLayerLoading() override;

    // Starts the thread; the clock starts at `clock.pendingStart` when one
    // was set, else now.
    bool Start();
    // WM_QUIT and a wait after its set-up, within `waitMs`; true once ended.
    bool Stop(DWORD waitMs = INFINITE);

    uint32_t Run() override;
    void Tick();
    // Layer thread: starts the fade-out over `seconds`.
    void BeginFadeOut(float seconds);
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawLoading(Gdiplus::GpGraphics* graphics, int w, int b, double t);
    void SetAlpha(float alpha);

    // Seconds on the clock.
    double Seconds() const;
    LoadingFade::Phase phase();
    int32_t ticks() const { return ticks_; }

    LayerBlock* layerBlock;
    EngineParams* params;
    EngineSharedBlock* sharedBlock;
    LayerBlock* target;
    cStopwatch clock;
    volatile LONG running = 0;
    uint8_t startLayer;
    ReadyHandshake ready;

private:
    // Copies the two captions out of the tables (at start and on WM_APP).
    void TakeCaptions();

    SRWLOCK fadeLock_ = SRWLOCK_INIT;  // the layer thread begins the fade-out
    LoadingFade fade_;
    volatile int32_t ticks_ = 0;
    wchar_t caption_[overlay::kCaptionChars] = {};
    wchar_t progressCaption_[overlay::kCaptionChars] = {};
};
