// What the choices of an open menu change, byte by byte: every other byte
// of the settings keeps a background pattern, so a value that reaches a
// neighbouring field shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "MenuFixture.h"

namespace {

// Neither 0 nor 0xFF, so a neighbouring byte that is cleared or filled by mistake differs from it.
constexpr uint8_t kBackground = 0x5A;

// A field of `width` bytes (1 or 4) at `offset`, before and after.
struct ChoiceCase {
    // Also becomes the last part of the test's name, so it must be unique within its suite and
    // hold only letters, digits and underscores.
    const char* name;
    int32_t id;
    int32_t value;
    // Counted from the start of the playlist settings in the first suite and of the target's state
    // bytes in the one-item suite.
    int offset;
    int width;
    uint32_t before;
    uint32_t after;
    // The row whose text the choice changes; 0 when the choice is refused.
    int32_t rowTextId;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// The array is taken by reference so that N is its real size and the whole of it is filled. The
// copy takes the lowest `width` bytes of `before`, which relies on little-endian order: a width of
// 1 writes just its low byte.
template <size_t N>
void Fill(uint8_t (&bytes)[N], const ChoiceCase& c) {
    memset(bytes, kBackground, N);
    memcpy(bytes + c.offset, &c.before, c.width);
}

template <size_t N>
void ExpectOnlyTheField(const uint8_t (&bytes)[N], const ChoiceCase& c) {
    for (int i = 0; i < static_cast<int>(N); ++i) {
        if (i >= c.offset && i < c.offset + c.width) continue;
        EXPECT_EQ(bytes[i], kBackground) << "byte " << i << " is no part of the field";
    }
    // Starts at 0 so that a one-byte field leaves the upper three bytes clear and compares
    // directly with `after`.
    uint32_t field = 0;
    memcpy(&field, bytes + c.offset, c.width);
    EXPECT_EQ(field, c.after);
}

// Views the settings as an array of their own size, which lets Fill and ExpectOnlyTheField deduce
// N. It is no copy: writes through it change `ps`.
uint8_t (&Bytes(PlaylistSettings& ps))[sizeof(PlaylistSettings)] {
    return *reinterpret_cast<uint8_t(*)[sizeof(PlaylistSettings)]>(&ps);
}

class PlaylistListChoices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(PlaylistListChoices, ChangeTheirFieldOnly) {
    const ChoiceCase& c = GetParam();
    PlaylistSettings ps;
    Fill(Bytes(ps), c);
    menu::MenuTarget target;
    const menu::MenuTarget before = target;
    const menu::ChoiceEffect e = menu::ApplyListChoice(c.id, c.value, ps, target);
    ExpectOnlyTheField(Bytes(ps), c);
    EXPECT_EQ(e.rowTextId, c.rowTextId);
    // This holds for the refused cases too: a negative value or a row id changes no byte and gives
    // row 0, yet the engine is still told.
    EXPECT_TRUE(e.postItemSettings) << "every id of the playlist menu tells the engine";
    EXPECT_FALSE(e.commit);
    EXPECT_EQ(memcmp(target.stateBytes, before.stateBytes, 16), 0);
}

// Fields that share a byte are merged by mask. The timed value sits in the top two bits of byte 1:
// 2 over 0x45 keeps the low 0x05 and gives 0x85, and 7 is cut to 3, which gives 0xC5. The rate
// owns the low seven bits of byte 5: 30 over 0x80 gives 0x9E, while 200 (0xC8) loses its top bit
// and gives 0x48. Speed, quality and the four-byte play times replace their field whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistListChoices,
    testing::Values(
        ChoiceCase{"GeneralMode", 5, 2, 0, 1, 0x00, 0x02, 4},
        ChoiceCase{"Speed", 7, 150, 4, 1, 0x00, 150, 6},
        ChoiceCase{"VideoModeKeepsTheSwitch", 12, 0x0B, 1, 1, 0xC0, 0xC3, 9},
        ChoiceCase{"VideoPlayTime", 13, 600, 12, 4, 0, 600, 10},
        ChoiceCase{"TimedOffKeepsTheMode", 14, 2, 1, 1, 0x45, 0x85, 11},
        ChoiceCase{"TimedOn", 14, 1, 1, 1, 0x85, 0x45, 11},
        ChoiceCase{"TimedValueCutToItsBits", 14, 7, 1, 1, 0x05, 0xC5, 11},
        ChoiceCase{"WebVideoPlayTime", 19, 3600, 24, 4, 5, 3600, 17},
        ChoiceCase{"Quality", 20, 0x50, 8, 1, 0x00, 0x50, 18},
        ChoiceCase{"ImageModeKeepsTheOption", 25, 4, 2, 1, 0x11, 0x14, 22},
        ChoiceCase{"ImagePlayTime", 26, 900, 16, 4, 0, 900, 23},
        ChoiceCase{"AnimationMode", 33, 5, 3, 1, 0xF0, 0xF5, 29},
        ChoiceCase{"AnimationPlayTime", 34, 120, 20, 4, 0, 120, 30},
        ChoiceCase{"RateKeepsBit7", 35, 30, 5, 1, 0x80, 0x9E, 31},
        ChoiceCase{"RateNeverSetsBit7", 35, 200, 5, 1, 0x00, 0x48, 31},
        ChoiceCase{"NegativeModeChangesNothing", 5, -1, 0, 1, 0x03, 0x03, 0},
        ChoiceCase{"NegativePlayTimeChangesNothing", 13, -5, 12, 4, 60, 60, 0},
        ChoiceCase{"ARowIdChangesNothing", 4, 2, 0, 1, 0x01, 0x01, 0}),
    [](const auto& info) { return info.param.name; });

TEST(MenuChoices, TheTimedListSetsTheStatesOfRowsNineAndTen) {
    struct Case {
        int32_t value, flag;
    };
    // 6 is cut to its low two bits and so acts as 2. Only that value gives flag 2; 1 and 0 both
    // give 0, with the row states still to be set.
    for (const Case& c : {Case{2, 2}, Case{1, 0}, Case{0, 0}, Case{6, 2}}) {
        PlaylistSettings ps = {};
        menu::MenuTarget target;
        const menu::ChoiceEffect e = menu::ApplyListChoice(14, c.value, ps, target);
        EXPECT_TRUE(e.setRowStates) << c.value;
        EXPECT_EQ(e.rowStateFlag, c.flag) << c.value;
    }
    PlaylistSettings ps = {};
    menu::MenuTarget target;
    // List 13 is a play time, so it leaves the row states alone.
    EXPECT_FALSE(menu::ApplyListChoice(13, 60, ps, target).setRowStates);
}

class OneItemListChoices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(OneItemListChoices, ChangeTheirFieldOnlyAndCommit) {
    const ChoiceCase& c = GetParam();
    menu::MenuTarget target;
    target.targetId = 3;
    Fill(target.stateBytes, c);
    PlaylistSettings ps = {};
    const menu::ChoiceEffect e = menu::ApplyListChoice(c.id, c.value, ps, target);
    ExpectOnlyTheField(target.stateBytes, c);
    EXPECT_EQ(e.rowTextId, c.rowTextId);
    // The mirror image of the playlist menu: the bytes changed are the target's, and a commit
    // takes the place of telling the engine. A refused value or a row id commits as well.
    EXPECT_TRUE(e.commit) << "every id of the one-item menu commits";
    EXPECT_FALSE(e.postItemSettings);
}

// Byte 0 holds the mode in bits 0 to 2 and the option in bits 4 and 5: mode 0x0A is cut to 2 and
// turns 0xF8 into 0xFA, option 2 is shifted to 0x20 and turns 0xCF into 0xEF. Speed and rate share
// byte 1, but speed takes all eight bits and rate only the lower seven, so 0xFF ends as 0x7F.
// Lists 45 and 51 both write the play time at bytes 8 to 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneItemListChoices,
    testing::Values(
        ChoiceCase{"ModeKeepsTheOtherBits", 39, 0x0A, 0, 1, 0xF8, 0xFA, 38},
        ChoiceCase{"Speed", 41, 150, 1, 1, 0x00, 150, 40},
        ChoiceCase{"Quality", 43, 0x50, 4, 1, 0x00, 0x50, 42},
        ChoiceCase{"PlayTime", 45, 600, 8, 4, 0, 600, 44},
        ChoiceCase{"TimedKeepsBits2To7", 49, 1, 2, 1, 0xFC, 0xFD, 48},
        ChoiceCase{"TimedCutToItsBits", 49, 6, 2, 1, 0x80, 0x82, 48},
        ChoiceCase{"VideoPlayTime", 51, 900, 8, 4, 30, 900, 50},
        ChoiceCase{"RateKeepsBit7", 53, 30, 1, 1, 0x80, 0x9E, 52},
        ChoiceCase{"RateNeverSetsBit7", 53, 0xFF, 1, 1, 0x00, 0x7F, 52},
        ChoiceCase{"OptionKeepsTheMode", 55, 2, 0, 1, 0xCF, 0xEF, 54},
        ChoiceCase{"OptionCutToItsBits", 55, 7, 0, 1, 0x00, 0x30, 54},
        ChoiceCase{"NegativeChangesNothing", 41, -1, 1, 1, 0x64, 0x64, 0},
        ChoiceCase{"ARowIdChangesNothing", 40, 2, 1, 1, 0x64, 0x64, 0}),
    [](const auto& info) { return info.param.name; });

