// Owning wrappers for GDI and GDI+ objects (see Handles.h for the kernel's),
// so drawing code never releases by hand.
#pragma once

#include <windows.h>
// gdiplus.h wants PROPID (objidl.h, left out by WIN32_LEAN_AND_MEAN) and
// min and max, which NOMINMAX takes away.
#include <objidl.h>
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "Handles.h"

struct GdiObjectTraits {  // bitmaps, brushes, pens, fonts, regions
    using Type = HGDIOBJ;
    static Type Empty() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
using UniqueGdiObject = UniqueResource<GdiObjectTraits>;

struct MemoryDCTraits {  // a DC made by CreateCompatibleDC or CreateDCW
    using Type = HDC;
    static Type Empty() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { DeleteDC(h); }
};
using UniqueMemoryDC = UniqueResource<MemoryDCTraits>;

// A window's DC from GetDC, released to that window.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() { if (dc_) ReleaseDC(hwnd_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND hwnd_;
    HDC dc_;
};

// An object selected into a DC, the previous selection restored on scope
// exit (a bitmap still selected cannot be deleted).
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc) {
        HGDIOBJ previous = dc && object ? SelectObject(dc, object) : nullptr;
        previous_ = previous == HGDI_ERROR ? nullptr : previous;
    }
    ~SelectedObject() { if (previous_) SelectObject(dc_, previous_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    explicit operator bool() const { return previous_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// BeginPaint / EndPaint.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &ps_); }
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_;
    HDC dc_;
};

// GDI+ objects of the flat API.
template <class T, Gdiplus::GpStatus(WINGDIPAPI* Release)(T*)>
struct GpTraits {
    using Type = T*;
    static Type Empty() { return nullptr; }
    static bool Valid(Type p) { return p != nullptr; }
    static void Close(Type p) { Release(p); }
};
using UniqueGpImage = UniqueResource<GpTraits<Gdiplus::GpImage, Gdiplus::DllExports::GdipDisposeImage>>;
using UniqueGpGraphics = UniqueResource<GpTraits<Gdiplus::GpGraphics, Gdiplus::DllExports::GdipDeleteGraphics>>;
using UniqueGpBrush = UniqueResource<GpTraits<Gdiplus::GpBrush, Gdiplus::DllExports::GdipDeleteBrush>>;
using UniqueGpFont = UniqueResource<GpTraits<Gdiplus::GpFont, Gdiplus::DllExports::GdipDeleteFont>>;
using UniqueGpFontFamily =
    UniqueResource<GpTraits<Gdiplus::GpFontFamily, Gdiplus::DllExports::GdipDeleteFontFamily>>;
using UniqueGpPath = UniqueResource<GpTraits<Gdiplus::GpPath, Gdiplus::DllExports::GdipDeletePath>>;
using UniqueGpStringFormat =
    UniqueResource<GpTraits<Gdiplus::GpStringFormat, Gdiplus::DllExports::GdipDeleteStringFormat>>;

// GDI+ for the scope of the object: started with version 1 and default
// options; shut down only when it started.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() { if (started_) Gdiplus::GdiplusShutdown(token_); }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool started() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};
