#include "EventRecorder.h"

#include "LogLocks.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

EventLog* ActiveEventLog = nullptr;
// Selects the thread-slot range; with 0 there is none, and all threads share slot 63.
int ProcessRole = 0;

namespace {

bool Usable(const EventLog* log) { return log && log->block && log->ring; }

}  // namespace

void LogEventTo(EventLog* log, int tag, int code, const char* text) {
    if (!Usable(log)) return;
    EventLogBlock* b = log->block;
    const int textLength = text ? static_cast<int>(strnlen(text, evlog::kMaxText)) : 0;
    const evlog::SlotRange range = evlog::SlotRangeForRole(ProcessRole);
    const uint32_t tid = GetCurrentThreadId();

    // The counter is read before the lock so the lock is held only for the
    // copy; a writer overtaken meanwhile sees no elapsed time, never a wrong one.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);

    // A lock that cannot be had costs this record, never a wait for ever.
    if (!loglock::Take(log, loglock::kRing)) return;
    const int slot = evlog::ClaimSlot(b->threadSlots, range, tid);
    if (code == 46 || code == 8) evlog::ReleaseSlots(b->threadSlots, range, tid);

    const int elapsed = evlog::ElapsedByte(now.QuadPart, b->lastCounter, b->counterFrequency);
    if (now.QuadPart > b->lastCounter) b->lastCounter = now.QuadPart;

    const int size = evlog::RecordSize(elapsed, text != nullptr, textLength);
    int offset = InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&b->writeOffset), 0, 0);
    // A damaged offset is taken as 0 rather than written through.
    if (offset < 0 || offset >= evlog::kRingSize || offset + size >= evlog::kRingSize) offset = 0;
    evlog::EncodeRecord(log->ring + offset, tag, code, slot, elapsed, text, textLength);
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&b->writeOffset), offset + size);
    loglock::Release(log, loglock::kRing);
}

void LogEvent(int tag, int code, const char* text) { LogEventTo(ActiveEventLog, tag, code, text); }

int LogEventFormat(EventLog* log, int tag, int code, const char* format, ...) {
    char text[evlog::kMaxFormatted + 1];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A longer text is refused, not cut; 256 to 259 bytes pass here and LogEventTo cuts them to
    // 255.
    if (n < 0 || n > evlog::kMaxFormatted) return -1;
    LogEventTo(log, tag, code, text);
    return 0;
}

int LogEventFormatW(EventLog* log, int tag, int code, const wchar_t* format, ...) {
    wchar_t wide[evlog::kMaxFormatted + 1];
    va_list args;
    va_start(args, format);
    const int n = vswprintf(wide, evlog::kMaxFormatted + 1, format, args);
    va_end(args);
    if (n < 0 || n > evlog::kMaxFormatted) return -1;
    wide[n] = L'\0';
    char narrow[evlog::kMaxFormatted + 1];
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    if (bytes <= 0) return -1;  // does not fit 259 bytes in this code page
    LogEventTo(log, tag, code, narrow);
    return 0;
}

bool LockJournal(EventLog* log) { return Usable(log) && loglock::Take(log, loglock::kJournal); }

void UnlockJournal(EventLog* log) {
    if (Usable(log)) loglock::Release(log, loglock::kJournal);
}

bool LockRing(EventLog* log) { return Usable(log) && loglock::Take(log, loglock::kRing); }

void UnlockRing(EventLog* log) {
    if (Usable(log)) loglock::Release(log, loglock::kRing);
}

void AppendJournalTo(EventLog* log, const wchar_t* text) {
    if (!Usable(log) || !text) return;
    constexpr int kEntryBytes = 260;
    // Convert at most 259 characters; a byte text longer than 258 is cut so
    // the bar still fits the entry.
    char entry[kEntryBytes * 4];
    const int chars = static_cast<int>(wcsnlen(text, kEntryBytes - 1));
    int bytes = chars ? WideCharToMultiByte(CP_ACP, 0, text, chars, entry, sizeof entry - 1, nullptr, nullptr) : 0;
    if (bytes < 0) bytes = 0;
    if (bytes > kEntryBytes - 2) bytes = kEntryBytes - 2;
    entry[bytes++] = '|';
    const int n = bytes;

    EventLogBlock* b = log->block;
    if (!loglock::Take(log, loglock::kJournal)) return;
    const int used = b->journalLength;
    if (n >= 11 && used + n < evlog::kJournalCapacity) {
        for (int i = 0; i < n; ++i) b->journal[used + i] = static_cast<uint8_t>(entry[i]) ^ evlog::kJournalMask;
        b->journalLength = static_cast<uint16_t>(used + n);
    }
    loglock::Release(log, loglock::kJournal);
}

void AppendJournal(const wchar_t* text) { AppendJournalTo(ActiveEventLog, text); }

void ForceReleaseRingLock(EventLog* log) {
    if (Usable(log)) loglock::ForceRelease(log, loglock::kRing);
}

void RecoverLogLocks(EventLog* log) {
    if (Usable(log)) loglock::RecoverAfterKill(log);
}
