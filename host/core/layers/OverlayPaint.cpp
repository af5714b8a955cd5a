/*
 * Draws the overlays through GDI+'s flat functions, which need GDI+ to have been started.
 * PaintThroughBitmap lets a callback draw into a memory bitmap and then copies the finished
 * picture to the window in one step; SetDrawingHints and FillText work on a graphics object such
 * as the one the callback gets. A call that fails ends the painting or the text early, and the
 * caller is not told.
 */
#include "OverlayPaint.h"

namespace overlay {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The overlays' family; where it is missing, the generic sans-serif one, and
// failing that the generic serif one, so a text is always drawn.
UniqueGpFontFamily MakeFamily() {
    GpFontFamily* family = nullptr;
    if (GdipCreateFontFamilyFromName(kFontFamily, nullptr, &family) == Ok && family) return UniqueGpFontFamily(family);
    if (GdipGetGenericFontFamilySansSerif(&family) == Ok && family) return UniqueGpFontFamily(family);
    if (GdipGetGenericFontFamilySerif(&family) == Ok && family) return UniqueGpFontFamily(family);
    return UniqueGpFontFamily();
}

}  // namespace

void PaintThroughBitmap(HDC dc, int x, int y, int w, int h, const std::function<void(GpGraphics*)>& draw) {
    if (w <= 0 || h <= 0) return;
    UniqueMemoryDC memory(CreateCompatibleDC(dc));
    UniqueGdiObject bitmap(CreateCompatibleBitmap(dc, w, h));
    if (!memory || !bitmap) return;
    // Declared after the memory DC and the bitmap, so it is destroyed before them, while both
    // still exist.
    SelectedObject selected(memory.get(), bitmap.get());
    {
        // The inner block ends the graphics object before the copy, so that no GDI+ drawing is
        // still pending when BitBlt reads the bitmap.
        GpGraphics* raw = nullptr;
        if (GdipCreateFromHDC(memory.get(), &raw) != Ok || !raw) return;
        UniqueGpGraphics graphics(raw);
        draw(graphics.get());
    }
    // SRCCOPY replaces the whole rectangle, so the window's old pixels do not show through where
    // the callback drew nothing.
    BitBlt(dc, x, y, w, h, memory.get(), 0, 0, SRCCOPY);
}

void SetDrawingHints(GpGraphics* graphics) {
    GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAliasGridFit);
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    GdipSetInterpolationMode(graphics, InterpolationModeHighQualityBicubic);
}

void FillText(GpGraphics* graphics, const wchar_t* text, float em, const RectF& rect, int lineAlignment,
              ARGB colour, bool oneLine) {
    if (!text || !text[0] || em <= 0.0f) return;
    UniqueGpFontFamily family = MakeFamily();
    if (!family) return;
    GpStringFormat* rawFormat = nullptr;
    if (GdipCreateStringFormat(oneLine ? StringFormatFlagsNoWrap : 0, LANG_NEUTRAL, &rawFormat) != Ok || !rawFormat)
        return;
    UniqueGpStringFormat format(rawFormat);
    GdipSetStringFormatAlign(format.get(), StringAlignmentCenter);
    GdipSetStringFormatLineAlign(format.get(), static_cast<StringAlignment>(lineAlignment));
    GpPath* rawPath = nullptr;
    if (GdipCreatePath(FillModeAlternate, &rawPath) != Ok || !rawPath) return;
    UniqueGpPath path(rawPath);
    // A length of -1 makes GDI+ read the text up to its terminator.
    if (GdipAddPathString(path.get(), text, -1, family.get(), FontStyleRegular, em, &rect, format.get()) != Ok) return;
    GpSolidFill* rawBrush = nullptr;
    if (GdipCreateSolidFill(colour, &rawBrush) != Ok || !rawBrush) return;
    UniqueGpBrush brush(rawBrush);
    // Since the text is filled as a shape, its edges follow the smoothing mode and not the text
    // rendering hint.
    GdipFillPath(graphics, brush.get(), path.get());
}

}  // namespace overlay
