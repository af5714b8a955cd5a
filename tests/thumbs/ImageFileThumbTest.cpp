// Preview pictures through GDI+: BMP rows written here with padding and in
// both orders, PNG and JPEG written by GDI+'s encoders, and files that are
// no picture.
#include <gtest/gtest.h>

#include <cstring>

#include "GdiHandles.h"
#include "ImageFileThumb.h"
#include "TestSupport.h"
#include "ThumbFixtures.h"

namespace {

// The six pixels (see SixPixelsBgra) as a 24-bit BMP: rows of 9 bytes padded
// to 12, bottom-up when `height` is positive.
std::vector<uint8_t> SixBmp24(bool topDown) {
    const std::vector<uint8_t> bgra = thumbfix::SixPixelsBgra();
    std::vector<uint8_t> rows;
    for (int k = 0; k < 2; ++k) {
        // Here k counts rows as stored and r is the picture row they hold: a bottom-up file stores
        // row 1 first, then row 0.
        const int r = topDown ? k : 1 - k;
        // Copies B, G and R and drops the alpha byte. For r = 1, x = 2 the source pixel starts at
        // byte (1 * 3 + 2) * 4 = 20.
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) rows.push_back(bgra[(r * 3 + x) * 4 + c]);
        rows.insert(rows.end(), 3, 0);  // padding to 12
    }
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(rows.size());
    ih.biSize = sizeof ih;
    ih.biWidth = 3;
    // In a BMP a negative height marks the rows as stored top-down.
    ih.biHeight = topDown ? -2 : 2;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::vector<uint8_t> out(sizeof fh + sizeof ih + rows.size());
    memcpy(out.data(), &fh, sizeof fh);
    memcpy(out.data() + sizeof fh, &ih, sizeof ih);
    memcpy(out.data() + sizeof fh + sizeof ih, rows.data(), rows.size());
    return out;
}

// Members are destroyed in reverse order and after the locals of a test body, so pictures and
// images go first, then the folder, and the GDI+ session last.
class ImageFileThumb : public testing::Test {
protected:
    GdiplusSession gdiplus_;
    ts::TempDir dir_;
};

TEST_F(ImageFileThumb, BmpRowsArriveTopDownAndPacked) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const std::wstring path = dir_.File(topDown ? L"td.bmp" : L"bu.bmp");
        ASSERT_TRUE(thumbfix::Write(path, SixBmp24(topDown)));
        thumbs::Picture picture;
        ASSERT_TRUE(thumbs::DecodeImageFile(path.c_str(), &picture));
        ASSERT_EQ(picture.width, 3);
        ASSERT_EQ(picture.height, 2);
        // 24 bytes are 2 rows of 3 pixels at 4 bytes each, so leftover row padding would shift the
        // second row. Both files must give the same bytes, whichever row they store first.
        EXPECT_EQ(std::vector<uint8_t>(picture.pixels.get(), picture.pixels.get() + 24), thumbfix::SixPixelsBgra());
    }
}

TEST_F(ImageFileThumb, PngAndJpegDecodeAtTheirSize) {
    const std::wstring png = dir_.File(L"a.png");
    ASSERT_TRUE(thumbfix::WritePng(png, 7, 5, 0xFF336699u));
    thumbs::Picture picture;
    ASSERT_TRUE(thumbs::DecodeImageFile(png.c_str(), &picture));
    EXPECT_EQ(picture.width, 7);
    EXPECT_EQ(picture.height, 5);
    // In memory the bytes are B, G, R, A = 99, 66, 33, FF, which a little-endian load turns into
    // 0xFF336699.
    uint32_t first;
    memcpy(&first, picture.pixels.get(), 4);
    EXPECT_EQ(first, 0xFF336699u);

    // A JPEG of the same picture: lossy, so only near the colour.
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    GpImage* raw = nullptr;
    ASSERT_EQ(GdipLoadImageFromFile(png.c_str(), &raw), Ok);
    // Takes ownership of raw, which is only borrowed below. GDI+ keeps the file locked while the
    // image lives, so the image has to go before dir_ removes the folder.
    UniqueGpImage image(raw);
    const CLSID jpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    const std::wstring jpg = dir_.File(L"a.jpg");
    ASSERT_EQ(GdipSaveImageToFile(raw, jpg.c_str(), &jpeg, nullptr), Ok);
    thumbs::Picture fromJpeg;
    ASSERT_TRUE(thumbs::DecodeImageFile(jpg.c_str(), &fromJpeg));
    EXPECT_EQ(fromJpeg.width, 7);
    EXPECT_EQ(fromJpeg.height, 5);
    // Byte 0 is blue, 0x99 = 153, so 141 to 165 passes. JPEG stores no alpha, so byte 3 must come
    // out as fully opaque.
    EXPECT_NEAR(fromJpeg.pixels.get()[0], 0x99, 12);
    EXPECT_EQ(fromJpeg.pixels.get()[3], 0xFF);
}

TEST_F(ImageFileThumb, FilesThatAreNoPictureAreRefused) {
    struct Case {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
    };
    // The whole file is 14 + 40 + 24 = 78 bytes. Cut to 30, it keeps the file header and 16 bytes
    // of the info header, so it begins like a BMP but has no complete header and no pixels.
    std::vector<uint8_t> cut = SixBmp24(false);
    cut.resize(30);
    const Case cases[] = {
        {L"empty.png", {}},
        {L"text.jpg", {'h', 'e', 'l', 'l', 'o'}},
        {L"cut.bmp", cut},
    };
    for (const Case& c : cases) {
        const std::wstring path = dir_.File(c.name);
        ASSERT_TRUE(thumbfix::Write(path, c.bytes));
        // A new picture for each case, so nothing carries over from the one before.
        thumbs::Picture picture;
        EXPECT_FALSE(thumbs::DecodeImageFile(path.c_str(), &picture)) << c.name;
    }
    // Two paths with no file to read: a name that was never written, and the folder itself.
    thumbs::Picture picture;
    EXPECT_FALSE(thumbs::DecodeImageFile(dir_.File(L"missing.png").c_str(), &picture));
    EXPECT_FALSE(thumbs::DecodeImageFile(dir_.path().c_str(), &picture));
}

}  // namespace
