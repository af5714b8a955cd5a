// Bounded reading of IVF files from the thumbnail folder: outside input, so
// every size is checked against the bytes actually there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IvfFormat.h"

namespace ivf {

constexpr size_t kFirstFrame = sizeof(IvfFileHeader);

struct Header {
    int width = 0;
    int height = 0;
    uint32_t frameCount = 0;
};

// False for a file under 32 bytes, a frame count of 0, or a width or height
// that is 0 or above thumbs::kMaxDimension.
bool ReadHeader(const uint8_t* file, size_t size, Header* out);

struct Frame {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    size_t next = 0;                   // offset of the frame header after it
};

// The frame whose header sits at `offset`; false when the header or the
// data runs past the end of the file.
bool ReadFrame(const uint8_t* file, size_t size, size_t offset, Frame* out);

}  // namespace ivf
