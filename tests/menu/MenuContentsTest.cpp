// Which records each menu level holds, and the values they carry.
#include <gtest/gtest.h>

#include <map>

#include "MenuFixture.h"

namespace {

using mt::MenuTest;
using mt::Record;
using Shape = std::vector<std::string>;

// Checks the rows, lists, check boxes and texts that menu numbers give for a playlist, one item
// and several items. Playlist() returns default inputs with only the type set. A test then edits
// the settings, target or item bits and passes them to the fixture's Menu(), which builds and
// decodes the records, so edits have to come before that call. Number 0 is the playlist's own menu
// and 1 the target's. A row's id is the number that opens the next level: 0 holds R8, 8 holds R9
// and 9 holds the list L12.
menu::MenuInputs Playlist(uint8_t type) {
    menu::MenuInputs in;
    in.playlistType = type;
    return in;
}

// A YouTube playlist holds the quality and play time rows, 18 and 17, at its top level. An items
// playlist reaches the same two through row 15, which folder, zip and tree playlists do not have.
TEST_F(MenuTest, PlaylistMenuRowsByType) {
    struct Case {
        uint8_t type;
        Shape shape;
    };
    const Case cases[] = {
        {PLT_ITEMS, {"R4", "R6", "R8", "R15", "R21", "R28"}},
        {PLT_FOLDER, {"R4", "R6", "R8", "R21", "R28"}},
        {PLT_ZIP, {"R4", "R6", "R8", "R21", "R28"}},
        {PLT_TREE, {"R4", "R6", "R8", "R21", "R28"}},
        {PLT_YOUTUBE, {"R4", "R6", "R18", "R17"}},
    };
    // mt::Shape is the function that turns records into tokens; plain Shape is the vector type.
    // The cast makes a failure print the type as a number instead of a character.
    for (const Case& c : cases) EXPECT_EQ(mt::Shape(Menu(0, Playlist(c.type))), c.shape) << int(c.type);
}

TEST_F(MenuTest, PlaylistMenuTexts) {
    menu::MenuInputs in = Playlist(PLT_YOUTUBE);
    in.settings.defaultMode = 0x00;     // shown as mode 1
    // Speed is kept in hundredths, so 150 shows as 1.5.
    in.settings.secondSetting = 150;
    in.settings.qualityKey = 0x50;
    in.settings.webVideoPlayTime = 0;   // inherit allowed
    EXPECT_EQ(LabelsAndTexts(Menu(0, in)),
              (std::vector<std::wstring>{L"Mode=Plain", L"Speed=1.5", L"Video quality=1080p", L"Play time=As playlist"}));
    // Sub-menu rows carry no value text; speed 0 shows as 100.
    const std::vector<Record> rows = Menu(0, Playlist(PLT_ITEMS));
    const std::vector<std::wstring> shown = LabelsAndTexts(rows);
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1], L"Speed=Normal");
    EXPECT_EQ(shown[3], L"YouTube links=#");
    EXPECT_EQ(shown[4], L"Images=#");
    EXPECT_TRUE(rows[2].placeholder && rows[5].placeholder);
    EXPECT_FALSE(rows[2].label.empty() || rows[5].label.empty()) << "fixed labels";
}

