// Preview pictures (PNG, JPEG, BMP) decoded through GDI+'s flat API.
#pragma once

#include "ThumbPixels.h"

namespace thumbs {

// False when GDI+ cannot open the file, the picture has no size or one
// past kMaxDimension, or the bits cannot be had. GDI+ must be started.
bool DecodeImageFile(const wchar_t* path, Picture* out);

}  // namespace thumbs
