#include "OverlayPaint.h"

#include <algorithm>
#include <string>
#include <vector>

#include "TextLines.h"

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
              ARGB colour) {
    if (!text || !text[0] || em <= 0.0f || rect.Width <= 0.0f) return;
    UniqueGpFontFamily family = MakeFamily();
    if (!family) return;
    GpFont* rawFont = nullptr;
    if (GdipCreateFont(family.get(), em, FontStyleRegular, UnitPixel, &rawFont) != Ok || !rawFont) return;
    UniqueGpFont font(rawFont);
    GpStringFormat* rawFormat = nullptr;
    if (GdipCreateStringFormat(StringFormatFlagsNoWrap, LANG_NEUTRAL, &rawFormat) != Ok || !rawFormat) return;
    UniqueGpStringFormat format(rawFormat);
    GdipSetStringFormatAlign(format.get(), StringAlignmentCenter);
    GdipSetStringFormatLineAlign(format.get(), StringAlignmentNear);

    // One line's height from the family's metrics, as GDI+ spaces lines.
    UINT16 emHeight = 0, spacing = 0;
    GdipGetEmHeight(family.get(), FontStyleRegular, &emHeight);
    GdipGetLineSpacing(family.get(), FontStyleRegular, &spacing);
    const float lineHeight = emHeight ? em * spacing / emHeight : em * 1.2f;
    const int fitting = lineHeight > 0.0f ? static_cast<int>(rect.Height / lineHeight) : 1;
    const RectF unbounded(0.0f, 0.0f, 1e6f, 1e6f);
    const TextWidth measure = [&](const std::wstring& piece) {
        RectF box;
        if (GdipMeasureString(graphics, piece.c_str(), static_cast<INT>(piece.size()), font.get(), &unbounded,
                              format.get(), &box, nullptr, nullptr) != Ok)
            return 0.0f;
        return box.Width;
    };
    // Called while painting: a text that cannot be laid out (no memory) is
    // not drawn, and nothing is thrown out of the window procedure.
    std::vector<std::wstring> lines;
    try {
        lines = BreakLines(text, rect.Width, std::max(fitting, 1), measure);
    } catch (...) {
        return;
    }
    if (lines.empty()) return;

    const float height = lineHeight * static_cast<float>(lines.size());
    float y = rect.Y;
    if (lineAlignment == 1) y += (rect.Height - height) / 2.0f;
    else if (lineAlignment == 2) y += rect.Height - height;
    GpPath* rawPath = nullptr;
    if (GdipCreatePath(FillModeAlternate, &rawPath) != Ok || !rawPath) return;
    UniqueGpPath path(rawPath);
    for (const std::wstring& line : lines) {
        const RectF box(rect.X, y, rect.Width, lineHeight);
        GdipAddPathString(path.get(), line.c_str(), static_cast<INT>(line.size()), family.get(), FontStyleRegular, em,
                          &box, format.get());
        y += lineHeight;
    }
    GpSolidFill* rawBrush = nullptr;
    if (GdipCreateSolidFill(colour, &rawBrush) != Ok || !rawBrush) return;
    UniqueGpBrush brush(rawBrush);
    GdipFillPath(graphics, brush.get(), path.get());
}

}  // namespace overlay
