// WebP thumbnails through libwebp, into a picture of our own buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ThumbPixels.h"

namespace thumbs {

// False when the data is no WebP the decoder accepts, its size is refused
// (kMaxDimension) or the memory cannot be had.
bool DecodeWebP(const uint8_t* data, size_t size, Picture* out);

}  // namespace thumbs
