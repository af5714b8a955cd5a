// The engine thread's message loop in its first form: the start hand-shakes
// a UI side relies on (the thread id in the shared block, the message
// window, engineReady) and a plain loop until WM_QUIT. The full loop with
// its layers and MSG_ENG_* messages replaces this file.
#include "cSrcHost.h"

#include "EventRecorder.h"

void cSrcHost::MessageLoop() {
    LogEvent(logTag, 154, nullptr);
    __atomic_store_n(&shared_->engineThreadId, static_cast<uint32_t>(GetCurrentThreadId()), __ATOMIC_SEQ_CST);
    if (res::Failed(cBaseWindow::Create(params->engineModule))) return;
    __atomic_exchange_n(&shared_->engineReady, 1, __ATOMIC_SEQ_CST);
    LogEvent(logTag, 37, nullptr);
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    LogEvent(logTag, 38, nullptr);
    DestroyWindow(hwnd);
    hwnd = nullptr;
    UnregisterClassW(className, params->engineModule);
    LogEvent(logTag, 155, nullptr);
}
