// One thumbnail entry per requested item id, and the kinds of thumbnail.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ThumbPixels.h"

enum ThumbType : int32_t {
    THUMB_SHELL = 0,           // a local file, through the shell's thumbnail cache
    THUMB_IMAGE_FILE = 1,      // the preview picture of an online video (GDI+)
    THUMB_BUILTIN_WEBP = 2,    // a built-in web-video sample: blobA, or blobB for "3"
    THUMB_SCRAMBLED_WEBP = 3,  // an image sample: a scrambled WebP file
    THUMB_AV1_CLIP = 4,        // a video sample: the first frame of an IVF/AV1 clip
};

struct ThumbEntry {
    thumbs::AlignedBuffer fileData;    // the file while it is decoded
    thumbs::AlignedBuffer pixels;      // width x height B, G, R, A, top-down, packed
    int32_t width = 0;
    int32_t height = 0;
    int32_t lastUse = 0;               // log-clock seconds
    int32_t expectedSize = 0;          // THUMB_AV1_CLIP: the file's size
    int32_t seed = 0;                  // THUMB_SCRAMBLED_WEBP
    int32_t id = 0;
    int32_t type = THUMB_SHELL;
    wchar_t title[64] = {};
    wchar_t fileName[61] = {};
    char url[260] = {};                // ANSI; THUMB_BUILTIN_WEBP reads only its first character
    std::wstring path;                 // THUMB_SHELL: the local file
    volatile LONG ready = 0;           // 1 while pixels hold a finished thumbnail
    volatile LONG busy = 0;            // 1 from being taken in hand until its fetch or decode ends
    SRWLOCK lock = SRWLOCK_INIT;
};
