// The screen saver's preview in the control panel's box: a child window of
// the given parent that scrolls a caption from right to left. The caption is
// rendered once with GDI+; each paint copies a window-sized part of it.
#pragma once

#include <windows.h>

#include "GdiHandles.h"
#include "cBaseWindow.h"
#include "cStopwatch.h"

class cHostP : public cBaseWindow {
public:
    cHostP();
    ~cHostP() override;

    // Builds the preview window in `parent`, runs its message loop until the
    // window goes away and cleans up. Returns at once, with 0, when `parent`
    // is no window or the preview window cannot be made. GDI+ must be started.
    int Run(HWND parent);
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    int windowWidth = 0;
    int windowHeight = 0;
    int captionWidth = 0;
    int captionHeight = 0;
    UniqueGpImage captionBitmap;
    // The frame is drawn here and then copied to the window, one buffer for
    // the whole run. Made at the window's size unless one of that size is
    // already there.
    UniqueGdiObject backBuffer;
    cStopwatch watch;
    float dpiScale = 1.0f;

private:
    void RenderCaption();
    void Paint();
};

namespace saver {
// Fits in 24 characters with its terminator.
constexpr const wchar_t* kCaption = L"Orvn Video Screen Saver";
}  // namespace saver
