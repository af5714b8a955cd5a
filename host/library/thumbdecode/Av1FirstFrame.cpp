#include "Av1FirstFrame.h"

#include <cerrno>

#include "ThumbPixels.h"

namespace {

// The frames point into the caller's file buffer, which outlives the decoder.
void KeepBuffer(const uint8_t*, void*) {}

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Passes that take no picture after the last frame went in: the decoder runs
// with one thread and no frame delay, so a picture is due at once; a few
// spare passes cover a decoder that holds one back.
constexpr int kDrainPasses = 8;

}  // namespace

bool OpenAv1Context(Av1Context* c, const uint8_t* file, size_t size) {
    ivf::Header header;
    if (!ivf::ReadHeader(file, size, &header)) return false;
    c->file = file;
    c->header = file;
    c->fileSize = size;
    c->width = header.width;
    c->height = header.height;
    c->frameCount = header.frameCount;
    c->framesSent = 0;
    c->nextOffset = ivf::kFirstFrame;
    c->picturesOut = 0;
    c->allSent = 0;
    dav1d_default_settings(&c->settings);
    c->settings.n_threads = 1;
    c->settings.max_frame_delay = 1;
    c->settings.operating_point = 31;
    c->settings.logger.callback = nullptr;  // a library process has no console to tell
    c->settings.frame_size_limit = static_cast<unsigned>(thumbs::kMaxDimension) * thumbs::kMaxDimension;
    if (dav1d_open(&c->decoder, &c->settings) < 0) {
        c->decoder = nullptr;
        return false;
    }
    return true;
}

void CloseAv1Context(Av1Context* c) {
    if (c->data.sz) dav1d_data_unref(&c->data);
    if (c->decoder) dav1d_close(&c->decoder);
    c->decoder = nullptr;
}

void ConvertI420ToBgra(const uint8_t* y, ptrdiff_t yStride, const uint8_t* u, const uint8_t* v,
                       ptrdiff_t uvStride, int width, int height, uint8_t* out) {
    for (int i = 0; i < height; ++i) {
        const uint8_t* yRow = y + i * yStride;
        const uint8_t* uRow = u + (i / 2) * uvStride;
        const uint8_t* vRow = v + (i / 2) * uvStride;
        uint8_t* o = out + static_cast<size_t>(i) * width * 4;
        for (int j = 0; j < width; ++j) {
            const float c = (yRow[j] - 16) / 255.0f;
            const float cu = (uRow[j / 2] - 128) / 255.0f;
            const float cv = (vRow[j / 2] - 128) / 255.0f;
            o[0] = Clamp(static_cast<int>(298.0f * (c + 1.8556f * cu)));
            o[1] = Clamp(static_cast<int>(298.0f * (c - 0.187324f * cu - 0.468124f * cv)));
            o[2] = Clamp(static_cast<int>(298.0f * (c + 1.5748f * cv)));
            o[3] = 255;
            o += 4;
        }
    }
}

int DecodeFirstAv1Frame(Av1Context* c, uint8_t* pixels) {
    int idle = 0;
    // Every frame costs at least its 12-byte header, so a clip cannot ask
    // for more passes than this however its decoder answers.
    const size_t maxPasses = c->fileSize / sizeof(IvfFrameHeader) + 2 * kDrainPasses;
    for (size_t pass = 0;; ++pass) {
        if (pass > maxPasses) return kAv1NoPicture;
        if (!c->allSent && c->data.sz == 0) {
            ivf::Frame frame;
            if (!ivf::ReadFrame(c->file, c->fileSize, c->nextOffset, &frame)) return kAv1InputRefused;
            if (dav1d_data_wrap(&c->data, frame.data, frame.size, KeepBuffer, nullptr) < 0) return kAv1InputRefused;
            c->framesSent += 1;
            c->nextOffset = frame.next;
            if (c->framesSent >= c->frameCount) {
                c->nextOffset = ivf::kFirstFrame;
                c->framesSent = 0;
                c->allSent = 1;
            }
        }
        if (c->data.sz) {
            const int sent = dav1d_send_data(c->decoder, &c->data);
            if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) {
                dav1d_data_unref(&c->data);
                return kAv1DecoderFailed;
            }
        }
        Dav1dPicture picture = {};
        const int got = dav1d_get_picture(c->decoder, &picture);
        if (got == 0) {
            int result = kAv1Decoded;
            if (picture.p.bpc != 8 || picture.p.layout != DAV1D_PIXEL_LAYOUT_I420 || picture.p.w != c->width ||
                picture.p.h != c->height)
                result = kAv1BadPicture;
            else
                ConvertI420ToBgra(static_cast<const uint8_t*>(picture.data[0]), picture.stride[0],
                                  static_cast<const uint8_t*>(picture.data[1]),
                                  static_cast<const uint8_t*>(picture.data[2]), picture.stride[1], c->width,
                                  c->height, pixels);
            dav1d_picture_unref(&picture);
            c->picturesOut += 1;
            if (c->picturesOut >= c->frameCount) {
                c->allSent = 0;
                c->picturesOut = 0;
            }
            return result;
        }
        if (got != DAV1D_ERR(EAGAIN)) return kAv1DecoderFailed;
        // Once every frame is in, the passes that bring no picture are
        // counted, so a clip that never yields one ends the decode.
        if (c->allSent && c->data.sz == 0 && ++idle > kDrainPasses) return kAv1NoPicture;
    }
}
