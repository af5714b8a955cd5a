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

struct MemoryDCTraits {  // a DC of CreateCompatibleDC
    using Type = HDC;
    static Type Empty() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { DeleteDC(h); }
};
using UniqueMemoryDC = UniqueResource<MemoryDCTraits>;

struct GdiObjectTraits {  // bitmaps, brushes, fonts of GDI
    using Type = HGDIOBJ;
    static Type Empty() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
using UniqueGdiObject = UniqueResource<GdiObjectTraits>;

// Selects an object into a DC for the scope and puts the old one back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, old_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window's screen DC (GetDC / ReleaseDC).
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() { if (dc_) ReleaseDC(hwnd_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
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
