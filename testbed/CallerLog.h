// Stand-in for the caller's event log: the log object over a control block
// and a ring in one named mapping, so other processes write into the same
// ring; and a decoder of the ring and the journal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "EventLogFormat.h"
#include "Handles.h"

namespace tb {

struct LogRecord {
    int offset = 0;
    int tag = 0;
    int code = 0;
    int slot = 0;
    int elapsed = -1;  // -1: no elapsed byte
    bool hasText = false;
    std::string text;
};

class CallerLog {
public:
    static constexpr size_t kMappingSize = sizeof(EventLogBlock) + evlog::kRingSize;

    // Creates the mapping (zeroed) and fills the counters as the caller does.
    bool Create(const std::wstring& name);
    // Maps a log another process created.
    bool Open(const std::wstring& name);

    EventLog* log() { return &log_; }
    EventLogBlock* block() { return log_.block; }
    uint8_t* ring() { return log_.ring; }

    // The records from `from` up to writeOffset, in ring order. A record
    // that does not decode ends the list and sets `ok` false.
    std::vector<LogRecord> Decode(int from = 0, bool* ok = nullptr) const;
    // The journal's entries, unmasked, without their bars.
    std::vector<std::string> Journal() const;

private:
    void Bind();
    UniqueHandle mapping_;
    UniqueView view_;
    EventLog log_ = {};
};

// Decodes one record at `at`; false when the bytes do not form one.
bool DecodeRecord(const uint8_t* ring, int at, int end, LogRecord& out, int& size);
// The records of `ring` from `from` up to `end`, as CallerLog::Decode.
std::vector<LogRecord> DecodeRing(const uint8_t* ring, int from, int end, bool* ok);

}  // namespace tb
