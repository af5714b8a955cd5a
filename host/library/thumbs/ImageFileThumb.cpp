/*
 * Turns a picture file into packed 32-bit rows. GDI+ opens the file, the size is checked before
 * any pixel buffer of ours is allocated, then the bits are locked, copied and unlocked. The result
 * moves to out only at the end, so a failure leaves the caller's picture as it was.
 */
#include "ImageFileThumb.h"

#include "GdiHandles.h"

namespace thumbs {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

bool DecodeImageFile(const wchar_t* path, Picture* out) {
    GpBitmap* raw = nullptr;
    if (GdipCreateBitmapFromFile(path, &raw) != Ok || !raw) return false;
    UniqueGpImage bitmap(raw);
    UINT width = 0, height = 0;
    if (GdipGetImageWidth(bitmap.get(), &width) != Ok || GdipGetImageHeight(bitmap.get(), &height) != Ok)
        return false;
    if (width == 0 || height == 0 || width > static_cast<UINT>(kMaxDimension) ||
        height > static_cast<UINT>(kMaxDimension))
        return false;
    Picture picture;
    if (!AllocPicture(&picture, static_cast<int>(width), static_cast<int>(height))) return false;
    GpRect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    BitmapData data = {};
    if (GdipBitmapLockBits(raw, &rect, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return false;
    // The rows as GDI+ lays them out: padded or bottom-up strides are its
    // choice, not ours.
    const bool whole = data.Width == width && data.Height == height && data.Scan0 &&
                       (data.Stride >= static_cast<INT>(width * 4) || data.Stride <= -static_cast<INT>(width * 4));
    // Scan0 is usable only while the bits are locked, so the copy comes before the unlock. A width
    // of 3 needs a stride of at least 12 or at most -12.
    if (whole)
        CopyRows(picture.pixels.get(), static_cast<const uint8_t*>(data.Scan0), data.Stride, picture.width,
                 picture.height);
    GdipBitmapUnlockBits(raw, &data);
    if (!whole) return false;
    *out = std::move(picture);
    return true;
}

}  // namespace thumbs
