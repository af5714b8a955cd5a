/*
 * Runs a small window owner on its own thread, which other threads steer through a message-only
 * control window. Start launches the thread and waits until MakeWindows has run; the thread then
 * pumps messages until Stop posts WM_QUIT, and destroys its windows itself. OnShell sends work to
 * the control window and waits for it, while Hang posts a message that blocks the pump until
 * Unhang. The handles in parent_ and capture_ are written on the shell's thread, and callers read
 * them after an event or a sent message has ordered the two.
 */
#include "StandInShell.h"

#include <process.h>

#include "ScreenCheck.h"
#include "cBaseWindow.h"

namespace tb {

namespace {
constexpr UINT kRunBody = WM_APP + 1;
constexpr UINT kHang = WM_APP + 2;

HMODULE Self() { return GetModuleHandleW(nullptr); }

StandInShell* From(HWND hwnd, UINT message, LPARAM lParam) {
    // WM_NCCREATE brings the pointer given to CreateWindowExW, and later messages find it in the
    // user data. A message that arrives before it, such as WM_GETMINMAXINFO, yields null, so
    // callers must check.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<StandInShell*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return self;
    }
    return reinterpret_cast<StandInShell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}
}  // namespace

uint32_t ShellPattern(int x, int y) {
    const uint32_t r = x & 0xFF, g = y & 0xFF;
    const uint32_t b = 0x80 | ((x >> 8) & 0x0F) << 3 | ((y >> 8) & 0x07);
    return r << 16 | g << 8 | b;
}

// The thread works on this object's members, so it has to end before they are destroyed.
StandInShell::~StandInShell() { Stop(); }

LRESULT CALLBACK StandInShell::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam points at the caller's function object, which stays alive because SendMessageW does
    // not return before this handler does.
    if (message == kRunBody) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    if (message == kHang) {
        auto* self = reinterpret_cast<StandInShell*>(lParam);
        // Set before the event, so Hung() is already true when Hang returns.
        InterlockedExchange(&self->hung_, 1);
        SetEvent(self->hangEntered_.get());
        // No messages are handled during this wait, so other threads that send to the shell's
        // windows block as they would with a hung shell.
        WaitForSingleObject(self->hangRelease_.get(), kLongestHangMs);
        InterlockedExchange(&self->hung_, 0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The parent paints nothing of its own, so whatever is drawn onto it stays.
LRESULT CALLBACK StandInShell::ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // BeginPaint and EndPaint validate the update region; without them WM_PAINT would keep
        // coming back.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // A nonzero result reports the background as erased, so nothing is painted over what others
    // drew.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK StandInShell::CaptureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    StandInShell* self = From(hwnd, message, lParam);
    if (message == WM_PAINT && self) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        SelectedObject selected(self->patternDC_.get(), self->pattern_.get());
        // Window and bitmap share one origin and size, so the same coordinates serve as source and
        // target, and only the invalid part is copied.
        const RECT& r = ps.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, self->patternDC_.get(), r.left, r.top, SRCCOPY);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool StandInShell::MakeWindows() {
    const int w = area_.right - area_.left, h = area_.bottom - area_.top;
    // The pattern, by desktop pixel.
    void* bits = nullptr;
    // The pattern must exist before the capture window does, because CaptureProc copies from it on
    // the first paint.
    pattern_ = MakeDib32(w, h, &bits);
    patternDC_.reset(CreateCompatibleDC(nullptr));
    if (!pattern_ || !patternDC_ || !bits) return false;
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = ShellPattern(area_.left + x, area_.top + y);

    const HMODULE m = Self();
    if (res::Failed(basewindow::RegisterOwnClass(m, &ControlProc, controlClass_, L"tbk%x")) ||
        res::Failed(basewindow::RegisterOwnClass(m, &ParentProc, parentClass_, L"tbp%x")) ||
        res::Failed(basewindow::RegisterOwnClass(m, &CaptureProc, captureClass_, L"tbc%x")))
        return false;
    control_ = CreateWindowExW(0, controlClass_, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, m, this);
    // The capture window first: a newer top-level window goes above it.
    capture_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, captureClass_, L"", WS_POPUP, area_.left,
                               area_.top, w, h, nullptr, nullptr, m, this);
    if (!control_ || !capture_) return false;
    ShowWindow(capture_, SW_SHOWNOACTIVATE);
    // Sends WM_PAINT at once instead of leaving it to the message loop, which has not started yet.
    // The pattern is thus drawn before the parent covers it.
    UpdateWindow(capture_);
    return MakeParent() != nullptr;
}

