#include <gtest/gtest.h>

#include <string>

#include "ProgressText.h"

namespace {

// Formats from the translation tables are used as formats only when their
// conversions match the numbers exactly.
TEST(ProgressText, FormatsOnlyWhatMatchesTheNumbers) {
    const int two[2] = {4, 9};
    struct Case {
        const wchar_t* format;
        int count;
        const wchar_t* expected;
    } cases[] = {
        {L"%d of %d", 2, L"4 of 9"},
        {L"[%3d|%-2i]", 2, L"[  4|9 ]"},
        {L"%d files", 1, L"4 files"},
        {L"%d of %d", 1, L"%d of %d 4"},       // one conversion too many
        {L"files", 2, L"files 4/9"},           // none
        {L"%s and %d", 2, L"%s and %d 4/9"},   // another conversion
        {L"100%% %d", 1, L"100%% %d 4"},       // a literal percent sign
        {L"%999d", 1, L"%999d 4"},             // a width past two digits
        {L"%------------d", 1, L"%------------d 4"},
        {nullptr, 1, L" 4"},
    };
    for (const Case& c : cases) {
        wchar_t out[64];
        pmtext::FormatNumbers(out, 64, c.format, two, c.count);
        EXPECT_EQ(std::wstring(out), c.expected) << (c.format ? std::string(c.format, c.format + wcslen(c.format)) : "");
    }
}

TEST(ProgressText, CutsToTheBuffer) {
    const int n = 123456;
    wchar_t out[6];
    pmtext::FormatNumbers(out, 6, L"ab%d", &n, 1);
    EXPECT_EQ(std::wstring(out), L"ab123");
    pmtext::FormatNumbers(out, 6, L"abcdefgh", &n, 1);
    EXPECT_EQ(std::wstring(out), L"abcde");
}

}  // namespace
