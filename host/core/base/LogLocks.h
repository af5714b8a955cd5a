// The event log's two spin locks: the ring's and the journal's (which also
// guards the usage table). Their words belong to the caller's control block
// and keep its format, 0 free and 1 taken, so every writer outside this
// system still takes them as it always did. This system's writers also
// record who holds each lock, in a small named block of their own beside
// the caller's (keyed by the log's start counter), so that a lock is only
// ever taken over from a holder that has ended:
// - a writer that finds the lock held by a holder that has ended takes it
//   over;
// - a writer whose lock stands still for kStuckMs (a live holder that hangs,
//   or one outside this system's code, which records nothing) gives up and
//   drops what it would have written rather than wait for ever or break into
//   a live hold; while that same hold stands, later writers give up at once;
// - after killing a child, its killer frees what the child held: a hold
//   naming a holder that has ended at once, one naming nobody once it has
//   stood still for kUnnamedGraceMs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "EventLogFormat.h"

namespace loglock {

enum Lock { kRing = 0, kJournal = 1 };

constexpr DWORD kStuckMs = 500;
constexpr DWORD kUnnamedGraceMs = 2000;

// Our named block: the thread id of each lock's holder; 0 while none is
// recorded. A thread id the system gave again to a live thread reads as a
// live holder: its hold is then waited out, never taken over.
struct HoldBlock {
    volatile LONG holder[2];
};

// Takes `which`; false when it could not be had (the caller writes nothing).
bool Take(EventLog* log, Lock which);
void Release(EventLog* log, Lock which);

// After a child was killed (and is gone): frees the holds it may have left,
// as told above. Returns how many it freed.
int RecoverAfterKill(EventLog* log);

// Frees `which` whoever holds it.
void ForceRelease(EventLog* log, Lock which);

// Whether a recorded holder (a thread id) has ended.
bool HolderEnded(DWORD holder);

// The holder recorded for `which` of `log` (0: none, or no block of ours).
DWORD RecordedHolder(EventLog* log, Lock which);

}  // namespace loglock
