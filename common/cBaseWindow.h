// Base of every own window: a message-only window owned by an object. The
// object's window procedure is virtual slot 0; a static thunk keeps the
// object in the window's user data.
#pragma once

#include <windows.h>

#include "Result.h"

namespace basewindow {
// Registers a class for `proc` (arrow cursor, no brush) under `className`,
// or, when it is empty or taken, under names drawn from `drawFormat` with the
// low 15 bits of the performance counter, written back into `className`.
// `background` is the class brush (none by default).
Result RegisterOwnClass(HMODULE module, WNDPROC proc, wchar_t (&className)[20], const wchar_t* drawFormat,
                        HBRUSH background = nullptr);

// The same with generated names "c%x".
inline Result RegisterWindowClass(HMODULE module, wchar_t (&className)[20], WNDPROC proc) {
    return RegisterOwnClass(module, proc, className, L"c%x");
}

// Registers a class for `proc` under `className` (or a generated "c%x" name
// when it is empty or taken) and creates a message-only window whose creation
// parameter is `self`. Shared by both window bases.
Result CreateMessageWindow(HMODULE module, wchar_t (&className)[20], WNDPROC proc, void* self);

// Attempts at a generated name before Create gives up. The name space has
// 32,768 values, so a run of this many taken names means something is wrong.
constexpr int kMaxNameAttempts = 4096;
}  // namespace basewindow

class cBaseWindow {
public:
    cBaseWindow() = default;
    cBaseWindow(const cBaseWindow&) = delete;
    cBaseWindow& operator=(const cBaseWindow&) = delete;
    virtual LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~cBaseWindow() = default;

    Result Create(HMODULE module);
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;
    wchar_t className[20] = {};
};

// The same base under another name, for a class that needs a second window
// beside its first. Its procedure has its own name so the two can be
// overridden apart.
class cBaseWindow2 {
public:
    cBaseWindow2() = default;
    cBaseWindow2(const cBaseWindow2&) = delete;
    cBaseWindow2& operator=(const cBaseWindow2&) = delete;
    virtual LRESULT WndProc2(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~cBaseWindow2() = default;

    Result Create(HMODULE module);
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;
    wchar_t className[20] = {};
};
