// Pixel buffers of thumbnails: 16-byte-aligned, sizes from outside input
// checked before anything is allocated, rows copied by their stride.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace thumbs {

// Pictures wider or taller than this are refused: the sizes come from files
// that someone else wrote.
constexpr int kMaxDimension = 4096;

// width x height x 4 in `bytes`; false when either side is not in
// 1..kMaxDimension (so the product cannot overflow).
bool PixelBytes(int width, int height, size_t* bytes);

// a + b and a x b in `out`, false on overflow of size_t.
bool CheckedAdd(size_t a, size_t b, size_t* out);
bool CheckedMul(size_t a, size_t b, size_t* out);

struct AlignedFree {
    void operator()(uint8_t* p) const;
};
using AlignedBuffer = std::unique_ptr<uint8_t, AlignedFree>;

// A 16-byte-aligned buffer, or null when it cannot be had.
AlignedBuffer AllocAligned(size_t bytes);

// Copies `height` rows of width x 4 bytes into packed rows at `out`; row r of
// the source starts at firstRow + r x stride. A stride wider than the row
// (padding) or negative (bottom-up storage) is followed as it stands.
void CopyRows(uint8_t* out, const uint8_t* firstRow, ptrdiff_t stride, int width, int height);

// A decoded picture: packed B, G, R, A rows, top-down.
struct Picture {
    AlignedBuffer pixels;
    int width = 0;
    int height = 0;
};

// A picture of the given size, or false (nothing allocated) when the size
// is refused or the memory cannot be had.
bool AllocPicture(Picture* picture, int width, int height);

}  // namespace thumbs
