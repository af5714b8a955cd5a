#include "LogLocks.h"

#include <cwchar>
#include <new>
#include <vector>

#include "SpinLock.h"

namespace loglock {
namespace {

// How long a hold must stand before a waiter looks whether its holder ended.
constexpr DWORD kEndedCheckMs = 10;
// Waiters look at the lock's progress every so many tries.
constexpr int kLookEvery = 64;

// Per log, in this process: our named block, and a hold a writer gave up on.
struct LogState {
    EventLogBlock* block = nullptr;
    int64_t base = 0;
    HoldBlock* holds = nullptr;
    volatile LONG stuck[2] = {};
    volatile int64_t stuckAt[2] = {};
};

SRWLOCK statesLock = SRWLOCK_INIT;
std::vector<LogState*>* states = nullptr;  // kept for the process's life
LogState* volatile lastState = nullptr;

volatile int32_t* Word(EventLogBlock* b, Lock which) { return which == kRing ? &b->ringLock : &b->journalLock; }

// What changes whenever a hold of the lock ends with a record written: a
// waiter that sees it change knows others get the lock.
int64_t Progress(const EventLogBlock* b, Lock which) {
    if (which == kRing)
        return static_cast<int64_t>(static_cast<uint32_t>(b->writeOffset)) << 32 |
               static_cast<uint32_t>(b->lastCounter);
    return static_cast<int64_t>(b->journalLength) << 32 | static_cast<uint32_t>(b->usageCount);
}

HoldBlock* MapHolds(const EventLogBlock* b) {
    // A log without a start counter gives no name that is its own.
    if (b->baseCounter == 0) return nullptr;
    wchar_t name[40];
    swprintf(name, 40, L"orvnlh-%08lx%08lx", static_cast<unsigned long>(static_cast<uint64_t>(b->baseCounter) >> 32),
             static_cast<unsigned long>(b->baseCounter & 0xFFFFFFFF));
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HoldBlock), name);
    if (!mapping) return nullptr;
    // Mapped for the process's life: other processes' records live in it.
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(HoldBlock));
    if (!view) CloseHandle(mapping);
    return static_cast<HoldBlock*>(view);
}

LogState* StateOf(EventLog* log) {
    EventLogBlock* b = log->block;
    LogState* last = lastState;
    if (last && last->block == b && last->base == b->baseCounter) return last;
    LogState* found = nullptr;
    AcquireSRWLockShared(&statesLock);
    if (states)
        for (LogState* s : *states)
            if (s->block == b && s->base == b->baseCounter) found = s;
    ReleaseSRWLockShared(&statesLock);
    if (!found) {
        auto* made = new (std::nothrow) LogState();
        if (!made) return nullptr;
        made->block = b;
        made->base = b->baseCounter;
        made->holds = MapHolds(b);
        AcquireSRWLockExclusive(&statesLock);
        if (!states) states = new (std::nothrow) std::vector<LogState*>();
        if (states) {
            for (LogState* s : *states)
                if (s->block == b && s->base == b->baseCounter) found = s;
            if (!found) {
                try {
                    states->push_back(made);
                    found = made;
                    made = nullptr;
                } catch (...) {
                }
            }
        }
        ReleaseSRWLockExclusive(&statesLock);
        if (made) {
            if (made->holds) UnmapViewOfFile(made->holds);
            delete made;
        }
        if (!found) return nullptr;
    }
    lastState = found;
    return found;
}

volatile LONG* HolderSlot(LogState* s, Lock which) { return s && s->holds ? &s->holds->holder[which] : nullptr; }

LONG Load(volatile LONG* slot) { return InterlockedCompareExchange(slot, 0, 0); }

// Only the holder of the word writes its slot (a waiter only when the
// holder has ended), and the word's exchanges order the plain stores.
void Claim(LogState* s, Lock which, DWORD me) {
    if (volatile LONG* slot = HolderSlot(s, which)) *slot = static_cast<LONG>(me);
    if (s && s->stuck[which]) InterlockedExchange(&s->stuck[which], 0);
}

}  // namespace