TEST(MenuChoices, OneItemChoicesAreRefusedForSeveralItems) {
    menu::MenuTarget target;
    target.multi = 1;
    PlaylistSettings ps = {};
    for (int32_t id : {39, 41, 45, 53, 55}) {
        const menu::ChoiceEffect e = menu::ApplyListChoice(id, 2, ps, target);
        EXPECT_FALSE(e.commit) << id;
        EXPECT_EQ(e.rowTextId, 0) << id;
    }
    menu::ItemRecordBits item;
    EXPECT_FALSE(menu::ApplyCheckbox(47, 1, ps, target, item).commit);
    EXPECT_FALSE(menu::ApplyTurnFlip(5, target).commit);
    // The lists, the box and the turn all worked on this one target, so a single look at the end
    // covers every call.
    for (uint8_t b : target.stateBytes) EXPECT_EQ(b, 0);
}

TEST(MenuChoices, SeveralItemChoicesAreKeptUntilTheClose) {
    struct Case {
        int32_t list;
        menu::PendingValue slot;
        int32_t value;
    };
    const Case cases[] = {
        {59, menu::kPendingMode, 2},        {61, menu::kPendingSpeed, 125},   {63, menu::kPendingQuality, 0x40},
        {65, menu::kPendingPlayTime, 600},  {67, menu::kPendingTimed, 2},     {69, menu::kPendingTurn, 18},
        {71, menu::kPendingFirstFlip, 2},   {73, menu::kPendingSecondFlip, 1}, {75, menu::kPendingRate, 30},
        {77, menu::kPendingOption, 1},
    };
    for (const Case& c : cases) {
        // A fresh target per case has -1, no choice, in its pending slots, so a value that lands
        // in the wrong slot shows.
        menu::MenuTarget target;
        target.multi = 1;
        PlaylistSettings ps = {};
        const menu::ChoiceEffect e = menu::ApplyListChoice(c.list, c.value, ps, target);
        for (int i = 0; i < menu::kPendingValues; ++i)
            EXPECT_EQ(target.pendingValues[i], i == c.slot ? c.value : -1) << c.list << " slot " << i;
        // A list's id follows its row's id directly: a choice in list 61 changes the text of row
        // 60.
        EXPECT_EQ(e.rowTextId, c.list - 1);
        EXPECT_FALSE(e.commit);
        EXPECT_FALSE(e.postItemSettings);
        // The mixed option takes the choice back.
        menu::ApplyListChoice(c.list, -1, ps, target);
        EXPECT_EQ(target.pendingValues[c.slot], -1);
        menu::ApplyListChoice(c.list, -7, ps, target);
        EXPECT_EQ(target.pendingValues[c.slot], -1) << "any negative value is no choice";
    }
    menu::MenuTarget target;
    target.multi = 1;
    PlaylistSettings ps = {};
    EXPECT_EQ(menu::ApplyListChoice(58, 3, ps, target).rowTextId, 0) << "a row id";
    for (int32_t v : target.pendingValues) EXPECT_EQ(v, -1);
}

