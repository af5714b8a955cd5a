// Shell thumbnails: the copy of a thumbnail bitmap into our pixels, and the
// provider over the shell's thumbnail cache.
#pragma once

#include <memory>

#include "ThumbPixels.h"
#include "ThumbSources.h"

namespace thumbs {

// Copies a bitmap's bits as a 32-bit top-down DIB through a memory DC
// compatible with the screen; false when the bitmap has no size, a size past
// kMaxDimension, or the copy returned no lines.
bool CopyBitmapPixels(HBITMAP bitmap, Picture* out);

// The provider over IThumbnailCache (in-process local cache). Each call
// enters a COM apartment for its thread and leaves it.
std::unique_ptr<ShellThumbnails> MakeShellThumbnailCache();

// A path and a size to the provider, the bitmap copied; false on any failure.
bool ShellThumbnail(ShellThumbnails* provider, const wchar_t* path, int size, Picture* out);

}  // namespace thumbs
