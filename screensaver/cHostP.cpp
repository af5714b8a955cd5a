/*
 * Scrolls a caption through a child window of the given parent. Run creates the window, renders
 * the caption once into a bitmap, prepares the back buffer and starts the clock before it enters
 * the message loop. Each WM_PAINT then composes a frame for the elapsed time in the back buffer,
 * copies it to the window and invalidates the window again, which drives the animation without a
 * timer. WM_DESTROY posts the quit message that ends the loop, and Run releases the class and the
 * bitmaps.
 */
#include "cHostP.h"

#include "OwnModule.h"
#include "PreviewScroll.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The icon-title font's family, the system's own choice for short captions,
// else "Segoe UI". The icon-title face may be a GDI alias that GDI+ knows no
// family for (Wine answers "MS Shell Dlg"): that counts as no face too.
UniqueGpFontFamily CaptionFamily() {
    LOGFONTW lf = {};
    GpFontFamily* family = nullptr;
    if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0) && lf.lfFaceName[0]) {
        GdipCreateFontFamilyFromName(lf.lfFaceName, nullptr, &family);
    }
    // The family is still null both when the setting could not be read and when GDI+ does not know
    // the face, so one test covers both.
    if (!family) GdipCreateFontFamilyFromName(L"Segoe UI", nullptr, &family);
    return UniqueGpFontFamily(family);
}

}  // namespace

cHostP::cHostP() { watch.Init(); }

cHostP::~cHostP() = default;

// Measures first and draws second, because the bitmap's size comes from the measured text. The
// member bitmap is set last, so a failure on the way leaves it as it was and WndProc never sees a
// half-made caption.
void cHostP::RenderCaption() {
    UniqueGpFontFamily family = CaptionFamily();
    GpFont* rawFont = nullptr;
    if (family) {
        // The size is a quarter of the window's height in whole pixels: 112 gives 28.
        GdipCreateFont(family.get(), static_cast<REAL>(windowHeight / 4), FontStyleRegular, UnitPixel, &rawFont);
    }
    UniqueGpFont font(rawFont);
    if (!font) return;  // no size measured: no caption

    {
        GpBitmap* scratch = nullptr;
        // Measuring needs a graphics context, and this small bitmap only supplies one. The stride
        // of 512 is 128 pixels of 4 bytes.
        GdipCreateBitmapFromScan0(128, 16, 512, PixelFormat32bppRGB, nullptr, &scratch);
        UniqueGpImage scratchImage(scratch);
        GpGraphics* g = nullptr;
        if (scratch) GdipGetImageGraphicsContext(scratch, &g);
        UniqueGpGraphics graphics(g);
        if (!graphics) return;
        const RectF layout(0.0f, 0.0f, 3840.0f, 2160.0f);
        RectF bound;
        if (GdipMeasureString(graphics.get(), saver::kCaption, -1, font.get(), &layout, nullptr, &bound, nullptr,
                              nullptr) != Ok) {
            return;
        }
        captionWidth = static_cast<int>(bound.Width);
        captionHeight = static_cast<int>(bound.Height);
    }
    if (captionWidth <= 0 || captionHeight <= 0) return;

    GpBitmap* bitmap = nullptr;
    GdipCreateBitmapFromScan0(captionWidth, captionHeight, captionWidth * 4, PixelFormat32bppRGB, nullptr, &bitmap);
    UniqueGpImage rendered(bitmap);
    GpGraphics* g = nullptr;
    if (bitmap) GdipGetImageGraphicsContext(bitmap, &g);
    UniqueGpGraphics graphics(g);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFFFFFFFF, &brush);
    UniqueGpBrush white(brush);
    if (!graphics || !white) return;
    // The same black that Paint fills the frame with, so the bitmap's edges do not show while it
    // scrolls.
    GdipGraphicsClear(graphics.get(), 0xFF000000);
    GdipSetTextRenderingHint(graphics.get(), TextRenderingHintAntiAliasGridFit);
    // Zero width and height mean no limit to GDI+, so the text does not wrap when the measured
    // size was rounded down.
    const RectF noLimit(0.0f, 0.0f, 0.0f, 0.0f);
    GdipDrawString(graphics.get(), saver::kCaption, -1, font.get(), &noLimit, nullptr, white.get());
    captionBitmap = std::move(rendered);
}

