// Item data for media layers: modes, option, play time and video height from
// the item, its folder's state and the playlist's settings; paths to play
// (entries, samples, paths longer than MAX_PATH); URL items and titles.
#include "LibraryFixture.h"

#include "InstallPaths.h"
#include "ItemData.h"
#include "KnownFolders.h"
#include "LayerBlock.h"

namespace {

using namespace lt;
using itemdata::ItemModes;

// Everything not given stays zero, which the item settings read as "not set". Byte 0 of settings
// holds the mode, byte 4 the quality key and bytes 8 to 11 the item's own play time; the tests
// fill the last two themselves.
StoreItem Item(uint8_t source, uint8_t media, uint8_t mode = 0) {
    StoreItem item = {};
    item.item.mediaKind[0] = source;
    item.item.mediaKind[1] = media;
    item.item.settings[0] = mode;
    return item;
}

MonitorBlock Monitors(std::initializer_list<int32_t> heights, int32_t scale = 1) {
    MonitorBlock m = {};
    // The top edge lies at 100 and not at 0, so code that took the bottom edge for the height
    // would fail: a height of 600 has its bottom at 700.
    for (int32_t h : heights) m.monitors[m.monitorCount++] = {0, 100, 1920, 100 + h, 0};
    m.previewScale = scale;
    return m;
}

struct HeightCase {
    const char* name;
    uint8_t itemQuality, playlistQuality;
    MonitorBlock monitors;
    int32_t hostMode;
    int32_t height;
};

TEST(ItemData, VideoHeightByQualityKeyElseByTheTallestMonitor) {
    // The high half of the key decides: 0x50 and 0x5F both give 1080, and 0x70 gives 2160. With no
    // key in item or playlist, the tallest monitor is raised to the next step, so 1200 gives 1440
    // while exactly 720 stays. The preview scale counts only with kHostBlackBackground: 600 times
    // 2 is 1200 and gives 1440, but unscaled 600 gives 720. Heights beyond the steps, such as
    // 5000, go back to 1080.
    const HeightCase cases[] = {
        {"Key80", 0x50, 0, Monitors({600}), kHostWallpaper, 1080},
        {"LowNibbleIgnored", 0x5F, 0, Monitors({600}), kHostWallpaper, 1080},
        {"PlaylistDefault", 0, 0x70, Monitors({600}), kHostWallpaper, 2160},
        {"Tallest1200", 0, 0, Monitors({768, 1200}), kHostWallpaper, 1440},
        {"Exactly720", 0, 0, Monitors({720}), kHostWallpaper, 720},
        {"TallerThan8k", 0, 0, Monitors({5000}), kHostWallpaper, 1080},
        {"PreviewScaled", 0, 0, Monitors({600}, 2), kHostBlackBackground, 1440},
        {"ScaleOnlyInBlackMode", 0, 0, Monitors({600}, 2), kHostWallpaper, 720},
        {"NoMonitors", 0, 0, Monitors({}), kHostWallpaper, 240},
    };
    for (const HeightCase& c : cases) {
        PlaylistSettings s = {};
        s.qualityKey = c.playlistQuality;
        StoreItem item = Item(SRC_URL, MEDIA_WEB_VIDEO);
        // Zero here leaves the choice to the playlist's key, and zero there to the monitors.
        item.item.settings[4] = c.itemQuality;
        EXPECT_EQ(itemdata::VideoHeight(s, item, c.monitors, c.hostMode), c.height) << c.name;
    }
}

struct TimeCase {
    const char* name;
    uint8_t source, media;
    uint32_t video, image, animation, web, own;
    float seconds;
};

TEST(ItemData, PlayTimeFallsBackBy300AndTheItemsOwnWins) {
    // Each kind reads its own setting and does not borrow another's: a still with no image time
    // gets 300 although the video time is 60. A single web video keeps 0 instead of falling back,
    // and one in a list takes the web time. An own time other than 0 beats them all, as 42 does
    // over 12.
    const TimeCase cases[] = {
        {"WebVideoZero", SRC_URL, MEDIA_WEB_VIDEO, 60, 0, 0, 0, 0, 0.0f},
        {"WebVideoInList", SRC_URL, MEDIA_WEB_VIDEO_IN_LIST, 60, 0, 0, 45, 0, 45.0f},
        {"StillWithoutStillTime", SRC_FILE, MEDIA_IMAGE, 60, 0, 0, 0, 0, 300.0f},
        {"Still", SRC_FILE, MEDIA_IMAGE, 60, 12, 0, 0, 0, 12.0f},
        {"Gif", SRC_FILE, MEDIA_GIF, 60, 12, 20, 0, 0, 20.0f},
        {"Video", SRC_FILE, MEDIA_VIDEO, 60, 12, 20, 0, 0, 60.0f},
        {"VideoZero", SRC_FILE, MEDIA_VIDEO, 0, 12, 20, 0, 0, 300.0f},
        {"OwnTime", SRC_FILE, MEDIA_IMAGE, 60, 12, 20, 0, 42, 42.0f},
    };
    for (const TimeCase& c : cases) {
        PlaylistSettings s = {};
        s.videoPlayTime = c.video;
        s.imagePlayTime = c.image;
        s.animationPlayTime = c.animation;
        s.webVideoPlayTime = c.web;
        StoreItem item = Item(c.source, c.media);
        // settings is an array of bytes, so the 32-bit time is copied in rather than written
        // through a cast pointer.
        memcpy(&item.item.settings[8], &c.own, 4);
        EXPECT_FLOAT_EQ(itemdata::PlayTime(s, &item), c.seconds) << c.name;
    }
    // With no item at all the fallback of 300 still applies.
    EXPECT_FLOAT_EQ(itemdata::PlayTime(PlaylistSettings{}, nullptr), 300.0f);
}

struct ModesCase {
    const char* name;
    uint8_t media, itemMode;
    const uint8_t* folder;
    ItemModes modes;
};

TEST(ItemData, ModesComeFromThePlaylistTheFolderAndTheItem) {
    // The low half of byte 0 is the folder's mode. 0x20 has nothing there, so folderNone must
    // leave the playlist's modes alone.
    static const uint8_t folder4[16] = {4};
    static const uint8_t folderNone[16] = {0x20};
    // The modes stand in the order default, video, image, animation. A folder or item mode
    // replaces the default and video modes, but the image mode only for a still and the animation
    // mode only for a GIF or animation. Mode 2 on an image thus gives 2, 2, 2, 3, and on a video
    // 2, 2, 5, 3. The item is applied after the folder, so 1 wins over 4.
    const ModesCase cases[] = {
        {"PlaylistOnly", MEDIA_VIDEO, 0, nullptr, {3, 3, 5, 3}},
        {"ItemOnAnImage", MEDIA_IMAGE, 2, nullptr, {2, 2, 2, 3}},
        {"ItemOnAVideo", MEDIA_VIDEO, 2, nullptr, {2, 2, 5, 3}},
        {"ItemOnAGif", MEDIA_GIF, 6, nullptr, {6, 6, 5, 6}},
        {"Folder", MEDIA_VIDEO, 0, folder4, {4, 4, 5, 3}},
        {"ItemBeatsFolder", MEDIA_ANIMATION, 1, folder4, {1, 1, 5, 1}},
        {"FolderWithoutMode", MEDIA_IMAGE, 0x30, folderNone, {3, 3, 5, 3}},
    };
    PlaylistSettings s = {};
    // No animation mode is set, so the expected animation mode without an override is this default
    // 3, not the image mode 5.
    s.defaultMode = 3;
    s.imageMode = 5;
    for (const ModesCase& c : cases) {
        const StoreItem item = Item(SRC_FILE, c.media, c.itemMode);
        const ItemModes m = itemdata::Modes(s, &item, c.folder);
        // Compared as vectors of int, so a failure prints all four modes at once and as numbers.
        EXPECT_EQ(std::vector<int>({m.defaultMode, m.videoMode, m.imageMode, m.animationMode}),
                  std::vector<int>({c.modes.defaultMode, c.modes.videoMode, c.modes.imageMode, c.modes.animationMode}))
            << c.name;
    }
}

struct OptionCase {
    const char* name;
    uint8_t media, playlistImage, itemMode;
    const uint8_t* folder;
    bool on;
};

TEST(ItemData, OptionOnlyForStillsAndSwitchedByFolderThenItem) {
    // For folders and items 0x20 switches the option on and 0x10 switches it off, while in the
    // playlist's image byte 0x10 means on.
    static const uint8_t folderOn[16] = {0x20};
    static const uint8_t folderOff[16] = {0x10};
    // The playlist gives the starting value, then the folder and then the item may change it. 0x30
    // on an item changes nothing: it keeps the playlist's "on" in one case and the folder's "off"
    // in another. Folder on and item off ends as off, because the item comes last.
    const OptionCase cases[] = {
        {"VideoNeverHasIt", MEDIA_VIDEO, 0x10, 0x20, nullptr, false},
        {"PlaylistBit", MEDIA_IMAGE, 0x10, 0, nullptr, true},
        {"Item30Keeps", MEDIA_IMAGE, 0x10, 0x30, nullptr, true},
        {"ItemOff", MEDIA_IMAGE, 0x10, 0x10, nullptr, false},
        {"FolderOn", MEDIA_IMAGE, 0, 0, folderOn, true},
        {"FolderOnItemOff", MEDIA_IMAGE, 0, 0x10, folderOn, false},
        {"FolderOffItemKeeps", MEDIA_IMAGE, 0x10, 0x30, folderOff, false},
        {"GifReadsTheAnimationByte", MEDIA_GIF, 0x10, 0, nullptr, false},
    };
    for (const OptionCase& c : cases) {
        PlaylistSettings s = {};
        s.imageMode = c.playlistImage;
        const StoreItem item = Item(SRC_FILE, c.media, c.itemMode);
        EXPECT_EQ(itemdata::Option(s, &item, c.folder), c.on) << c.name;
    }
    EXPECT_FALSE(itemdata::Option(PlaylistSettings{}, nullptr, nullptr));
}

TEST(ItemData, OnlyStarZeroToThreeIsASampleReference) {
    // The result is the sample's number plus one, so that 0 can mean "no reference": "*0" gives 1
    // and "*3" gives 4. The whole string must be the star and one digit, hence 0 for "*0x".
    const std::pair<const wchar_t*, int> cases[] = {
        {L"*0", 1}, {L"*3", 4}, {L"*4", 0}, {L"*0x", 0}, {L"*", 0}, {L"0", 0}, {L"C:\\*1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(itemdata::SampleReference(c.first), c.second) << c.first;
}

TEST(ItemData, TitlesLoseShortExtensionsAndUnderscores) {
    // Only the last extension goes, and only a short one: ".jpeg" with four letters is dropped,
    // ".mpeg4" with five characters stays, and "x.tar.gz" keeps its ".tar".
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"my_clip.mp4", L"my clip"}, {L"watch?v=abc", L"watch?v=abc"}, {L"a.jpeg", L"a"},
        {L"x.tar.gz", L"x.tar"},      {L"song.mpeg4", L"song.mpeg4"},   {L"ab", L"ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(itemdata::TitleFromName(c.first), c.second) << c.first;
}

TEST(ItemData, EscapesAreDecodedAsUtf8) {
    std::wstring out;
    // C3 A9 are the two bytes of one character and e2 82 ac the three of another, so the bytes
    // must be gathered before they are converted. Hex digits count in either case.
    ASSERT_TRUE(itemdata::UnescapeUtf8(L"caf%C3%A9_%e2%82%ac", &out, 2084));
    EXPECT_EQ(out, L"caf\u00e9_\u20ac");
    // A percent sign without two hex digits after it is ordinary text and not an error.
    ASSERT_TRUE(itemdata::UnescapeUtf8(L"100% sure", &out, 2084));
    EXPECT_EQ(out, L"100% sure");
    EXPECT_FALSE(itemdata::UnescapeUtf8(L"bad%FF", &out, 2084)) << "not UTF-8";
    EXPECT_FALSE(itemdata::UnescapeUtf8(L"%C3", &out, 2084)) << "a cut sequence";
    // The limit includes the terminator: six characters need room for seven.
    EXPECT_FALSE(itemdata::UnescapeUtf8(L"abcdef", &out, 6)) << "no room for the terminator";
}

TEST(ItemData, JoinPathIsBoundedByItsBufferNotByMaxPath) {
    wchar_t out[64];
    ASSERT_TRUE(itemdata::JoinPath(out, 64, L"C:\\a", L"b.mp4"));
    EXPECT_STREQ(out, L"C:\\a\\b.mp4");
    // A separator on both sides is reduced to one, and the first case above shows that a missing
    // one is added.
    ASSERT_TRUE(itemdata::JoinPath(out, 64, L"C:\\a\\", L"\\b"));
    EXPECT_STREQ(out, L"C:\\a\\b");
    // "C:\a" has 4 units, the separator 1 and "bcdef" 5, so with the terminator exactly 11 are
    // needed. One unit less fails and leaves an empty string, not a shortened path.
    EXPECT_TRUE(itemdata::JoinPath(out, 11, L"C:\\a", L"bcdef"));
    EXPECT_FALSE(itemdata::JoinPath(out, 10, L"C:\\a", L"bcdef"));
    EXPECT_STREQ(out, L"");

    std::vector<wchar_t> big(layerblock::kItemPathUnits);
    const std::wstring folder = L"C:\\" + std::wstring(600, L'f');
    ASSERT_TRUE(itemdata::JoinPath(big.data(), big.size(), folder.c_str(), L"clip.mp4"));
    // The 9 are the separator and the eight characters of "clip.mp4". The folder alone has 603
    // units, well above MAX_PATH.
    EXPECT_EQ(wcslen(big.data()), folder.size() + 9);
}

// ---- through cLibrary over the store ----

class ItemPaths : public Library {
protected:
    void SetUp() override {
        Library::SetUp();
        shared()->playlistHeader.type = PLT_ITEMS;
        // The four samples cover the forms a sample path can take: two bare file names, a URL and
        // a full path on a drive.
        const char samples[] = "[0]\np=zero.mp4\n[1]\np=one.jpg\n[2]\np=https://v/two\n[3]\np=D:\\three.mp4\n";
        // sizeof counts the terminator of the literal, which is not part of the text.
        lib_.LoadSamples(samples, sizeof samples - 1);
        // Filled with a visible character, so a call that writes nothing cannot pass for one that
        // returned an empty string.
        out_.assign(layerblock::kItemPathUnits, L'#');
    }
    StoreItem* ItemAt(int32_t index) { return store_.GetItem(index); }
    std::vector<wchar_t> out_;
};

TEST_F(ItemPaths, AnEntryPathAndAnItemPathJoinBeyondMaxPath) {
    const std::wstring folder = L"C:\\" + std::wstring(400, L'd');
    AddEntry(5, folder.c_str());
    StoreItem* item = ItemAt(AddItem(1, L"sub/clip.mp4", L"t", 5));
    // The path to play keeps the item's forward slash, while the source text turns it into a
    // backslash.
    item->item.flags = 0x01;  // a zip path
    EXPECT_EQ(lib_.ResolveItemPath(item, out_.data(), layerblock::kItemPathUnits), 0);
    EXPECT_EQ(std::wstring(out_.data()), folder + L"\\sub/clip.mp4");
    ASSERT_TRUE(lib_.GetItemSource(item, out_.data(), layerblock::kItemPathUnits));
    EXPECT_EQ(std::wstring(out_.data()), folder + L"\\sub\\clip.mp4") << "the source text uses backslashes";
}

TEST_F(ItemPaths, APathThatDoesNotFitIsAFailureNotACutPath) {
    // The folder has 30003 units and the item path 1209; with the separator that is 31213 before
    // the terminator, more than kItemPathUnits has to hold for this test to mean anything.
    const std::wstring folder = L"C:\\" + std::wstring(30000, L'd');
    AddEntry(5, folder.c_str());
    StoreItem* item = ItemAt(AddItem(1, (std::wstring(1200, L'n') + L"\\clip.mp4").c_str(), L"t", 5));
    EXPECT_EQ(lib_.ResolveItemPath(item, out_.data(), layerblock::kItemPathUnits), cLibrary::kPathTooLong);
    EXPECT_STREQ(out_.data(), L"");
    EXPECT_FALSE(lib_.GetItemSource(item, out_.data(), layerblock::kItemPathUnits));
    EXPECT_STREQ(out_.data(), L"clip.mp4") << "the file name stands in as the text to show";
}

struct SampleCase {
    const wchar_t* reference;
    int result;
    std::wstring tail;  // what the path ends with
};

TEST_F(ItemPaths, SampleReferencesResolveBelowTheSampleFolderOrAlone) {
    // Put together from the same parts as the library's sample folder, so the expected paths fit
    // whichever user runs the test.
    const std::wstring folder =
        GetUserProgramFilesFolder() + L"\\" + install::kVendorFolder + L"\\" + install::kSampleFolder;
    // A bare file name is placed below the sample folder, while the URL and the drive path are
    // taken as they are. "*9" is no reference, so it gives result 0 and comes back unchanged.
    const SampleCase cases[] = {
        {L"*0", 1, folder + L"\\zero.mp4"},
        {L"*1", 2, folder + L"\\one.jpg"},
        {L"*2", 3, L"https://v/two"},
        {L"*3", 4, L"D:\\three.mp4"},
        {L"*9", 0, L"*9"},
    };
    int32_t id = 1;
    for (const SampleCase& c : cases) {
        StoreItem* item = ItemAt(AddItem(id++, c.reference, L"Sample title"));
        EXPECT_EQ(lib_.ResolveItemPath(item, out_.data(), layerblock::kItemPathUnits), c.result) << c.reference;
        EXPECT_EQ(std::wstring(out_.data()), c.tail) << c.reference;
        ASSERT_TRUE(lib_.GetItemSource(item, out_.data(), layerblock::kItemPathUnits));
        // A sample shows its title instead of the resolved path; an ordinary item shows its path.
        EXPECT_EQ(std::wstring(out_.data()), c.result ? L"Sample title" : c.reference);
        EXPECT_EQ(item->item.flags43 & 1, c.result ? 1 : 0) << "the sample flag";
    }
}

TEST_F(ItemPaths, TreeAndOnlineListsPlayTheItemPathAndGiveNoSourceText) {
    shared()->playlistHeader.type = PLT_TREE;
    StoreItem* item = ItemAt(AddItem(1, L"C:\\tree\\a.mp4"));
    EXPECT_EQ(lib_.ResolveItemPath(item, out_.data(), layerblock::kItemPathUnits), 0);
    EXPECT_STREQ(out_.data(), L"C:\\tree\\a.mp4");
    // Leaves a mark in the buffer, so that any write by GetItemSource would be seen.
    out_[0] = L'#';
    out_[1] = 0;
    lib_.GetItemSource(item, out_.data(), layerblock::kItemPathUnits);
    EXPECT_STREQ(out_.data(), L"#") << "left as it was";
}

TEST_F(ItemPaths, AUrlItemGetsTheNextIdATitleAndMarksThePlaylist) {
    // Start values that must change: ids go on at 42, and the valid shuffle order has to be
    // dropped once an item is added.
    shared()->lastItemId = 41;
    shared()->shuffleValid = 1;
    const struct {
        const wchar_t* url;
        const wchar_t* title;
    } cases[] = {
        {L"https://host/videos/my_clip.mp4", L"my clip"},
        {L"https://host/watch?v=abc", L"watch?v=abc"},
        {L"https://host/caf%C3%A9_au_lait.png", L"caf\u00e9 au lait"},
    };
    int32_t id = 42;
    for (const auto& c : cases) {
        StoreItem* item = lib_.AddUrlItem(c.url);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->id, id);
        EXPECT_EQ(shared()->lastItemId, id) << "the next item gets another id";
        EXPECT_STREQ(store_.GetString(item->text), c.url);
        EXPECT_STREQ(store_.GetString(item->text2), c.title);
        EXPECT_EQ(item->item.mediaKind[0], SRC_URL);
        ++id;
    }
    // The new items are appended in the order of the calls.
    EXPECT_EQ(ItemIds(), std::vector<int32_t>({42, 43, 44}));
    EXPECT_EQ(shared()->playlistDirty, 1);
    EXPECT_EQ(shared()->shuffleValid, 0);
}

TEST_F(ItemPaths, MakeItemTitleTakesTheFileNameWithoutItsExtension) {
    StoreItem* item = ItemAt(AddItem(1, L"C:\\v\\Summer_Trip.final.mp4", nullptr));
    // The returned value is the string's index in the store, the same one the item now holds in
    // text2.
    const int32_t index = lib_.MakeItemTitle(item);
    EXPECT_EQ(index, item->text2);
    EXPECT_STREQ(store_.GetString(item->text2), L"Summer Trip.final");
}

}  // namespace
