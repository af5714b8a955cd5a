/*
 * Creates and removes a layered child window together with its window class. A non-empty
 * overlayClass means that a class is registered and must be released, so the failure paths empty
 * it.
 */
#include "cRTWnd.h"

#include <cwchar>

#include "LayerBlock.h"
#include "cBaseWindow.h"

HWND cRTWnd::CreateOverlayWindow(const LayerBlock* target, HMODULE moduleHandle, cBaseWindow* self) {
    module = moduleHandle;
    wcscpy(overlayClass, kClassName);
    if (res::Failed(basewindow::RegisterOwnClass(module, &cBaseWindow::StaticWndProc, overlayClass, kDrawnClassFormat,
                                                 static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))))) {
        overlayClass[0] = L'\0';
        return nullptr;
    }
    // `self` travels as the creation parameter, which is how the static window procedure can find
    // its object.
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_NOPARENTNOTIFY, overlayClass, L"", WS_CHILD | WS_CLIPSIBLINGS,
                                0, 0, target->desktopWidth, target->desktopHeight, target->desktopWindow, nullptr,
                                module, self);
    if (!hwnd) {
        UnregisterClassW(overlayClass, module);
        overlayClass[0] = L'\0';
        return nullptr;
    }
    // Set before showing, so the black background does not flash up.
    SetLayeredWindowAttributes(hwnd, 0, 0, LWA_ALPHA);
    ShowWindow(hwnd, SW_SHOW);
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return hwnd;
}

// The window goes first, since a class cannot be unregistered while a window uses it. A second
// call does nothing.
void cRTWnd::DestroyOverlayWindow(HWND& hwnd) {
    if (hwnd) DestroyWindow(hwnd);
    hwnd = nullptr;
    if (overlayClass[0]) UnregisterClassW(overlayClass, module);
    overlayClass[0] = L'\0';
}
