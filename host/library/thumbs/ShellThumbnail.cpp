/*
 * Gets a file's thumbnail from the shell and copies it into a Picture the caller owns.
 * ShellThumbnail gives the provider a callback; the provider obtains the bitmap through COM and
 * runs the callback before letting go of it. The callback's result, from CopyBitmapPixels, travels
 * back as the result of the whole call.
 */
#include "ShellThumbnail.h"

#include <shobjidl.h>
#include <thumbcache.h>

#include "ComHandles.h"
#include "GdiHandles.h"

namespace thumbs {

namespace {

// CLSID_LocalThumbnailCache and IID_IThumbnailCache of the platform's
// thumbcache.h, which mingw's import libraries do not define.
const CLSID kLocalThumbnailCache = {0x50ef4544, 0xac9f, 0x4a8e, {0xb2, 0x1b, 0x8a, 0x26, 0x18, 0x0d, 0xb1, 0x3f}};
const IID kThumbnailCacheIid = {0xf676c15d, 0x596a, 0x4ce2, {0x82, 0x34, 0x33, 0x99, 0x6f, 0x44, 0x5d, 0xb1}};

class ThumbnailCacheProvider : public ShellThumbnails {
public:
    bool WithThumbnail(const wchar_t* path, int size, const std::function<bool(HBITMAP)>& use) override {
        // Declared first so that it is destroyed last: the COM pointers below are released while
        // the apartment is still entered.
        ComApartment apartment(COINIT_APARTMENTTHREADED);
        IShellItem* rawItem = nullptr;
        if (FAILED(SHCreateItemFromParsingName(path, nullptr, IID_IShellItem, reinterpret_cast<void**>(&rawItem))))
            return false;
        UniqueCom<IShellItem> item(rawItem);
        IThumbnailCache* rawCache = nullptr;
        if (FAILED(CoCreateInstance(kLocalThumbnailCache, nullptr, CLSCTX_INPROC_SERVER, kThumbnailCacheIid,
                                    reinterpret_cast<void**>(&rawCache))))
            return false;
        UniqueCom<IThumbnailCache> cache(rawCache);
        ISharedBitmap* rawBitmap = nullptr;
        if (FAILED(cache.get()->GetThumbnail(item.get(), static_cast<UINT>(size), WTS_SCALETOREQUESTEDSIZE,
                                             &rawBitmap, nullptr, nullptr)) ||
            !rawBitmap)
            return false;
        UniqueCom<ISharedBitmap> shared(rawBitmap);
        HBITMAP bitmap = nullptr;
        if (FAILED(shared.get()->GetSharedBitmap(&bitmap)) || !bitmap) return false;
        // The handle belongs to the shared bitmap object, which is released when this method
        // returns, so the callback must copy what it needs and not keep the handle.
        return use(bitmap);
    }
};

}  // namespace

bool CopyBitmapPixels(HBITMAP bitmap, Picture* out) {
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return false;
    const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    Picture picture;
    // The size is the bitmap's own, which may differ from the size asked of the shell.
    if (!AllocPicture(&picture, info.bmWidth, height)) return false;
    UniqueMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc) return false;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = picture.width;
    bmi.bmiHeader.biHeight = -picture.height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    // GetDIBits converts the bitmap's own depth to 32 bits. Rows of 4-byte pixels need no padding,
    // so at width 3 a row is exactly the 12 bytes that the packed picture expects.
    const int lines = GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(picture.height), picture.pixels.get(), &bmi,
                                DIB_RGB_COLORS);
    if (lines <= 0) return false;
    *out = std::move(picture);
    return true;
}

std::unique_ptr<ShellThumbnails> MakeShellThumbnailCache() { return std::make_unique<ThumbnailCacheProvider>(); }

bool ShellThumbnail(ShellThumbnails* provider, const wchar_t* path, int size, Picture* out) {
    if (!provider || !path || !*path) return false;
    return provider->WithThumbnail(path, size, [out](HBITMAP bitmap) { return CopyBitmapPixels(bitmap, out); });
}

}  // namespace thumbs
