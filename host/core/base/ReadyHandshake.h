// The one way a starter waits until a new thread has finished its set-up: an
// SRW lock, a condition variable and a one-byte flag.
#pragma once

#include <windows.h>

#include <cstdint>

class ReadyHandshake {
public:
    ReadyHandshake();
    ReadyHandshake(const ReadyHandshake&) = delete;
    ReadyHandshake& operator=(const ReadyHandshake&) = delete;

    // Thread side: set the flag under the exclusive lock and wake all waiters.
    void SignalReady();

    // Starter side: waits until the flag is set, or until `thread` has ended
    // (or is null) without setting it, so a thread that failed to start or
    // died early cannot hang its starter. Returns whether the flag is set.
    bool WaitReady(HANDLE thread);

    // Waits until the flag is set, `thread` (when not null) has ended, or
    // `timeoutMs` has passed (INFINITE: no limit). Returns whether it is set.
    bool WaitReadyFor(HANDLE thread, DWORD timeoutMs);

    // Before a second start of the same thread.
    void Reset();

    bool IsReady();

private:
    SRWLOCK lock_;
    CONDITION_VARIABLE cond_;
    uint8_t ready_ = 0;
};
