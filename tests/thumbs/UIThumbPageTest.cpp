// The hand-off of a finished thumbnail to the page through the UI engine
// (the stand-in memory.dll): "nc_BindImage", called through the library's
// root element, gets the label and an image of the entry's size without
// alpha, and nothing is left held afterwards.
#include <gtest/gtest.h>

#include "MemoryEngine.h"
#include "ThumbBind.h"
#include "ThumbFixtures.h"
#include "ThumbRig.h"
#include "UIThumbPage.h"
#include "cUIScript.h"

namespace {

TEST(UIThumbPage, AReadyEntryReachesThePageAsAnImageOfItsSize) {
    tb::MemoryEngine engine;
    ASSERT_TRUE(engine.Load());
    HWND page = CreateWindowExW(0, L"STATIC", L"page", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(engine.CreateDocument(page, "<html><body><div id=lib><div id=root></div></div></body></html>"), 0);
    engine.DefineRecord(page, "nc_BindImage");
    const tb::MemoryEngine::Live before = engine.LiveCounts();
    {
        const std::vector<uint8_t> blob = thumbfix::Fixture(L"six.webp");
        thumbrig::Rig rig;
        ASSERT_TRUE(rig.Start());
        rig.thumbs().SetBlobs(blob.data(), static_cast<uint32_t>(blob.size()), blob.data(),
                              static_cast<uint32_t>(blob.size()));
        rig.items.Add(4, SRC_URL, MEDIA_WEB_VIDEO, L"*1");
        rig.thumbs().RequestThumb(4, L"Row four");
        ASSERT_TRUE(rig.WaitReady(4));
        cUIScript script("#lib", page);
        UIThumbPage thumbPage(&script);
        ASSERT_TRUE(BindThumbnail(rig.thumbs(), 4, thumbPage));
        EXPECT_FALSE(BindThumbnail(rig.thumbs(), 5, thumbPage));
    }
    ASSERT_EQ(engine.CallCount(page), 1);
    EXPECT_EQ(engine.CallText(page, 0).substr(0, 24), "nc_BindImage(\"Row four\",");
    UIValue image;
    engine.api()->ValueInit(&image);
    ASSERT_EQ(engine.CallArg(page, 0, 1, &image), 0);
    uint32_t w = 0, h = 0;
    int32_t alpha = -1;
    uint8_t pixels[24] = {};
    ASSERT_EQ(engine.ImageInfo(&image, &w, &h, &alpha, pixels, sizeof pixels), 0);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 24), thumbfix::SixPixelsBgra());
    engine.api()->ValueClear(&image);
    engine.ClearCalls(page);
    EXPECT_EQ(engine.LiveCounts(), before) << tb::Describe(engine.LiveCounts());
    engine.DestroyDocument(page);
    DestroyWindow(page);
}

}  // namespace
