#include "cTimerThread.h"

#include "cBaseThread.h"

namespace {

// Half the current period, rounded down; a negative period sleeps 0.
DWORD HalfPeriod(int32_t periodMs) { return periodMs > 0 ? static_cast<DWORD>(periodMs / 2) : 0; }

// Takes one message if there is one; true when it was WM_QUIT.
bool PumpOne() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return false;
}

}  // namespace

Result cTimerThread::Start(HWND targetWindow) {
    target = targetWindow;
    mode = 0;
    periodMs = kDefaultPeriodMs;
    threadId = 0;
    thread = basethread::Start(&cTimerThread::ThreadProc, this);
    return thread ? res::kOk : res::kFail;
}

bool cTimerThread::Stop(DWORD timeoutMs) { return basethread::Stop(thread, threadId, timeoutMs); }

unsigned __stdcall cTimerThread::ThreadProc(void* self) {
    auto* t = static_cast<cTimerThread*>(self);
    t->threadId = GetCurrentThreadId();
    return t->Run();
}

uint32_t cTimerThread::Run() {
    // Gives the thread its queue; a WM_QUIT already waiting ends it at once.
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_QUIT) return 0;
    for (;;) {
        PostMessageW(target, WM_TIMER, kTimerId, 0);
        Sleep(HalfPeriod(periodMs));
        if (PumpOne()) break;
        Sleep(HalfPeriod(periodMs));
        if (PumpOne()) break;
    }
    return 0;
}
