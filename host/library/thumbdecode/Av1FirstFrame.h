// The first picture of an AV1 clip in an IVF file, decoded with dav1d (one
// thread) and converted to 32-bit B, G, R, A.
#pragma once

#include <cstddef>
#include <cstdint>

#include <dav1d/dav1d.h>

#include "IvfReader.h"

// Results of DecodeFirstAv1Frame.
constexpr int kAv1Decoded = 0;
constexpr int kAv1InputRefused = -1;   // a frame that is not there or cannot be wrapped
constexpr int kAv1DecoderFailed = -2;
constexpr int kAv1NoPicture = -3;      // every frame went in and no picture came out
constexpr int kAv1BadPicture = -4;     // not 8-bit 4:2:0, or not of the header's size

struct Av1Context {
    const uint8_t* file = nullptr;     // the clip's bytes (not owned)
    const uint8_t* header = nullptr;
    size_t fileSize = 0;
    Dav1dSettings settings = {};
    Dav1dContext* decoder = nullptr;
    Dav1dData data = {};
    int width = 0;                     // from the header
    int height = 0;
    uint32_t frameCount = 0;
    uint32_t framesSent = 0;
    size_t nextOffset = ivf::kFirstFrame;
    uint32_t picturesOut = 0;
    uint8_t allSent = 0;
};

// Reads the header and opens the decoder with one thread and operating
// point 31; false (nothing left open) when the header is refused or the
// decoder cannot be opened.
bool OpenAv1Context(Av1Context* context, const uint8_t* file, size_t size);
// Closes the decoder and drops any input it still holds.
void CloseAv1Context(Av1Context* context);

// Writes the first picture into `pixels` (width x height x 4 bytes of the
// context's size); one of the kAv1* results.
int DecodeFirstAv1Frame(Av1Context* context, uint8_t* pixels);

// An 8-bit 4:2:0 picture to packed B, G, R, 255 rows: BT.709 on a
// limited-range signal.
void ConvertI420ToBgra(const uint8_t* y, ptrdiff_t yStride, const uint8_t* u, const uint8_t* v,
                       ptrdiff_t uvStride, int width, int height, uint8_t* out);
