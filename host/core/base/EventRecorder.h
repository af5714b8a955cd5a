// Writes numbered event records into the caller's shared event log.
#pragma once

#include <cstdint>

#include "EventLogFormat.h"

// Process-wide: the caller's log object (set by every create call) and the
// role of this process, which picks its thread slots.
extern EventLog* ActiveEventLog;
extern int ProcessRole;

// One record on the process's log; nothing when no log is set. `text` may be
// null; only its first 255 bytes are kept.
void LogEvent(int tag, int code, const char* text);
void LogEventTo(EventLog* log, int tag, int code, const char* text);

// printf-style texts of at most 259 characters; -1 (and nothing recorded)
// when the text cannot be formatted or does not fit, else 0.
int LogEventFormat(EventLog* log, int tag, int code, const char* format, ...)
    __attribute__((format(gnu_printf, 4, 5)));
int LogEventFormatW(EventLog* log, int tag, int code, const wchar_t* format, ...);

// The journal's spin lock, which also guards the usage table; false when it
// could not be had (LogLocks.h), and then it must not be released.
bool LockJournal(EventLog* log);
void UnlockJournal(EventLog* log);
// The ring's lock, for whoever reads or writes the ring outside LogEvent.
bool LockRing(EventLog* log);
void UnlockRing(EventLog* log);

// Appends a text and "|" to the journal when it holds at least 11 bytes and
// fits; shorter texts and texts that do not fit are dropped.
void AppendJournal(const wchar_t* text);
void AppendJournalTo(EventLog* log, const wchar_t* text);

// Frees the ring lock whoever holds it.
void ForceReleaseRingLock(EventLog* log);
// After killing a child (once it is gone): frees the log's locks it may have
// died holding, and only those (LogLocks.h).
void RecoverLogLocks(EventLog* log);
