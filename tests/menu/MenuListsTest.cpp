// The option lists: counts, the normalised current value, the options and
// their texts; and the value texts the rows show.
#include <gtest/gtest.h>

#include <cstring>

#include "MenuFixture.h"

namespace {

using mt::MenuTest;
using mt::Record;
using mt::RecordingSink;
using Ints = std::vector<int32_t>;
using WTexts = std::vector<std::wstring>;

// Chooses the builder that NumberLists calls. A further list needs an enumerator here and a case
// in that test's switch.
enum class List { kMode, kSpeed, kPlayTime, kRate };

// One builder call and the list it must give. The count is the number of fixed options, plus one
// for inherit (value 0), plus one for mixed (value -1), and for the mode list two more with
// modes45. EveryOption below gives 3 + 1 + 2 + 1 = 7.
struct ListCase {
    // The lambdas below turn this into the last part of the gtest test name, so it must be made of
    // letters and digits and be unique within its instantiation.
    const char* name;
    List list;
    // The raw setting handed to the builder. It may lie outside the options, such as rate 14 or
    // speed 240.
    int32_t current;
    // Only AddModeList takes modes45, so the rows of the other lists leave it false.
    bool inherit, modes45, mixed;
    int32_t count;
    int32_t shown;  // the current value the list carries
    // In the order they must appear. Play-time rows hold a single value, because the test reads
    // just at(0) for them.
    Ints values;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ListCase. A
// failure then prints the case's name instead of the bytes of the object.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// Four instantiations below share this suite's one test body, each with its own rows. MenuTest
// supplies the texts that the builders read.
class NumberLists : public MenuTest, public testing::WithParamInterface<ListCase> {};

// Count, current value and the option values of the mode, speed, play-time
// and rate lists (for play times only the first option: the table follows).
TEST_P(NumberLists, CountCurrentAndOptions) {
    const ListCase& c = GetParam();
    RecordingSink sink;
    switch (c.list) {
    // The id is the caller's choice here and has to come back unchanged in the record.
    case List::kMode: menu::AddModeList(sink, texts, 39, c.current, c.inherit, c.modes45, c.mixed); break;
    case List::kSpeed: menu::AddSpeedList(sink, texts, 39, c.current, c.inherit, c.mixed); break;
    case List::kPlayTime: menu::AddPlayTimeList(sink, texts, 39, c.current, c.inherit, c.mixed); break;
    case List::kRate: menu::AddRateList(sink, texts, 39, c.current, c.inherit, c.mixed); break;
    }
    const Record list = OnlyList(sink);
    EXPECT_EQ(list.id, 39);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.current, c.shown);
    // The ASSERT comes before the index because options[0] on an empty vector would be undefined
    // behaviour and end the whole run, not just this case.
    if (c.list == List::kPlayTime) {
        ASSERT_FALSE(list.options.empty());
        EXPECT_EQ(list.options[0].value, c.values.at(0));
    } else {
        EXPECT_EQ(Values(list), c.values);
    }
}

// A current value with no option falls back to 1: 0 without inherit, 4 without modes45, and 6 even
// with modes45. Mixed switches this off, so 5 stays 5 although the options then stop at 3.
INSTANTIATE_TEST_SUITE_P(
    Modes, NumberLists,
    testing::Values(ListCase{"InheritKeepsZero", List::kMode, 0, true, false, false, 4, 0, {0, 1, 2, 3}},
                    ListCase{"ZeroWithoutInheritShowsOne", List::kMode, 0, false, false, false, 3, 1, {1, 2, 3}},
                    ListCase{"FourWithoutModes45ShowsOne", List::kMode, 4, true, false, false, 4, 1, {0, 1, 2, 3}},
                    ListCase{"FourWithModes45Stays", List::kMode, 4, true, true, false, 6, 4, {0, 1, 2, 3, 4, 5}},
                    ListCase{"AboveFiveShowsOne", List::kMode, 6, true, true, false, 6, 1, {0, 1, 2, 3, 4, 5}},
                    ListCase{"MixedLeavesTheValue", List::kMode, 5, true, false, true, 5, 5, {-1, 0, 1, 2, 3}},
                    ListCase{"EveryOption", List::kMode, -1, true, true, true, 7, -1, {-1, 0, 1, 2, 3, 4, 5}}),
    [](const auto& info) { return info.param.name; });

// With the three flags on, the texts must stand in the order of the values -1, 0, 1 to 5, so Mixed
// and the inherit text come before the modes.
TEST_F(MenuTest, ModeListTexts) {
    RecordingSink sink;
    menu::AddModeList(sink, texts, 59, -1, true, true, true);
    EXPECT_EQ(Texts(OnlyList(sink)), (WTexts{L"Mixed", L"As playlist", L"Plain", L"Zoom", L"Pan", L"Tile", L"Slide"}));
}

// Percentages of normal speed in steps of 25. The list shows 25 as 0.25 and 100 as Normal.
const Ints kSpeeds = {25, 50, 75, 100, 125, 150, 175, 200};

// Values between two steps go down to the lower one (130 gives 125), values above the range become
// 200 and values below it 25. Zero without inherit means 100. Mixed leaves -1 alone and adds two
// options with inherit: 8 + 2 = 10.
INSTANTIATE_TEST_SUITE_P(
    Speeds, NumberLists,
    testing::Values(ListCase{"ZeroWithoutInheritIsNormal", List::kSpeed, 0, false, false, false, 8, 100, kSpeeds},
                    ListCase{"ZeroWithInheritStays", List::kSpeed, 0, true, false, false, 9,
                             0, {0, 25, 50, 75, 100, 125, 150, 175, 200}},
                    ListCase{"TenRoundsUpTo25", List::kSpeed, 10, false, false, false, 8, 25, kSpeeds},
                    ListCase{"130RoundsDownTo125", List::kSpeed, 130, false, false, false, 8, 125, kSpeeds},
                    ListCase{"240IsAtMost200", List::kSpeed, 240, false, false, false, 8, 200, kSpeeds},
                    ListCase{"MixedLeavesMinusOne", List::kSpeed, -1, true, false, true, 10,
                             -1, {-1, 0, 25, 50, 75, 100, 125, 150, 175, 200}}),
    [](const auto& info) { return info.param.name; });

// The factor is the percentage divided by 100 without trailing zeros, so 50 reads 0.5 and 200
// reads 2. Only 100 is replaced by a word.
TEST_F(MenuTest, SpeedOptionsAreFactorsAndNormal) {
    RecordingSink sink;
    menu::AddSpeedList(sink, texts, 7, 100, false, false);
    EXPECT_EQ(Texts(OnlyList(sink)),
              (WTexts{L"0.25", L"0.5", L"0.75", L"Normal", L"1.25", L"1.5", L"1.75", L"2"}));
}

// Unlike speeds and rates, a play time other than zero is not moved to an option: 45 stays 45
// although the list has 30 and 60. Zero becomes 300 only when neither inherit nor mixed is set.
INSTANTIATE_TEST_SUITE_P(
    PlayTimes, NumberLists,
    testing::Values(ListCase{"FortyFiveStaysFortyFive", List::kPlayTime, 45, true, false, false, 21, 45, {0}},
                    ListCase{"ZeroWithoutInheritIs300", List::kPlayTime, 0, false, false, false, 20, 300, {10}},
                    ListCase{"ZeroWithInheritStays", List::kPlayTime, 0, true, false, false, 21, 0, {0}},
                    ListCase{"ZeroWithMixedStays", List::kPlayTime, 0, false, false, true, 21, 0, {-1}},
                    ListCase{"MixedAndInherit", List::kPlayTime, -1, true, false, true, 22, -1, {-1}}),
    [](const auto& info) { return info.param.name; });

// The values are seconds, rising from 10 to 31536000, which is 365 days of 86400 seconds. Texts
// and values are compared in the same order, so swapping two texts in the table fails here.
TEST_F(MenuTest, PlayTimeOptionsAreTheTwentyTimesWithTheirTexts) {
    RecordingSink sink;
    menu::AddPlayTimeList(sink, texts, 13, 300, false, false);
    const Record list = OnlyList(sink);
    EXPECT_EQ(Values(list), (Ints{10, 15, 20, 30, 60, 120, 180, 300, 600, 900, 1200, 1800, 3600, 7200, 10800, 14400,
                                  21600, 43200, 86400, 31536000}));
    EXPECT_EQ(Texts(list), (WTexts{L"10 s", L"15 s", L"20 s", L"30 s", L"1 min", L"2 min", L"3 min", L"5 min",
                                   L"10 min", L"15 min", L"20 min", L"30 min", L"1 h", L"2 h", L"3 h", L"4 h", L"6 h",
                                   L"12 h", L"1 day", L"1 year"}));
}

// 127 stands for the normal rate: the list shows it as Normal instead of a number with a unit.
const Ints kRates = {15, 20, 30, 60, 127};

// A rate goes down to the nearest option: 19 gives 15 and 59 gives 30. Below 15 and above 60 it
// becomes 127. Bit 7 is dropped first, so 0x80 | 30 = 158 counts as 30. With mixed, neither step
// runs: 200 stays 200, where masking would have left 72 and rounding 127.
INSTANTIATE_TEST_SUITE_P(
    Rates, NumberLists,
    testing::Values(ListCase{"ZeroWithoutInheritIs127", List::kRate, 0, false, false, false, 5, 127, kRates},
                    ListCase{"ZeroWithInheritStays", List::kRate, 0, true, false, false, 6, 0, {0, 15, 20, 30, 60, 127}},
                    ListCase{"FourteenIs127", List::kRate, 14, false, false, false, 5, 127, kRates},
                    ListCase{"NineteenIs15", List::kRate, 19, false, false, false, 5, 15, kRates},
                    ListCase{"TwentyFiveIs20", List::kRate, 25, false, false, false, 5, 20, kRates},
                    ListCase{"FiftyNineIs30", List::kRate, 59, false, false, false, 5, 30, kRates},
                    ListCase{"SixtyStays", List::kRate, 60, false, false, false, 5, 60, kRates},
                    ListCase{"SixtyOneIs127", List::kRate, 61, false, false, false, 5, 127, kRates},
                    ListCase{"BitSevenIsNoPartOfTheRate", List::kRate, 0x80 | 30, true, false, false, 6,
                             30, {0, 15, 20, 30, 60, 127}},
                    ListCase{"MixedLeavesTheValue", List::kRate, 200, true, false, true, 7, 200, {-1, 0, 15, 20, 30, 60, 127}}),
    [](const auto& info) { return info.param.name; });

// The number and the unit are joined with a space for the four real rates. The option for 127
// takes the same word that speed 100 does.
TEST_F(MenuTest, RateOptionTextsCarryTheUnit) {
    RecordingSink sink;
    menu::AddRateList(sink, texts, 35, 60, false, false);
    EXPECT_EQ(Texts(OnlyList(sink)), (WTexts{L"15 fps", L"20 fps", L"30 fps", L"60 fps", L"Normal"}));
}

// These lists take fewer flags, so each case wraps its own call. The turn builder is given no id
// and writes 69 itself; the other three are handed theirs.
TEST_F(MenuTest, OptionTimedTurnAndFlipLists) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture. All they need must come
        // in through the sink and the texts.
        void (*add)(RecordingSink&, const menu::MenuTexts&);
        int32_t id, count, current;
        // The codes for on and off differ between lists. In the option and flip lists 1 is Off and
        // 2 is On; in the timed list 1 is On and 2 is Off, which is why its order is 0, 2, 1.
        // Turns are 16 plus the number of quarter turns, so 18 is 180 degrees.
        Ints values;
        WTexts optionTexts;
    };
    const Case cases[] = {
        {"option", [](RecordingSink& s, const menu::MenuTexts& t) { menu::AddOptionList(s, t, 55, 2, false); }, 55, 3,
         2, {0, 1, 2}, {L"As playlist", L"Off", L"On"}},
        {"option mixed", [](RecordingSink& s, const menu::MenuTexts& t) { menu::AddOptionList(s, t, 77, -1, true); },
         77, 4, -1, {-1, 0, 1, 2}, {L"Mixed", L"As playlist", L"Off", L"On"}},
        {"timed", [](RecordingSink& s, const menu::MenuTexts& t) { menu::AddTimedList(s, t, 49, 1, false); }, 49, 3, 1,
         {0, 2, 1}, {L"Auto", L"Off", L"On"}},
        {"timed mixed", [](RecordingSink& s, const menu::MenuTexts& t) { menu::AddTimedList(s, t, 67, -1, true); }, 67,
         4, -1, {-1, 0, 2, 1}, {L"Mixed", L"Auto", L"Off", L"On"}},
        {"turn", [](RecordingSink& s, const menu::MenuTexts& t) { menu::AddTurnList(s, t, 18); }, 69, 5, 18,
         {-1, 16, 17, 18, 19}, {L"Mixed", L"0\u00B0", L"90\u00B0", L"180\u00B0", L"-90\u00B0"}},
        {"flip", [](RecordingSink& s, const menu::MenuTexts& t) { menu::AddFlipList(s, t, 71, -1); }, 71, 3, -1,
         {-1, 1, 2}, {L"Mixed", L"Off", L"On"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sink keeps all it is given, so each case needs a new one for its list to be the only
        // record.
        RecordingSink sink;
        c.add(sink, texts);
        const Record list = OnlyList(sink);
        EXPECT_EQ(list.id, c.id);
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(list.current, c.current);
        EXPECT_EQ(Values(list), c.values);
        EXPECT_EQ(Texts(list), c.optionTexts);
    }
}

// The key of a quality is the high half of the quality byte with the low half zero, from 0x80 down
// to 0x10. Keys and labels are paired by position, so both vectors must change together.
const Ints kQualityKeys = {128, 112, 96, 80, 64, 48, 32, 16};
const WTexts kQualityLabels = {L"8k", L"4k", L"1440p", L"1080p", L"720p", L"480p", L"360p", L"240p"};

// The builder gets no id and no flags: it writes id 20 and offers Auto, value 0, followed by the
// eight qualities, nine options in all.
TEST_F(MenuTest, PlaylistQualityListOffersAutoAndEveryQuality) {
    struct Case {
        int32_t byte, shown;
    };
    // The low half of the byte is ignored, so 0x5F shows 80 just as 0x50 does. A high half above 8
    // names no quality and falls back to 0, Auto.
    for (const Case& c : {Case{0, 0}, Case{0x50, 80}, Case{0x5F, 80}, Case{0x80, 128}, Case{0x90, 0}, Case{0xF0, 0}}) {
        SCOPED_TRACE(c.byte);
        RecordingSink sink;
        menu::AddDefaultQualityList(sink, texts, c.byte);
        const Record list = OnlyList(sink);
        EXPECT_EQ(list.id, 20);
        EXPECT_EQ(list.count, 9);
        EXPECT_EQ(list.current, c.shown);
        Ints values = {0};
        values.insert(values.end(), kQualityKeys.begin(), kQualityKeys.end());
        WTexts labels = {L"Auto"};
        labels.insert(labels.end(), kQualityLabels.begin(), kQualityLabels.end());
        EXPECT_EQ(Values(list), values);
        EXPECT_EQ(Texts(list), labels);
    }
}

// The current value does not depend on the offered heights. In the last case 0x40 shows 64
// although the list holds only the value 0.
TEST_F(MenuTest, ItemQualityListOffersWhatThePlayingVideoOffers) {
    struct Case {
        const char* name;
        // Lowest and highest height on offer, both included: with 360 to 1080 the options 1080p
        // (80) and 360p (32) are both present. A range of 0 to 0 leaves just the inherit option,
        // and so does 500 to 700, which falls between 480 and 720.
        menu::HeightRange offered;
        int32_t byte;
        int32_t shown;
        Ints values;
    };
    const Case cases[] = {
        {"nothing reported", {0, 0}, 0x50, 80, {0}},
        {"360 to 1080", {360, 1080}, 0x5A, 80, {0, 80, 64, 48, 32}},
        {"every height", {240, 4320}, 0, 0, {0, 128, 112, 96, 80, 64, 48, 32, 16}},
        {"a range between two heights", {500, 700}, 0x40, 64, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        menu::AddQualityList(sink, texts, 43, c.byte, false, c.offered);
        const Record list = OnlyList(sink);
        EXPECT_EQ(list.count, static_cast<int32_t>(c.values.size()));
        EXPECT_EQ(list.current, c.shown);
        EXPECT_EQ(Values(list), c.values);
        EXPECT_EQ(list.options[0].text, L"As playlist");
    }
}

// For several items the range is not applied: even 0 to 0 gives Mixed, the inherit option and all
// eight qualities, 2 + 8 = 10.
TEST_F(MenuTest, SeveralItemsQualityListHasTenOptionsWhateverIsOffered) {
    RecordingSink sink;
    menu::AddQualityList(sink, texts, 63, -1, true, menu::HeightRange{0, 0});
    const Record list = OnlyList(sink);
    EXPECT_EQ(list.count, 10);
    EXPECT_EQ(list.current, -1);
    Ints values = {-1, 0};
    values.insert(values.end(), kQualityKeys.begin(), kQualityKeys.end());
    WTexts labels = {L"Mixed", L"As playlist"};
    labels.insert(labels.end(), kQualityLabels.begin(), kQualityLabels.end());
    EXPECT_EQ(Values(list), values);
    EXPECT_EQ(Texts(list), labels);
}

// Value texts, by the rules of each setting.
enum class Setting { kMode, kSpeed, kRate, kQuality };
// modes45 comes last and has a default, so just the rows that need it spell it out. The test
// passes it to ModeText alone.
struct TextCase {
    Setting setting;
    int32_t value;
    bool inherit;
    const wchar_t* shown;
    bool modes45 = false;
};

// In these rows inherit makes a difference only when the value comes down to 0: it then gives the
// playlist text instead of the setting's default, which is Plain, Normal or Auto.
TEST_F(MenuTest, ValueTexts) {
    using S = Setting;
    // Modes are read from the low byte, so 0x103 is mode 3, Pan, and 0x100 is 0. Rates lose bit 7:
    // 0x9E is 158, less 128 is 30. The speed text differs from the speed list below 25: 24 reads
    // Normal here, while the list turns 10 into 25.
    const TextCase cases[] = {
        {S::kMode, 0, true, L"As playlist"},      {S::kMode, 0, false, L"Plain"},
        {S::kMode, 2, true, L"Zoom"},             {S::kMode, 4, true, L"Tile", true},
        {S::kMode, 4, true, L"Plain"},            {S::kMode, 5, false, L"Plain"},
        {S::kMode, 7, true, L"Plain", true},      {S::kMode, 0x103, true, L"Pan"},
        {S::kMode, 0x100, true, L"As playlist"},
        {S::kSpeed, 0, true, L"As playlist"},     {S::kSpeed, 0, false, L"Normal"},
        {S::kSpeed, 24, false, L"Normal"},        {S::kSpeed, 100, true, L"Normal"},
        {S::kSpeed, 110, true, L"Normal"},        {S::kSpeed, 25, true, L"0.25"},
        {S::kSpeed, 50, true, L"0.5"},            {S::kSpeed, 75, true, L"0.75"},
        {S::kSpeed, 130, true, L"1.25"},          {S::kSpeed, 175, true, L"1.75"},
        {S::kSpeed, 225, true, L"2"},             {S::kSpeed, 255, true, L"2"},
        {S::kRate, 0, true, L"As playlist"},      {S::kRate, 0, false, L"Normal"},
        {S::kRate, 14, true, L"Normal"},          {S::kRate, 15, true, L"15 fps"},
        {S::kRate, 19, true, L"15 fps"},          {S::kRate, 25, true, L"20 fps"},
        {S::kRate, 59, true, L"30 fps"},          {S::kRate, 60, true, L"60 fps"},
        {S::kRate, 61, true, L"Normal"},          {S::kRate, 127, true, L"Normal"},
        {S::kRate, 0x9E, true, L"30 fps"},        {S::kRate, 0x80, true, L"As playlist"},
        {S::kQuality, 0, true, L"As playlist"},   {S::kQuality, 0, false, L"Auto"},
        {S::kQuality, 0x50, true, L"1080p"},      {S::kQuality, 0x5F, true, L"1080p"},
        {S::kQuality, 0x80, false, L"8k"},        {S::kQuality, 0x90, true, L"Auto"},
        {S::kQuality, 0x0F, true, L"Auto"},
    };
    for (const TextCase& c : cases) {
        const wchar_t* text = nullptr;
        // Speed, rate and quality are all handed the fixture's one buffer, so each text is
        // compared before the next call gets that buffer again.
        switch (c.setting) {
        case S::kMode: text = menu::ModeText(texts, c.value, c.inherit, c.modes45); break;
        case S::kSpeed: text = menu::SpeedText(texts, buffer, c.value, c.inherit); break;
        case S::kRate: text = menu::RateText(texts, buffer, c.value, c.inherit); break;
        case S::kQuality: text = menu::QualityText(texts, buffer, c.value, c.inherit); break;
        }
        EXPECT_EQ(Shown(text), c.shown) << "setting " << static_cast<int>(c.setting) << " value " << c.value
                                        << " inherit " << c.inherit;
    }
}

// Play times go up to the next of the twenty, not down as speeds and rates do: 1 reads 10 s, 45
// reads 1 min and 86401 reads 1 year. Zero without inherit reads as 300 seconds, 5 min.
TEST_F(MenuTest, PlayTimeTexts) {
    struct Case {
        // Unsigned, so 0xFFFFFFFF is a very long time and not -1.
        uint32_t seconds;
        bool inherit;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {0, true, L"As playlist"}, {0, false, L"5 min"},   {1, true, L"10 s"},         {45, true, L"1 min"},
        {600, true, L"10 min"},    {601, true, L"15 min"}, {86401, true, L"1 year"},   {31536000, true, L"1 year"},
        // Beyond the longest play time: the longest text, never none.
        {31536001, true, L"1 year"}, {0xFFFFFFFFu, false, L"1 year"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(menu::PlayTimeText(texts, c.seconds, c.inherit)), c.shown) << c.seconds;
}

// Values outside 1 and 2 fall back to the inherit text for an option and to Auto for a timed
// setting.
TEST_F(MenuTest, OptionAndTimedTexts) {
    EXPECT_EQ(Shown(menu::OptionText(texts, 1)), L"Off");
    EXPECT_EQ(Shown(menu::OptionText(texts, 2)), L"On");
    EXPECT_EQ(Shown(menu::OptionText(texts, 0)), L"As playlist");
    EXPECT_EQ(Shown(menu::OptionText(texts, 3)), L"As playlist");
    // On and Off are the other way round from OptionText. 0xC2 reads the same as 2, so its two top
    // bits play no part in the text.
    const std::pair<int32_t, const wchar_t*> timed[] = {{0, L"Auto"}, {1, L"On"}, {2, L"Off"}, {3, L"Auto"},
                                                        {0xC2, L"Off"}};
    for (const auto& c : timed) EXPECT_EQ(Shown(menu::TimedText(texts, c.first)), c.second) << c.first;
}

// Tables without some of the texts: a missing value text is none (the row's
// placeholder), a missing option text an empty text, a missing unit no
// "(null)".
class MenuWithoutSomeTexts : public MenuTest {
protected:
    // The table leaves out Mode2, the inherit text, the play times and the rate unit, each of
    // which the test below asks for.
    MenuWithoutSomeTexts() : MenuTest("[Menu]\nMode1 = Plain\nMode3 = Pan\nNormal = Normal\n") {}
};

TEST_F(MenuWithoutSomeTexts, MissingTextsAreNoneOrEmpty) {
    EXPECT_EQ(menu::ModeText(texts, 2, true, false), nullptr);
    EXPECT_EQ(menu::PlayTimeText(texts, 45, true), nullptr);
    // The number and its space remain when the unit is missing, so the text ends in a blank.
    EXPECT_EQ(Shown(menu::RateText(texts, buffer, 20, true)), L"20 ");
    RecordingSink sink;
    // RecordingSink stores a null text as an empty one, so the missing texts of options 0 and 2
    // arrive as empty strings and the options after them keep their places.
    menu::AddModeList(sink, texts, 39, 2, true, false, false);
    EXPECT_EQ(Texts(OnlyList(sink)), (WTexts{L"", L"Plain", L"", L"Pan"}));
}

}  // namespace
