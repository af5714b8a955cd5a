// Drawing shared by both overlays: a picture drawn with GDI+ into a memory
// bitmap and copied to the window, and a text filled as a path.
#pragma once

#include <windows.h>

#include <functional>

#include "GdiHandles.h"

namespace overlay {

// The family both overlays draw with.
constexpr wchar_t kFontFamily[] = L"Segoe UI";

// Draws `draw(graphics)` into a w x h bitmap compatible with `dc` and
// copies it to (x, y) of `dc`; nothing for an empty size or when the bitmap
// cannot be made.
void PaintThroughBitmap(HDC dc, int x, int y, int w, int h, const std::function<void(Gdiplus::GpGraphics*)>& draw);

// The hints both overlays draw with: anti-aliased, grid-fitted text,
// anti-aliased shapes, high-quality bicubic interpolation.
void SetDrawingHints(Gdiplus::GpGraphics* graphics);

// Fills `text` as a path in the rectangle, centred horizontally with the
// given line alignment (0 near, 1 centre, 2 far), at `em` pixels. The lines
// are laid out here, broken at spaces and path separators to fit the width
// (TextLines.h), and each is added to the path on its own, so a long path
// reads whole.
void FillText(Gdiplus::GpGraphics* graphics, const wchar_t* text, float em, const Gdiplus::RectF& rect,
              int lineAlignment, Gdiplus::ARGB colour);

}  // namespace overlay
