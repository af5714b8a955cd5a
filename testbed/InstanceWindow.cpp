/*
 * Runs a hidden window on its own thread and collects the text sent to it. Start takes a named
 * mutex, starts the thread and waits for the window; Proc then appends each accepted message to
 * received_, which Received copies under the same lock. Stop closes the window, ends the thread
 * and gives the mutex back. Start and Stop must run on the same thread, because only a mutex's
 * owner can release it.
 */
#include "InstanceWindow.h"

#include "InstallPaths.h"

namespace tb {

bool InstanceWindow::Start() {
    exclusive_.reset(CreateMutexW(nullptr, FALSE, L"orvnt-instance-window"));
    // Waits up to two minutes for another holder; a mutex abandoned by a thread that ended counts
    // as acquired.
    if (!exclusive_ || WaitForSingleObject(exclusive_.get(), 120000) == WAIT_TIMEOUT) return false;
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(CreateThread(nullptr, 0, &Thread, this, 0, &threadId_));
    if (!thread_) return false;
    WaitForSingleObject(ready_.get(), 10000);
    return hwnd_ != nullptr;
}

void InstanceWindow::Stop() {
    if (thread_) {
        if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        // Proc posts no quit message when the window is destroyed, so the loop needs this one to
        // end.
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_.get(), 10000);
        thread_.reset();
        hwnd_ = nullptr;
    }
    if (exclusive_) {
        ReleaseMutex(exclusive_.get());
        exclusive_.reset();
    }
}

std::vector<std::wstring> InstanceWindow::Received() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
}

DWORD WINAPI InstanceWindow::Thread(void* p) {
    auto* self = static_cast<InstanceWindow*>(p);
    MSG msg;
    // Makes the system create this thread's message queue before ready_ is signalled, so a quit
    // message posted by Stop has somewhere to go.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = install::kInstanceWindowClass;
    RegisterClassExW(&wc);  // a second instance in this process finds it registered
    self->hwnd_ = CreateWindowExW(0, install::kInstanceWindowClass, install::kInstanceWindowTitle, WS_POPUP, 0, 0, 10,
                                  10, nullptr, nullptr, wc.hInstance, self);
    SetEvent(self->ready_.get());
    if (!self->hwnd_) return 1;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    if (IsWindow(self->hwnd_)) DestroyWindow(self->hwnd_);
    return 0;
}

LRESULT CALLBACK InstanceWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<InstanceWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data->dwData == 1 && data->lpData && data->cbData >= 2) {
            const auto* text = static_cast<const wchar_t*>(data->lpData);
            // cbData counts bytes: "a.mp4" with its terminator is 12 bytes and gives 6 characters.
            std::wstring s(text, data->cbData / 2);
            // The payload carries its terminator; keep it visible to the test.
            std::lock_guard<std::mutex> hold(self->lock_);
            self->received_.push_back(s);
        }
        return TRUE;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace tb
