// Which inner names of a zip may become items, name by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZipNames.h"

namespace {

using zipname::Verdict;

// A name of exactly that many segments: one "a/" per level but the last, then the file. Levels(3)
// is "a/a/x.jpg"; 1 or less gives just "x.jpg".
std::wstring Levels(int levels) {
    std::wstring name;
    for (int i = 1; i < levels; ++i) name += L"a/";
    return name + L"x.jpg";
}

// A name of exactly `chars` characters whose segments stay at 200 or fewer, so that total length
// alone decides the verdict. For 31738 the loop adds 158 folders (31600 characters) and the file
// takes the other 138: 134 'f' and ".jpg". That is 159 segments, well under the depth limit tested
// with Levels.
std::wstring OfLength(size_t chars) {
    std::wstring name;
    while (name.size() + 200 < chars) name += std::wstring(199, L'n') + L"/";
    // What the loop leaves must be at least 4 characters, or the unsigned subtraction wraps: 201
    // would leave 1.
    return name + std::wstring(chars - name.size() - 4, L'f') + L".jpg";
}

// Where a name breaks two rules the table also fixes which verdict wins: "CON/../x.jpg" is
// outside, although "CON" alone is a bad name.
TEST(ZipNames, VerdictsByName) {
    struct Row {
        std::wstring name;
        Verdict verdict;
        // Left empty on a kept row, the segments are not compared.
        std::vector<std::wstring> segments;
    } rows[] = {
        {L"a.jpg", Verdict::kKept, {L"a.jpg"}},
        {L"sub/a.jpg", Verdict::kKept, {L"sub", L"a.jpg"}},
        {L"sub\\deeper\\a.jpg", Verdict::kKept, {L"sub", L"deeper", L"a.jpg"}},
        {L"folder/", Verdict::kKept, {L"folder"}},
        {L"\u5199\u771f/\u82b1 \u6625.jpg", Verdict::kKept, {L"\u5199\u771f", L"\u82b1 \u6625.jpg"}},
        {L"CONSOLE.jpg", Verdict::kKept, {L"CONSOLE.jpg"}},
        {L"COM10.jpg", Verdict::kKept, {L"COM10.jpg"}},
        {L"xcon.jpg", Verdict::kKept, {L"xcon.jpg"}},
        {L".hidden.jpg", Verdict::kKept, {L".hidden.jpg"}},
        {L"a..b.jpg", Verdict::kKept, {L"a..b.jpg"}},
        // Out of the zip.
        {L"", Verdict::kOutside, {}},
        {L"/abs.jpg", Verdict::kOutside, {}},
        {L"\\abs.jpg", Verdict::kOutside, {}},
        {L"C:/drive.jpg", Verdict::kOutside, {}},
        {L"a/../../up.jpg", Verdict::kOutside, {}},
        {L"./a.jpg", Verdict::kOutside, {}},
        {L"a//b.jpg", Verdict::kOutside, {}},
        {L"CON/../x.jpg", Verdict::kOutside, {}},
        // No file or folder on Windows has these names.
        {L".../x.jpg", Verdict::kBadName, {}},
        {L"a/..../x.jpg", Verdict::kBadName, {}},
        {L"CON", Verdict::kBadName, {}},
        {L"con.jpg", Verdict::kBadName, {}},
        {L"Aux.tar.gz", Verdict::kBadName, {}},
        {L"nul", Verdict::kBadName, {}},
        {L"a/PRN/b.jpg", Verdict::kBadName, {}},
        {L"com1.jpg", Verdict::kBadName, {}},
        {L"LPT9", Verdict::kBadName, {}},
        {L"COM0.png", Verdict::kBadName, {}},
        {L"lpt\u00b2.jpg", Verdict::kBadName, {}},
        {L"con .jpg", Verdict::kBadName, {}},
        {L"a\x01z.jpg", Verdict::kBadName, {}},
        {L"a\x1f.jpg", Verdict::kBadName, {}},
        {L"a\x7f.jpg", Verdict::kBadName, {}},
        {L"a<b.jpg", Verdict::kBadName, {}},
        {L"a>b.jpg", Verdict::kBadName, {}},
        {L"a\"b.jpg", Verdict::kBadName, {}},
        {L"a|b.jpg", Verdict::kBadName, {}},
        {L"a?b.jpg", Verdict::kBadName, {}},
        {L"a*b.jpg", Verdict::kBadName, {}},
        {L"x.jpg.", Verdict::kBadName, {}},
        {L"x.jpg ", Verdict::kBadName, {}},
        {L"dir./x.jpg", Verdict::kBadName, {}},
        {L"dir /x.jpg", Verdict::kBadName, {}},
        {L"\uff0e\uff0e/x.jpg", Verdict::kBadName, {}},
        {L"a\uff0fb.jpg", Verdict::kBadName, {}},
        {L"a\uff3cb.jpg", Verdict::kBadName, {}},
        {L"photo\uff0ejpg", Verdict::kBadName, {}},
        // Never storable as an item path ('\' and the name).
        {Levels(256), Verdict::kKept, {}},
        {Levels(257), Verdict::kTooDeep, {}},
        {OfLength(31738), Verdict::kKept, {}},
        {OfLength(31739), Verdict::kTooLong, {}},
    };
    // Shared by all rows on purpose: a refused name must also clear what an earlier kept one left
    // here.
    std::vector<std::wstring> segments;
    for (const Row& r : rows) {
        // The label is cut to 40 characters, as the longest names run to over 31,000.
        EXPECT_EQ(zipname::Split(r.name, segments), r.verdict) << r.name.substr(0, 40).c_str();
        if (r.verdict != Verdict::kKept) EXPECT_TRUE(segments.empty());
        if (!r.segments.empty()) EXPECT_EQ(segments, r.segments);
    }
    // The depth and length rows as they split.
    ASSERT_EQ(zipname::Split(Levels(256), segments), Verdict::kKept);
    // The table ended on a refused name, hence the fresh split: 255 folders and the file.
    EXPECT_EQ(segments.size(), 256u);
    EXPECT_EQ(segments.back(), L"x.jpg");
}

}  // namespace
