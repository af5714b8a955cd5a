// The hand-off of a finished thumbnail to the page: an image made of the
// entry's pixels while its locks are held, bound to the row after they are
// released.
#pragma once

#include <cstdint>

#include "ThumbSources.h"

class cUIThumbs;

// True when the entry was ready and its image went to the page; a missing,
// unfinished or freed entry binds nothing.
bool BindThumbnail(cUIThumbs& thumbs, int32_t id, ThumbPage& page);
