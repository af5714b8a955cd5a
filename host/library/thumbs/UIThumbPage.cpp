#include "UIThumbPage.h"

#include "PageNames.h"
#include "UIEngineBinding.h"
#include "UIValues.h"
#include "cUIScript.h"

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
    if (!script_) return;
    UIValue wrapped = uivalue::Empty();
    GetUIEngineApi()->ValueWrapImage(&wrapped, static_cast<UIImage>(image));
    // The page's answer is not needed; cUIScript records its script errors.
    UIValue result = script_->Call2(page::kBindImage, uivalue::Text(label), wrapped);
    uivalue::Clear(result);
}

void UIThumbPage::ReleaseImage(void* image) {
    if (image) GetUIEngineApi()->ImageRelease(static_cast<UIImage>(image));
}
