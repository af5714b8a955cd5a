/*
 * Copies the primary screen into a DIB section with BitBlt and has GDI+ encode that bitmap as a
 * PNG file. A failure at any step returns false.
 */
#include "ScreenShot.h"

#include <windows.h>

#include "GdiHandles.h"
#include "ScreenCheck.h"

namespace tb {

namespace {
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}

bool SaveScreenPng(const std::wstring& path) {
    using namespace Gdiplus::DllExports;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    void* bits = nullptr;
    UniqueGdiObject dib = MakeDib32(w, h, &bits);
    UniqueMemoryDC memory(CreateCompatibleDC(nullptr));
    WindowDC screen(nullptr);
    if (!dib || !memory || !screen) return false;
    {
        // The block limits the selection to the copy, since GDI+ must not be given a bitmap that
        // is still selected into a device context.
        SelectedObject selected(memory.get(), dib.get());
        if (!BitBlt(memory.get(), 0, 0, w, h, screen.get(), 0, 0, SRCCOPY)) return false;
    }
    GdiplusSession gdiplus;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (!gdiplus.started() ||
        GdipCreateBitmapFromHBITMAP(static_cast<HBITMAP>(dib.get()), nullptr, &bitmap) != Gdiplus::Ok)
        return false;
    // Declared after the session, so the image is released before GDI+ shuts down.
    UniqueGpImage image(bitmap);
    return GdipSaveImageToFile(image.get(), path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
}

}  // namespace tb
