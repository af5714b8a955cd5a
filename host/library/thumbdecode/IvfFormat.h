// The IVF container as the thumbnail service reads it (little-endian): a
// 32-byte file header of which only the size and the frame count are read,
// then frames, each a 12-byte header and its data.
#pragma once

#include <cstdint>

#include "Abi.h"

#pragma pack(push, 1)
struct IvfFileHeader {
    uint8_t signature[4];              // not checked
    uint16_t version;
    uint16_t headerLength;             // not checked
    uint8_t codec[4];
    uint16_t width;
    uint16_t height;
    uint32_t rate;
    uint32_t scale;
    uint32_t frameCount;
    uint32_t reserved;
};
struct IvfFrameHeader {
    uint32_t size;                     // bytes of frame data that follow
    uint64_t timestamp;                // not read
};
#pragma pack(pop)
ORVN_FIELD_AT(IvfFileHeader, width, 12);
ORVN_FIELD_AT(IvfFileHeader, height, 14);
ORVN_FIELD_AT(IvfFileHeader, frameCount, 24);
ORVN_SIZE_IS(IvfFileHeader, 32);
ORVN_FIELD_AT(IvfFrameHeader, timestamp, 4);
ORVN_SIZE_IS(IvfFrameHeader, 12);
