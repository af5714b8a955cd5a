#include "cLayerLoading.h"

#include <cwchar>

#include "BoundedCopy.h"
#include "Deadline.h"
#include "EngineMessages.h"
#include "LayerMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "LayerBlock.h"
#include "OverlayLayout.h"
#include "OverlayPaint.h"
#include "TextTables.h"

namespace {
constexpr int kLogTag = 0;
constexpr Gdiplus::ARGB kGray = 0xFF808080;
}  // namespace

cLayerLoading::cLayerLoading(LayerBlock* block, EngineParams* engineParams, EngineSharedBlock* shared,
                             LayerBlock* windowTarget, bool isStartLayer)
    : layerBlock(block), params(engineParams), sharedBlock(shared), target(windowTarget),
      startLayer(isStartLayer ? 1 : 0), fade_(isStartLayer) {
    // The clock must be initialised before Start, because Run starts it and the fade and the
    // drawing take their time from it.
    clock.Init();
}

cLayerLoading::~cLayerLoading() { Stop(); }

bool cLayerLoading::Start() {
    if (thread) return true;
    if (StartThread()) return true;
    // No thread will signal readiness now, so it is done here; otherwise a waiter on the handshake
    // would hang.
    ready.SignalReady();
    return false;
}

bool cLayerLoading::Stop(DWORD waitMs) {
    if (!thread) return true;
    const Deadline deadline(waitMs);
    ready.WaitReadyFor(thread, waitMs);
    return StopThread(deadline.Remaining());
}

double cLayerLoading::Seconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return clock.ElapsedAt(now.QuadPart);
}

LoadingFade::Phase cLayerLoading::phase() {
    AcquireSRWLockShared(&fadeLock_);
    const LoadingFade::Phase p = fade_.phase();
    ReleaseSRWLockShared(&fadeLock_);
    return p;
}

void cLayerLoading::TakeCaptions() {
    // A copy of zero characters counts as a missing text, and the built-in caption is used.
    if (!CopyTerminated(caption_, LookupText(overlay::kSection, overlay::kKeyLoading), overlay::kCaptionChars))
        CopyTerminated(caption_, overlay::kFallbackLoading, overlay::kCaptionChars);
    // This must come second: without a progress text it falls back to caption_, which has to be
    // filled by then. The number is then simply not shown.
    if (!CopyTerminated(progressCaption_, LookupText(overlay::kSection, overlay::kKeyLoadingProgress),
                        overlay::kCaptionChars))
        CopyTerminated(progressCaption_, caption_, overlay::kCaptionChars);
}

