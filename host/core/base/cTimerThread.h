// A thread of its own that drives a window with WM_TIMER (wParam 256) about
// once per periodMs; embedded in its owner, not polymorphic.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Result.h"

class cTimerThread {
public:
    static constexpr WPARAM kTimerId = 256;
    static constexpr int32_t kDefaultPeriodMs = 100;

    cTimerThread() = default;
    cTimerThread(const cTimerThread&) = delete;
    cTimerThread& operator=(const cTimerThread&) = delete;

    // Sets target, mode 0 and periodMs 100 and starts the thread; 0x80004005
    // when no thread could be made.
    Result Start(HWND targetWindow);
    // WM_QUIT and a wait; true once the thread ended.
    bool Stop(DWORD timeoutMs = INFINITE);

    static unsigned __stdcall ThreadProc(void* self);
    uint32_t Run();

    HANDLE thread = nullptr;
    volatile DWORD threadId = 0;
    HWND target = nullptr;
    int32_t mode = 0;
    // Read on every round; the owner may change it at any time.
    volatile int32_t periodMs = kDefaultPeriodMs;
};
