// The desktop-level window's image copies on the box the screen holds (the
// virtual desktop's size: a larger box would copy black from beyond it on
// one side only): the capture from the capture window and the WM_PAINT that
// shows it, each against memory-to-memory BitBlts of the same size. Also
// prints how long window operations take in the virtual desktop and the GDI
// object count over restarts.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "BenchTimer.h"
#include "EngineParams.h"
#include "Handles.h"
#include "HostGlobals.h"
#include "ScreenCheck.h"
#include "StandInShell.h"
#include "cSandwich.h"

namespace {

constexpr int kRounds = 7;

double Ms(const std::function<void()>& body, int ops = 1) {
    return bench::BestNsPerOp(kRounds, ops, body) / 1e6;
}

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Window operations in the virtual desktop, on this thread.
void WindowTimings(HWND parent) {
    wchar_t cls[20] = {};
    basewindow::RegisterOwnClass(GetModuleHandleW(nullptr), &Plain, cls, L"bw%x");
    const auto top = [&] {
        return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, L"", WS_POPUP, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
    };
    printf("%-48s %8.3f ms\n", "top-level create + destroy", Ms([&] { DestroyWindow(top()); }, 1));
    HWND w = top();
    printf("%-48s %8.3f ms\n", "top-level show + hide",
           Ms([&] { ShowWindow(w, SW_SHOWNOACTIVATE); ShowWindow(w, SW_HIDE); }));
    DestroyWindow(w);
    printf("%-48s %8.3f ms\n", "child create + show + destroy", Ms([&] {
               HWND c = CreateWindowExW(WS_EX_NOPARENTNOTIFY, cls, L"", WS_CHILD, 0, 0, 640, 480, parent, nullptr,
                                        nullptr, nullptr);
               ShowWindow(c, SW_SHOW);
               DestroyWindow(c);
           }));
    UnregisterClassW(cls, GetModuleHandleW(nullptr));
}

}  // namespace

int main() {
    const int kWidth = GetSystemMetrics(SM_CXSCREEN), kHeight = GetSystemMetrics(SM_CYSCREEN);
    printf("box: the screen's %d x %d\n", kWidth, kHeight);
    tb::StandInShell shell;
    if (!shell.Start(RECT{0, 0, kWidth, kHeight})) {
        printf("no stand-in shell\n");
        return 1;
    }
    auto params = std::make_unique<EngineParams>();
    auto instance = std::make_unique<InstanceBlock>();
    *params = {};
    *instance = {};
    params->engineModule = GetModuleHandleW(nullptr);
    params->engineInstance = instance.get();
    instance->captureWindow = shell.captureWindow();
    instance->desktopParent = shell.parent();
    HostMode = kHostWallpaper;

    cSandwich sandwich(params.get());
    sandwich.rect = {0, 0, kWidth, kHeight};
    if (!sandwich.Start()) {
        printf("no desktop-level window\n");
        return 1;
    }

    // Baseline: the same copies from memory to memory.
    WindowDC screen(nullptr);
    UniqueMemoryDC srcDC(CreateCompatibleDC(screen.get())), dstDC(CreateCompatibleDC(screen.get()));
    UniqueGdiObject src(CreateCompatibleBitmap(screen.get(), kWidth, kHeight));
    UniqueGdiObject dst(CreateCompatibleBitmap(screen.get(), kWidth, kHeight));
    SelectedObject srcSel(srcDC.get(), src.get()), dstSel(dstDC.get(), dst.get());
    const auto memBlit = [&] { BitBlt(dstDC.get(), 0, 0, kWidth, kHeight, srcDC.get(), 0, 0, SRCCOPY); };

    const HWND parent = shell.parent();
    const HWND window = sandwich.window();
    const auto capture = [&] { sandwich.Capture(parent); };
    // The real paint path: WM_PAINT sent to the window's thread.
    const auto paint = [&] { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };

    const double oneBlit = bench::BestNsPerOp(kRounds, 1, memBlit);
    const double twoBlits = bench::BestNsPerOp(kRounds, 1, [&] { memBlit(); memBlit(); });
    bench::Report("capture of the box (vs 1 memory BitBlt)", bench::BestNsPerOp(kRounds, 1, capture), oneBlit, 1.5);
    bench::Report("WM_PAINT of the box (vs 1 memory BitBlt)", bench::BestNsPerOp(kRounds, 1, paint), oneBlit, 1.5);
    bench::Report("capture + WM_PAINT (vs 2 memory BitBlts)",
                  bench::BestNsPerOp(kRounds, 1, [&] { capture(); paint(); }), twoBlits, 1.5);

    // Window timings of the desktop-level window itself.
    printf("%-48s %8.3f ms\n", "desktop-level window restart (stop + start)", Ms([&] { sandwich.Restart(); }));
    const int before = tb::GdiObjectCount();
    for (int i = 0; i < 20; ++i) sandwich.Restart();
    printf("%-48s %d -> %d\n", "GDI objects over 20 restarts", before, tb::GdiObjectCount());
    sandwich.Stop();
    printf("%-48s %8.3f ms\n", "desktop-level window start", Ms([&] { sandwich.Start(); sandwich.Stop(); }));
    WindowTimings(parent);
    return 0;
}
