// The desktop-level window's image copies on the box the screen holds (the
// virtual desktop's size: a larger box would copy black from beyond it on
// one side only), each against the plain copy a program would make: the
// capture against one BitBlt from the screen into a memory bitmap of the
// same size, and the WM_PAINT that shows it against the WM_PAINT of a plain
// window of the same size, on a thread of its own under the same parent,
// that BitBlts a memory bitmap. Also prints how long window operations take
// in the virtual desktop and the GDI object count over restarts.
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

// A plain window that paints a memory bitmap of its size with one BitBlt,
// on a thread of its own: what the desktop-level window's paint is held
// against.
class PlainPainter {
public:
    bool Start(HWND parent, int w, int h) {
        parent_ = parent;
        w_ = w;
        h_ = h;
        ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_.reset(CreateThread(nullptr, 0, &Body, this, 0, &threadId_));
        WaitForSingleObject(ready_.get(), 30000);
        return window_ != nullptr;
    }
    void Stop() {
        if (threadId_) PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_.get(), 30000);
    }
    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<PlainPainter*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (m == WM_ERASEBKGND) return 1;
        if (m == WM_PAINT && self) {
            PaintScope paint(h);
            BitBlt(paint.dc(), 0, 0, self->w_, self->h_, self->memory_.get(), 0, 0, SRCCOPY);
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
    static DWORD WINAPI Body(void* p) {
        auto* self = static_cast<PlainPainter*>(p);
        wchar_t cls[20] = {};
        basewindow::RegisterOwnClass(GetModuleHandleW(nullptr), &Proc, cls, L"bp%x");
        self->window_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, cls, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                                        self->w_, self->h_, self->parent_, nullptr, nullptr, nullptr);
        if (self->window_) {
            SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            WindowDC dc(self->window_);
            self->memory_.reset(CreateCompatibleDC(dc.get()));
            self->bitmap_.reset(CreateCompatibleBitmap(dc.get(), self->w_, self->h_));
            self->selected_ = SelectObject(self->memory_.get(), self->bitmap_.get());
        }
        SetEvent(self->ready_.get());
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        if (self->window_) DestroyWindow(self->window_);
        if (self->memory_) SelectObject(self->memory_.get(), self->selected_);
        self->memory_.reset();
        self->bitmap_.reset();
        UnregisterClassW(cls, GetModuleHandleW(nullptr));
        return 0;
    }
    HWND parent_ = nullptr, window_ = nullptr;
    int w_ = 0, h_ = 0;
    UniqueHandle ready_, thread_;
    DWORD threadId_ = 0;
    UniqueMemoryDC memory_;
    UniqueGdiObject bitmap_;
    HGDIOBJ selected_ = nullptr;
};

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

    // Baselines: one BitBlt from the screen into a memory bitmap of the same
    // size, and a plain window of the same size painting a memory bitmap.
    WindowDC screen(nullptr);
    UniqueMemoryDC into(CreateCompatibleDC(screen.get()));
    UniqueGdiObject target(CreateCompatibleBitmap(screen.get(), kWidth, kHeight));
    SelectedObject intoSel(into.get(), target.get());
    const auto plainCapture = [&] {
        WindowDC from(nullptr);
        BitBlt(into.get(), 0, 0, kWidth, kHeight, from.get(), 0, 0, SRCCOPY);
    };
    const HWND parent = shell.parent();
    PlainPainter plain;
    if (!plain.Start(parent, kWidth, kHeight)) {
        printf("no plain window\n");
        return 1;
    }
    const HWND plainWindow = plain.window();
    // Drawing to a window is queued to the X server: each paint ends with one
    // pixel read back, so it is timed until it is on the screen.
    const auto settled = [&](HWND w) {
        WindowDC dc(w);
        GetPixel(dc.get(), kWidth - 1, kHeight - 1);
    };
    const auto plainPaint = [&] {
        RedrawWindow(plainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        settled(plainWindow);
    };

    const HWND window = sandwich.window();
    const auto capture = [&] { sandwich.Capture(parent); };
    // The real paint path: WM_PAINT sent to the window's thread. The two
    // windows cover the same box, so each is timed with the other hidden.
    const auto paint = [&] {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        settled(window);
    };

    const double oneCapture = bench::BestNsPerOp(kRounds, 1, plainCapture);
    ShowWindow(window, SW_HIDE);
    ShowWindow(plainWindow, SW_SHOWNA);
    const double onePaint = bench::BestNsPerOp(kRounds, 1, plainPaint);
    const double bothPlain = bench::BestNsPerOp(kRounds, 1, [&] { plainCapture(); plainPaint(); });
    ShowWindow(plainWindow, SW_HIDE);
    ShowWindow(window, SW_SHOWNA);
    bench::Report("capture of the box (vs a BitBlt from the screen)", bench::BestNsPerOp(kRounds, 1, capture),
                  oneCapture, 1.5);
    bench::Report("WM_PAINT of the box (vs a plain window's WM_PAINT)", bench::BestNsPerOp(kRounds, 1, paint), onePaint,
                  1.5);
    bench::Report("capture + WM_PAINT (vs both plainly)", bench::BestNsPerOp(kRounds, 1, [&] { capture(); paint(); }),
                  bothPlain, 1.5);
    plain.Stop();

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