// Must run on the shell's thread, since a window belongs to the thread that creates it and gets
// its messages there.
HWND StandInShell::MakeParent() {
    parent_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, parentClass_, L"", WS_POPUP, area_.left, area_.top,
                              area_.right - area_.left, area_.bottom - area_.top, nullptr, nullptr, Self(), this);
    if (parent_) ShowWindow(parent_, SW_SHOWNOACTIVATE);
    return parent_;
}

// Runs on the shell's thread because DestroyWindow fails from any other. Windows go before their
// classes, as a class with a live window cannot be unregistered. The null and empty checks let it
// clean up after a MakeWindows that stopped halfway.
void StandInShell::DestroyWindows() {
    for (HWND* w : {&parent_, &capture_, &control_}) {
        if (*w) DestroyWindow(*w);
        *w = nullptr;
    }
    for (wchar_t* name : {controlClass_, parentClass_, captureClass_}) {
        if (name[0]) UnregisterClassW(name, Self());
        name[0] = L'\0';
    }
}

unsigned __stdcall StandInShell::ThreadMain(void* p) {
    auto* self = static_cast<StandInShell*>(p);
    MSG msg;
    // The peek makes the system create this thread's message queue, without which
    // PostThreadMessageW fails.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // ok_ is written before the event is set, so Start reads the final value after its wait.
    self->ok_ = self->MakeWindows();
    SetEvent(self->started_.get());
    while (self->ok_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    self->DestroyWindows();
    return 0;
}

bool StandInShell::Start(const RECT& area) {
    // Ends a previous run first, so Start can be called again with another area.
    Stop();
    area_ = area;
    started_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadMain, this, 0, nullptr)));
    if (!thread_) return false;
    WaitForSingleObject(started_.get(), INFINITE);
    // When the windows could not be made, the thread ends by itself, and its handle is kept until
    // the next Stop.
    return ok_;
}

void StandInShell::Stop() {
    if (!thread_) return;
    // A thread in the hang reads no messages and would not see WM_QUIT until the hang timed out.
    Unhang();
    // WM_QUIT is posted again after each 20 ms wait that times out, so a single lost post cannot
    // keep Stop waiting.
    const DWORD id = GetThreadId(thread_.get());
    while (WaitForSingleObject(thread_.get(), 20) == WAIT_TIMEOUT) PostThreadMessageW(id, WM_QUIT, 0, 0);
    thread_.reset();
}

void StandInShell::OnShell(const std::function<void()>& body) {
    // Called on the shell's own thread, this runs the body directly. During a hang it blocks until
    // the hang ends.
    SendMessageW(control_, kRunBody, 0, reinterpret_cast<LPARAM>(&body));
}

HWND StandInShell::RestartParent() {
    OnShell([this] {
        DestroyWindow(parent_);
        MakeParent();
    });
    return parent_;
}

bool StandInShell::Hang() {
    hangEntered_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    hangRelease_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Posted rather than sent, because a sent message would return only after the hang was over.
    if (!hangEntered_ || !hangRelease_ || !PostMessageW(control_, kHang, 0, reinterpret_cast<LPARAM>(this)))
        return false;
    return WaitForSingleObject(hangEntered_.get(), 30000) == WAIT_OBJECT_0;
}

void StandInShell::Unhang() {
    // The event is manual-reset, so a release that comes before the thread reaches its wait still
    // lets it through.
    if (hangRelease_) SetEvent(hangRelease_.get());
}

bool StandInShell::Hung() const { return hung_ != 0; }

}  // namespace tb
