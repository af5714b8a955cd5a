/*
 * Binds a window handle to a C++ object and creates message-only windows on that basis.
 * CreateMessageWindow registers a class and passes the object as the creation parameter; Dispatch
 * stores that pointer in the window's user data at WM_NCCREATE and routes later messages through
 * it to the virtual procedure. Messages that find no stored pointer go to DefWindowProcW.
 */
#include "cBaseWindow.h"

#include <cwchar>

namespace {

// The thunk shared by both bases; W is the base whose object the window keeps.
template <class W, LRESULT (W::*Proc)(HWND, UINT, WPARAM, LPARAM)>
LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The void* must have been made from a W*, as both Create methods do with `this`; a
        // pointer to a derived class could carry another address.
        auto* self = static_cast<W*>(cs->lpCreateParams);
        if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
        // Set before CreateWindowExW returns, so handlers that run during creation can already use
        // the member.
        self->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return (self->*Proc)(hwnd, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<W*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Unhook first: nothing reaches the object after its last message.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    // `self` was read before the unhooking, so the object still receives WM_NCDESTROY.
    return (self->*Proc)(hwnd, message, wParam, lParam);
}

}  // namespace

namespace basewindow {

Result RegisterOwnClass(HMODULE module, WNDPROC proc, wchar_t (&className)[20], const wchar_t* drawFormat,
                        HBRUSH background) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    // Points at the caller's array, so a name drawn below takes effect without touching wc again.
    wc.lpszClassName = className;

    bool registered = className[0] != L'\0' && RegisterClassExW(&wc) != 0;
    for (int attempt = 0; !registered; ++attempt) {
        // Attempt 0 skips this test: whatever made the given name fail, one drawn name is tried.
        // After that only a taken name leads to another draw.
        if (attempt > 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return res::FromWin32(GetLastError());
        }
        if (attempt >= kMaxNameAttempts) return res::FromWin32(ERROR_CLASS_ALREADY_EXISTS);
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        // With "c%x", a masked counter of 0x1A2B gives "c1a2b".
        swprintf(className, 20, drawFormat, static_cast<unsigned>(counter.LowPart & 0x7FFF));
        registered = RegisterClassExW(&wc) != 0;
    }
    return res::kOk;
}

Result CreateMessageWindow(HMODULE module, wchar_t (&className)[20], WNDPROC proc, void* self) {
    const Result registered = RegisterWindowClass(module, className, proc);
    if (res::Failed(registered)) return registered;
    HWND hwnd = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, self);
    return hwnd ? res::kOk : res::FromWin32(GetLastError());
}

}  // namespace basewindow

LRESULT cBaseWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK cBaseWindow::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch<cBaseWindow, &cBaseWindow::WndProc>(hwnd, message, wParam, lParam);
}

Result cBaseWindow::Create(HMODULE module) {
    return basewindow::CreateMessageWindow(module, className, &cBaseWindow::StaticWndProc, this);
}

LRESULT cBaseWindow2::WndProc2(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK cBaseWindow2::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch<cBaseWindow2, &cBaseWindow2::WndProc2>(hwnd, message, wParam, lParam);
}

Result cBaseWindow2::Create(HMODULE module) {
    return basewindow::CreateMessageWindow(module, className, &cBaseWindow2::StaticWndProc, this);
}