// A list or check box id is itself a listed number that appends nothing: menu 4 gives list 5, and
// menu 5 gives no records. Menu() fails when BuildMenu returns false, so an empty shape here means
// known but empty, not unlisted.
TEST_F(MenuTest, PlaylistSubMenusAndLists) {
    const std::pair<int32_t, Shape> cases[] = {
        {4, {"L5"}},          {5, {}},           {6, {"L7"}},       {7, {}},
        {8, {"R9", "R10", "R11"}},               {9, {"L12"}},      {10, {"L13"}},
        {11, {"L14"}},        {12, {}},          {13, {}},          {14, {}},
        {15, {"R17", "R18"}}, {16, {}},          {17, {"L19"}},     {18, {"L20"}},
        {19, {}},             {20, {}},          {21, {"R22", "R23", "C24"}},
        {22, {"L25"}},        {23, {"L26"}},     {24, {}},          {25, {}},
        {26, {}},             {27, {}},          {28, {"R29", "R30", "R31", "C32"}},
        {29, {"L33"}},        {30, {"L34"}},     {31, {"L35"}},     {32, {}},
        {33, {}},             {34, {}},          {35, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(mt::Shape(Menu(c.first, Playlist(PLT_ITEMS))), c.second) << c.first;
}

TEST_F(MenuTest, VideoSubMenuRowsAreInactiveWhileTheTimedSwitchIsOff) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.settings.videoMode = 0x80;
    const std::vector<Record> rows = Menu(8, in);
    EXPECT_EQ(mt::Shape(rows), (Shape{"R32777", "R32778", "R11"}));
    ASSERT_EQ(rows.size(), 3u);
    // An inactive row keeps its number with 0x8000 added: 9 becomes 0x8009, which the shape prints
    // as 32777. Row 11, the switch itself, keeps its plain id.
    EXPECT_EQ(rows[0].id, 0x8009);
    EXPECT_EQ(rows[1].id, 0x800A);
    EXPECT_EQ(rows[0].text, L"As playlist");
    // With the switch off the play time cannot inherit, so an unset time shows as 300 seconds.
    EXPECT_EQ(rows[1].text, L"5 min");
    EXPECT_EQ(rows[2].text, L"Off");
    // 0x40 is timed on and the low digit is mode 2, so the plain ids 9 and 10 come back.
    in.settings.videoMode = 0x42;
    EXPECT_EQ(mt::Shape(Menu(8, in)), (Shape{"R9", "R10", "R11"}));
    EXPECT_EQ(Menu(8, in)[2].text, L"On");
}

TEST_F(MenuTest, PlaylistListsCarryTheirSettings) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    PlaylistSettings& ps = in.settings;
    // Only the low four bits are the mode: list 5 gets 2 as its current value.
    ps.defaultMode = 0xF2;
    ps.videoMode = 0x80;        // mode 0, timed off
    ps.imageMode = 0x14;        // mode 4, option on
    ps.animationMode = 0x05;
    ps.secondSetting = 0;
    ps.animationSecondSetting = 0x80;  // rate 0 with bit 7
    // The low digit is dropped: 0x5F becomes 0x50, the 80 that list 20 carries.
    ps.qualityKey = 0x5F;
    // Both times are 0, yet the lists differ. The timed switch is off, so list 13 has 20 entries
    // and selects 300, while list 19 has one more for inheriting and selects 0.
    ps.videoPlayTime = 0;
    ps.webVideoPlayTime = 0;
    // There is no text for 45 seconds. List 26 still carries 45 unchanged as its current value,
    // while the row shows 1 min.
    ps.imagePlayTime = 45;
    ExpectLists(in, {
        {4, 5, 3, 2},   {6, 7, 8, 100},  {9, 12, 4, 0},   {10, 13, 20, 300}, {11, 14, 3, 2},  {17, 19, 21, 0},
        {18, 20, 9, 80}, {22, 25, 6, 4}, {23, 26, 20, 45}, {29, 33, 6, 5},  {31, 35, 5, 127},
    });
    const std::vector<Record> images = Menu(21, in);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].text, L"Tile");
    EXPECT_EQ(images[1].text, L"1 min");
    EXPECT_EQ(images[2].label, L"Fill");
    // In the playlist's bytes a high digit of 1 means on, as in 0x14; the animation byte 0x05 has
    // 0 there and is unchecked below.
    EXPECT_TRUE(images[2].checked);
    const std::vector<Record> animations = Menu(28, in);
    ASSERT_EQ(animations.size(), 4u);
    EXPECT_EQ(animations[0].text, L"Slide");
    EXPECT_EQ(animations[2].text, L"Normal") << "rate 0 shows as 127";
    EXPECT_FALSE(animations[3].checked);
}

