// The message overlay: a text over every monitor saying why the layer's item
// cannot be played. It takes a player's place: its window goes into one of
// the layer's display-window slots and is reported with
// MSG_LAYER_WINDOW_READY, so the layer fades it in like a player's window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "GdiHandles.h"
#include "OverlayText.h"
#include "ReadyHandshake.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cRTWnd.h"
#include "cWideString.h"

struct EngineSharedBlock;
struct LayerBlock;

class cLayerMsg : public cBaseWindow, public cRTWnd, public cBaseThread {
public:
    // How long its owner waits for the thread to end: its window's
    // destruction can block while the parent's thread hangs.
    static constexpr DWORD kStopWaitMs = 5000;

    // Sets the fields (the source text is copied) and starts the thread.
    cLayerMsg(LayerBlock* layerBlock, EngineSharedBlock* sharedBlock, const wchar_t* sourceText, int slot);
    // Stops the thread and waits for it without a limit; an owner that
    // could not stop it in its bound must keep the object instead.
    ~cLayerMsg() override;

    uint32_t Run() override;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Picks the text for the layer's status (a copy, never a pointer into the
    // caller's tables, which may be replaced while it is shown).
    void ChooseText();
    void DrawText(Gdiplus::GpGraphics* graphics, int w, int h);

    // Waits until the thread has its window (or ended), then WM_QUIT and a
    // wait, within `waitMs` in all; a stop right after creation is never
    // lost. True once the thread has ended.
    bool Stop(DWORD waitMs = INFINITE);

    // Test view of what is shown.
    const wchar_t* shownText() const { return text; }

    LayerBlock* layerBlock;
    EngineSharedBlock* sharedBlock;
    volatile LONG running = 0;
    int slot;
    cWideString sourceText;
    uint8_t singleLine = 0;
    wchar_t text[overlay::kTextChars] = {};
    ReadyHandshake ready;
};