uint32_t cLayerLoading::Run() {
    LogEventFormat(ActiveEventLog, kLogTag, 45, "LMsg:%x", layerBlock->layerNumber);
    clock.Start();
    TakeCaptions();
    if (params) params->scriptFlag = 1;
    CreateOverlayWindow(target, sharedBlock->engineModule, this);
    if (hwnd) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    // Tick does nothing while this is 0, so it is set before the loop; readiness is signalled
    // last, when the set-up is complete.
    InterlockedExchange(&running, 1);
    ready.SignalReady();

    for (;;) {
        Tick();
        Sleep(kTickMs);
        MSG msg;
        // At most one message is taken per round, so a burst of messages delays neither the fade
        // nor the repaints.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            // Without a window handle it is a message to the thread itself: the text tables
            // changed, so the captions are copied again.
            if (msg.message == WM_APP && !msg.hwnd) TakeCaptions();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    InterlockedExchange(&running, 0);
    // Windows lets a window be destroyed only by the thread that created it, so this happens here
    // and not in Stop.
    DestroyOverlayWindow(hwnd);
    if (params) params->scriptFlag = 0;
    LogEvent(kLogTag, 46, nullptr);
    return 0;
}

void cLayerLoading::Tick() {
    if (!InterlockedCompareExchange(&running, 0, 0)) return;
    const double t = Seconds();
    // The lock covers just the fade's own step. The window call and the posts below come after its
    // release, so BeginFadeOut on the layer thread never waits for them.
    AcquireSRWLockExclusive(&fadeLock_);
    const LoadingFade::Step step = fade_.Advance(t);
    ReleaseSRWLockExclusive(&fadeLock_);
    // A negative alpha means that this step leaves the window's opacity as it is.
    if (step.alpha >= 0 && hwnd) SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(step.alpha), LWA_ALPHA);
    if (step.event == LoadingFade::Event::kFullyShown)
        PostThreadMessageW(sharedBlock->engineThreadId, MSG_ENG_LAYER_1, 1, layerBlock->layerNumber);
    else if (step.event == LoadingFade::Event::kDrop)
        PostMessageW(layerBlock->layerWindow, MSG_LAYER_DROP_LOADING, 0, 0);
    const int32_t before = ticks_;
    ticks_ = before + 1;
    // Even counts repaint: 0, 2, 4 and so on. With a 32 ms sleep per round that is a repaint about
    // every 64 ms at the soonest, while the fade moves in every round.
    if ((before & 1) == 0 && hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void cLayerLoading::BeginFadeOut(float seconds) {
    const double t = Seconds();
    AcquireSRWLockExclusive(&fadeLock_);
    fade_.BeginFadeOut(t, seconds);
    ReleaseSRWLockExclusive(&fadeLock_);
}

void cLayerLoading::SetAlpha(float alpha) {
    // Expects 0 to 1; 0.5 gives 127 after truncation.
    if (hwnd) SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(alpha * 255.0f), LWA_ALPHA);
}

LRESULT cLayerLoading::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintScope paint(window);
        const double t = Seconds();
        // The count comes from a shared block, so it is held between 0 and the size of the monitor
        // array before it is used as a loop bound.
        const int count = layerBlock->monitorCount < 0 ? 0 : std::min(layerBlock->monitorCount, kMaxMonitors);
        for (int i = 0; i < count; ++i) {
            const MonitorEntry& m = layerBlock->monitors[i];
            const int w = m.right - m.left, h = m.bottom - m.top;
            const overlay::Band band = overlay::BandFor(h);
            overlay::PaintThroughBitmap(paint.dc(), m.left, m.top + band.top, w, band.height,
                                        [&](Gdiplus::GpGraphics* g) { DrawLoading(g, w, band.height, t); });
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void cLayerLoading::DrawLoading(Gdiplus::GpGraphics* graphics, int w, int b, double t) {
    using namespace Gdiplus::DllExports;
    overlay::SetDrawingHints(graphics);
    Gdiplus::GpSolidFill* raw = nullptr;
    if (GdipCreateSolidFill(kGray, &raw) != Gdiplus::Ok || !raw) return;
    UniqueGpBrush brush(raw);
    for (int i = 0; i < 8; ++i) {
        const overlay::Square s = overlay::SquareAt(i, t, w, b);
        GdipFillRectangle(graphics, brush.get(), s.x, s.y, s.size, s.size);
    }
    const float em = overlay::kCaptionEm * overlay::Scale(w);
    // Read once into a local, so the test and the number shown agree even if the value changes
    // during the drawing.
    const int progress = __atomic_load_n(&layerBlock->loadProgress, __ATOMIC_SEQ_CST);
    wchar_t shown[overlay::kCaptionChars];
    if (progress <= 0) CopyTerminated(shown, caption_, overlay::kCaptionChars);
    else overlay::FormatWithNumber(shown, overlay::kCaptionChars, progressCaption_, progress);
    // Starts half a text height above the middle, which centres a one-line caption: with b 200 and
    // em 20 the text begins at 90.
    const Gdiplus::RectF rect(0.0f, b / 2.0f - em / 2.0f, static_cast<float>(w), b / 2.0f);
    overlay::FillText(graphics, shown, em, rect, 0, kGray);
}
