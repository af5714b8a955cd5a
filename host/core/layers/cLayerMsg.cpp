/*
 * Runs a text window on its own thread: construction starts the thread, which picks the text,
 * makes the window, hands its handle to the layer and pumps messages until told to quit. Painting
 * reads the text and the layer's monitor list on that same thread. A WM_APP thread message makes
 * it pick the text again. Stopping first waits for the ready signal, so the quit message finds a
 * thread that can receive it.
 */
#include "cLayerMsg.h"

#include <cwchar>

#include "BoundedCopy.h"
#include "Deadline.h"
#include "EngineMessages.h"
#include "LayerMessages.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "LayerBlock.h"
#include "OverlayLayout.h"
#include "OverlayPaint.h"
#include "TextTables.h"

namespace {
constexpr int kLogTag = 0;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
}  // namespace

cLayerMsg::cLayerMsg(LayerBlock* block, EngineSharedBlock* shared, const wchar_t* source, int slotIndex)
    : layerBlock(block), sharedBlock(shared), slot(slotIndex & 3), sourceText(source) {
    // No thread will signal in this case, so the constructor does, and a waiter on ready does not
    // hang.
    if (!StartThread()) ready.SignalReady();
}

cLayerMsg::~cLayerMsg() { Stop(); }

bool cLayerMsg::Stop(DWORD waitMs) {
    if (!thread) return true;
    // Taken before the first wait so that both share one bound: of 5000 ms, 2000 spent until ready
    // leave 3000 for the thread to end.
    const Deadline deadline(waitMs);
    ready.WaitReadyFor(thread, waitMs);
    return StopThread(deadline.Remaining());
}

uint32_t cLayerMsg::Run() {
    LogEventFormat(ActiveEventLog, kLogTag, 45, "Msg:%x", layerBlock->layerNumber);
    ChooseText();
    CreateOverlayWindow(layerBlock, sharedBlock->engineModule, this);
    // Stored before the message is posted, so the layer finds the handle when it handles the
    // message.
    layerBlock->displayWindow[slot] = hwnd;
    if (hwnd) PostMessageW(layerBlock->layerWindow, MSG_LAYER_WINDOW_READY, 0, 0);
    InterlockedExchange(&running, 1);
    ready.SignalReady();

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // A thread message has no window to be dispatched to, so it must be handled in the loop.
        if (msg.message == WM_APP && !msg.hwnd) {
            ChooseText();
            if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    InterlockedExchange(&running, 0);
    DestroyOverlayWindow(hwnd);
    LogEventFormat(ActiveEventLog, kLogTag, 46, "Msg:%x", layerBlock->layerNumber);
    return 0;
}

void cLayerMsg::ChooseText() {
    const overlay::MessageText choice = overlay::TextForStatus(layerBlock->status, layerBlock->sourceForm);
    // While text is still empty there is nothing to keep, so the choice goes on below.
    if (choice == overlay::MessageText::kKeep && text[0]) return;
    if (choice == overlay::MessageText::kNoItem) singleLine = 1;
    size_t n = 0;
    if (choice == overlay::MessageText::kPlayerText) {
        // Written by the player in its own process: read within the field only.
        n = CopyTerminated(text, layerBlock->errorText, layerblock::kErrorTextUnits);
    } else if (const wchar_t* key = overlay::KeyOf(choice)) {
        n = CopyTerminated(text, LookupText(overlay::kSection, key), overlay::kTextChars);
    }
    if (n == 0) CopyTerminated(text, overlay::kFallbackText, overlay::kTextChars);
}

LRESULT cLayerMsg::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintScope paint(window);
        const int count = layerBlock->monitorCount < 0 ? 0 : std::min(layerBlock->monitorCount, kMaxMonitors);
        for (int i = 0; i < count; ++i) {
            const MonitorEntry& m = layerBlock->monitors[i];
            const int w = m.right - m.left, h = m.bottom - m.top;
            overlay::PaintThroughBitmap(paint.dc(), m.left, m.top, w, h,
                                        [&](Gdiplus::GpGraphics* g) { DrawText(g, w, h); });
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void cLayerMsg::DrawText(Gdiplus::GpGraphics* graphics, int w, int h) {
    overlay::SetDrawingHints(graphics);
    const float scale = overlay::Scale(w);
    const float em = overlay::kCaptionEm * scale;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (singleLine) {
        overlay::FillText(graphics, text, em, Gdiplus::RectF(0.0f, 0.0f, fw, fh), 1, kWhite);
        return;
    }
    // Puts the caption half an em above the middle and leaves the area above y to the source text:
    // height 1080 and em 40 give y = 520.
    const float y = fh / 2.0f - em / 2.0f;
    overlay::FillText(graphics, text, em, Gdiplus::RectF(0.0f, y, fw, fh / 2.0f), 0, kWhite);
    overlay::FillText(graphics, sourceText.text(), overlay::kSourceEm * scale, Gdiplus::RectF(0.0f, 0.0f, fw, y), 2,
                      kWhite);
}
