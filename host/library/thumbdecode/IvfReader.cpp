/*
 * Reads the headers of an IVF file already in memory; a Frame points into that memory, which must
 * outlive it. Call ReadHeader first, then ReadFrame from kFirstFrame, passing each frame's next as
 * the following offset.
 */
#include "IvfReader.h"

#include <cstring>

#include "ThumbPixels.h"

namespace ivf {

bool ReadHeader(const uint8_t* file, size_t size, Header* out) {
    if (!file || size < sizeof(IvfFileHeader)) return false;
    IvfFileHeader h;
    memcpy(&h, file, sizeof h);
    if (h.frameCount == 0) return false;
    if (h.width == 0 || h.height == 0 || h.width > thumbs::kMaxDimension || h.height > thumbs::kMaxDimension)
        return false;
    out->width = h.width;
    out->height = h.height;
    out->frameCount = h.frameCount;
    return true;
}

bool ReadFrame(const uint8_t* file, size_t size, size_t offset, Frame* out) {
    size_t dataAt = 0, end = 0;
    if (!thumbs::CheckedAdd(offset, sizeof(IvfFrameHeader), &dataAt) || dataAt > size) return false;
    IvfFrameHeader h;
    // Copied out because frame sizes may be odd, leaving later headers unaligned.
    memcpy(&h, file + offset, sizeof h);
    if (!thumbs::CheckedAdd(dataAt, h.size, &end) || end > size) return false;
    out->data = file + dataAt;
    out->size = h.size;
    out->next = end;
    return true;
}

}  // namespace ivf