TEST(MenuChoices, IdsOutsideTheMenusChangeNothing) {
    // These lie below the first menu, in the gaps between the playlist, one-item and several-item
    // ids, and above the last list, 77.
    for (int32_t id : {0, 1, 2, 3, 36, 37, 56, 57, 78, -1, 0x8009}) {
        PlaylistSettings ps = {};
        menu::MenuTarget target;
        const menu::ChoiceEffect e = menu::ApplyListChoice(id, 2, ps, target);
        EXPECT_EQ(e.rowTextId, 0) << id;
        EXPECT_FALSE(e.commit || e.postItemSettings || e.setRowStates) << id;
        const PlaylistSettings zero = {};
        EXPECT_EQ(memcmp(&ps, &zero, sizeof ps), 0) << id;
    }
}

TEST(MenuChoices, PlaylistCheckBoxesSetTheOptionBits) {
    struct Case {
        int32_t box, state;
        int offset;
        uint8_t before, after;
    };
    // Box 24 is bit 4 of byte 2 and box 32 is bit 4 of byte 3, so 0x03 becomes 0x13 and back. A
    // positive state such as 5 counts as checked, 0 and -1 as unchecked. Id 4 is no box: its byte
    // stays, but the engine is told all the same.
    const Case cases[] = {
        {24, 1, 2, 0x03, 0x13}, {24, 0, 2, 0x13, 0x03}, {24, 5, 2, 0x00, 0x10}, {24, -1, 2, 0xFF, 0xEF},
        {32, 1, 3, 0x05, 0x15}, {32, 0, 3, 0xFF, 0xEF}, {4, 1, 2, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        PlaylistSettings ps;
        memset(&ps, kBackground, sizeof ps);
        Bytes(ps)[c.offset] = c.before;
        menu::MenuTarget target;
        const menu::ChoiceEffect e = menu::ApplyCheckbox(c.box, c.state, ps, target, menu::ItemRecordBits{});
        for (int i = 0; i < static_cast<int>(sizeof ps); ++i)
            EXPECT_EQ(Bytes(ps)[i], i == c.offset ? c.after : kBackground) << c.box << "=" << c.state << " byte " << i;
        EXPECT_TRUE(e.postItemSettings);
        EXPECT_FALSE(e.commit);
    }
}

// Box 47: the video's own timed switch, so that it plays timed when checked.
TEST(MenuChoices, TheTimedBoxOfAVideo) {
    // The top two bits of the playlist's byte 1 say on (0x40), off (0x80) or automatic (0); in
    // automatic, flag 2 of the item decides for timed. The low two bits of the item's own byte 2
    // become 0 where the box agrees with that outcome, otherwise 1 for timed or 2 for not timed.
    struct Case {
        const char* name;
        uint8_t playlistByte1;
        uint8_t flags40;
        int32_t state;
        uint8_t before, after;
    };
    // With the playlist off, checking the box differs from it and stores 1 even though flag 2 is
    // set; unchecking agrees again and stores 0. In automatic without flag 2, state 7 counts as
    // checked and stores 1. Bits 2 to 7 pass through, so 0xFC becomes 0xFE.
    const Case cases[] = {
        {"playlist on, checked", 0x40, 0, 1, 0x02, 0x00},  {"playlist on, unchecked", 0x40, 0, 0, 0x00, 0x02},
        {"playlist off, checked", 0x80, 2, 1, 0x00, 0x01}, {"playlist off, unchecked", 0x80, 2, 0, 0x01, 0x00},
        {"auto, short, checked", 0x00, 2, 1, 0x03, 0x00},  {"auto, short, unchecked", 0x00, 2, 0, 0x00, 0x02},
        {"auto, long, checked", 0x00, 0, 7, 0x00, 0x01},   {"auto, long, unchecked", 0x00, 0, 0, 0x02, 0x00},
        {"a left-out node keeps its mark", 0x40, 0, 1, 0x83, 0x80},
        {"bits 2 to 7 stay", 0x40, 0, 0, 0xFC, 0xFE},
    };
    for (const Case& c : cases) {
        PlaylistSettings ps = {};
        ps.videoMode = c.playlistByte1;
        menu::MenuTarget target;
        memset(target.stateBytes, kBackground, 16);
        target.stateBytes[2] = c.before;
        menu::ItemRecordBits item;
        item.flags = c.flags40;
        const menu::ChoiceEffect e = menu::ApplyCheckbox(47, c.state, ps, target, item);
        EXPECT_EQ(target.stateBytes[2], c.after) << c.name;
        EXPECT_EQ(target.stateBytes[1], kBackground) << c.name;
        EXPECT_TRUE(e.commit) << c.name;
    }
    menu::MenuTarget target;
    PlaylistSettings ps = {};
    EXPECT_TRUE(menu::ApplyCheckbox(40, 1, ps, target, {}).commit) << "every box id of the one-item menu commits";
}

TEST(MenuChoices, TurnAndFlip) {
    // The low four bits are replaced and the rest kept: 0x1F3 is cut to 3 and turns 0xA0 into
    // 0xA3. A value of -1 leaves the byte at 0x37 but still commits.
    struct Case {
        int32_t value;
        uint8_t before, after;
    };
    // 5: a quarter turn and the first flip; only the low four bits are the
    // page's.
    for (const Case& c : {Case{5, 0x00, 0x05}, Case{0x1F3, 0xA0, 0xA3}, Case{0x0C, 0x53, 0x5C}, Case{-1, 0x37, 0x37}}) {
        menu::MenuTarget target;
        memset(target.stateBytes, kBackground, 16);
        target.stateBytes[1] = c.before;
        EXPECT_TRUE(menu::ApplyTurnFlip(c.value, target).commit);
        EXPECT_EQ(target.stateBytes[1], c.after) << c.value;
        EXPECT_EQ(target.stateBytes[0], kBackground);
        EXPECT_EQ(target.stateBytes[2], kBackground);
    }
}

// The reset clears the fields a menu sets, and nothing else.
TEST(MenuChoices, ResetClearsOnlyTheMenusFields) {
    // What is left of bytes that were all 0xFF. Byte 0 loses mode and option (0x37) and keeps
    // 0xC8, byte 2 loses the two timed bits, and quality and play time go entirely. The entry for
    // byte 1 is not used, as its result depends on the media and comes from the case.
    const uint8_t kept[16] = {0xC8, 0x00, 0xFC, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,
                              0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        bool gif;
        uint8_t byte1;
    };
    // For a GIF byte 1 holds the seven-bit rate, so bit 7 must survive; otherwise the byte is
    // cleared whole.
    for (const Case& c : {Case{false, 0x00}, Case{true, 0x80}}) {
        menu::SettingsBytes s;
        memset(s, 0xFF, 16);
        menu::ResetMenuFields(s, c.gif);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], i == 1 ? c.byte1 : kept[i]) << "gif " << c.gif << " byte " << i;
    }
    // A filled-in item: mode 1 with option 2, speed 150, timed 2 with bit 7 set, quality 0x50 and
    // play time 600 (0x58, 0x02). Only bit 7 of byte 2 may remain.
    menu::SettingsBytes s = {0x21, 0x96, 0x82, 0, 0x50, 0, 0, 0, 0x58, 0x02, 0, 0};
    menu::ResetMenuFields(s, false);
    const menu::SettingsBytes cleared = {0, 0, 0x80};
    EXPECT_EQ(memcmp(s, cleared, 16), 0) << "a left-out node stays left out";
    // Media bytes: 8 GIF, 9 animation; 1 video, 2 image, 3 audio, 4 web video.
    for (int media : {8, 9}) EXPECT_TRUE(menu::IsGifOrAnimation(static_cast<uint8_t>(media))) << media;
    for (int media : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_FALSE(menu::IsGifOrAnimation(static_cast<uint8_t>(media))) << media;
}

