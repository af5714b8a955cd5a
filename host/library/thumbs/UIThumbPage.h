// The page side of a finished thumbnail through the UI engine: an image of
// the pixels without alpha, passed with the row's label to the page's
// function "nc_BindImage" of the document in the page window.
#pragma once

#include <windows.h>

#include "ThumbSources.h"

class UIThumbPage : public ThumbPage {
public:
    explicit UIThumbPage(HWND pageWindow) : pageWindow_(pageWindow) {}
    void* MakeImage(const uint8_t* bgra, int width, int height) override;
    void BindImage(const wchar_t* label, void* image) override;
    void ReleaseImage(void* image) override;

private:
    HWND pageWindow_;
};
