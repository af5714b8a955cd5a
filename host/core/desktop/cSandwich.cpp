#include "cSandwich.h"

#include <dwmapi.h>

#include <cwchar>

#include "EventRecorder.h"
#include "GdiHandles.h"
#include "HostGlobals.h"
#include "Result.h"

namespace {

constexpr int kTag = cSandwich::kLogTag;
// How long the fade loop waits between opacity steps.
constexpr DWORD kFadeStepMs = 25;
// WM_QUIT and a bounded wait. A thread that does not end in time (a hung
// parent can block it) is logged and left running: ending it by force could
// leave any lock it holds (the heap's, the log's) taken for good.
void StopBounded(HANDLE& thread, DWORD threadId, DWORD timeoutMs, const char* which) {
    if (!thread || basethread::Stop(thread, threadId, timeoutMs)) return;
    LogEvent(kTag, 316, which);
}

}  // namespace

cSandwich::cSandwich(EngineParams* engineParams) : params(engineParams) { fadeWatch.Init(); }

cSandwich::~cSandwich() {
    // The window thread first: once it is gone nothing else paints the
    // desktop-level window while the fade thread paints the image back.
    StopWindowThread();
    if (cBaseThread2::thread) {
        fadeEnd.SignalReady();
        StopFadeThread();
    }
    // Both threads use this object to their last step; the engine keeps an
    // object whose threads still run, so here they are only waited for.
    if (cBaseThread::thread) WaitForSingleObject(cBaseThread::thread, INFINITE);
    if (cBaseThread2::thread) WaitForSingleObject(cBaseThread2::thread, INFINITE);
    JoinIfEnded(cBaseThread::thread);
    JoinIfEnded(cBaseThread2::thread);
}

HWND cSandwich::DesktopParent() const {
    return params && params->engineInstance ? params->engineInstance->desktopParent : nullptr;
}

HMODULE cSandwich::Module() const { return params ? params->engineModule : nullptr; }

DWORD cSandwich::FadeWaitMs() const {
    // A length of zero or less, of an hour or more, or not a number counts as 0, which keeps the
    // cast to DWORD in range. A length of 10 gives 12000 ms; 0 gives the slack of 2000 ms.
    const double seconds = fadeSeconds > 0 && fadeSeconds < 3600 ? fadeSeconds : 0;
    return static_cast<DWORD>(seconds * 1000) + kFadeSlackMs;
}

void cSandwich::StopWindowThread() {
    StopBounded(cBaseThread::thread, cBaseThread::threadId, kStopWaitMs, nullptr);
    keptWindowThread_ = cBaseThread::thread != nullptr;
}

void cSandwich::StopFadeThread() {
    StopBounded(cBaseThread2::thread, cBaseThread2::threadId, FadeWaitMs(), "fade");
}

bool cSandwich::JoinIfEnded(HANDLE& thread) {
    if (!thread) return true;
    if (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) return false;
    CloseHandle(thread);
    thread = nullptr;
    return true;
}

bool cSandwich::ThreadsEnded() {
    const bool window = !cBaseThread::thread || WaitForSingleObject(cBaseThread::thread, 0) != WAIT_TIMEOUT;
    const bool fade = !cBaseThread2::thread || WaitForSingleObject(cBaseThread2::thread, 0) != WAIT_TIMEOUT;
    return window && fade;
}

bool cSandwich::IsLive() const {
    // The handle is read once, so all the checks below judge the same window even if the window
    // thread changes the member meanwhile.
    const HWND w = window();
    const DWORD owner = cBaseThread::threadId;
    return w && cBaseThread::thread && owner && IsWindow(w) && GetWindowThreadProcessId(w, nullptr) == owner;
}

void cSandwich::SetCapture(std::shared_ptr<const SandwichImage> image) {
    AcquireSRWLockExclusive(&captureLock_);
    capture_.swap(image);
    ReleaseSRWLockExclusive(&captureLock_);
    // The previous image (now in `image`) goes here, outside the lock, unless
    // a painting thread still holds it.
}

std::shared_ptr<const SandwichImage> cSandwich::capture() {
    AcquireSRWLockShared(&captureLock_);
    std::shared_ptr<const SandwichImage> image = capture_;
    ReleaseSRWLockShared(&captureLock_);
    return image;
}

// ---- window thread ----

