// A request record of the thumbnail service, 32 of them in the caller's
// InstanceBlock; the helper child that fetches preview files reads and
// answers them from another process.
#pragma once

#include <cstdint>

#include "Abi.h"

#pragma pack(push, 1)
struct ThumbSlot {
    volatile int32_t claim;            // 0 free; the service takes it 0 -> 1 and gives it back with 0
    int32_t sizeLimit;                 // the largest file the helper is to write
    volatile uint8_t state;            // 1 pending (written last by the service), 0 done (the helper)
    uint8_t helperByte1;               // the helper's; 0 before each request
    uint8_t helperByte2;
    uint8_t reserved11;
    wchar_t url[260];                  // UTF-16, at most 259 units and a terminator
    wchar_t urlCopy[260];
    wchar_t targetPath[260];           // thumbFolder + fileName
};
#pragma pack(pop)
ORVN_FIELD_AT(ThumbSlot, claim, 0);
ORVN_FIELD_AT(ThumbSlot, sizeLimit, 4);
ORVN_FIELD_AT(ThumbSlot, state, 8);
ORVN_FIELD_AT(ThumbSlot, helperByte1, 9);
ORVN_FIELD_AT(ThumbSlot, helperByte2, 10);
ORVN_FIELD_AT(ThumbSlot, url, 12);
ORVN_FIELD_AT(ThumbSlot, urlCopy, 532);
ORVN_FIELD_AT(ThumbSlot, targetPath, 1052);
ORVN_SIZE_IS(ThumbSlot, 1572);

namespace thumbslot {
constexpr int kCount = 32;
constexpr int32_t kSizeLimit = 0x80000;
constexpr uint8_t kPending = 1;
constexpr uint8_t kDone = 0;
}  // namespace thumbslot