// One item (or tree node): the records by its kinds.
struct ItemCase {
    // Also used as the generated test name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char* name;
    menu::MenuTarget target;
    // The value 2 takes the speed row 40 away from a video, but not from a folder node.
    uint8_t flags43;
    // When it is 1, a video gets the rows 48 and 50 in place of M and B47/50.
    int32_t editHold;
    Shape shape;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ItemCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

// Callers pass 0 and 1 by position, so the order matters: Kind(0, 0, 0, 1, 0) is a web video and
// Kind(0, 0, 0, 0, 1) an animation.
menu::MenuTarget Kind(bool video, bool image, bool audio, bool web, bool animation, bool folder = false) {
    menu::MenuTarget t;
    t.targetId = 7;
    t.hasVideo = video;
    t.hasImage = image;
    t.hasAudio = audio;
    t.hasWebVideo = web;
    t.hasAnimation = animation;
    t.isFolder = folder;
    return t;
}

class OneItemMenus : public MenuTest, public testing::WithParamInterface<ItemCase> {};

TEST_P(OneItemMenus, RowsByKind) {
    const ItemCase& c = GetParam();
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.target = c.target;
    in.item.flags43 = c.flags43;
    in.editHold = c.editHold;
    EXPECT_EQ(mt::Shape(Menu(1, in)), c.shape);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneItemMenus,
    testing::Values(
        ItemCase{"VideoWhileEditing", Kind(1, 0, 0, 0, 0), 0, 1, {"R38", "R40", "R48", "R50"}},
        ItemCase{"Video", Kind(1, 0, 0, 0, 0), 0, 0, {"R38", "R40", "M", "B47/50"}},
        ItemCase{"VideoThatNeverEndsByTime", Kind(1, 0, 0, 0, 0), 2, 0, {"R38", "M", "B47/50"}},
        ItemCase{"Audio", Kind(0, 0, 1, 0, 0), 0, 0, {"R38", "R40", "R44"}},
        ItemCase{"WebVideo", Kind(0, 0, 0, 1, 0), 0, 0, {"R38", "R40", "R44", "R42"}},
        ItemCase{"Image", Kind(0, 1, 0, 0, 0), 0, 0, {"R38", "R44", "T46"}},
        ItemCase{"Animation", Kind(0, 0, 0, 0, 1), 0, 0, {"R38", "R44", "R52", "R54"}},
        ItemCase{"OtherItem", Kind(0, 0, 0, 0, 0), 0, 0, {"R38", "R40", "R44"}},
        // A folder node is built from its own settings, whatever the kinds
        // and whatever item bits came along.
        ItemCase{"FolderNode", Kind(1, 1, 0, 0, 1, true), 2, 0, {"R38", "R40", "R44"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MenuTest, AGifShowsItsModeButItsListOffersModesOneToThree) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.target = Kind(0, 0, 0, 0, 1);
    in.target.stateBytes[0] = 0x22;  // option on, mode 2
    EXPECT_EQ(Menu(1, in)[0].text, L"Zoom");
    Record list = Menu(38, in).at(0);
    EXPECT_EQ(list.id, 39);
    EXPECT_EQ(list.current, 2);

    // The row still shows mode 4, but the list offers only 0 to 3, so its current value falls back
    // to 1.
    in.target.stateBytes[0] = 0x04;
    EXPECT_EQ(Menu(1, in)[0].text, L"Tile");
    list = Menu(38, in).at(0);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(list.current, 1);
}

TEST_F(MenuTest, OneItemRowTexts) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.target = Kind(0, 0, 0, 1, 1);  // both, so every row is there
    menu::SettingsBytes& s = in.target.stateBytes;
    s[0] = 0x13;   // option off, mode 3
    s[1] = 0x96;   // speed 150; as a rate 0x16 = 22
    s[4] = 0x70;
    // One second more than 365 days of 86400 seconds; it shows as 1 year.
    menu::SetItemPlayTime(s, 31536001);
    const std::vector<Record> rows = Menu(1, in);
    // A web video alone has the speed row 40, but the animation kind removes it. Byte 1 therefore
    // shows only as a rate, where 22 becomes 20 fps.
    EXPECT_EQ(mt::Shape(rows), (Shape{"R38", "R44", "R42", "R52", "R54"}));
    EXPECT_EQ(LabelsAndTexts(rows), (std::vector<std::wstring>{L"Mode=Pan", L"Play time=1 year", L"Video quality=4k",
                                                               L"Frame rate=20 fps", L"Fill=Off"}));
}

TEST_F(MenuTest, AnImageCarriesItsTurnAndFlipByte) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.target = Kind(0, 1, 0, 0, 0);
    // Byte 1 depends on the kind: a speed or a rate elsewhere, turn and flip for an image. The
    // record carries the byte whole, not split into its parts.
    in.target.stateBytes[1] = 0x1B;
    const std::vector<Record> rows = Menu(1, in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].kind, menu::MENU_TURN_FLIP);
    EXPECT_EQ(rows[2].value, 0x1B);
}

