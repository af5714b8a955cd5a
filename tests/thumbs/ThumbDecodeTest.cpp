// Decoding of the thumbnail kinds that call no Windows: IVF/AV1 first
// frames, WebP, the scramble, the pixel helpers and the video id. Pictures
// come from fixtures cwebp and aomenc made from known pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Av1FirstFrame.h"
#include "IvfReader.h"
#include "ThumbFixtures.h"
#include "ThumbPixels.h"
#include "ThumbScramble.h"
#include "VideoId.h"
#include "WebPThumb.h"

namespace {

// Has to differ from every kAv1 result, since DecodeClip returns both kinds through one int.
constexpr int kOpenRefused = 100;

// Decodes a clip as the service's worker does; kOpenRefused when the
// context could not be opened.
int DecodeClip(const std::vector<uint8_t>& file, thumbs::Picture* picture) {
    Av1Context context;
    if (!OpenAv1Context(&context, file.data(), file.size())) return kOpenRefused;
    // This value stands when the picture cannot be allocated; the context is still closed below.
    // When opening fails, DecodeClip returns before there is anything to close.
    int result = kAv1DecoderFailed;
    if (thumbs::AllocPicture(picture, context.width, context.height))
        result = DecodeFirstAv1Frame(&context, picture->pixels.get());
    CloseAv1Context(&context);
    return result;
}

// The frames of a real clip.
std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& file) {
    // Walks the file from the first frame, each frame giving the offset of the next, until
    // ReadFrame refuses. The bytes are copied, so the frames do not depend on the file's buffer.
    std::vector<std::vector<uint8_t>> frames;
    size_t at = ivf::kFirstFrame;
    ivf::Frame f;
    while (ivf::ReadFrame(file.data(), file.size(), at, &f)) {
        frames.emplace_back(f.data, f.data + f.size);
        at = f.next;
    }
    return frames;
}

// Rows are packed, so pixel (x, y) starts at (y * width + x) * 4. The little-endian load puts blue
// in the lowest byte and alpha in the highest, as in kBlack.
uint32_t PixelAt(const thumbs::Picture& p, int x, int y) {
    uint32_t v;
    memcpy(&v, p.pixels.get() + (static_cast<size_t>(y) * p.width + x) * 4, 4);
    return v;
}

constexpr uint32_t kBlack = 0xFF000000u;  // B, G, R, A = 0, 0, 0, 255
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The clip shows black in columns 0 to 15 and white from 16 to 47. Checking columns 15 and 16
// catches a picture shifted by a single pixel.
void ExpectBands(const thumbs::Picture& p) {
    ASSERT_EQ(p.width, 48);
    ASSERT_EQ(p.height, 16);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(PixelAt(p, 0, y), kBlack);
        EXPECT_EQ(PixelAt(p, 15, y), kBlack);
        EXPECT_EQ(PixelAt(p, 16, y), kWhite);   // luma 235: 298 x 219 / 255 truncates to 255
        EXPECT_EQ(PixelAt(p, 47, y), kWhite);   // luma 255: 279, clamped
    }
}

TEST(Av1FirstFrame, DecodesTheFirstPictureOfAClip) {
    for (const wchar_t* name : {L"bands.ivf", L"bands2.ivf"}) {
        // The character at index 5 is '.' in "bands.ivf" and '2' in "bands2.ivf".
        SCOPED_TRACE(testing::Message() << (name[5] == '2' ? "two frames" : "one frame"));
        const std::vector<uint8_t> file = thumbfix::Fixture(name);
        ASSERT_FALSE(file.empty());
        thumbs::Picture picture;
        ASSERT_EQ(DecodeClip(file, &picture), kAv1Decoded);
        ExpectBands(picture);
    }
}

TEST(Av1FirstFrame, AOneFrameClipMarksAllSentAndGivesItsPicture) {
    const std::vector<uint8_t> file = thumbfix::Fixture(L"bands.ivf");
    Av1Context c;
    ASSERT_TRUE(OpenAv1Context(&c, file.data(), file.size()));
    thumbs::Picture picture;
    ASSERT_TRUE(thumbs::AllocPicture(&picture, c.width, c.height));
    EXPECT_EQ(DecodeFirstAv1Frame(&c, picture.pixels.get()), kAv1Decoded);
    // The only frame went in once; the picture count wrapped with it.
    EXPECT_EQ(c.framesSent, 0u);
    // The read position is expected back at the first frame, not behind the last one, and allSent
    // at 0.
    EXPECT_EQ(c.nextOffset, ivf::kFirstFrame);
    EXPECT_EQ(c.picturesOut, 0u);
    EXPECT_EQ(c.allSent, 0);
    CloseAv1Context(&c);
    // The pixels belong to the picture, so they can be checked after the context is closed.
    ExpectBands(picture);
}

