/*
 * Passes a finished thumbnail to the page; image and label are taken inside the callback, because
 * the entry may be freed once it ends.
 */
#include "ThumbBind.h"

#include <cwchar>

#include "cUIThumbs.h"

bool BindThumbnail(cUIThumbs& thumbs, int32_t id, ThumbPage& page) {
    void* image = nullptr;
    wchar_t label[64] = {};
    thumbs.WithReadyPicture(id, [&](const uint8_t* pixels, int width, int height, const wchar_t* title) {
        image = page.MakeImage(pixels, width, height);
        wcsncpy(label, title, 63);
    });
    if (!image) return false;
    page.BindImage(label, image);
    page.ReleaseImage(image);
    return true;
}
