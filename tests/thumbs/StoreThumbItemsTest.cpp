// The items behind thumbnail requests, read from the current item list of
// the playlist store under its read lock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "EngineSharedBlock.h"
#include "HeapStore.h"
#include "StoreThumbItems.h"
#include "TestSupport.h"
#include "ThumbFixtures.h"
#include "ThumbRig.h"
#include "cLibrary.h"

namespace {

// Attaches a real cLibrary to a store on the heap and a zeroed instance block. library_ is
// declared last and so destroyed first, while the store, parameters and block it was attached to
// still exist. TearDown runs before any member is destroyed, so its texts are released with the
// store in place.
class StoreItems : public testing::Test {
protected:
    void SetUp() override {
        memset(instance_.get(), 0, sizeof(InstanceBlock));
        library_.Attach(&store_, &params_, instance_.get(), dir_.path().c_str());
    }
    void TearDown() override { library_.ReleaseTexts(); }
    // An item at the end of the current list.
    void AddItem(int32_t id, uint8_t source, uint8_t media, const wchar_t* text, const wchar_t* text2, uint8_t flags) {
        int32_t index = -1;
        StoreItem* item = store_.AllocItem(&index);
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // without the item.
        ASSERT_NE(item, nullptr);
        item->id = id;
        item->text = store_.AddString(text);
        // An index of -1 means that the item has no second text.
        item->text2 = text2 ? store_.AddString(text2) : -1;
        item->item.mediaKind[0] = source;
        item->item.mediaKind[1] = media;
        item->item.flags = flags;
        store_.ListAppend(&store_.block()->itemList, item, index);
    }

    ts::TempDir dir_;
    HeapStore store_;
    EngineParams params_ = {};
    std::unique_ptr<InstanceBlock> instance_ = std::make_unique<InstanceBlock>();
    cLibrary library_;
};

TEST_F(StoreItems, FindsAnItemOfTheCurrentListWithItsTextAndTheFileToPlay) {
    // Item 7 has one text, which is expected both as its text and as the path to play. Item 8 has
    // a second text and flag 0x10, and there the path to play is the second text while the first
    // stays the title.
    AddItem(7, SRC_FILE, MEDIA_VIDEO, L"C:\\a.mp4", nullptr, 0);
    AddItem(8, SRC_FILE, MEDIA_VIDEO, L"Title", L"C:\\inner\\b.mp4", 0x10);
    StoreThumbItems items(&library_, &store_, store_.block());
    struct Case {
        int32_t id;
        const wchar_t* text;
        const wchar_t* play;
    };
    for (const Case& c : {Case{7, L"C:\\a.mp4", L"C:\\a.mp4"}, Case{8, L"Title", L"C:\\inner\\b.mp4"}}) {
        ThumbItem item;
        ASSERT_TRUE(items.FindItem(c.id, &item)) << c.id;
        EXPECT_EQ(item.text, c.text);
        EXPECT_EQ(item.playPath, c.play);
        EXPECT_EQ(item.kind.source, SRC_FILE);
        EXPECT_EQ(item.kind.media, MEDIA_VIDEO);
    }
    ThumbItem none;
    EXPECT_FALSE(items.FindItem(9, &none));
    // Read after two lookups that hit and one that missed, so both ways out of FindItem must
    // release the lock.
    EXPECT_EQ(store_.block()->storeLock, 0) << "every read hold was given back";
}

TEST_F(StoreItems, TheServiceAsksTheStoreAndMakesNoEntryForAMissingItem) {
    const std::vector<uint8_t> blob = thumbfix::Fixture(L"blob-a.webp");
    AddItem(3, SRC_URL, MEDIA_WEB_VIDEO, L"*1 built-in", nullptr, 0);
    thumbrig::ReadyWindow window;
    wcsncpy(instance_->thumbFolder, dir_.path().c_str(), 259);
    cUIThumbs thumbs(&params_, instance_.get(), &library_, &store_, store_.block(), window.hwnd());
    ASSERT_TRUE(thumbs.Start());
    thumbs.SetBlobs(blob.data(), static_cast<uint32_t>(blob.size()), blob.data(), static_cast<uint32_t>(blob.size()));
    // No item has id 4, so the request must leave the entry count at 0.
    EXPECT_FALSE(thumbs.RequestThumb(4, L"missing"));
    EXPECT_EQ(thumbs.EntryCount(), 0);
    // This request returns false too, although item 3 exists: its picture is not ready yet. The
    // return value alone does not tell the two cases apart; what does is the id that later arrives
    // in window.ids.
    EXPECT_FALSE(thumbs.RequestThumb(3, L"three"));
    EXPECT_TRUE(thumbrig::PumpUntil([&] { return !window.ids.empty(); }));
    EXPECT_EQ(window.ids.front(), 3);
    // Stopped while the window, the blob and the library are still alive.
    thumbs.Stop();
}

}  // namespace