// The check-box row of a video: the timed switch the item plays with.
TEST_F(MenuTest, VideoCheckboxRowShowsTheEffectiveTimedSwitch) {
    struct Case {
        const char* name;
        // The item's own switch, 1 for on and 2 for off, wins over both fields below: 0x02 gives
        // off although the playlist says 0x40 and the flag is set.
        uint8_t byte2;
        // 0x40 is on and 0x80 is off. It decides when the item has no switch of its own, whatever
        // flags40 says.
        uint8_t playlistByte1;
        // Counts only when neither item nor playlist decides: 2 then gives on and 0 gives off.
        uint8_t flags40;
        bool checked;
        // Follows the playlist's switch, not the effective one: an item that is on under 0x80
        // shows 5 min, and one that is off under 0x40 shows As playlist.
        const wchar_t* timeText;
    };
    const Case cases[] = {
        {"own on", 0x01, 0x80, 0, true, L"5 min"},
        {"own off", 0x02, 0x40, 2, false, L"As playlist"},
        {"playlist on", 0x00, 0x40, 0, true, L"As playlist"},
        {"playlist off", 0x00, 0x80, 2, false, L"5 min"},
        {"auto, short clip", 0x00, 0x00, 2, true, L"As playlist"},
        {"auto, long", 0x80, 0x00, 0, false, L"As playlist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu::MenuInputs in = Playlist(PLT_ITEMS);
        in.target = Kind(1, 0, 0, 0, 0);
        in.target.stateBytes[2] = c.byte2;
        in.settings.videoMode = c.playlistByte1;
        in.item.flags = c.flags40;
        const std::vector<Record> rows = Menu(1, in);
        ASSERT_EQ(mt::Shape(rows), (Shape{"R38", "R40", "M", "B47/50"}));
        const Record& row = rows[3];
        EXPECT_EQ(row.checked, c.checked);
        EXPECT_EQ(row.label, L"Play time");
        EXPECT_EQ(row.text, c.timeText) << "a video's play time follows the playlist only while its switch is not off";
        EXPECT_EQ(row.boxLabel, L"Timed");
        // While editing, the play time moves from the check-box row to row 50, still at index 3,
        // and must read the same.
        in.editHold = 1;
        const std::vector<Record> editing = Menu(1, in);
        ASSERT_EQ(editing.size(), 4u);
        EXPECT_EQ(editing[3].text, c.timeText);
    }
}

TEST_F(MenuTest, OneItemLists) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.settings.videoMode = 0x80;  // the video's play time cannot inherit
    in.target = Kind(1, 0, 0, 0, 0);
    menu::SettingsBytes& s = in.target.stateBytes;
    // Mode 5 is not offered for one item, so list 39 selects 1. The high digit 2 is the current
    // value of list 55.
    s[0] = 0x25;   // option 2, mode 5
    // The same byte serves two lists: as a speed 0x9E is 158 and becomes 150, as a rate its low
    // seven bits give 30.
    s[1] = 0x9E;   // rate 30 with bit 7
    // List 49 gets 1, so bit 7 is not part of the switch value.
    s[2] = 0x81;
    s[4] = 0x30;
    in.offered = {240, 720};
    // The lists come from the state bytes whatever the kind: 42 and 52 build here although a
    // video's menu has no such rows.
    ExpectLists(in, {
        {38, 39, 4, 1},   {40, 41, 9, 150},  {42, 43, 5, 48}, {44, 45, 21, 0},
        {48, 49, 3, 1},   {50, 51, 20, 300}, {52, 53, 6, 30}, {54, 55, 3, 2},
    });
    for (int32_t empty : {39, 41, 43, 45, 46, 47, 49, 51, 53, 55}) EXPECT_TRUE(Menu(empty, in).empty()) << empty;
}

// Several items: the records by the kinds among them.
class SeveralItemMenus : public MenuTest, public testing::WithParamInterface<ItemCase> {};

TEST_P(SeveralItemMenus, RowsByKinds) {
    const ItemCase& c = GetParam();
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.target = c.target;
    in.target.multi = 1;
    const std::vector<Record> rows = Menu(1, in);
    EXPECT_EQ(mt::Shape(rows), c.shape);
    const std::map<int32_t, std::wstring> labels = {
        {58, L"Mode"}, {64, L"Play time"}, {60, L"Speed"}, {66, L"Timed"},      {62, L"Video quality"},
        {74, L"Frame rate"}, {76, L"Fill"}, {68, L"Turn"}, {70, L"Mirror"}, {72, L"Upside down"},
    };
    for (const Record& r : rows) {
        EXPECT_EQ(r.text, L"Mixed") << r.id;
        // at() throws for an id that is not in the map, so an unexpected row also fails the test.
        EXPECT_EQ(r.label, labels.at(r.id));
    }
}