// `change` does to any settings bytes what `model` does.
void ExpectSameChange(const std::function<void(menu::SettingsBytes&)>& model, const menu::BitChange& change) {
    // The fixed seed gives the same 200 byte patterns in every run, so a failing round can be
    // repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        menu::SettingsBytes a, b;
        // Unsigned arithmetic wraps on overflow as this generator needs. The byte is taken from
        // bit 16 up because the low bits of such a generator repeat after a short period.
        for (uint8_t& x : a) x = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        memcpy(b, a, 16);
        model(a);
        change.Apply(b);
        ASSERT_EQ(memcmp(a, b, 16), 0) << "round " << round;
    }
}

TEST(MenuChoices, TheResetsBitChangeMakesTheSameChange) {
    // Both kinds are needed, since their masks differ in bit 7 of byte 1.
    for (bool gif : {false, true}) {
        SCOPED_TRACE(gif ? "GIF" : "video");
        ExpectSameChange([&](menu::SettingsBytes& s) { menu::ResetMenuFields(s, gif); }, menu::ResetChange(gif));
    }
}

TEST(MenuChoices, PendingValuesAreAnythingChosenForSeveralItems) {
    menu::MenuTarget target;
    target.multi = 1;
    EXPECT_FALSE(menu::HasPendingValues(target));
    target.pendingValues[menu::kPendingSecondFlip] = 0;
    EXPECT_TRUE(menu::HasPendingValues(target)) << "0 is a choice";
    // The slot still holds its 0; it is the target kind alone that makes it not count.
    target.multi = 0;
    EXPECT_FALSE(menu::HasPendingValues(target)) << "one item has nothing pending";
}

