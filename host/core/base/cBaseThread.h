// Base of every own thread: the thread body is virtual slot 0, started through
// a trampoline that records the thread id and gives the thread its message
// queue before the body runs.
#pragma once

#include <windows.h>

#include <cstdint>

namespace basethread {
// Starts `entry(arg)` with _beginthreadex; null when no thread could be made.
HANDLE Start(unsigned(__stdcall* entry)(void*), void* arg);

// Posts WM_QUIT to the thread until it ends or `timeoutMs` runs out: a
// WM_QUIT posted before the thread had a queue is lost, so it is posted
// again while the thread lives. Closes and clears `thread` when it ended.
// Returns whether the thread ended.
bool Stop(HANDLE& thread, DWORD threadId, DWORD timeoutMs);

// First step of every thread body: creates the thread's message queue.
void MakeQueue();
}  // namespace basethread

class cBaseThread {
public:
    cBaseThread() = default;
    cBaseThread(const cBaseThread&) = delete;
    cBaseThread& operator=(const cBaseThread&) = delete;
    virtual uint32_t Run();
    virtual ~cBaseThread() = default;

    // Starts the thread; false when none could be created.
    bool StartThread();
    // WM_QUIT and a wait (bounded when `timeoutMs` is given); true once ended.
    bool StopThread(DWORD timeoutMs = INFINITE);
    // Waits, at most `timeoutMs`, until the thread has its message queue (a
    // message posted to a thread without one is lost); true once it has.
    bool WaitForQueue(DWORD timeoutMs);

    static unsigned __stdcall ThreadProc(void* self);

    HANDLE thread = nullptr;
    volatile DWORD threadId = 0;
    volatile LONG queued = 0;  // set by the thread once its queue exists
};

// The same base under another name, for a class that runs a second thread.
class cBaseThread2 {
public:
    cBaseThread2() = default;
    cBaseThread2(const cBaseThread2&) = delete;
    cBaseThread2& operator=(const cBaseThread2&) = delete;
    virtual uint32_t Run2();
    virtual ~cBaseThread2() = default;

    bool StartThread();
    bool StopThread(DWORD timeoutMs = INFINITE);

    static unsigned __stdcall ThreadProc(void* self);

    HANDLE thread = nullptr;
    volatile DWORD threadId = 0;
};
