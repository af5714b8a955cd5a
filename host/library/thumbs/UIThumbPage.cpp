/*
 * Implements the page's image calls on the UI engine's API. An image from MakeImage stays the
 * caller's to release, and BindImage only wraps it in a value for the script call.
 */
#include "UIThumbPage.h"

#include "UIEngineBinding.h"
#include "UIValues.h"

namespace {
constexpr const char* kBindFunction = "nc_BindImage";
}

void* UIThumbPage::MakeImage(const uint8_t* bgra, int width, int height) {
    if (!bgra || width <= 0 || height <= 0) return nullptr;
    UIImage image = nullptr;
    // The 0 is the argument that asks for an image without alpha.
    if (GetUIEngineApi()->ImageCreateFromPixels(&image, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                0, bgra) != kUIOk)
        return nullptr;
    return image;
}

void UIThumbPage::BindImage(const wchar_t* label, void* image) {
    const UIEngineApi* api = GetUIEngineApi();
    UIValue argv[2] = {uivalue::Text(label), uivalue::Empty()};
    api->ValueWrapImage(&argv[1], static_cast<UIImage>(image));
    cUIValue result;
    // The page's answer is not needed; its script errors are the page's.
    api->CallGlobalFunction(pageWindow_, kBindFunction, argv, 2, result.get());
    // The argument values are still ours after the call and are cleared here; the caller releases
    // its image separately.
    uivalue::Clear(argv[0]);
    uivalue::Clear(argv[1]);
}

void UIThumbPage::ReleaseImage(void* image) {
    if (image) GetUIEngineApi()->ImageRelease(static_cast<UIImage>(image));
}
