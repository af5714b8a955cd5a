// The model's records as the UI engine's values (the stand-in memory.dll):
// one flat array, in order, with the placeholder as a symbol.
#include <gtest/gtest.h>

#include "MemoryFixture.h"
#include "MenuFixture.h"
#include "MenuValues.h"
#include "PageNames.h"
#include "UIValues.h"

namespace {

// Joins the engine fixture, whose before_ holds the live counts to compare with, to text tables of
// its own.
class MenuValuesTest : public MemoryFixture {
protected:
    void SetUp() override {
        MemoryFixture::SetUp();
        // Set before LookupMenuTexts, which needs the tables in place. TearDown clears the pointer
        // again, because tables_ is destroyed with the fixture and the global would then dangle.
        TextTableFallback = tables_.fallback.get();
        texts_ = menu::LookupMenuTexts();
    }
    void TearDown() override {
        TextTableFallback = nullptr;
        MemoryFixture::TearDown();
    }
    // The array's elements, decoded.
    std::vector<mt::Record> DecodeArray(const UIValue& array, std::vector<mt::Token>* tokens) {
        EXPECT_TRUE(mt::ReadArray(array, tokens)) << "no array";
        std::string error;
        std::vector<mt::Record> records = mt::Decode(*tokens, &error);
        EXPECT_EQ(error, "");
        return records;
    }

    tb::CallerTextTables tables_{mt::kMenuTables, ""};
    menu::MenuTexts texts_;
    menu::MenuText buffer_ = {};
};

TEST_F(MenuValuesTest, RecordsBecomeOneFlatArray) {
    {
        MenuValues values;
        menu::AddMenuRow(values, 38, L"Mode", L"Zoom");
        menu::AddMenuRow(values, 8, L"Video", nullptr);
        menu::AddMenuCheckbox(values, 24, L"Fill", true);
        menu::AddFlipList(values, texts_, 71, -1);
        menu::AddMenuMark(values);
        menu::AddMenuCheckboxRow(values, L"Play time", L"5 min", L"Timed", false);
        menu::AddMenuTurnFlip(values, 0x0B);
        // Rows take 4 values, the check box 4, the flip list 4 + 3 * 2 = 10, the mark 2, the
        // check-box row 7 and the turn-and-flip control 3, which makes 34.
        EXPECT_EQ(values.size(), 4u + 4 + 4 + 10 + 2 + 7 + 3);
        // The holder takes over the array. The inner block ends the life of both the holder and
        // the sink before the live counts are compared.
        cUIValue array(values.TakeArray());
        EXPECT_EQ(values.size(), 0u) << "the values went into the array";
        EXPECT_EQ(engine_.RenderValue(array.value()),
                  "[1,38,\"Mode\",\"Zoom\",1,8,\"Video\",#menu-none,2,24,\"Fill\",true,"
                  "3,71,3,-1,-1,\"Mixed\",1,\"Off\",2,\"On\",5,0,4,47,50,\"Play time\",\"5 min\",\"Timed\",false,"
                  "7,46,11]");
        std::vector<mt::Token> tokens;
        const std::vector<mt::Record> records = DecodeArray(array.value(), &tokens);
        EXPECT_EQ(mt::Shape(records), (std::vector<std::string>{"R38", "R8", "C24", "L71", "M", "B47/50", "T46"}));
        ASSERT_EQ(records.size(), 7u);
        EXPECT_FALSE(records[0].placeholder);
        EXPECT_TRUE(records[1].placeholder);
        EXPECT_EQ(records[1].symbol, page::kMenuNoValue);
        // Each row takes four tokens, so index 6 is the label of the second row and index 7 is its
        // placeholder symbol.
        EXPECT_EQ(tokens[6].type, mt::Token::kText) << "a label is a plain string";
    }
    EXPECT_TRUE(engine_.LiveCounts() == before_) << "every value was released";
}

// With no target filled in, menu 5 is still built successfully but writes nothing. An empty menu
// must therefore reach the page as an array with no elements, not as some other value.
TEST_F(MenuValuesTest, AMenuWithoutRecordsIsAnEmptyArray) {
    MenuValues values;
    menu::MenuInputs in;
    in.playlistType = PLT_ITEMS;
    ASSERT_TRUE(menu::BuildMenu(5, in, texts_, buffer_, values));
    cUIValue array(values.TakeArray());
    EXPECT_EQ(uivalue::TypeOf(array.value()), static_cast<uint32_t>(kUIArray));
    EXPECT_EQ(engine_.RenderValue(array.value()), "[]");
}

TEST_F(MenuValuesTest, TheEngineArrayHoldsWhatTheModelWrote) {
    menu::MenuInputs in;
    in.playlistType = PLT_ITEMS;
    in.target.targetId = 4;
    in.target.hasVideo = 1;
    in.target.stateBytes[2] = 1;
    MenuValues values;
    mt::RecordingSink recorded;
    // Both sinks get the same menus in the same order, so their streams can be compared value by
    // value.
    for (int32_t number : {0, 8, 10, 1, 50}) {
        ASSERT_TRUE(menu::BuildMenu(number, in, texts_, buffer_, values));
        ASSERT_TRUE(menu::BuildMenu(number, in, texts_, buffer_, recorded));
    }
    cUIValue array(values.TakeArray());
    std::vector<mt::Token> tokens;
    DecodeArray(array.value(), &tokens);
    // An ASSERT, because the loop indexes both vectors by the length of one.
    ASSERT_EQ(tokens.size(), recorded.tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].type, recorded.tokens[i].type) << i;
        // The engine's symbol carries its name, while RecordingSink stores an empty text for it,
        // so only the type can be compared.
        if (tokens[i].type == mt::Token::kSymbol) continue;
        EXPECT_EQ(tokens[i].number, recorded.tokens[i].number) << i;
        EXPECT_EQ(tokens[i].text, recorded.tokens[i].text) << i;
    }
}

TEST_F(MenuValuesTest, ValuesNotTakenAreReleased) {
    {
        MenuValues values;
        menu::AddSpeedList(values, texts_, 41, 0, true, true);
        // Shows that the sink does hold engine values at this point; without it the check after
        // the block could pass with nothing to release.
        EXPECT_FALSE(engine_.LiveCounts() == before_);
    }
    EXPECT_TRUE(engine_.LiveCounts() == before_);
}

}  // namespace
