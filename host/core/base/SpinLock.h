// Spin locks over 32-bit words in shared memory (the event log's, through
// LogLocks.h; other lock words share Backoff). A waiter spins with `pause` for a while, then yields, and every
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

}  // namespace spin
