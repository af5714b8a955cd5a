// Translation tables with a text for every key the menus use, and helpers
// that build a menu or a list and decode it. The texts here are the golden
// values the tests compare with.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "MenuModel.h"
#include "MenuStream.h"
#include "TextTableBuilder.h"
#include "TextTables.h"

namespace mt {

// Supplies the texts and the fixture that the menu tests run on. SetUp points the global text
// tables at the test's own and looks the menu texts up from them. Menu() then runs BuildMenu into
// a fresh sink and decodes the tokens into records, which the other helpers check or reduce to
// plain values. The keys in [MenuTime] are seconds, apart from Year. A changed text here also
// changes what tests compare with.
constexpr const char* kMenuTables =
    "[Menu]\n"
    "ModeLabel = Mode\nSpeedLabel = Speed\nTimeLabel = Play time\nQualityLabel = Video quality\n"
    "RateLabel = Frame rate\nOptionLabel = Fill\nTimedLabel = Timed\nImageLabel = Images\nTurnLabel = Turn\n"
    "Flip1Label = Mirror\nFlip2Label = Upside down\nYouTube = YouTube links\nQuality = Quality\n"
    "Inherit = As playlist\nMixed = Mixed\nAuto = Auto\n"
    "Mode1 = Plain\nMode2 = Zoom\nMode3 = Pan\nMode4 = Tile\nMode5 = Slide\n"
    "Normal = Normal\nRateUnit = fps\n"
    "[S]\nOff = Off\nOn = On\n"
    "[MenuTime]\n"
    "10 = 10 s\n15 = 15 s\n20 = 20 s\n30 = 30 s\n60 = 1 min\n120 = 2 min\n180 = 3 min\n300 = 5 min\n"
    "600 = 10 min\n900 = 15 min\n1200 = 20 min\n1800 = 30 min\n3600 = 1 h\n7200 = 2 h\n10800 = 3 h\n"
    "14400 = 4 h\n21600 = 6 h\n43200 = 12 h\n86400 = 1 day\nYear = 1 year\n";

class MenuTest : public testing::Test {
protected:
    // A derived fixture can pass smaller tables to test missing texts.
    explicit MenuTest(const char* tables = kMenuTables) : tables_(tables, "") {}
    void SetUp() override {
        // The table pointers are global, so the old values are kept for TearDown to put back.
        savedFallback_ = TextTableFallback;
        savedCurrent_ = TextTableCurrent;
        TextTableFallback = tables_.fallback.get();
        TextTableCurrent = tables_.current.get();
        // Has to follow the two assignments above, or the texts would come from the previous
        // tables.
        texts = menu::LookupMenuTexts();
    }
    void TearDown() override {
        // tables_ dies with the fixture, so the globals must stop pointing into it before then.
        TextTableFallback = savedFallback_;
        TextTableCurrent = savedCurrent_;
    }

    static std::vector<Record> Decoded(const RecordingSink& sink) {
        std::string error;
        std::vector<Record> records = Decode(sink.tokens, &error);
        EXPECT_EQ(error, "") << "the stream does not decode";
        return records;
    }
    // The one list a list operation appended.
    static Record OnlyList(const RecordingSink& sink) {
        std::vector<Record> records = Decoded(sink);
        EXPECT_EQ(records.size(), 1u);
        if (records.size() != 1 || records[0].kind != menu::MENU_LIST) {
            ADD_FAILURE() << "no single list";
            // An empty record lets the caller go on without indexing into a missing one.
            return Record{};
        }
        // The count announced in the stream must match the options that really followed it.
        EXPECT_EQ(records[0].count, static_cast<int32_t>(records[0].options.size()));
        return records[0];
    }
    static std::vector<int32_t> Values(const Record& list) {
        std::vector<int32_t> out;
        for (const Option& o : list.options) out.push_back(o.value);
        return out;
    }
    static std::vector<std::wstring> Texts(const Record& list) {
        std::vector<std::wstring> out;
        for (const Option& o : list.options) out.push_back(o.text);
        return out;
    }
    // Menu `number`; a failure when it is unlisted.
    std::vector<Record> Menu(int32_t number, const menu::MenuInputs& in) {
        RecordingSink sink;
        EXPECT_TRUE(menu::BuildMenu(number, in, texts, buffer, sink)) << "menu " << number << " is unlisted";
        return Decoded(sink);
    }
    // Menu `number` is the one list `list` with this count and current value.
    struct ListExpect {
        // In order: the menu to build, the id of its list, the number of options and the selected
        // value. {4, 5, 3, 2} means menu 4 gives list 5 with 3 options and 2 selected.
        int32_t number, list, count, current;
    };
    void ExpectLists(const menu::MenuInputs& in, std::initializer_list<ListExpect> expected) {
        for (const ListExpect& c : expected) {
            const std::vector<Record> records = Menu(c.number, in);
            // A failed ASSERT leaves only this helper: the remaining entries are skipped, but the
            // calling test goes on.
            ASSERT_EQ(records.size(), 1u) << c.number;
            EXPECT_EQ(records[0].kind, menu::MENU_LIST) << c.number;
            EXPECT_EQ(records[0].id, c.list) << c.number;
            EXPECT_EQ(records[0].count, c.count) << c.number;
            EXPECT_EQ(records[0].current, c.current) << c.number;
            // Ids from 58 up belong to several items, where the first option has to be -1.
            if (c.list >= 58) {
                EXPECT_EQ(records[0].options.at(0).value, -1) << c.number << " starts with mixed";
            }
        }
    }
    // Returns the first match or null. The pointer refers into the caller's vector, so it must not
    // outlive it or be taken from a temporary.
    static const Record* Find(const std::vector<Record>& records, int32_t kind, int32_t id) {
        for (const Record& r : records)
            if (r.kind == kind && r.id == id) return &r;
        return nullptr;
    }
    // "label=text" of each row; the placeholder shows as "#".
    static std::vector<std::wstring> LabelsAndTexts(const std::vector<Record>& rows) {
        std::vector<std::wstring> out;
        for (const Record& r : rows) out.push_back(r.label + L"=" + (r.placeholder ? L"#" : r.text));
        return out;
    }
    // A value text as a row shows it: the placeholder as "#".
    static std::wstring Shown(const wchar_t* text) { return text ? text : L"#"; }

    tb::CallerTextTables tables_;
    menu::MenuTexts texts;
    menu::MenuText buffer = {};

private:
    CSimpleIniCaseW* savedFallback_ = nullptr;
    CSimpleIniCaseW* savedCurrent_ = nullptr;
};

}  // namespace mt
