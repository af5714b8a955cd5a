/*
 * Runs an object's Run or Run2 on its own thread and ends it by message. StartThread hands the
 * object to ThreadProc, which stores the thread id and makes the queue before the virtual call.
 * StopThread posts WM_QUIT until the thread exits, so a run method must pump messages or return by
 * itself.
 */
#include "cBaseThread.h"

#include <process.h>

namespace {
// Interval at which a stopper repeats WM_QUIT while the thread lives.
constexpr DWORD kRepostMs = 20;
}

namespace basethread {

HANDLE Start(unsigned(__stdcall* entry)(void*), void* arg) {
    uintptr_t h = _beginthreadex(nullptr, 0, entry, arg, 0, nullptr);
    return reinterpret_cast<HANDLE>(h);
}

// On timeout the handle stays open and set, so Stop can be called again.
bool Stop(HANDLE& thread, DWORD threadId, DWORD timeoutMs) {
    if (!thread) return true;
    // The id is written by the thread itself; before it ran, ask the handle.
    if (!threadId) threadId = GetThreadId(thread);
    const DWORD startTick = GetTickCount();
    for (;;) {
        // Repeated because a post fails while the thread has no queue yet.
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        DWORD slice = kRepostMs;
        if (timeoutMs != INFINITE) {
            // Unsigned subtraction survives tick wraparound; a timeout of 50 gives slices of about
            // 20, 20 and 10.
            DWORD spent = GetTickCount() - startTick;
            if (spent >= timeoutMs) slice = 0;
            else if (timeoutMs - spent < slice) slice = timeoutMs - spent;
        }
        if (WaitForSingleObject(thread, slice) != WAIT_TIMEOUT) break;
        if (timeoutMs != INFINITE && GetTickCount() - startTick >= timeoutMs) return false;
    }
    CloseHandle(thread);
    thread = nullptr;
    return true;
}

void MakeQueue() {
    MSG msg;
    // Peeking creates the queue.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

}  // namespace basethread

uint32_t cBaseThread::Run() { return 0; }

unsigned __stdcall cBaseThread::ThreadProc(void* self) {
    auto* t = static_cast<cBaseThread*>(self);
    t->threadId = GetCurrentThreadId();
    basethread::MakeQueue();
    return t->Run();
}

bool cBaseThread::StartThread() {
    if (thread) return true;
    // Cleared before the start, or it could overwrite the new thread's id.
    threadId = 0;
    thread = basethread::Start(&cBaseThread::ThreadProc, this);
    return thread != nullptr;
}

bool cBaseThread::StopThread(DWORD timeoutMs) {
    return basethread::Stop(thread, threadId, timeoutMs);
}

uint32_t cBaseThread2::Run2() { return 0; }

unsigned __stdcall cBaseThread2::ThreadProc(void* self) {
    auto* t = static_cast<cBaseThread2*>(self);
    t->threadId = GetCurrentThreadId();
    basethread::MakeQueue();
    return t->Run2();
}

bool cBaseThread2::StartThread() {
    // A held handle counts as started, even after the thread has returned.
    if (thread) return true;
    threadId = 0;
    thread = basethread::Start(&cBaseThread2::ThreadProc, this);
    return thread != nullptr;
}

bool cBaseThread2::StopThread(DWORD timeoutMs) {
    return basethread::Stop(thread, threadId, timeoutMs);
}