struct CloseCase {
    const char* name;
    // Slots not named here stay at -1. A flip value of 1 clears the flip's bit and 2 sets it, bit
    // 2 for the first flip and bit 3 for the second; of a turn value only the low two bits are
    // stored. Turn 18 with the first flip on thus gives 2 + 4, and 0xF0 becomes 0xF6.
    std::vector<std::pair<menu::PendingValue, int32_t>> chosen;
    menu::SettingsBytes before;
    menu::SettingsBytes after;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosingSeveralItems : public testing::TestWithParam<CloseCase> {};

TEST_P(ClosingSeveralItems, MergesTheChosenValues) {
    const CloseCase& c = GetParam();
    int32_t pending[menu::kPendingValues];
    // Must be -1 rather than 0: 0 is a real choice, and a zeroed array would clear every field the
    // menu sets.
    for (int32_t& v : pending) v = -1;
    for (const auto& choice : c.chosen) pending[choice.first] = choice.second;
    menu::SettingsBytes s;
    memcpy(s, c.before, 16);
    menu::ApplyPendingValues(pending, s);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], c.after[i]) << "byte " << i;
}

// The one-mask form a pass over many items uses makes the same change: of
// each case's bytes, and of any bytes at all.
TEST_P(ClosingSeveralItems, TheBitChangeMakesTheSameChange) {
    const CloseCase& c = GetParam();
    int32_t pending[menu::kPendingValues];
    for (int32_t& v : pending) v = -1;
    for (const auto& choice : c.chosen) pending[choice.first] = choice.second;
    // Built from the choices alone, before any settings bytes are seen, so one change can serve
    // many items.
    const menu::BitChange change = menu::PendingValuesChange(pending);
    menu::SettingsBytes s;
    memcpy(s, c.before, 16);
    change.Apply(s);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], c.after[i]) << "byte " << i;
    // Random bytes also reach bits that the case's own bytes leave at 0 or 1, where a wrong mask
    // could go unnoticed.
    ExpectSameChange([&](menu::SettingsBytes& s) { menu::ApplyPendingValues(pending, s); }, change);
}

