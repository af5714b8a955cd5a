// What the thumbnail service asks of its surroundings, as narrow seams: the
// item behind an id (the playlist store), the shell's thumbnail cache (which
// Wine lacks) and the page that shows a finished picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "MediaKind.h"

// The item of the current list with a given id, read under the store's
// read lock.
struct ThumbItem {
    MediaKind kind = {};
    std::wstring text;                 // its first string: path, link or sample descriptor
    std::wstring playPath;             // the file to play (a shell thumbnail's source)
};

class ThumbItemSource {
public:
    virtual ~ThumbItemSource() = default;
    // False when the current item list holds no item with this id.
    virtual bool FindItem(int32_t id, ThumbItem* out) = 0;
};

// The shell's thumbnail of a file at `size` pixels, handed to `use` while
// the provider holds it.
class ShellThumbnails {
public:
    virtual ~ShellThumbnails() = default;
    virtual bool WithThumbnail(const wchar_t* path, int size, const std::function<bool(HBITMAP)>& use) = 0;
};

// The page side of a finished thumbnail: an image of the pixels (no alpha)
// bound to the row labelled `label`.
class ThumbPage {
public:
    virtual ~ThumbPage() = default;
    // Makes the page's image of the pixels; null when none could be made.
    virtual void* MakeImage(const uint8_t* bgra, int width, int height) = 0;
    // Hands the image to the page's bind function; the image is released
    // afterwards by ReleaseImage.
    virtual void BindImage(const wchar_t* label, void* image) = 0;
    virtual void ReleaseImage(void* image) = 0;
};
