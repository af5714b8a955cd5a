// The caller's event log: its object, its shared control block and the record
// format of its ring. Shared by the writer and by every reader of the ring.
#pragma once

#include <cstdint>

#include "Abi.h"

namespace evlog {

constexpr int kRingSize = 61440;
constexpr int kJournalCapacity = 3583;
constexpr int kThreadSlots = 64;
constexpr int kMaxText = 255;
constexpr int kMaxFormatted = 259;  // LogEventFormat's buffer holds 260

// One-byte masks applied to the text bytes of ring records and of the journal.
constexpr uint8_t kRingTextMask = 0x5C;
constexpr uint8_t kJournalMask = 0xA3;

// Flags of byte 0 of a record.
constexpr uint8_t kHasElapsed = 0x80;
constexpr uint8_t kHasText = 0x40;

}  // namespace evlog

#pragma pack(push, 1)

struct UsageEntry {
    uint32_t key;
    uint32_t seconds;
};

// Caller-owned, shared between every process of the product.
struct EventLogBlock {
    volatile int32_t ringLock;          // 0 free, 1 taken
    volatile int32_t writeOffset;       // where the next record goes
    int64_t baseCounter;                // counter at the log's start (caller)
    int64_t lastCounter;                // counter of the last record
    int64_t counterFrequency;           // counts per second (caller)
    volatile int32_t threadSlots[evlog::kThreadSlots];  // thread id per slot, 0 free
    uint8_t reserved288[33];
    uint8_t uiState;                    // 3: the page is going away
    uint8_t reserved322[2];
    uint8_t thumbHelperState;
    uint8_t reserved325[352];
    uint8_t scriptErrorSeen;
    uint8_t reserved678[10];
    int32_t playSeconds[7];             // by kind of media
    volatile int32_t journalLock;       // guards the journal and the usage table
    int32_t usageCount;
    UsageEntry usage[8191];
    uint8_t reserved66252[8];
    uint16_t journalLength;
    uint8_t journal[evlog::kJournalCapacity];
};

// The caller's log object: only the two pointers are ours to read.
struct EventLog {
    uint8_t reserved[20];
    EventLogBlock* block;
    uint8_t* ring;                      // kRingSize bytes
};

#pragma pack(pop)

ORVN_FIELD_AT(EventLogBlock, ringLock, 0);
ORVN_FIELD_AT(EventLogBlock, writeOffset, 4);
ORVN_FIELD_AT(EventLogBlock, baseCounter, 8);
ORVN_FIELD_AT(EventLogBlock, lastCounter, 16);
ORVN_FIELD_AT(EventLogBlock, counterFrequency, 24);
ORVN_FIELD_AT(EventLogBlock, threadSlots, 32);
ORVN_FIELD_AT(EventLogBlock, uiState, 321);
ORVN_FIELD_AT(EventLogBlock, thumbHelperState, 324);
ORVN_FIELD_AT(EventLogBlock, scriptErrorSeen, 677);
ORVN_FIELD_AT(EventLogBlock, playSeconds, 688);
ORVN_FIELD_AT(EventLogBlock, journalLock, 716);
ORVN_FIELD_AT(EventLogBlock, usageCount, 720);
ORVN_FIELD_AT(EventLogBlock, usage, 724);
ORVN_FIELD_AT(EventLogBlock, journalLength, 66260);
ORVN_FIELD_AT(EventLogBlock, journal, 66262);
ORVN_SIZE_IS(EventLogBlock, 69845);
ORVN_FIELD_AT(EventLog, block, 20);
ORVN_FIELD_AT(EventLog, ring, 24);
ORVN_SIZE_IS(EventLog, 28);

namespace evlog {

// Thread slots a process role may use: [first, last] searched in order, then
// `overflow` for every thread that found none. first < 0: no range.
struct SlotRange {
    int first;
    int last;
    int overflow;
    bool HasRange() const { return first >= 0; }
};

constexpr SlotRange SlotRangeForRole(int role) {
    switch (role) {
    case 0: return {-1, -1, 63};
    case 1: return {28, 30, 31};
    case 3: return {36, 38, 39};
    case 4: return {40, 42, 43};
    case 5: return {-1, -1, 44};
    case 6: return {32, 34, 35};
    case 7: return {46, 61, 62};
    case 8: return {-1, -1, 45};
    default: return {0, 26, 27};
    }
}

// The slot of thread `tid`: its own entry of the range if it has one, else the
// first free entry (claimed for it), else the overflow slot.
inline int ClaimSlot(volatile int32_t* slots, SlotRange range, uint32_t tid) {
    if (!range.HasRange()) return range.overflow;
    for (int i = range.first; i <= range.last; ++i)
        if (static_cast<uint32_t>(slots[i]) == tid) return i;
    for (int i = range.first; i <= range.last; ++i) {
        if (slots[i] == 0) {
            slots[i] = static_cast<int32_t>(tid);
            return i;
        }
    }
    return range.overflow;
}

// Clears every entry of the range that holds `tid`.
inline void ReleaseSlots(volatile int32_t* slots, SlotRange range, uint32_t tid) {
    if (!range.HasRange()) return;
    for (int i = range.first; i <= range.last; ++i)
        if (static_cast<uint32_t>(slots[i]) == tid) slots[i] = 0;
}

// The elapsed byte for `now` after `last`, or -1 when none is written: whole
// seconds up to 127, then 0x80 | whole minutes (at most 127). A frequency
// that is not positive writes none rather than dividing by it.
constexpr int ElapsedByte(int64_t now, int64_t last, int64_t frequency) {
    if (frequency <= 0) return -1;
    const int64_t s = (now - last) / frequency;
    if (s <= 0) return -1;
    if (s <= 127) return static_cast<int>(s);
    const int64_t minutes = s / 60 > 127 ? 127 : s / 60;
    return 0x80 | static_cast<int>(minutes);
}

// Bytes a record takes: 3, one more with an elapsed byte, 1 + n with a text.
constexpr int RecordSize(int elapsed, bool hasText, int textLength) {
    return 3 + (elapsed >= 0 ? 1 : 0) + (hasText ? 1 + textLength : 0);
}

// Writes one record at `out` (RecordSize bytes); tags and codes are masked to
// their 6 and 10 bits; `text` may be null, `textLength` is at most 255.
inline int EncodeRecord(uint8_t* out, int tag, int code, int slot, int elapsed,
                        const char* text, int textLength) {
    code &= 0x3FF;
    int at = 0;
    out[at++] = static_cast<uint8_t>((tag & 0x3F) | (elapsed >= 0 ? kHasElapsed : 0) | (text ? kHasText : 0));
    out[at++] = static_cast<uint8_t>(((code >> 2) & 0xC0) | (slot & 0x3F));
    out[at++] = static_cast<uint8_t>(code & 0xFF);
    if (elapsed >= 0) out[at++] = static_cast<uint8_t>(elapsed);
    if (text) {
        out[at++] = static_cast<uint8_t>(textLength);
        for (int i = 0; i < textLength; ++i)
            out[at++] = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ kRingTextMask);
    }
    return at;
}

}  // namespace evlog
