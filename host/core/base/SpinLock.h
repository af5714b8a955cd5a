// Spin locks over 32-bit words in shared memory (the event log's and the
// journal's; other lock words share Backoff). A waiter spins with `pause` for a while, then yields, and every
// so often sleeps, so an above-normal waiter cannot starve the holder on a
// machine with few cores. The lock word itself is only ever 0 or 1.
#pragma once

#include <windows.h>

#include <cstdint>

namespace spin {

constexpr int kPauseSpins = 64;     // busy spins before the first yield
constexpr int kSleepEvery = 256;    // after that, one Sleep(1) per this many tries

// One step of waiting: `tries` counts the failed attempts so far.
inline void Backoff(int tries) {
    if (tries < kPauseSpins) {
        __builtin_ia32_pause();
    } else if ((tries % kSleepEvery) == 0) {
        Sleep(1);
    } else {
        SwitchToThread();
    }
}

inline bool TryLock(volatile int32_t* word) {
    return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), 1, 0) == 0;
}

inline void Lock(volatile int32_t* word) {
    for (int tries = 0; !TryLock(word); ++tries) Backoff(tries);
}

inline void Unlock(volatile int32_t* word) {
    InterlockedExchange(reinterpret_cast<volatile LONG*>(word), 0);
}

// The log's locks are shared with processes that may die holding them. A
// waiter gives the holder this long, then takes the lock over (the word
// stays 0 or 1, so every other writer's format is unchanged). Returns true
// when it took the lock over.
constexpr DWORD kTakeOverMs = 500;
inline bool LockOrTakeOver(volatile int32_t* word, DWORD boundMs = kTakeOverMs) {
    const DWORD start = GetTickCount();
    for (int tries = 0; !TryLock(word); ++tries) {
        Backoff(tries);
        if ((tries & 63) == 63 && GetTickCount() - start >= boundMs) {
            InterlockedExchange(reinterpret_cast<volatile LONG*>(word), 1);
            return true;
        }
    }
    return false;
}

// After a process that may have held the lock was killed: a live holder
// releases within a moment, so a word still taken after `graceMs` belongs
// to the dead one and is freed. Returns true when it freed the word.
inline bool FreeIfAbandoned(volatile int32_t* word, DWORD graceMs) {
    const DWORD start = GetTickCount();
    while (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), 0, 0) != 0) {
        if (GetTickCount() - start >= graceMs) {
            Unlock(word);
            return true;
        }
        Sleep(1);
    }
    return false;
}

}  // namespace spin