// A row appears only when it suits all the kinds selected. Videos have speed and timed, web videos
// have speed and quality, so the two together keep speed alone; adding audio to videos leaves just
// the play time.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeveralItemMenus,
    testing::Values(ItemCase{"VideoAndAudio", Kind(1, 0, 1, 0, 0), 0, 0, {"R64"}},
                    ItemCase{"Images", Kind(0, 1, 0, 0, 0), 0, 0, {"R58", "R64", "R68", "R70", "R72"}},
                    ItemCase{"Videos", Kind(1, 0, 0, 0, 0), 0, 0, {"R58", "R64", "R60", "R66"}},
                    ItemCase{"WebVideos", Kind(0, 0, 0, 1, 0), 0, 0, {"R58", "R64", "R60", "R62"}},
                    ItemCase{"VideosAndWebVideos", Kind(1, 0, 0, 1, 0), 0, 0, {"R58", "R64", "R60"}},
                    ItemCase{"Animations", Kind(0, 0, 0, 0, 1), 0, 0, {"R58", "R64", "R74", "R76"}},
                    ItemCase{"VideosAndImages", Kind(1, 1, 0, 0, 0), 0, 0, {"R58", "R64"}},
                    ItemCase{"Audio", Kind(0, 0, 1, 0, 0), 0, 0, {"R64"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MenuTest, SeveralItemListsCarryThePendingValues) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.target = Kind(0, 0, 0, 0, 1);
    in.target.multi = 1;
    int32_t* pv = in.target.pendingValues;
    pv[menu::kPendingMode] = 4;
    pv[menu::kPendingSpeed] = 130;   // no normalisation with the mixed option
    pv[menu::kPendingTurn] = 18;
    // Each list has one entry more than its widest one-item form, for mixed: the play time has 20
    // times, inherit and mixed, which makes 22. A setting without a pending value has -1 as its
    // current value, which selects mixed.
    ExpectLists(in, {
        {58, 59, 7, 4},   {60, 61, 10, 130}, {62, 63, 10, -1}, {64, 65, 22, -1}, {66, 67, 4, -1},
        {68, 69, 5, 18},  {70, 71, 3, -1},   {72, 73, 3, -1},  {74, 75, 7, -1},  {76, 77, 4, -1},
    });
    in.target.hasImage = 1;  // no longer animations only: no modes 4 and 5
    // The 7 entries of list 59 lose modes 4 and 5, which leaves mixed and the values 0 to 3.
    EXPECT_EQ(Menu(58, in).at(0).count, 5);
    for (int32_t empty : {59, 61, 63, 65, 67, 69, 71, 73, 75, 77}) EXPECT_TRUE(Menu(empty, in).empty()) << empty;
}

TEST_F(MenuTest, UnlistedNumbersAppendNothing) {
    struct Case {
        bool multi;
        std::vector<int32_t> numbers;
    };
    // The item ranges exclude each other: 38 to 55 are listed only for one item and 58 to 77 only
    // for several. The gaps 2, 3, 36, 37, 56 and 57 are unlisted for both.
    const Case cases[] = {
        {false, {2, 3, 36, 37, 56, 57, 58, 77, 78, 1000, -1, -0x8000}},
        {true, {2, 3, 36, 37, 38, 55, 56, 57, 78, -1}},
    };
    for (const Case& c : cases)
        for (int32_t number : c.numbers) {
            menu::MenuInputs in = Playlist(PLT_ITEMS);
            in.target.multi = c.multi;
            mt::RecordingSink sink;
            // Called directly, because the fixture's Menu() reports an unlisted number as a
            // failure.
            EXPECT_FALSE(menu::BuildMenu(number, in, texts, buffer, sink)) << number << " multi " << c.multi;
            EXPECT_TRUE(sink.tokens.empty());
            EXPECT_EQ(menu::ScopeOf(number, c.multi), menu::MenuScope::kUnlisted);
        }
    EXPECT_EQ(menu::ScopeOf(0, true), menu::MenuScope::kPlaylist);
    EXPECT_EQ(menu::ScopeOf(35, false), menu::MenuScope::kPlaylist);
    EXPECT_EQ(menu::ScopeOf(1, false), menu::MenuScope::kOneItem);
    EXPECT_EQ(menu::ScopeOf(1, true), menu::MenuScope::kSeveralItems);
}

class MenuWithoutModeTexts : public MenuTest {
protected:
    // These tables replace the default ones before SetUp looks the texts up. They have no Mode2
    // and nothing for speed or play time.
    MenuWithoutModeTexts() : MenuTest("[Menu]\nModeLabel = Mode\nMode1 = Plain\n") {}
};

TEST_F(MenuWithoutModeTexts, ARowWithoutItsValueTextCarriesThePlaceholder) {
    menu::MenuInputs in = Playlist(PLT_ITEMS);
    in.target = Kind(0, 0, 1, 0, 0);
    in.target.stateBytes[0] = 2;
    const std::vector<Record> rows = Menu(1, in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, L"Mode");
    EXPECT_TRUE(rows[0].placeholder) << "mode 2 has no text";
    // Row 40, the speed, lacks both its label and its value text; only the value gets the
    // placeholder.
    EXPECT_TRUE(rows[1].placeholder);
    EXPECT_EQ(rows[1].label, L"") << "a missing label is empty";
}

}  // namespace