bool HolderEnded(DWORD holder) {
    if (!holder) return false;
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, holder);
    // No thread of that id: it has ended. One we may not look at: not known
    // to have ended.
    if (!thread) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

bool Take(EventLog* log, Lock which) {
    EventLogBlock* b = log->block;
    volatile int32_t* word = Word(b, which);
    LogState* s = StateOf(log);
    const DWORD me = GetCurrentThreadId();
    if (spin::TryLock(word)) {
        Claim(s, which, me);
        return true;
    }
    int64_t seen = Progress(b, which);
    // A hold another writer already gave up on, still standing: give up too.
    if (s && s->stuck[which] && __atomic_load_n(&s->stuckAt[which], __ATOMIC_SEQ_CST) == seen) return false;
    DWORD still = GetTickCount();
    for (int tries = 0;; ++tries) {
        spin::Backoff(tries);
        if (spin::TryLock(word)) {
            Claim(s, which, me);
            return true;
        }
        if (tries % kLookEvery != kLookEvery - 1) continue;
        const int64_t now = Progress(b, which);
        if (now != seen) {  // others get the lock: this is no stuck hold
            seen = now;
            still = GetTickCount();
            continue;
        }
        const DWORD stood = GetTickCount() - still;
        if (volatile LONG* slot = HolderSlot(s, which); slot && stood >= kEndedCheckMs) {
            const LONG holder = Load(slot);
            // The word stays 1: the hold passes to us in the one exchange.
            if (holder && holder != static_cast<LONG>(me) && HolderEnded(static_cast<DWORD>(holder)) &&
                InterlockedCompareExchange(slot, static_cast<LONG>(me), holder) == holder) {
                if (s) InterlockedExchange(&s->stuck[which], 0);
                return true;
            }
        }
        if (stood >= kStuckMs) {
            if (s) {
                __atomic_store_n(&s->stuckAt[which], seen, __ATOMIC_SEQ_CST);
                InterlockedExchange(&s->stuck[which], 1);
            }
            return false;
        }
    }
}

void Release(EventLog* log, Lock which) {
    LogState* s = StateOf(log);
    // The record first: once the word is 0 another holder may write its own.
    if (volatile LONG* slot = HolderSlot(s, which); slot && *slot == static_cast<LONG>(GetCurrentThreadId()))
        *slot = 0;
    spin::Unlock(Word(log->block, which));
}

void ForceRelease(EventLog* log, Lock which) {
    LogState* s = StateOf(log);
    if (volatile LONG* slot = HolderSlot(s, which)) InterlockedExchange(slot, 0);
    spin::Unlock(Word(log->block, which));
}

DWORD RecordedHolder(EventLog* log, Lock which) {
    volatile LONG* slot = HolderSlot(StateOf(log), which);
    return slot ? static_cast<DWORD>(Load(slot)) : 0;
}

int RecoverAfterKill(EventLog* log) {
    EventLogBlock* b = log->block;
    LogState* s = StateOf(log);
    int freed = 0;
    for (Lock which : {kRing, kJournal}) {
        volatile int32_t* word = Word(b, which);
        volatile LONG* slot = HolderSlot(s, which);
        int64_t seen = Progress(b, which);
        DWORD still = GetTickCount();
        while (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), 0, 0) != 0) {
            const LONG holder = slot ? Load(slot) : 0;
            if (holder) {
                // A recorded holder: freed only when it has ended; a live one
                // lets go by itself.
                if (HolderEnded(static_cast<DWORD>(holder)) && InterlockedCompareExchange(slot, 0, holder) == holder) {
                    spin::Unlock(word);
                    ++freed;
                }
                break;
            }
            const int64_t now = Progress(b, which);
            if (now != seen) {
                seen = now;
                still = GetTickCount();
            } else if (GetTickCount() - still >= kUnnamedGraceMs) {
                // Standing still since the kill and naming nobody (a writer
                // outside this system's code records nobody): taken for the
                // killed child's, as a live writer holds it for one copy.
                spin::Unlock(word);
                ++freed;
                break;
            }
            Sleep(5);
        }
        if (s) InterlockedExchange(&s->stuck[which], 0);
    }
    return freed;
}

}  // namespace loglock
