// Editing the current playlist end to end (LibraryWindow.h): the edit and
// drop calls made from inside the page's own document, through its bridge,
// reach the UI side in the page process, which changes the store the engine
// here keeps and saves; texts and arrays travel as the page gives them.
#include "LibraryWindow.h"

#include "StoreLock.h"

namespace {

using Window = LibraryWindow;

// A call through the page's bridge, from inside its document.
std::string BridgeCall(const std::string& name, const std::string& args) {
    return "return Bridge.call('" + name + "', " + args + ");";
}

TEST_F(Window, LinksAndPathsDroppedInThePageBecomeItemsTheEngineSaves) {
    const int32_t current = library().numbers[0];
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == current && shared()->playlistLoaded > 0; }));
    ASSERT_EQ(shared()->playlistHeader.type, PLT_ITEMS);
    const int32_t count0 = shared()->itemList.count;

    EXPECT_EQ(Probe(BridgeCall("TIS_PME", "1, 'https://www.youtube.com/playlist?list=PL1'")), 2);
    EXPECT_EQ(Probe(BridgeCall("TIS_PME", "1, 'C:\\\\clips\\\\a.mp4'")), 0);

    // A dropped link, then an array of dropped paths the page hands over.
    EXPECT_EQ(Probe(BridgeCall("TIS_Drop", "0, 'https://example.org/media/new_clip.mp4'")), nullptr);
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == count0 + 1; }));
    EXPECT_EQ(Probe(BridgeCall("TIS_Drop", "2, ['D:\\\\far\\\\dropped.mkv', 7, 'D:\\\\far\\\\notes.txt']")), true);
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == count0 + 2; })) << shared()->itemList.count;
    std::vector<std::wstring> paths;
    int32_t linkId = 0;
    {
        storelock::SharedGuard hold(shared());
        StoreList* list = &shared()->itemList;
        int32_t at = list->first;
        for (int n = list->count; at >= 0 && n > 0; --n) {
            StoreItem* it = opener_.store().GetItem(at);
            paths.push_back(opener_.store().GetString(it->text));
            if (paths.back() == L"https://example.org/media/new_clip.mp4") linkId = it->id;
            at = it->next;
        }
    }
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[paths.size() - 2], L"https://example.org/media/new_clip.mp4");
    EXPECT_EQ(paths.back(), L"D:\\far\\dropped.mkv");
    ASSERT_GT(linkId, 0);
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; })) << "saved by the engine's timer round";

    // Removing the link answers the item now in its place: the dropped file.
    const nlohmann::json next = Probe(BridgeCall("TIS_PME", "4, " + std::to_string(linkId)));
    ASSERT_TRUE(next.is_number_integer()) << next.dump();
    EXPECT_EQ(shared()->itemList.count, count0 + 1);
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; }));
}

}  // namespace