// Stored and downloaded clips are outside input: each of these ends the
// decode without a picture and without reading past the file.
TEST(Av1FirstFrame, BadClipsAreFailedDecodes) {
    const std::vector<uint8_t> good = thumbfix::Fixture(L"bands.ivf");
    const std::vector<uint8_t> full444 = thumbfix::Fixture(L"full444.ivf");
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(full444.empty());
    const std::vector<std::vector<uint8_t>> frames = Frames(good);
    // The cases below build on frames[0] and on this clip holding exactly one frame.
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<uint8_t> delimiter = {0x12, 0x00};  // a temporal delimiter: no picture in it

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int expected;  // kOpenRefused or a kAv1* failure; 0 = any failure
    };
    // An IVF file has a 32-byte header, then for each frame a 4-byte size, an 8-byte timestamp and
    // the data. Offset 32 is therefore the size of the first frame, and one more than its true
    // size reaches one byte past the end of the file.
    std::vector<uint8_t> pastEnd = good;
    const uint32_t longer = static_cast<uint32_t>(frames[0].size() + 1);
    memcpy(pastEnd.data() + 32, &longer, 4);
    std::vector<uint8_t> hugeFrame = good;
    // The frame's data starts at 32 + 12 = 44. In 32 bits 44 + 0xFFFFFFF0 wraps to 28, which would
    // look like an offset inside the file.
    const uint32_t huge = 0xFFFFFFF0u;
    memcpy(hugeFrame.data() + 32, &huge, 4);
    // Keeps the file header and 6 of the 12 bytes of the frame header.
    std::vector<uint8_t> cutHeader(good.begin(), good.begin() + 32 + 6);
    // As long as the real frame, so the container is sound and only the payload is wrong. Which
    // failure the decoder reports for it is left open, hence the 0 in its case.
    std::vector<uint8_t> garbage(frames[0].size(), 0xA7);
    // The header's count and the stored frames are varied apart from each other. A count of 3 with
    // one delimiter stored runs out of file and is refused input; with three stored, every frame
    // is read and the result is no picture. In the 64-wide case the header disagrees with the
    // 48-wide picture, which must not be written into a buffer of the header's size.
    const Case cases[] = {
        {"under 32 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 31), kOpenRefused},
        {"empty file", {}, kOpenRefused},
        {"frame count 0", thumbfix::Ivf(48, 16, 0, frames), kOpenRefused},
        {"width 0", thumbfix::Ivf(0, 16, 1, frames), kOpenRefused},
        {"width above the cap", thumbfix::Ivf(4097, 16, 1, frames), kOpenRefused},
        {"height above the cap", thumbfix::Ivf(48, 60000, 1, frames), kOpenRefused},
        {"frame size one past the end", pastEnd, kAv1InputRefused},
        {"frame size that wraps the offset", hugeFrame, kAv1InputRefused},
        {"frame header cut short", cutHeader, kAv1InputRefused},
        {"no frame after the header", thumbfix::Ivf(48, 16, 1, {}), kAv1InputRefused},
        {"an empty frame", thumbfix::Ivf(48, 16, 1, {{}}), kAv1NoPicture},
        {"more frames counted than stored, none decodable", thumbfix::Ivf(48, 16, 3, {delimiter}), kAv1InputRefused},
        {"frames with no picture", thumbfix::Ivf(48, 16, 3, {delimiter, delimiter, delimiter}), kAv1NoPicture},
        {"a picture of another size than the header's", thumbfix::Ivf(64, 16, 1, frames), kAv1BadPicture},
        {"a 4:4:4 picture", full444, kAv1BadPicture},
        {"frame data that is no AV1", thumbfix::Ivf(48, 16, 1, {garbage}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        thumbs::Picture picture;
        const int result = DecodeClip(c.file, &picture);
        EXPECT_NE(result, kAv1Decoded);
        if (c.expected != 0) {
            EXPECT_EQ(result, c.expected);
        }
    }
}

TEST(Av1FirstFrame, ConversionFollowsBt709OnALimitedRangeSignal) {
    // Golden values worked out by hand from the BT.709 limited-range formula.
    struct Case {
        uint8_t y, u, v;
        uint8_t b, g, r;
    };
    // For {100, 128, 160} luma gives 298 x 84 / 255 = 98, which is also blue because U is neutral.
    // V is 32 above neutral: that adds 58.9 to red, giving 157, and takes 17.5 from green, giving
    // 80. Other rows need the clamp: red falls below 0 for {60, 200, 90} and rises above 255 for
    // {180, 40, 220}.
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},       {235, 128, 128, 255, 255, 255}, {255, 128, 128, 255, 255, 255},
        {100, 128, 160, 98, 80, 157},  {60, 200, 90, 207, 56, 0},      {180, 40, 220, 0, 160, 255},
        {120, 100, 140, 60, 121, 143},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.u) << "," << int(c.v));
        uint8_t out[4] = {};
        // One pixel, so all strides are 1. The numbers after the planes are the chroma stride, the
        // width and the height.
        ConvertI420ToBgra(&c.y, 1, &c.u, &c.v, 1, 1, 1, out);
        EXPECT_EQ(out[0], c.b);
        EXPECT_EQ(out[1], c.g);
        EXPECT_EQ(out[2], c.r);
        EXPECT_EQ(out[3], 255);
    }
}