// The order of the pairs in a case has no effect, because they go into slots first. In
// SpeedThenRate the speed 150 (0x96) is written to byte 1, then the rate 20 (0x14) replaces its
// lower seven bits, and the bit 7 left by the speed makes it 0x94. Play time 600 is 0x258, stored
// low byte first as 0x58, 0x02, 0, 0, with byte 12 left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingSeveralItems,
    testing::Values(
        CloseCase{"Nothing", {}, {0x12, 0x34, 0x56, 0x78, 0x9A}, {0x12, 0x34, 0x56, 0x78, 0x9A}},
        CloseCase{"TurnAndFirstFlipKeepTheOtherBits",
                  {{menu::kPendingTurn, 18}, {menu::kPendingFirstFlip, 2}},
                  {0x00, 0xF0, 0x00},
                  {0x00, 0xF6, 0x00}},
        CloseCase{"FlipsOff", {{menu::kPendingFirstFlip, 1}, {menu::kPendingSecondFlip, 1}}, {0, 0xFF}, {0, 0xF3}},
        CloseCase{"SecondFlipOn", {{menu::kPendingSecondFlip, 2}, {menu::kPendingTurn, 19}}, {0, 0x00}, {0, 0x0B}},
        CloseCase{"ModeKeepsTheOption", {{menu::kPendingMode, 3}}, {0xFF}, {0xFB}},
        CloseCase{"PlayTime", {{menu::kPendingPlayTime, 600}}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5},
                  {0, 0, 0, 0, 0, 0, 0, 0, 0x58, 0x02, 0, 0, 5}},
        CloseCase{"SpeedAndQuality", {{menu::kPendingSpeed, 150}, {menu::kPendingQuality, 0x50}},
                  {0, 0x11, 0, 0, 0x22}, {0, 150, 0, 0, 0x50}},
        CloseCase{"TimedKeepsBits2To7", {{menu::kPendingTimed, 2}}, {0, 0, 0x81}, {0, 0, 0x82}},
        CloseCase{"TimedCutToItsBits", {{menu::kPendingTimed, 7}}, {0, 0, 0x80}, {0, 0, 0x83}},
        CloseCase{"RateKeepsBit7", {{menu::kPendingRate, 30}}, {0, 0x80}, {0, 0x9E}},
        CloseCase{"RateNeverSetsBit7", {{menu::kPendingRate, 0xFF}}, {0, 0x00}, {0, 0x7F}},
        CloseCase{"OptionKeepsTheMode", {{menu::kPendingOption, 2}}, {0xCF}, {0xEF}},
        CloseCase{"OptionCutToItsBits", {{menu::kPendingOption, 7}}, {0x00}, {0x30}},
        // Speed comes before rate: the rate then merges into the new speed byte.
        CloseCase{"SpeedThenRate", {{menu::kPendingRate, 20}, {menu::kPendingSpeed, 150}}, {0}, {0, 0x94}},
        CloseCase{"ZeroFollowsThePlaylist", {{menu::kPendingMode, 0}, {menu::kPendingPlayTime, 0}},
                  {0x23, 0, 0, 0, 0, 0, 0, 0, 9}, {0x20}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
