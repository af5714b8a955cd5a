/*
 * Allocates and fills the pixel buffers that the decoders share. AllocPicture takes its byte count
 * from PixelBytes and its memory from AllocAligned, and CopyRows then packs source rows into it.
 */
#include "ThumbPixels.h"

#include <malloc.h>

#include <cstring>
#include <limits>

namespace thumbs {

bool CheckedAdd(size_t a, size_t b, size_t* out) {
    // Compares against the room left above b, because a + b itself would already have wrapped.
    if (a > std::numeric_limits<size_t>::max() - b) return false;
    *out = a + b;
    return true;
}

bool CheckedMul(size_t a, size_t b, size_t* out) {
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a) return false;
    *out = a * b;
    return true;
}

bool PixelBytes(int width, int height, size_t* bytes) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return false;
    size_t area = 0;
    return CheckedMul(static_cast<size_t>(width), static_cast<size_t>(height), &area) &&
           CheckedMul(area, 4, bytes);
}

void AlignedFree::operator()(uint8_t* p) const { _aligned_free(p); }

AlignedBuffer AllocAligned(size_t bytes) {
    // _aligned_malloc adds its own overhead without an overflow check.
    if (bytes == 0 || bytes > (std::numeric_limits<size_t>::max() >> 1)) return AlignedBuffer();
    // Memory from _aligned_malloc must go back through _aligned_free, hence the buffer's own
    // deleter.
    return AlignedBuffer(static_cast<uint8_t*>(_aligned_malloc(bytes, 16)));
}

void CopyRows(uint8_t* out, const uint8_t* firstRow, ptrdiff_t stride, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // With width 3 and stride 16, row 2 is read at byte 32 and written at byte 24.
    for (int r = 0; r < height; ++r)
        memcpy(out + static_cast<size_t>(r) * rowBytes, firstRow + static_cast<ptrdiff_t>(r) * stride, rowBytes);
}

bool AllocPicture(Picture* picture, int width, int height) {
    size_t bytes = 0;
    if (!PixelBytes(width, height, &bytes)) return false;
    AlignedBuffer buffer = AllocAligned(bytes);
    if (!buffer) return false;
    // The picture changes only from here on, so a failure leaves its old contents.
    picture->pixels = std::move(buffer);
    picture->width = width;
    picture->height = height;
    return true;
}

}  // namespace thumbs
