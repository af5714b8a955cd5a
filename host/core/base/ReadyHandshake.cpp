/*
 * Blocks a starter on a condition variable until the new thread sets a flag, rechecking the
 * thread's life between short sleeps. The flag stays set until Reset, so a late waiter returns at
 * once.
 */
#include "ReadyHandshake.h"

#include "Deadline.h"

namespace {
// How often a waiter looks whether its thread is still alive.
constexpr DWORD kLivenessPollMs = 50;
}

ReadyHandshake::ReadyHandshake() {
    InitializeSRWLock(&lock_);
    InitializeConditionVariable(&cond_);
}

void ReadyHandshake::SignalReady() {
    AcquireSRWLockExclusive(&lock_);
    ready_ = 1;
    WakeAllConditionVariable(&cond_);
    ReleaseSRWLockExclusive(&lock_);
}

bool ReadyHandshake::WaitReady(HANDLE thread) {
    // With no thread to watch, the unbounded wait below could sleep for ever.
    if (!thread) return IsReady();
    return WaitReadyFor(thread, INFINITE);
}

bool ReadyHandshake::WaitReadyFor(HANDLE thread, DWORD timeoutMs) {
    const Deadline deadline(timeoutMs);
    AcquireSRWLockShared(&lock_);
    while (!ready_) {
        // The shared lock keeps SignalReady out since the flag test, so an ended thread cannot
        // have set it unseen.
        if (thread && WaitForSingleObject(thread, 0) != WAIT_TIMEOUT) break;
        if (deadline.Expired()) break;
        // Without a thread to watch and without a bound, sleep until woken.
        const DWORD slice = !thread && deadline.Unbounded() ? INFINITE : deadline.Slice(kLivenessPollMs);
        // Releases the lock while asleep, letting SignalReady in; timeouts and spurious wakes just
        // repeat the checks.
        SleepConditionVariableSRW(&cond_, &lock_, slice, CONDITION_VARIABLE_LOCKMODE_SHARED);
    }
    bool ready = ready_ != 0;
    ReleaseSRWLockShared(&lock_);
    return ready;
}

void ReadyHandshake::Reset() {
    AcquireSRWLockExclusive(&lock_);
    ready_ = 0;
    ReleaseSRWLockExclusive(&lock_);
}

bool ReadyHandshake::IsReady() {
    AcquireSRWLockShared(&lock_);
    bool ready = ready_ != 0;
    ReleaseSRWLockShared(&lock_);
    return ready;
}
