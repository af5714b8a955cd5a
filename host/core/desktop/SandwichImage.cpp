#include "SandwichImage.h"

#include <cstring>
#include <new>

#include "GdiHandles.h"

namespace {
// Larger than any box of monitors (32 monitors of 16K side by side is less).
constexpr int64_t kMostPixels = int64_t(1) << 28;
}

std::shared_ptr<const SandwichImage> SandwichImage::Take(HWND source, int left, int top, int width, int height) {
    if (!source || width <= 0 || height <= 0 || int64_t(width) * height > kMostPixels) return nullptr;
    WindowDC sourceDC(source);
    if (!sourceDC) return nullptr;
    std::shared_ptr<SandwichImage> image;
    try {
        image.reset(new SandwichImage());
        image->pixels_.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    BITMAPINFOHEADER& h = image->info_.bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -height;  // top-down: row 0 is the top row
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    image->width_ = width;
    image->height_ = height;

    // The copy goes through a DIB section of our own, then into plain memory:
    // no GDI object outlives the capture.
    void* bits = nullptr;
    UniqueGdiObject section(CreateDIBSection(sourceDC.get(), &image->info_, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueMemoryDC memory(CreateCompatibleDC(sourceDC.get()));
    if (!section || !memory || !bits) return nullptr;
    {
        SelectedObject selected(memory.get(), section.get());
        if (!selected || !BitBlt(memory.get(), 0, 0, width, height, sourceDC.get(), left, top, SRCCOPY | CAPTUREBLT))
            return nullptr;
        GdiFlush();
    }
    memcpy(image->pixels_.data(), bits, image->pixels_.size() * sizeof(uint32_t));
    return image;
}

bool SandwichImage::PaintTo(HDC dc, int x, int y) const {
    if (!dc) return false;
    return SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                             static_cast<UINT>(height_), pixels_.data(), &info_, DIB_RGB_COLORS) != 0;
}
