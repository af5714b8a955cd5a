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

struct ListCase {
    const char* name;
    int32_t current;
    bool inherit, modes45, mixed;
    int32_t count;
    int32_t shown;  // the current value the list carries
    Ints values;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ModeLists : public MenuTest, public testing::WithParamInterface<ListCase> {};

TEST_P(ModeLists, CountCurrentAndOptions) {
    const ListCase& c = GetParam();
    RecordingSink sink;
    menu::AddModeList(sink, texts, 39, c.current, c.inherit, c.modes45, c.mixed);
    const Record list = OnlyList(sink);
    EXPECT_EQ(list.id, 39);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.current, c.shown);
    EXPECT_EQ(Values(list), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModeLists,
    testing::Values(ListCase{"InheritKeepsZero", 0, true, false, false, 4, 0, {0, 1, 2, 3}},
                    ListCase{"ZeroWithoutInheritShowsOne", 0, false, false, false, 3, 1, {1, 2, 3}},
                    ListCase{"FourWithoutModes45ShowsOne", 4, true, false, false, 4, 1, {0, 1, 2, 3}},
                    ListCase{"FourWithModes45Stays", 4, true, true, false, 6, 4, {0, 1, 2, 3, 4, 5}},
                    ListCase{"AboveFiveShowsOne", 6, true, true, false, 6, 1, {0, 1, 2, 3, 4, 5}},
                    ListCase{"MixedLeavesTheValue", 5, true, false, true, 5, 5, {-1, 0, 1, 2, 3}},
                    ListCase{"EveryOption", -1, true, true, true, 7, -1, {-1, 0, 1, 2, 3, 4, 5}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MenuTest, ModeListTexts) {
    RecordingSink sink;
    menu::AddModeList(sink, texts, 59, -1, true, true, true);
    EXPECT_EQ(Texts(OnlyList(sink)), (WTexts{L"Mixed", L"As playlist", L"Plain", L"Zoom", L"Pan", L"Tile", L"Slide"}));
}

class SpeedLists : public MenuTest, public testing::WithParamInterface<ListCase> {};

TEST_P(SpeedLists, CountAndCurrent) {
    const ListCase& c = GetParam();
    RecordingSink sink;
    menu::AddSpeedList(sink, texts, 41, c.current, c.inherit, c.mixed);
    const Record list = OnlyList(sink);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.current, c.shown);
    EXPECT_EQ(Values(list), c.values);
}

const Ints kSpeeds = {25, 50, 75, 100, 125, 150, 175, 200};

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedLists,
    testing::Values(ListCase{"ZeroWithoutInheritIsNormal", 0, false, false, false, 8, 100, kSpeeds},
                    ListCase{"ZeroWithInheritStays", 0, true, false, false, 9,
                             0, {0, 25, 50, 75, 100, 125, 150, 175, 200}},
                    ListCase{"TenRoundsUpTo25", 10, false, false, false, 8, 25, kSpeeds},
                    ListCase{"130RoundsDownTo125", 130, false, false, false, 8, 125, kSpeeds},
                    ListCase{"240IsAtMost200", 240, false, false, false, 8, 200, kSpeeds},
                    ListCase{"MixedLeavesMinusOne", -1, true, false, true, 10,
                             -1, {-1, 0, 25, 50, 75, 100, 125, 150, 175, 200}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MenuTest, SpeedOptionsAreFactorsAndNormal) {
    RecordingSink sink;
    menu::AddSpeedList(sink, texts, 7, 100, false, false);
    EXPECT_EQ(Texts(OnlyList(sink)),
              (WTexts{L"0.25", L"0.5", L"0.75", L"Normal", L"1.25", L"1.5", L"1.75", L"2"}));
}

class PlayTimeLists : public MenuTest, public testing::WithParamInterface<ListCase> {};

TEST_P(PlayTimeLists, CountAndCurrent) {
    const ListCase& c = GetParam();
    RecordingSink sink;
    menu::AddPlayTimeList(sink, texts, 45, c.current, c.inherit, c.mixed);
    const Record list = OnlyList(sink);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.current, c.shown);
    ASSERT_FALSE(list.options.empty());
    EXPECT_EQ(list.options[0].value, c.values[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayTimeLists,
    testing::Values(ListCase{"FortyFiveStaysFortyFive", 45, true, false, false, 21, 45, {0}},
                    ListCase{"ZeroWithoutInheritIs300", 0, false, false, false, 20, 300, {10}},
                    ListCase{"ZeroWithInheritStays", 0, true, false, false, 21, 0, {0}},
                    ListCase{"ZeroWithMixedStays", 0, false, false, true, 21, 0, {-1}},
                    ListCase{"MixedAndInherit", -1, true, false, true, 22, -1, {-1}}),
    [](const auto& info) { return info.param.name; });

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

class RateLists : public MenuTest, public testing::WithParamInterface<ListCase> {};

TEST_P(RateLists, CountAndCurrent) {
    const ListCase& c = GetParam();
    RecordingSink sink;
    menu::AddRateList(sink, texts, 53, c.current, c.inherit, c.mixed);
    const Record list = OnlyList(sink);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.current, c.shown);
    EXPECT_EQ(Values(list), c.values);
}

const Ints kRates = {15, 20, 30, 60, 127};

INSTANTIATE_TEST_SUITE_P(
    Cases, RateLists,
    testing::Values(ListCase{"ZeroWithoutInheritIs127", 0, false, false, false, 5, 127, kRates},
                    ListCase{"ZeroWithInheritStays", 0, true, false, false, 6, 0, {0, 15, 20, 30, 60, 127}},
                    ListCase{"FourteenIs127", 14, false, false, false, 5, 127, kRates},
                    ListCase{"NineteenIs15", 19, false, false, false, 5, 15, kRates},
                    ListCase{"TwentyFiveIs20", 25, false, false, false, 5, 20, kRates},
                    ListCase{"FiftyNineIs30", 59, false, false, false, 5, 30, kRates},
                    ListCase{"SixtyStays", 60, false, false, false, 5, 60, kRates},
                    ListCase{"SixtyOneIs127", 61, false, false, false, 5, 127, kRates},
                    ListCase{"BitSevenIsNoPartOfTheRate", 0x80 | 30, true, false, false, 6,
                             30, {0, 15, 20, 30, 60, 127}},
                    ListCase{"MixedLeavesTheValue", 200, true, false, true, 7, 200, {-1, 0, 15, 20, 30, 60, 127}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MenuTest, RateOptionTextsCarryTheUnit) {
    RecordingSink sink;
    menu::AddRateList(sink, texts, 35, 60, false, false);
    EXPECT_EQ(Texts(OnlyList(sink)), (WTexts{L"15 fps", L"20 fps", L"30 fps", L"60 fps", L"Normal"}));
}

TEST_F(MenuTest, OptionTimedTurnAndFlipLists) {
    struct Case {
        const char* name;
        void (*add)(RecordingSink&, const menu::MenuTexts&);
        int32_t id, count, current;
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

const Ints kQualityKeys = {128, 112, 96, 80, 64, 48, 32, 16};
const WTexts kQualityLabels = {L"8k", L"4k", L"1440p", L"1080p", L"720p", L"480p", L"360p", L"240p"};

TEST_F(MenuTest, PlaylistQualityListOffersAutoAndEveryQuality) {
    struct Case {
        int32_t byte, shown;
    };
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

TEST_F(MenuTest, ItemQualityListOffersWhatThePlayingVideoOffers) {
    struct Case {
        const char* name;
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
struct TextCase {
    const char* name;
    int32_t value;
    bool inherit;
    bool modes45;
    const wchar_t* shown;
};

TEST_F(MenuTest, ModeTexts) {
    const TextCase cases[] = {
        {"inherit", 0, true, false, L"As playlist"},   {"zero as one", 0, false, false, L"Plain"},
        {"two", 2, true, false, L"Zoom"},              {"four with 4 and 5", 4, true, true, L"Tile"},
        {"four without", 4, true, false, L"Plain"},    {"five without", 5, false, false, L"Plain"},
        {"above five", 7, true, true, L"Plain"},       {"low byte only", 0x103, true, false, L"Pan"},
        {"low byte zero", 0x100, true, false, L"As playlist"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Shown(menu::ModeText(texts, c.value, c.inherit, c.modes45)), c.shown) << c.name;
}

TEST_F(MenuTest, SpeedTexts) {
    const TextCase cases[] = {
        {"inherit", 0, true, false, L"As playlist"}, {"zero", 0, false, false, L"Normal"},
        {"below 25", 24, false, false, L"Normal"},   {"100", 100, true, false, L"Normal"},
        {"110 as 100", 110, true, false, L"Normal"}, {"25", 25, true, false, L"0.25"},
        {"50", 50, true, false, L"0.5"},             {"75", 75, true, false, L"0.75"},
        {"130 as 125", 130, true, false, L"1.25"},   {"175", 175, true, false, L"1.75"},
        {"225 as 200", 225, true, false, L"2"},      {"255 as 200", 255, true, false, L"2"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Shown(menu::SpeedText(texts, buffer, c.value, c.inherit)), c.shown) << c.name;
}

TEST_F(MenuTest, PlayTimeTexts) {
    struct Case {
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

TEST_F(MenuTest, RateTexts) {
    const TextCase cases[] = {
        {"inherit", 0, true, false, L"As playlist"},  {"zero", 0, false, false, L"Normal"},
        {"14", 14, true, false, L"Normal"},           {"15", 15, true, false, L"15 fps"},
        {"19", 19, true, false, L"15 fps"},           {"25", 25, true, false, L"20 fps"},
        {"59", 59, true, false, L"30 fps"},           {"60", 60, true, false, L"60 fps"},
        {"61", 61, true, false, L"Normal"},           {"127", 127, true, false, L"Normal"},
        {"bit 7 and 30", 0x9E, true, false, L"30 fps"}, {"bit 7 alone", 0x80, true, false, L"As playlist"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Shown(menu::RateText(texts, buffer, c.value, c.inherit)), c.shown) << c.name;
}

TEST_F(MenuTest, OptionQualityAndTimedTexts) {
    EXPECT_EQ(Shown(menu::OptionText(texts, 1)), L"Off");
    EXPECT_EQ(Shown(menu::OptionText(texts, 2)), L"On");
    EXPECT_EQ(Shown(menu::OptionText(texts, 0)), L"As playlist");
    EXPECT_EQ(Shown(menu::OptionText(texts, 3)), L"As playlist");
    const TextCase quality[] = {
        {"inherit", 0, true, false, L"As playlist"}, {"zero", 0, false, false, L"Auto"},
        {"1080p", 0x50, true, false, L"1080p"},      {"low bits", 0x5F, true, false, L"1080p"},
        {"8k", 0x80, false, false, L"8k"},           {"above 128", 0x90, true, false, L"Auto"},
        {"low bits alone", 0x0F, true, false, L"Auto"},
    };
    for (const TextCase& c : quality)
        EXPECT_EQ(Shown(menu::QualityText(texts, buffer, c.value, c.inherit)), c.shown) << c.name;
    const std::pair<int32_t, const wchar_t*> timed[] = {{0, L"Auto"}, {1, L"On"}, {2, L"Off"}, {3, L"Auto"},
                                                        {0xC2, L"Off"}};
    for (const auto& c : timed) EXPECT_EQ(Shown(menu::TimedText(texts, c.first)), c.second) << c.first;
}

// Tables without some of the texts: a missing value text is none (the row's
// placeholder), a missing option text an empty text, a missing unit no
// "(null)".
class MenuWithoutSomeTexts : public MenuTest {
protected:
    MenuWithoutSomeTexts() : MenuTest("[Menu]\nMode1 = Plain\nMode3 = Pan\nNormal = Normal\n") {}
};

TEST_F(MenuWithoutSomeTexts, MissingTextsAreNoneOrEmpty) {
    EXPECT_EQ(menu::ModeText(texts, 2, true, false), nullptr);
    EXPECT_EQ(menu::PlayTimeText(texts, 45, true), nullptr);
    EXPECT_EQ(Shown(menu::RateText(texts, buffer, 20, true)), L"20 ");
    RecordingSink sink;
    menu::AddModeList(sink, texts, 39, 2, true, false, false);
    EXPECT_EQ(Texts(OnlyList(sink)), (WTexts{L"", L"Plain", L"", L"Pan"}));
}

}  // namespace