TEST(Av1FirstFrame, ChromaIsSharedByEachTwoByTwoBlockAndRowsFollowTheirStrides) {
    // 3 x 3 luma in rows 4 apart (padding 1), chroma 2 x 2 in rows 3 apart.
    const uint8_t y[12] = {16, 16, 16, 0, 16, 16, 16, 0, 16, 16, 16, 0};
    const uint8_t u[6] = {128, 128, 0, 128, 128, 0};
    // An odd width of 3 needs (3 + 1) / 2 = 2 chroma samples per row, the last serving a single
    // column. Pixel (0, 2) takes v[1] = 160 and turns red. Row 2 uses the second chroma row, which
    // starts at v[3]: columns 0 and 1 take 160, column 2 takes 128 and stays black.
    const uint8_t v[6] = {128, 160, 0, 160, 128, 0};
    uint8_t out[36];
    ConvertI420ToBgra(y, 4, u, v, 3, 3, 3, out);
    // Luma 16 with V 160: only red rises, by 298 x 1.5748 x 32 / 255 = 58.
    const uint8_t redOf[3][3] = {{0, 0, 58}, {0, 0, 58}, {58, 58, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(out[(i * 3 + j) * 4 + 2], redOf[i][j]) << i << "," << j;
}

TEST(WebPThumb, DecodesALosslessFileToItsPixels) {
    const std::vector<uint8_t> file = thumbfix::Fixture(L"six.webp");
    ASSERT_FALSE(file.empty());
    thumbs::Picture picture;
    ASSERT_TRUE(thumbs::DecodeWebP(file.data(), file.size(), &picture));
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    const std::vector<uint8_t> want = thumbfix::SixPixelsBgra();
    // The file is lossless, so the bytes must match exactly, with no tolerance.
    EXPECT_EQ(std::vector<uint8_t>(picture.pixels.get(), picture.pixels.get() + 24), want);
}

TEST(WebPThumb, RefusesBadData) {
    const std::vector<uint8_t> good = thumbfix::Fixture(L"six.webp");
    const std::vector<uint8_t> wide = thumbfix::Fixture(L"wide.webp");
    ASSERT_FALSE(wide.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> scrambled = good;
    // Descramble works in 4-byte words, so a partial last word needs room behind the data. The
    // second resize drops the spare bytes again.
    scrambled.resize(scrambled.size() + 4);
    thumbs::Descramble(scrambled.data(), good.size(), 12345);
    scrambled.resize(good.size());
    const Case cases[] = {
        {"empty", {}},
        {"cut to its first half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"still scrambled", scrambled},
        {"wider than the cap", wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        thumbs::Picture picture;
        EXPECT_FALSE(thumbs::DecodeWebP(c.data.data(), c.data.size(), &picture));
        // A refused file must also leave the picture without pixels.
        EXPECT_FALSE(picture.pixels);
    }
}

TEST(ThumbScramble, MaskAndWordsMatchTheFilesWriters) {
    // Values computed outside this code from the mixing of the writers.
    EXPECT_EQ(thumbs::ScrambleMask(0), 0xA5C3E187u);
    EXPECT_EQ(thumbs::ScrambleMask(1), 0xA5C7C122u);
    EXPECT_EQ(thumbs::ScrambleMask(0x12345678u), 0x224B4829u);
    EXPECT_EQ(thumbs::ScrambleMask(0xFFFFFFFFu), 0xA5C001E4u);
    // Six bytes: one whole word and a partial one, word i with mask(seed - i).
    uint8_t data[8] = {'A', 'B', 'C', 'D', 'E', 'F', 0, 0};
    thumbs::Descramble(data, 6, 7);
    const uint8_t want[6] = {0xBD, 0x40, 0x9C, 0xE1, 0x1C, 0x64};
    EXPECT_EQ(memcmp(data, want, 6), 0);
    // The same call with the same seed brings the text back: scrambling and descrambling are one
    // operation.
    thumbs::Descramble(data, 6, 7);
    EXPECT_EQ(memcmp(data, "ABCDEF", 6), 0);
}

TEST(ThumbPixels, SizesFromOutsideAreCheckedBeforeAllocation) {
    struct Case {
        int w, h;
        bool ok;
        size_t bytes;
    };
    // 4096 is the largest side allowed: 4096 x 4096 x 4 = 67108864 bytes, while 4097 is refused
    // even next to a side of 1. 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and pass
    // for a tiny picture.
    const Case cases[] = {
        {1, 1, true, 4},        {4096, 4096, true, 67108864u}, {4097, 1, false, 0}, {1, 4097, false, 0},
        {0, 5, false, 0},       {-1, 5, false, 0},             {65536, 65536, false, 0},
    };
    for (const Case& c : cases) {
        size_t bytes = 0;
        EXPECT_EQ(thumbs::PixelBytes(c.w, c.h, &bytes), c.ok) << c.w << "x" << c.h;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    size_t out = 0;
    // The product is 0x100000000 and the sum 0x100000010. Cut to 32 bits they would be 0 and 0x10,
    // so both must be reported as overflow.
    EXPECT_FALSE(thumbs::CheckedMul(0x10000u, 0x10000u, &out));
    EXPECT_FALSE(thumbs::CheckedAdd(0xFFFFFFF0u, 0x20u, &out));
}

TEST(ThumbPixels, RowsAreCopiedByTheirStride) {
    // Two rows of two pixels, stored with 4 bytes of padding per row.
    std::vector<uint8_t> padded(24, 0xEE);
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 8; ++i) padded[r * 12 + i] = static_cast<uint8_t>(r * 16 + i);
    struct Case {
        const char* what;
        const uint8_t* first;
        ptrdiff_t stride;
        uint8_t firstByteOfRow[2];
    };
    // The bottom-up case points at the last stored row and steps back 12 bytes per row. Its first
    // output row therefore starts with 16, the first byte of stored row 1, and its second with 0.
    const Case cases[] = {
        {"padded, top-down", padded.data(), 12, {0, 16}},
        {"padded, bottom-up", padded.data() + 12, -12, {16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t out[16] = {};
        thumbs::CopyRows(out, c.first, c.stride, 2, 2);
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 8; ++i) EXPECT_EQ(out[r * 8 + i], c.firstByteOfRow[r] + i);
    }
}

TEST(VideoId, FindsTheIdOfALink) {
    struct Case {
        const wchar_t* link;
        const wchar_t* id;
    };
    // The id ends at the first character that cannot belong to it, such as '&' or ','; "a-b_C9"
    // shows that no fixed length is required. The youtu.be link has no "v=" or "video_ids=" and
    // gives an empty id, as does "v=" with nothing behind it.
    const Case cases[] = {
        {L"https://www.youtube.com/watch?v=dQw4w9WgXcQ", L"dQw4w9WgXcQ"},
        {L"https://www.youtube.com/watch?feature=x&v=a-b_C9&list=PL1", L"a-b_C9"},
        {L"https://www.youtube.com/watch_videos?video_ids=Xy1,Ab2", L"Xy1"},
        {L"https://youtu.be/dQw4w9WgXcQ", L""},
        {L"v=", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractVideoId(c.link), c.id) << c.link;
    EXPECT_EQ(ExtractVideoId(nullptr), L"");
}

TEST(VideoId, ALongLinkIsSearchedOnlyInItsPrefix) {
    // An id as long as the link itself would make the matcher recurse once
    // per character; only the bounded prefix is searched.
    std::wstring link = L"https://www.youtube.com/watch?v=";
    const size_t head = link.size();
    link.append(1000000, L'a');
    const std::wstring id = ExtractVideoId(link.c_str());
    // The id is cut at the end of the prefix, not refused: what remains is the prefix less the 32
    // characters in front of the id.
    EXPECT_EQ(id.size(), kVideoIdSearchChars - head);
    // The filler takes up the whole prefix, so "&v=abc" begins just behind it and must not be
    // found.
    std::wstring late(kVideoIdSearchChars, L'x');
    late += L"&v=abc";
    EXPECT_EQ(ExtractVideoId(late.c_str()), L"");
}

}  // namespace
