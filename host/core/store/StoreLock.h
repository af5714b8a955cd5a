// The store lock: the word at offset 0 of EngineSharedBlock, taken by every
// thread of both processes around each sequence of store operations. Bit 0
// is the writer. Readers count in one six-bit field per process: field 0
// (bits 1-6, steps of 2) for holders with no entry in the block's holder
// table and for bare words, fields 1-4 (bits 7-30) for the processes named
// in `lockHolders`; a writer with an entry also puts its field number into
// bits 1-3. So what a process that died holds can be told apart from the
// rest and taken back in one exchange, and a waiter does that instead of
// waiting for ever. A bare word keeps the plain format (writer 1, readers 2
// each). Take and release a hold in the same form, block or bare word:
// mixing them counts the hold in one field and drops it from another.
// Neither side is recursive. Waiting goes through spin::Backoff, so the
// word is only ever changed by a successful exchange.
#pragma once

#include <windows.h>

#include <cstdint>

#include "EngineSharedBlock.h"
#include "SpinLock.h"
#include "StopSignal.h"

namespace storelock {

constexpr int32_t kWriter = 1;
constexpr int32_t kReaderStep = 2;
constexpr int kFieldBits = 6;
constexpr int32_t kFieldMax = (1 << kFieldBits) - 1;  // holds one process may have at once
constexpr int kFields = 1 + shared::kLockHolders;
static_assert(1 + kFieldBits * kFields <= 31, "the fields must fit the word below its sign bit");

constexpr int Shift(int field) { return 1 + kFieldBits * field; }
constexpr int32_t Step(int field) { return int32_t(1) << Shift(field); }
constexpr int32_t Holds(int32_t word, int field) { return (word >> Shift(field)) & kFieldMax; }
constexpr int32_t WriterWord(int field) { return kWriter | field << 1; }

inline volatile LONG* Word(volatile int32_t* word) { return reinterpret_cast<volatile LONG*>(word); }

// A bare word, outside any shared block: every holder in field 0.
bool TryLockExclusive(volatile int32_t* word);
void LockExclusive(volatile int32_t* word);
void UnlockExclusive(volatile int32_t* word);
bool TryLockShared(volatile int32_t* word);
void LockShared(volatile int32_t* word);
void UnlockShared(volatile int32_t* word);

// The store's lock: this process's holds in its own field, and a waiter
// takes back what a dead process held.
bool TryLockExclusive(EngineSharedBlock* block);
void LockExclusive(EngineSharedBlock* block);
void UnlockExclusive(EngineSharedBlock* block);
bool TryLockShared(EngineSharedBlock* block);
void LockShared(EngineSharedBlock* block);
void UnlockShared(EngineSharedBlock* block);
// LockExclusive that gives up once `stop` is raised (looked at before every
// try); false then, with nothing held.
bool LockExclusiveUnless(EngineSharedBlock* block, StopSignal stop);

// How many exclusive holds this process has taken so far, either form: a
// reader that remembers a place in a list between holds compares it to
// tell that this process may have changed the list since.
uint32_t ExclusiveHoldsTaken();

// Takes back the writer bit and the reader holds of processes of the
// holder table that have ended (logged); the number of holders undone.
int RecoverDeadHolders(EngineSharedBlock* block);

// This process's field in the block (1-4), claimed on first use; 0 when
// the table is full of live processes.
int OwnField(EngineSharedBlock* block);

// Whether this process holds the block's lock now, in either form. A
// process with no entry in the holder table counts the holds of field 0 as
// its own.
bool HeldByThisProcess(EngineSharedBlock* block);

// Scope guards for code that holds the lock over one block.
template <class Word, void (*Take)(Word), void (*Release)(Word)>
class Guard {
public:
    explicit Guard(Word word) : word_(word) { Take(word_); }
    ~Guard() { Release(word_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    Word word_;
};
using ExclusiveGuard = Guard<EngineSharedBlock*, LockExclusive, UnlockExclusive>;
using SharedGuard = Guard<EngineSharedBlock*, LockShared, UnlockShared>;
using WordExclusiveGuard = Guard<volatile int32_t*, LockExclusive, UnlockExclusive>;
using WordSharedGuard = Guard<volatile int32_t*, LockShared, UnlockShared>;

}  // namespace storelock