int cHostP::Run(HWND parent) {
    if (!IsWindow(parent)) return 0;  // a preview box that never comes would leave us waiting forever
    const HMODULE module = OwnModule();
    if (res::Failed(basewindow::RegisterWindowClass(module, className, &cBaseWindow::StaticWndProc))) return 0;

    RECT rc = {};
    GetClientRect(parent, &rc);
    AdjustWindowRect(&rc, WS_CHILD | WS_VISIBLE, FALSE);
    windowWidth = rc.right - rc.left;
    windowHeight = rc.bottom - rc.top;
    // `this` goes along as the creation parameter, and success is read from the hwnd member, not
    // from the return value.
    CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE, rc.left, rc.top, windowWidth, windowHeight, parent,
                    nullptr, module, this);
    if (!hwnd) {
        UnregisterClassW(className, module);
        return 0;
    }

    RenderCaption();
    {
        WindowDC screen(nullptr);
        // 96 dpi gives 1.0; 144 dpi gives 1.5 and a scroll of 45 pixels per second.
        dpiScale = static_cast<float>(GetDeviceCaps(screen.get(), LOGPIXELSX) / 96.0);
        BITMAP held = {};
        if (!backBuffer || !GetObjectW(backBuffer.get(), sizeof held, &held) || held.bmWidth != windowWidth ||
            held.bmHeight != windowHeight)
            backBuffer.reset(CreateCompatibleBitmap(screen.get(), windowWidth, windowHeight));
    }
    // Started after the rendering, so that the set-up time does not move the caption on before the
    // first frame.
    watch.Start();
    InvalidateRect(hwnd, nullptr, FALSE);

    MSG msg;
    // Ends on the quit message (0) and also on an error (-1), which a plain truth test would take
    // for a message.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // After an error the window may still exist, and its class cannot be unregistered until it is
    // gone.
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    UnregisterClassW(className, module);
    captionBitmap.reset();
    backBuffer.reset();
    return 0;
}

void cHostP::Paint() {
    PaintScope paint(hwnd);
    UniqueMemoryDC memory(CreateCompatibleDC(paint.dc()));
    if (!memory || !backBuffer) return;
    // Declared after `memory`, so it is destroyed first, while the device context still exists.
    SelectedObject selected(memory.get(), backBuffer.get());
    // Where the caption does not cover the window the frame would otherwise
    // show the last frame.
    PatBlt(memory.get(), 0, 0, windowWidth, windowHeight, BLACKNESS);
    {
        // The inner block destroys the GDI+ graphics before the BitBlt below, so no drawing is
        // still pending when the frame is copied.
        GpGraphics* g = nullptr;
        GdipCreateFromHDC(memory.get(), &g);
        UniqueGpGraphics graphics(g);
        if (graphics) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            // With a 300-pixel caption, a 152-pixel window and scale 1, x is -152 at 0 s, with the
            // caption just past the right edge, and 148 at 10 s; it starts over after 452 pixels.
            const int x = saver::CaptionSourceX(watch.ElapsedAt(now.QuadPart), dpiScale, captionWidth, windowWidth);
            // Heights of 112 and 30 give -41: the source begins 41 rows above the bitmap, which
            // puts the caption 41 rows down.
            const int y = saver::CaptionSourceY(windowHeight, captionHeight);
            GdipDrawImageRectRectI(graphics.get(), captionBitmap.get(), 0, 0, windowWidth, windowHeight, x, y,
                                   windowWidth, windowHeight, UnitPixel, nullptr, nullptr, nullptr);
        }
    }
    BitBlt(paint.dc(), 0, 0, windowWidth, windowHeight, memory.get(), 0, 0, SRCCOPY);
}

LRESULT cHostP::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        // Without a caption the default procedure validates the window, so paints do not repeat
        // endlessly.
        if (!captionBitmap) break;
        Paint();
        InvalidateRect(window, nullptr, FALSE);  // the next frame follows at once
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint covers the whole window and an erase
        // before it would flicker.
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
