// The cross-built image and video decoders, linked and run: a tiny lossless
// WebP and a tiny lossless AV1 frame give back exactly the pixels they were
// made from (see make_fixtures.py), so a broken dependency build fails here.
#include <gtest/gtest.h>

#include <dav1d/dav1d.h>
#include <webp/decode.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

#include "DecoderFixtures.inc"

TEST(Decoders, LibwebpDecodesTheTinyLosslessPicture) {
    int width = 0, height = 0;
    ASSERT_TRUE(WebPGetInfo(kTinyWebp, sizeof kTinyWebp, &width, &height));
    EXPECT_EQ(width, kWebpWidth);
    EXPECT_EQ(height, kWebpHeight);
    std::unique_ptr<uint8_t, void (*)(void*)> rgba(WebPDecodeRGBA(kTinyWebp, sizeof kTinyWebp, &width, &height),
                                                    WebPFree);
    ASSERT_NE(rgba, nullptr);
    for (int i = 0; i < kWebpWidth * kWebpHeight; ++i) {
        EXPECT_EQ(rgba.get()[4 * i], kWebpPixelsRgb[3 * i]) << "red of pixel " << i;
        EXPECT_EQ(rgba.get()[4 * i + 1], kWebpPixelsRgb[3 * i + 1]) << "green of pixel " << i;
        EXPECT_EQ(rgba.get()[4 * i + 2], kWebpPixelsRgb[3 * i + 2]) << "blue of pixel " << i;
        EXPECT_EQ(rgba.get()[4 * i + 3], 255) << "alpha of pixel " << i;
    }
}

TEST(Decoders, LibwebpRefusesATruncatedPicture) {
    int width = 0, height = 0;
    EXPECT_EQ(WebPDecodeRGBA(kTinyWebp, sizeof kTinyWebp / 2, &width, &height), nullptr);
}

// The IVF container: a 32-byte file header ("DKIF", its length at 6, the
// codec at 8, width and height at 12 and 14), then per frame its length
// (4 bytes), a 64-bit time and the frame's bytes.
struct IvfFrame {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

IvfFrame FirstFrame(const uint8_t* file, size_t size) {
    IvfFrame f;
    if (size < 32 || std::memcmp(file, "DKIF", 4) != 0 || std::memcmp(file + 8, "AV01", 4) != 0) return f;
    const uint32_t header = U16(file + 6);
    if (header + 12 > size) return f;
    const uint32_t length = U32(file + header);
    if (header + 12 + length > size) return f;
    f.data = file + header + 12;
    f.size = length;
    return f;
}

TEST(Decoders, Dav1dDecodesTheTinyLosslessFrame) {
    ASSERT_EQ(U16(kTinyAv1Ivf + 12), kAv1Width);
    ASSERT_EQ(U16(kTinyAv1Ivf + 14), kAv1Height);
    const IvfFrame frame = FirstFrame(kTinyAv1Ivf, sizeof kTinyAv1Ivf);
    ASSERT_NE(frame.data, nullptr);

    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    settings.n_threads = 1;
    settings.max_frame_delay = 1;
    Dav1dContext* context = nullptr;
    ASSERT_EQ(dav1d_open(&context, &settings), 0);
    Dav1dData data = {};
    uint8_t* buffer = dav1d_data_create(&data, frame.size);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, frame.data, frame.size);
    Dav1dPicture picture = {};
    int got = DAV1D_ERR(EAGAIN);
    // The whole stream goes in; the picture may come out only once it has.
    for (int tries = 0; tries < 100 && got == DAV1D_ERR(EAGAIN); ++tries) {
        if (data.sz > 0) {
            const int sent = dav1d_send_data(context, &data);
            ASSERT_TRUE(sent == 0 || sent == DAV1D_ERR(EAGAIN)) << sent;
        }
        got = dav1d_get_picture(context, &picture);
    }
    ASSERT_EQ(got, 0);
    EXPECT_EQ(picture.p.w, kAv1Width);
    EXPECT_EQ(picture.p.h, kAv1Height);
    EXPECT_EQ(picture.p.bpc, 8);
    EXPECT_EQ(picture.p.layout, DAV1D_PIXEL_LAYOUT_I420);
    int wrong = 0;
    const auto* luma = static_cast<const uint8_t*>(picture.data[0]);
    for (int y = 0; y < kAv1Height; ++y)
        for (int x = 0; x < kAv1Width; ++x) wrong += luma[y * picture.stride[0] + x] != kAv1Luma[y * kAv1Width + x];
    EXPECT_EQ(wrong, 0) << "luma samples differ from the encoded ones";
    const auto* u = static_cast<const uint8_t*>(picture.data[1]);
    const auto* v = static_cast<const uint8_t*>(picture.data[2]);
    for (int y = 0; y < kAv1Height / 2; ++y)
        for (int x = 0; x < kAv1Width / 2; ++x) {
            wrong += u[y * picture.stride[1] + x] != kAv1U;
            wrong += v[y * picture.stride[1] + x] != kAv1V;
        }
    EXPECT_EQ(wrong, 0) << "chroma samples differ";
    dav1d_picture_unref(&picture);
    if (data.sz > 0) dav1d_data_unref(&data);
    dav1d_close(&context);
}

}  // namespace
