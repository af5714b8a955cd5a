#include "cBaseThread.h"

#include <process.h>

#include "Deadline.h"

namespace {
// Interval at which a stopper repeats WM_QUIT while the thread lives.
constexpr DWORD kRepostMs = 20;
}

namespace basethread {

HANDLE Start(unsigned(__stdcall* entry)(void*), void* arg) {
    uintptr_t h = _beginthreadex(nullptr, 0, entry, arg, 0, nullptr);
    return reinterpret_cast<HANDLE>(h);
}

bool Stop(HANDLE& thread, DWORD threadId, DWORD timeoutMs) {
    if (!thread) return true;
    // The id is written by the thread itself; before it ran, ask the handle.
    if (!threadId) threadId = GetThreadId(thread);
    const Deadline deadline(timeoutMs);
    for (;;) {
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        if (WaitForSingleObject(thread, deadline.Slice(kRepostMs)) != WAIT_TIMEOUT) break;
        if (deadline.Expired()) return false;
    }
    CloseHandle(thread);
    thread = nullptr;
    return true;
}

void MakeQueue() {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

}  // namespace basethread

namespace {

// The trampoline and the start shared by both thread bases; T is the base
// whose object the thread runs, Body its thread body.
// Marks that the thread has its queue, where the base keeps the mark.
inline void MarkQueued(cBaseThread* t) { InterlockedExchange(&t->queued, 1); }
inline void MarkQueued(cBaseThread2*) {}

template <class T, uint32_t (T::*Body)()>
unsigned Trampoline(void* self) {
    auto* t = static_cast<T*>(self);
    t->threadId = GetCurrentThreadId();
    basethread::MakeQueue();
    MarkQueued(t);
    return (t->*Body)();
}

inline void ClearQueued(cBaseThread* t) { InterlockedExchange(&t->queued, 0); }
inline void ClearQueued(cBaseThread2*) {}

template <class T>
bool StartOnce(T* t) {
    if (t->thread) return true;
    t->threadId = 0;
    ClearQueued(t);
    t->thread = basethread::Start(&T::ThreadProc, t);
    return t->thread != nullptr;
}

}  // namespace

uint32_t cBaseThread::Run() { return 0; }

unsigned __stdcall cBaseThread::ThreadProc(void* self) {
    return Trampoline<cBaseThread, &cBaseThread::Run>(self);
}

bool cBaseThread::StartThread() { return StartOnce(this); }

bool cBaseThread::StopThread(DWORD timeoutMs) { return basethread::Stop(thread, threadId, timeoutMs); }

bool cBaseThread::WaitForQueue(DWORD timeoutMs) {
    const Deadline deadline(timeoutMs);
    for (int tries = 0; !InterlockedCompareExchange(&queued, 0, 0); ++tries) {
        // A thread that ended (or never ran) will not make one.
        if (!thread || WaitForSingleObject(thread, 0) != WAIT_TIMEOUT || deadline.Expired()) return false;
        Sleep(tries < 16 ? 0 : 1);
    }
    return true;
}

uint32_t cBaseThread2::Run2() { return 0; }

unsigned __stdcall cBaseThread2::ThreadProc(void* self) {
    return Trampoline<cBaseThread2, &cBaseThread2::Run2>(self);
}

bool cBaseThread2::StartThread() { return StartOnce(this); }

bool cBaseThread2::StopThread(DWORD timeoutMs) { return basethread::Stop(thread, threadId, timeoutMs); }
