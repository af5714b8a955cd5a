/*
 * Checks that scrambled descriptors are parsed into their fields, and that parsing stops where a
 * separator is missing. Each test writes the plain text, scrambles it with Stored, and passes the
 * result to a parser along with a work buffer from the fixture. Fields set to marker values
 * beforehand show which ones the parser left alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixedTexts.h"
#include "SampleDescriptor.h"

namespace {

// A descriptor as stored: the plain form scrambled.
std::wstring Stored(const std::wstring& plain) {
    // One extra element holds the terminator. The result is read back as a terminated string, so a
    // scrambled character that came out as zero would cut it short.
    std::vector<wchar_t> out(plain.size() + 1);
    ScrambleDescriptor(plain.c_str(), out.data());
    return std::wstring(out.data());
}

// Compared by address, not by text: a field still equal to it was not written.
const wchar_t* const kUnset = L"<unset>";

class SampleDescriptorTest : public ::testing::Test {
protected:
    // Gives exactly the stored length plus a terminator, filled with # so that no terminator is
    // there beforehand. The buffer belongs to the fixture and so lives through the checks; a
    // second call overwrites it.
    wchar_t* Buffer(const std::wstring& stored) {
        buffer.assign(stored.size() + 1, L'#');
        return buffer.data();
    }
    std::vector<wchar_t> buffer;
};

TEST_F(SampleDescriptorTest, ScrambleHidesTheTextAndIsItsOwnInverse) {
    const std::wstring plain = L"~3|a|b|c";
    const std::wstring stored = Stored(plain);
    EXPECT_EQ(stored.size(), plain.size());
    EXPECT_EQ(stored.find(L'|'), std::wstring::npos);
    EXPECT_EQ(Stored(stored), plain);
}

TEST_F(SampleDescriptorTest, ImageDescriptorTextsCountNumberAndExtras) {
    // The low three bits hold the count and the rest the number: 3 + 1234 * 8 = 9875, and 9875 >>
    // 3 gives 1234 back.
    const int p = 3 | (1234 << 3);
    const std::wstring stored = Stored(L"~ab|" L"one|two|3|4|" + std::to_wstring(p) + L"|x|yy|zzz|rest");
    ImageDescriptor parsed{};
    ParseImageDescriptor(stored.c_str(), Buffer(stored), &parsed);
    // The leading ~ is not part of the first text.
    EXPECT_STREQ(parsed.texts[0], L"ab");
    EXPECT_STREQ(parsed.texts[1], L"one");
    EXPECT_STREQ(parsed.texts[2], L"two");
    EXPECT_STREQ(parsed.texts[3], L"3");
    EXPECT_STREQ(parsed.texts[4], L"4");
    EXPECT_EQ(parsed.count, 3);
    EXPECT_EQ(parsed.number, 1234);
    EXPECT_STREQ(parsed.extra[0], L"x");
    EXPECT_STREQ(parsed.extra[1], L"yy");
    EXPECT_STREQ(parsed.extra[2], L"zzz");
}

TEST_F(SampleDescriptorTest, ImageDescriptorLastExtraMayEndTheText) {
    // The packed field is 2 + 5 * 8 = 42. Its count of 2 is met by "x" and "last", so the third
    // extra keeps its marker.
    const std::wstring stored = Stored(L"~a|b|c|d|e|" + std::to_wstring(2 | (5 << 3)) + L"|x|last");
    ImageDescriptor parsed{};
    parsed.extra[2] = kUnset;
    ParseImageDescriptor(stored.c_str(), Buffer(stored), &parsed);
    EXPECT_EQ(parsed.count, 2);
    EXPECT_EQ(parsed.number, 5);
    EXPECT_STREQ(parsed.extra[1], L"last");
    EXPECT_EQ(parsed.extra[2], kUnset);
}

TEST_F(SampleDescriptorTest, ImageDescriptorStopsAtAMissingSeparator) {
    const std::wstring stored = Stored(L"~a|b|c");
    ImageDescriptor parsed{};
    parsed.texts[3] = kUnset;
    parsed.count = -5;
    ParseImageDescriptor(stored.c_str(), Buffer(stored), &parsed);
    // The text that runs to the end is still stored; what comes after it, the count included,
    // stays as it was.
    EXPECT_STREQ(parsed.texts[2], L"c");
    EXPECT_EQ(parsed.texts[3], kUnset);
    EXPECT_EQ(parsed.count, -5);
}

TEST_F(SampleDescriptorTest, VideoDescriptorNumbersAndTexts) {
    // The first field is skipped, then five hexadecimal numbers and three texts are read: 1f is 31
    // and a0 is 160. The text after the third one is not needed.
    const std::wstring stored = Stored(L"~0skip|1f|2|a0|0|FFFF|name|https://host/clip.ivf|third|after");
    VideoDescriptor parsed{};
    ParseVideoDescriptor(stored.c_str(), Buffer(stored), &parsed);
    EXPECT_EQ(parsed.numbers[0], 0x1f);
    EXPECT_EQ(parsed.numbers[1], 2);
    EXPECT_EQ(parsed.numbers[2], 0xa0);
    EXPECT_EQ(parsed.numbers[3], 0);
    EXPECT_EQ(parsed.numbers[4], 0xffff);
    EXPECT_STREQ(parsed.texts[0], L"name");
    EXPECT_STREQ(parsed.texts[1], L"https://host/clip.ivf");
    EXPECT_STREQ(parsed.texts[2], L"third");
}

TEST_F(SampleDescriptorTest, VideoDescriptorLastTextMayEndTheText) {
    const std::wstring stored = Stored(L"~0|1|2|3|4|5|n|u|t");
    VideoDescriptor parsed{};
    ParseVideoDescriptor(stored.c_str(), Buffer(stored), &parsed);
    EXPECT_EQ(parsed.numbers[4], 5);
    EXPECT_STREQ(parsed.texts[2], L"t");
}

// Both counts are lengths of a filled beginning: entries below the count are written, those from
// it on keep their marker.
struct StopCase {
    const wchar_t* plain;
    int numbersRead, textsRead;
};

class VideoDescriptorStopTest : public SampleDescriptorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(VideoDescriptorStopTest, StopsAtTheFirstMissingSeparator) {
    const std::wstring stored = Stored(GetParam().plain);
    VideoDescriptor parsed;
    for (auto& n : parsed.numbers) n = -77;
    for (auto& t : parsed.texts) t = kUnset;
    ParseVideoDescriptor(stored.c_str(), Buffer(stored), &parsed);
    // Compares two truth values, so it fails both when a field is written too far and when one is
    // left out.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(parsed.numbers[i] == -77, i >= GetParam().numbersRead) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(parsed.texts[i] == kUnset, i >= GetParam().textsRead) << i;
}

// In "~0x|1|2" the final 2 ends the text without a separator and still counts, giving two numbers.
INSTANTIATE_TEST_SUITE_P(Shapes, VideoDescriptorStopTest,
                         ::testing::Values(StopCase{L"~0x", 0, 0}, StopCase{L"~0x|1|2", 2, 0},
                                           StopCase{L"~0|1|2|3|4|5", 5, 0}, StopCase{L"~0|1|2|3|4|5|n", 5, 1},
                                           StopCase{L"", 0, 0}));

}  // namespace
