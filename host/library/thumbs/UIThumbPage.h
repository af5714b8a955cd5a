// The page side of a finished thumbnail through the UI engine: an image of
// the pixels without alpha, passed with the row's label to the page's
// function "nc_BindImage", called through the library's root element: the
// library page defines it, not the caller's document of the page window.
#pragma once

#include <windows.h>

#include "ThumbSources.h"

class cUIScript;

class UIThumbPage : public ThumbPage {
public:
    explicit UIThumbPage(cUIScript* script) : script_(script) {}
    void* MakeImage(const uint8_t* bgra, int width, int height) override;
    void BindImage(const wchar_t* label, void* image) override;
    void ReleaseImage(void* image) override;

private:
    cUIScript* script_;
};
