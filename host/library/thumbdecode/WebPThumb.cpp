#include "WebPThumb.h"

#include <cstring>

#include <webp/decode.h>

namespace thumbs {

bool DecodeWebP(const uint8_t* data, size_t size, Picture* out) {
    if (!data || size == 0) return false;
    int width = 0, height = 0;
    // The size first, so a picture past the cap is never decoded.
    if (!WebPGetInfo(data, size, &width, &height)) return false;
    size_t bytes = 0;
    if (!PixelBytes(width, height, &bytes)) return false;
    uint8_t* decoded = WebPDecodeBGRA(data, size, &width, &height);
    if (!decoded) return false;
    Picture picture;
    const bool ok = AllocPicture(&picture, width, height);
    if (ok) memcpy(picture.pixels.get(), decoded, bytes);
    WebPFree(decoded);
    if (ok) *out = std::move(picture);
    return ok;
}

}  // namespace thumbs