uint32_t cSandwich::Run() {
    CreateDesktopWindow();
    ready.SignalReady();
    LogEvent(kTag, 37, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    LogEvent(kTag, 38, nullptr);
    ready.Reset();
    // Destroyed here: a window can only be destroyed by its own thread.
    const HWND w = window();
    if (w && IsWindow(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) DestroyWindow(w);
    UnregisterClassW(cBaseWindow::className, Module());
    windowImage_.reset();
    return 0;
}

void cSandwich::CreateDesktopWindow() {
    covered = HostMode == kHostBlackBackground;
    const HWND parent = DesktopParent();
    windowImage_ = Capture(parent);

    wchar_t (&name)[20] = cBaseWindow::className;
    if (params && params->indexedInstance) {
        swprintf(name, 20, L"WorkerW%x", static_cast<unsigned>(params->instanceIndex));
    } else {
        wcscpy(name, L"WorkerW");
    }
    const HMODULE module = Module();
    HWND created = nullptr;
    if (!res::Failed(basewindow::RegisterOwnClass(module, &cBaseWindow::StaticWndProc, name, L"WorkerW%x"))) {
        const DWORD exStyle = parent ? WS_EX_NOPARENTNOTIFY : WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
        const DWORD style = parent ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP;
        created = CreateWindowExW(exStyle, name, L"", style, rect.left, rect.top, rect.width, rect.height, parent,
                                  nullptr, module, static_cast<cBaseWindow*>(this));
    }
    // Not left to WM_NCCREATE alone: a failed creation must not leave the
    // handle of an earlier window here.
    cBaseWindow::hwnd = created;
    if (created) {
        LogEventFormat(ActiveEventLog, kTag, 320, "%d/%d/%d/%d", rect.left, rect.top, rect.width, rect.height);
        ShowWindow(created, SW_SHOW);
    } else {
        LogEventFormat(ActiveEventLog, kTag, 320, "%d/%d/%d/%d FAIL!  hParent: %x", rect.left, rect.top, rect.width,
                       rect.height, static_cast<unsigned>(reinterpret_cast<uintptr_t>(parent)));
    }
    if (HostMode == kHostFullScreen) ShowCursor(FALSE);
}

std::shared_ptr<const SandwichImage> cSandwich::Capture(HWND parent) {
    std::shared_ptr<const SandwichImage> image;
    if (parent && HostMode != kHostBlackBackground) {
        const HWND source = params && params->engineInstance ? params->engineInstance->captureWindow : nullptr;
        image = SandwichImage::Take(source, rect.left, rect.top, rect.width, rect.height);
    }
    // A restart captures again: the previous image goes once no thread
    // paints from it.
    SetCapture(image);
    return image;
}

void cSandwich::PaintImage(HDC dc, const SandwichImage* image, int x, int y) {
    if (image) image->PaintTo(dc, x, y);
}

void cSandwich::PaintBlack(HDC dc, const RECT& area) {
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Both windows paint the same way; only the desktop-level one turns black.
LRESULT cSandwich::PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool black,
                             const SandwichImage* image) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (black) PaintBlack(dc, ps.rcPaint);
        else PaintImage(dc, image, 0, 0);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (black) {
            RECT client;
            GetClientRect(hwnd, &client);
            PaintBlack(dc, client);
        } else {
            PaintImage(dc, image, 0, 0);
        }
        return 1;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT cSandwich::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PaintProc(hwnd, message, wParam, lParam, covered != 0, windowImage_.get());
}

// ---- engine thread ----

bool cSandwich::Start() {
    if (cBaseThread::thread && !keptWindowThread_) return IsLive();
    // A window thread an earlier stop had to leave must be gone before
    // another one runs on this object.
    if (!JoinIfEnded(cBaseThread::thread)) return false;
    keptWindowThread_ = false;
    ready.Reset();
    if (!cBaseThread::StartThread()) return false;
    // A hung parent window can hold the new window's creation: the engine
    // thread waits a bounded while and goes on (the thread is kept).
    if (!ready.WaitReadyFor(cBaseThread::thread, kStartWaitMs)) {
        LogEvent(kTag, 316, "start");
        StopWindowThread();
        return false;
    }
    return IsLive();
}
bool cSandwich::Restart() {
    StopWindowThread();
    return Start();
}

void cSandwich::Stop() {
    LogEvent(kTag, 321, nullptr);
    StopWindowThread();
    LogEvent(kTag, 322, nullptr);
}

void cSandwich::Cover() {
    if (covered) return;
    covered = 1;
    if (IsLive()) InvalidateRect(window(), nullptr, TRUE);
}

cSandwich::ParentState cSandwich::CheckParent() {
    const HWND parent = DesktopParent();
    if (IsLive()) {
        const HWND w = window();
        // Without a desktop parent the window is a popup, so there is no parent to compare and it
        // counts as in place.
        if (!parent || GetAncestor(w, GA_PARENT) == parent) return ParentState::kInPlace;
        LogEvent(kTag, 142, nullptr);
        // SetParent returns the previous parent, or null on failure; a failure is logged and falls
        // through to kLost, which asks for a restart.
        if (SetParent(w, parent)) return ParentState::kReparented;
        LogEventFormat(ActiveEventLog, kTag, 143, "%x", static_cast<unsigned>(res::FromWin32(GetLastError())));
    }
    LogEvent(kTag, 144, nullptr);
    return ParentState::kLost;
}

void cSandwich::BeginFadeOut() {
    if (!DesktopParent()) return;
    LogEvent(kTag, 323, nullptr);
    fadeSeconds = ExitFadeSeconds;
    // One fade at a time: a fade thread an earlier end had to leave blocks
    // a new one until it has ended.
    JoinIfEnded(cBaseThread2::thread);
    fadeDone.Reset();
    fadeEnd.Reset();
    cBaseThread2::StartThread();
}

void cSandwich::WaitFadeOut() {
    if (!DesktopParent()) return;
    LogEvent(kTag, 324, nullptr);
    if (!cBaseThread2::thread) return;
    // A time-out is merely logged here; the fade thread runs on until EndFadeOut stops it.
    if (!fadeDone.WaitReadyFor(cBaseThread2::thread, FadeWaitMs())) LogEvent(kTag, 316, "fade");
}

void cSandwich::EndFadeOut() {
    if (!DesktopParent()) return;
    LogEvent(kTag, 325, nullptr);
    // The signal lets RunFade leave its wait and paint the image onto the parent; the bounded stop
    // then gives it time to finish that.
    fadeEnd.SignalReady();
    StopFadeThread();
}

// ---- fade thread ----

LRESULT cSandwich::FadeWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PaintProc(hwnd, message, wParam, lParam, false, fadeImage_.get());
}

