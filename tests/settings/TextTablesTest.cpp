/*
 * Checks how a text is looked up by section and name through two global table pointers, a current
 * one and a fallback. The fixture owns both tables and points the globals at them before each
 * test, then nulls them before the tables are destroyed. The tests follow a lookup from the
 * current table to the fallback and on to null, and also reach the tables through an instance
 * block or with a table absent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TextTableBuilder.h"
#include "TextTables.h"

namespace {

class TextTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TextTableCurrent = tables.current.get();
        TextTableFallback = tables.fallback.get();
    }
    void TearDown() override {
        TextTableCurrent = nullptr;
        TextTableFallback = nullptr;
    }
    // Turns null into a visible marker, because a std::wstring can't be built from null and a
    // missing text must stay distinct from an empty one.
    static std::wstring Text(const wchar_t* t) { return t ? t : L"<null>"; }
    // The first argument fills the fallback table, the second the current one.
    tb::CallerTextTables tables{
        "[KQ]\nPlaylist = Playlist\nEmpty = Fallback\nOnlyFallback = Fallback only\nBlankBoth =\n",
        "[KQ]\nPlaylist = Liste\nEmpty =\nOnlyHere = Nur hier\n"};
};

TEST_F(TextTablesTest, CurrentTableWinsWhenItHasAText) {
    EXPECT_EQ(Text(LookupText(L"KQ", L"Playlist")), L"Liste");
    EXPECT_EQ(Text(LookupText(L"KQ", L"OnlyHere")), L"Nur hier");
}

TEST_F(TextTablesTest, EmptyOrMissingCurrentTextFallsBack) {
    EXPECT_EQ(Text(LookupText(L"KQ", L"Empty")), L"Fallback");
    EXPECT_EQ(Text(LookupText(L"KQ", L"OnlyFallback")), L"Fallback only");
}

// A blank current text falls through, but a blank fallback text is returned as it is, not as null.
TEST_F(TextTablesTest, FallbackMayGiveAnEmptyText) { EXPECT_EQ(Text(LookupText(L"KQ", L"BlankBoth")), L""); }

TEST_F(TextTablesTest, MissingEverywhereOrNullArgumentsGiveNull) {
    EXPECT_EQ(LookupText(L"KQ", L"Nowhere"), nullptr);
    EXPECT_EQ(LookupText(L"XX", L"Playlist"), nullptr);
    EXPECT_EQ(LookupText(nullptr, L"Playlist"), nullptr);
    EXPECT_EQ(LookupText(L"KQ", nullptr), nullptr);
    EXPECT_EQ(LookupText(L"kq", L"Playlist"), nullptr);  // names are case-sensitive
}

TEST_F(TextTablesTest, TablesTakenFromTheInstanceBlock) {
    auto instance = std::make_unique<InstanceBlock>();
    tables.InstallInto(instance.get());
    TextTableCurrent = static_cast<CSimpleIniCaseW*>(instance->engineTextCurrent);
    TextTableFallback = static_cast<CSimpleIniCaseW*>(instance->engineTextFallback);
    EXPECT_EQ(Text(LookupText(L"KQ", L"Playlist")), L"Liste");
    EXPECT_EQ(instance->uiTextFallback, tables.fallback.get());
}

TEST_F(TextTablesTest, AbsentTablesCountAsTablesWithoutTheSection) {
    TextTableCurrent = nullptr;
    EXPECT_EQ(Text(LookupText(L"KQ", L"Playlist")), L"Playlist");
    TextTableFallback = nullptr;
    EXPECT_EQ(LookupText(L"KQ", L"Playlist"), nullptr);
}

}  // namespace
