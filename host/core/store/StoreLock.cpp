/*
 * Takes and drops holds by compare-and-exchange on one word, with Wait repeating a failed attempt
 * after a backoff. The block forms first find or claim this process's entry in the holder table,
 * and the entry's number picks the bits its holds are counted in; bare words use field 0. A waiter
 * on a block that keeps failing calls RecoverDeadHolders, which compares the table's identities
 * with the running processes and takes back what ended ones held.
 */
#include "StoreLock.h"

#include "EventRecorder.h"
#include "Handles.h"

namespace storelock {

namespace {

constexpr int kLogTag = 21;
constexpr int kEventRecovered = 360;
// A waiter looks for dead holders only once it has waited a while, and then
// seldom: a live holder costs it a process lookup per look.
constexpr int kRecoverAfter = 1024;
constexpr int kRecoverEvery = 1024;

int32_t Read(volatile int32_t* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST); }

bool Exchange(volatile int32_t* word, int32_t from, int32_t to) {
    return InterlockedCompareExchange(Word(word), to, from) == from;
}

int64_t ReadHolder(const StoreLockHolder& h) { return __atomic_load_n(&h.process, __ATOMIC_SEQ_CST); }

bool ExchangeHolder(StoreLockHolder& h, int64_t from, int64_t to) {
    return __atomic_compare_exchange_n(&h.process, &from, to, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Setting the lowest creation bit keeps an identity from being 0, which marks an empty entry:
// creation 0x10 and pid 8 give 0x11 in the high half and 8 in the low.
int64_t MakeIdentity(DWORD pid, DWORD created) { return int64_t(uint64_t(created | 1u) << 32 | pid); }

int64_t Creation(HANDLE process, bool* ok) {
    FILETIME created, exited, kernel, user;
    *ok = GetProcessTimes(process, &created, &exited, &kernel, &user) != FALSE;
    return created.dwLowDateTime;
}

// This process: its id and (the low half of) its creation time, never 0.
int64_t Self() {
    static const int64_t self = [] {
        bool ok;
        const DWORD created = static_cast<DWORD>(Creation(GetCurrentProcess(), &ok));
        return MakeIdentity(GetCurrentProcessId(), ok ? created : 0);
    }();
    return self;
}

// False only when the process is known to have ended (or its id now names
// a process started later); a process we may not look at counts as alive.
bool Alive(int64_t identity) {
    if (identity == Self()) return true;
    const DWORD pid = static_cast<DWORD>(identity);
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    // OpenProcess reports ERROR_INVALID_PARAMETER for an id that no process has; other failures
    // prove nothing.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    // An ended process can still be opened while a handle to it remains, but its object is then
    // signaled.
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return false;
    bool ok;
    const DWORD created = static_cast<DWORD>(Creation(process.get(), &ok));
    return !ok || MakeIdentity(pid, created) == identity;
}

// Gives the entry's number plus one, since field 0 belongs to holders without an entry.
int FindOwn(EngineSharedBlock* b) {
    const int64_t self = Self();
    for (int i = 0; i < shared::kLockHolders; ++i)
        if (ReadHolder(b->lockHolders[i]) == self) return i + 1;
    return 0;
}

// The bits above the writer bit mean a field number under a writer and reader counts otherwise:
// word 5 is a writer of field 2.
bool FieldInUse(int32_t w, int field) { return (w & kWriter) ? (w >> 1) == field : Holds(w, field) > 0; }

volatile uint32_t gExclusiveHolds = 0;

bool TryExclusiveAs(volatile int32_t* word, int field) {
    if (!Exchange(word, 0, WriterWord(field))) return false;
    __atomic_add_fetch(&gExclusiveHolds, 1, __ATOMIC_SEQ_CST);
    return true;
}

bool TrySharedAs(volatile int32_t* word, int field) {
    const int32_t w = Read(word);
    // A field already at 63 is refused, because one more hold would carry into the next field's
    // bits.
    if ((w & kWriter) || Holds(w, field) == kFieldMax) return false;
    return Exchange(word, w, w + Step(field));
}

// Drops one hold of `field`; one that was taken back already is not dropped twice.
void ReleaseSharedAs(volatile int32_t* word, int field) {
    for (;;) {
        const int32_t w = Read(word);
        if ((w & kWriter) || Holds(w, field) == 0) return;
        if (Exchange(word, w, w - Step(field))) return;
    }
}

template <class TryFn>
void Wait(EngineSharedBlock* b, TryFn attempt) {
    for (int tries = 0; !attempt(); ++tries) {
        spin::Backoff(tries);
        // The looks come at tries 1024, 2048, 3072 and so on; a bare word passes null, having no
        // holder table.
        if (b && tries >= kRecoverAfter && tries % kRecoverEvery == 0) RecoverDeadHolders(b);
    }
}

}  // namespace

uint32_t ExclusiveHoldsTaken() { return __atomic_load_n(&gExclusiveHolds, __ATOMIC_SEQ_CST); }

bool TryLockExclusive(volatile int32_t* word) { return TryExclusiveAs(word, 0); }
void LockExclusive(volatile int32_t* word) {
    Wait(nullptr, [&] { return TryExclusiveAs(word, 0); });
}
void UnlockExclusive(volatile int32_t* word) { InterlockedExchange(Word(word), 0); }
bool TryLockShared(volatile int32_t* word) { return TrySharedAs(word, 0); }
void LockShared(volatile int32_t* word) {
    Wait(nullptr, [&] { return TrySharedAs(word, 0); });
}
void UnlockShared(volatile int32_t* word) { ReleaseSharedAs(word, 0); }

int OwnField(EngineSharedBlock* b) {
    if (const int own = FindOwn(b)) return own;
    const int64_t self = Self();
    // The first pass may free entries, and the second tries to claim one. Another process can get
    // there first, and then the caller works in field 0.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < shared::kLockHolders; ++i)
            if (ExchangeHolder(b->lockHolders[i], 0, self)) return i + 1;
        // Every entry is taken: free those of ended processes that hold nothing.
        const int32_t w = Read(&b->storeLock);
        for (int i = 0; i < shared::kLockHolders; ++i) {
            const int64_t id = ReadHolder(b->lockHolders[i]);
            // An entry whose field is in use stays, since its identity is what RecoverDeadHolders
            // needs to judge those holds. The exchange expects the id just read, so an entry
            // claimed anew meanwhile is left alone.
            if (id && !FieldInUse(w, i + 1) && !Alive(id)) ExchangeHolder(b->lockHolders[i], id, 0);
        }
    }
    return 0;
}

bool HeldByThisProcess(EngineSharedBlock* b) { return FieldInUse(Read(&b->storeLock), FindOwn(b)); }

bool TryLockExclusive(EngineSharedBlock* b) { return TryExclusiveAs(&b->storeLock, OwnField(b)); }

void LockExclusive(EngineSharedBlock* b) {
    const int field = OwnField(b);
    Wait(b, [&] { return TryExclusiveAs(&b->storeLock, field); });
}

void UnlockExclusive(EngineSharedBlock* b) { InterlockedExchange(Word(&b->storeLock), 0); }

bool LockExclusiveUnless(EngineSharedBlock* b, StopSignal stop) {
    const int field = OwnField(b);
    bool stopped = false;
    Wait(b, [&] {
        // A raised stop ends Wait as success does, so the flag tells the two outcomes apart.
        stopped = stop.Raised();
        return stopped || TryExclusiveAs(&b->storeLock, field);
    });
    return !stopped;
}

bool TryLockShared(EngineSharedBlock* b) { return TrySharedAs(&b->storeLock, OwnField(b)); }

void LockShared(EngineSharedBlock* b) {
    const int field = OwnField(b);
    Wait(b, [&] { return TrySharedAs(&b->storeLock, field); });
}

void UnlockShared(EngineSharedBlock* b) {
    // The field the hold was taken in: ours, or field 0 when we had none.
    const int field = FindOwn(b);
    // A hold taken in field 0 while the table was full must be dropped there, even if this process
    // has gained an entry since.
    ReleaseSharedAs(&b->storeLock, field && Holds(Read(&b->storeLock), field) > 0 ? field : 0);
}

int RecoverDeadHolders(EngineSharedBlock* b) {
    int undone = 0;
    for (int i = 0; i < shared::kLockHolders; ++i) {
        const int field = i + 1;
        const int64_t id = ReadHolder(b->lockHolders[i]);
        if (!id || !FieldInUse(Read(&b->storeLock), field) || Alive(id)) continue;
        for (;;) {
            const int32_t w = Read(&b->storeLock);
            if (!FieldInUse(w, field)) break;
            const bool writer = (w & kWriter) != 0;
            const int32_t holds = writer ? 0 : Holds(w, field);
            // Live readers may change the word in between, so a failed exchange reads it again.
            // Three holds in field 2 come off at once as 3 * 8192, leaving the other fields as
            // they were.
            if (Exchange(&b->storeLock, w, writer ? 0 : w - holds * Step(field))) {
                ++undone;
                LogEventFormat(ActiveEventLog, kLogTag, kEventRecovered, "%lu %hs %d",
                               static_cast<unsigned long>(static_cast<DWORD>(id)), writer ? "w" : "r",
                               static_cast<int>(holds));
                break;
            }
        }
        // Cleared after the holds are gone: an entry emptied first would leave them with no owner
        // to judge.
        ExchangeHolder(b->lockHolders[i], id, 0);
    }
    return undone;
}

}  // namespace storelock
