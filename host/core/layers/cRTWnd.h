// The overlays' window: a layered child of the desktop-level window as large
// as the area the layer covers, made and destroyed on the overlay's thread.
#pragma once

#include <windows.h>

struct LayerBlock;
class cBaseWindow;

class cRTWnd {
public:
    // The class name tried first; when it is taken (another overlay lives),
    // names are drawn from kDrawnClassFormat.
    static constexpr wchar_t kClassName[] = L"orvnOverlay";
    static constexpr wchar_t kDrawnClassFormat[] = L"orvnOv%x";

    // Registers the class (through `self`'s cBaseWindow procedure) and
    // creates the window over `target`'s desktop window, invisible (alpha 0),
    // shown and on top. Null when it cannot be made.
    HWND CreateOverlayWindow(const LayerBlock* target, HMODULE module, cBaseWindow* self);
    // Destroys `hwnd` (cleared) and unregisters the class.
    void DestroyOverlayWindow(HWND& hwnd);

    HMODULE module = nullptr;
    wchar_t overlayClass[20] = {};
};
