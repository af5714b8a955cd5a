/*
 * Checks that a string object copies its text whole, pads its buffer with zeroes and reports an
 * even capacity. Text of 32767 characters or more is refused, and text() still gives an empty
 * string when there is no buffer. Assigning from the object's own buffer, freeing and moving are
 * covered too.
 */
#include <gtest/gtest.h>

#include <string>

#include "cWideString.h"

namespace {

class WideStringLengthTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(WideStringLengthTest, HoldsTheWholeTextWithZeroesAfterIt) {
    std::wstring text;
    for (uint32_t i = 0; i < GetParam(); ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    cWideString s(text.c_str());
    ASSERT_EQ(s.length(), GetParam());
    // Room for the terminator, rounded up to even: 3 characters give 4, 4 characters give 6.
    EXPECT_EQ(s.capacity(), (GetParam() + 2) & ~1u);
    EXPECT_EQ(std::wstring(s.text()), text);  // an odd length keeps its last character
    for (uint32_t i = s.length(); i < s.capacity(); ++i) EXPECT_EQ(s.text()[i], 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, WideStringLengthTest, ::testing::Values(1u, 2u, 3u, 4u, 32765u, 32766u));

TEST(WideStringTest, TextOfTheLimitOrLongerStaysEmpty) {
    const std::wstring limit(32767, L'x');
    cWideString s(limit.c_str());
    EXPECT_EQ(s.length(), 0u);
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_STREQ(s.text(), L"");
    const std::wstring longer(40000, L'x');
    s.Assign(longer.c_str());
    EXPECT_STREQ(s.text(), L"");
}

// Null allocates nothing, while an empty text still gets the smallest buffer, 2 units.
TEST(WideStringTest, EmptyAndNullTextsAreEmpty) {
    cWideString a(nullptr), b(L"");
    EXPECT_STREQ(a.text(), L"");
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(b.capacity(), 2u);
}

TEST(WideStringTest, AssignOfItsOwnTextOrAPartOfIt) {
    cWideString s(L"folder\\name");
    s.Assign(s.text());
    EXPECT_STREQ(s.text(), L"folder\\name");
    // Offset 7 skips the folder name and its backslash, so source and destination overlap in one
    // buffer.
    s.Assign(s.text() + 7);
    EXPECT_STREQ(s.text(), L"name");
    EXPECT_EQ(s.length(), 4u);
}

TEST(WideStringTest, FreeAndMoveLeaveEmptyStrings) {
    cWideString s(L"abc");
    cWideString moved(std::move(s));
    EXPECT_STREQ(moved.text(), L"abc");
    EXPECT_STREQ(s.text(), L"");
    moved.Free();
    EXPECT_EQ(moved.length(), 0u);
    EXPECT_EQ(moved.capacity(), 0u);
    EXPECT_STREQ(moved.text(), L"");
}

}  // namespace
