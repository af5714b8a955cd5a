// The desktop-level window's copy of the capture window's image: 32-bit
// top-down pixels in memory, never changed once taken. Both of the window's
// threads paint from it at once with SetDIBitsToDevice, each through its own
// reference, so no DC, bitmap or lock is shared between them; the pixels go
// when the last reference does.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

class SandwichImage {
public:
    // The pixels of `source` at (left, top), width x height; null when the
    // window has no DC, the size is empty or the memory cannot be had.
    static std::shared_ptr<const SandwichImage> Take(HWND source, int left, int top, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const uint32_t* pixels() const { return pixels_.data(); }

    // Copies the whole image to `dc` at (x, y); false when GDI refused.
    bool PaintTo(HDC dc, int x, int y) const;

private:
    SandwichImage() = default;
    int width_ = 0;
    int height_ = 0;
    BITMAPINFO info_ = {};
    std::vector<uint32_t> pixels_;
};