uint32_t cSandwich::RunFade() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    fadeImage_ = capture();
    const HWND parent = DesktopParent();
    const HMODULE module = Module();

    cBaseWindow2::className[0] = L'\0';
    cBaseWindow2::hwnd = nullptr;
    HWND fade = nullptr;
    if (!res::Failed(basewindow::RegisterOwnClass(module, &cBaseWindow2::StaticWndProc, cBaseWindow2::className,
                                                  L"c%x"))) {
        fade = CreateWindowExW(WS_EX_LAYERED | WS_EX_NOPARENTNOTIFY, cBaseWindow2::className, L"", WS_CHILD,
                               rect.left, rect.top, rect.width, rect.height, parent, nullptr, module,
                               static_cast<cBaseWindow2*>(this));
    }
    cBaseWindow2::hwnd = fade;
    if (fade) {
        SetLayeredWindowAttributes(fade, 0, 0, LWA_ALPHA);
        ShowWindow(fade, SW_SHOW);
        SetWindowPos(fade, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    fadeWatch.Start();
    // A length that is not positive (or not a number) means no fade at all.
    while (fadeSeconds > 0) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const double x = fadeWatch.ElapsedAt(now.QuadPart) / fadeSeconds;
        if (x >= 1) break;
        const BYTE alpha = static_cast<BYTE>(x * 255);
        // Each step goes to the window once the compositor has shown the last.
        DwmFlush();
        if (fade) SetLayeredWindowAttributes(fade, 0, alpha, LWA_ALPHA);
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(kFadeStepMs);
    }
    if (fade) SetLayeredWindowAttributes(fade, 0, 255, LWA_ALPHA);
    fadeDone.SignalReady();

    // Waiting for the end, the window still answers: a sender of a
    // synchronous message (a repaint, the shell) would hang on it otherwise.
    for (bool quit = false; !quit && !fadeEnd.WaitReadyFor(nullptr, kFadeStepMs);) {
        MSG msg;
        while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            quit = msg.message == WM_QUIT;  // a stop ends the wait as the end would
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    Sleep(35);
    PaintBack(parent);
    DwmFlush();
    Sleep(20);

    if (fade) {
        SetWindowPos(fade, nullptr, 60000, 60000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        DestroyWindow(fade);
    }
    UnregisterClassW(cBaseWindow2::className, module);
    return 0;
}

void cSandwich::PaintBack(HWND parent) {
    WindowDC parentDC(parent);
    DwmFlush();
    Sleep(20);
    if (parentDC) PaintImage(parentDC.get(), fadeImage_.get(), rect.left, rect.top);
    // The image is on the parent now; the desktop no longer needs our copy.
    // The pixels go once the window thread, too, has let go of them.
    SetCapture(nullptr);
    fadeImage_.reset();
}
