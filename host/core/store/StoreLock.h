// The store lock: the word at offset 0 of EngineSharedBlock, taken by every
// thread of both processes around each sequence of store operations. Bit 0
// is the writer, readers count in steps of 2. Neither side is recursive.
// Waiting goes through spin::Backoff, so the word is only ever changed by a
// successful exchange.
#pragma once

#include <windows.h>

#include <cstdint>

#include "SpinLock.h"

namespace storelock {

constexpr int32_t kWriter = 1;
constexpr int32_t kReaderStep = 2;

inline volatile LONG* Word(volatile int32_t* word) { return reinterpret_cast<volatile LONG*>(word); }

inline bool TryLockExclusive(volatile int32_t* word) {
    return InterlockedCompareExchange(Word(word), kWriter, 0) == 0;
}

// Waits until no reader and no writer holds the lock.
inline void LockExclusive(volatile int32_t* word) {
    for (int tries = 0; !TryLockExclusive(word); ++tries) spin::Backoff(tries);
}

inline void UnlockExclusive(volatile int32_t* word) { InterlockedExchange(Word(word), 0); }

// Fails while a writer holds the lock: the expected value has bit 0 clear.
inline bool TryLockShared(volatile int32_t* word) {
    const LONG seen = *Word(word) & ~kWriter;
    return InterlockedCompareExchange(Word(word), seen + kReaderStep, seen) == seen;
}

inline void LockShared(volatile int32_t* word) {
    for (int tries = 0; !TryLockShared(word); ++tries) spin::Backoff(tries);
}

inline void UnlockShared(volatile int32_t* word) { InterlockedExchangeAdd(Word(word), -kReaderStep); }

// Scope guards for code that holds the lock over one block.
template <void (*Take)(volatile int32_t*), void (*Release)(volatile int32_t*)>
class Guard {
public:
    explicit Guard(volatile int32_t* word) : word_(word) { Take(word_); }
    ~Guard() { Release(word_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    volatile int32_t* word_;
};
using ExclusiveGuard = Guard<LockExclusive, UnlockExclusive>;
using SharedGuard = Guard<LockShared, UnlockShared>;

}  // namespace storelock
