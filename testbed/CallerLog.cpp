/*
 * Creates or opens a named shared mapping that holds an event log, and turns its bytes back into
 * records and journal entries. Create and Open both end in Bind, which sets the pointers the
 * readers use, so one of them must have succeeded before Decode or Journal is called. Decode walks
 * the ring through DecodeRing and DecodeRecord, whereas Journal reads a separate masked character
 * array in the control block.
 */
#include "CallerLog.h"

#include <cstring>

namespace tb {

void CallerLog::Bind() {
    auto* base = static_cast<uint8_t*>(view_.get());
    log_ = {};
    log_.block = reinterpret_cast<EventLogBlock*>(base);
    log_.ring = base + sizeof(EventLogBlock);
}

bool CallerLog::Create(const std::wstring& name) {
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(kMappingSize), name.c_str()));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize));
    if (!view_) return false;
    // A name already in use opens the existing mapping, so old content has to be cleared here.
    memset(view_.get(), 0, kMappingSize);
    Bind();
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    log_.block->baseCounter = now.QuadPart;
    log_.block->lastCounter = now.QuadPart;
    log_.block->counterFrequency = freq.QuadPart;
    return true;
}

bool CallerLog::Open(const std::wstring& name) {
    mapping_.reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize));
    if (!view_) return false;
    Bind();
    return true;
}

bool DecodeRecord(const uint8_t* ring, int at, int end, LogRecord& out, int& size) {
    if (at + 3 > end) return false;
    out = {};
    out.offset = at;
    const uint8_t b0 = ring[at], b1 = ring[at + 1], b2 = ring[at + 2];
    out.tag = b0 & 0x3F;
    out.slot = b1 & 0x3F;
    // The top two bits of the second byte extend the code to ten bits: b1 0x45 and b2 0x4A give
    // slot 5 and code 0x14A, which is 330.
    out.code = ((b1 & 0xC0) << 2) | b2;
    int p = at + 3;
    if (b0 & evlog::kHasElapsed) {
        if (p >= end) return false;
        out.elapsed = ring[p++];
    }
    if (b0 & evlog::kHasText) {
        if (p >= end) return false;
        const int n = ring[p++];
        // The length byte counts only the text, which must lie wholly before `end`.
        if (p + n > end) return false;
        out.hasText = true;
        out.text.resize(n);
        for (int i = 0; i < n; ++i) out.text[i] = static_cast<char>(ring[p + i] ^ evlog::kRingTextMask);
        p += n;
    }
    size = p - at;
    return true;
}

std::vector<LogRecord> DecodeRing(const uint8_t* ring, int from, int end, bool* ok) {
    std::vector<LogRecord> records;
    int at = from;
    bool good = true;
    while (at < end) {
        LogRecord r;
        int size = 0;
        if (!DecodeRecord(ring, at, end, r, size)) {
            // Without a valid size the next record's start is unknown, so decoding stops but keeps
            // what it has.
            good = false;
            break;
        }
        records.push_back(r);
        at += size;
    }
    if (ok) *ok = good;
    return records;
}

std::vector<LogRecord> CallerLog::Decode(int from, bool* ok) const {
    return DecodeRing(log_.ring, from, log_.block->writeOffset, ok);
}

std::vector<std::string> CallerLog::Journal() const {
    std::vector<std::string> entries;
    std::string current;
    for (int i = 0; i < log_.block->journalLength && i < evlog::kJournalCapacity; ++i) {
        const char c = static_cast<char>(log_.block->journal[i] ^ evlog::kJournalMask);
        if (c == '|') {
            entries.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last entry needs no closing bar: "a|b" and "a|b|" both give two entries.
    if (!current.empty()) entries.push_back(current);
    return entries;
}

}  // namespace tb
