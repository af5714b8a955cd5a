/*
 * Checks the file that stores a ViewState together with one path. Parse fills both from the bytes,
 * and Build writes them back, taking the path's unit count from the path argument and not from the
 * state. A rejected file must leave both outputs cleared, so a caller never sees half-read values.
 * The golden bytes serve as the reference for reading and writing and as the base for the patched,
 * cut and randomly changed files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "GoldenBytes.h"
#include "ViewFile.h"

namespace {

using golden::Bytes;

Bytes GoldenView() {
    golden::File f;
    f.head(0x10002).rec(52);
    // 0x41480000 is the IEEE 754 single-precision pattern of 12.5, which the reading test expects
    // as playTime.
    f.u32(7).u32(1000).u32(0x41480000).u8(1).u8(1).u8(0).u8(0);
    for (int i = 0; i < 16; ++i) f.u8(static_cast<uint8_t>(i + 1));
    f.u16(12).u8(0).u8(1).zeros(3).u8(1).u32(0x12345678).u32(3).u32(4);
    f.units(L"C:\\v\\a.mp4").zeros(4);
    return f;
}

TEST(ViewFile, ReadsTheGoldenFile) {
    const Bytes file = GoldenView();
    ViewState v;
    std::wstring path;
    ASSERT_TRUE(viewfile::Parse(file.data(), file.size(), v, path));
    EXPECT_EQ(v.currentItemId, 7);
    EXPECT_EQ(v.playPosition, 1000);
    EXPECT_FLOAT_EQ(v.playTime, 12.5f);
    EXPECT_EQ(v.layerSettings[15], 16);
    EXPECT_EQ(v.timed, 1);
    EXPECT_EQ(v.shuffle, 1);
    EXPECT_EQ(v.shuffleSeed, 0x12345678);
    EXPECT_EQ(v.pageValue2, 4);
    EXPECT_EQ(path, L"C:\\v\\a.mp4");
}

TEST(ViewFile, WritesTheGoldenFileByteForByte) {
    const Bytes file = GoldenView();
    ViewState v;
    std::wstring path;
    ASSERT_TRUE(viewfile::Parse(file.data(), file.size(), v, path));
    // Clearing the field shows that Build sets it in the caller's state: 10 characters and 2 zero
    // units make 12.
    v.savedPathLength = 0;  // the writer sets it from the path
    EXPECT_EQ(viewfile::Build(v, path.c_str(), static_cast<int>(path.size())), file);
    EXPECT_EQ(v.savedPathLength, 12);
}

// The longest path the store can hold reads back; a longer one, which the
// store (and the library's text) could not take, is rejected rather than
// read as an empty path.
TEST(ViewFile, LongestStorablePathIsReadBackALongerOneRejected) {
    // 31739 and 31740 sit on either side of the limit. 32766 is the longest text the record format
    // itself can count, and it must be refused here as well.
    for (int length : {31739, 31740, 32766}) {
        const std::wstring path(static_cast<size_t>(length), L'p');
        ViewState v = {};
        const Bytes file = viewfile::Build(v, path.c_str(), length);
        ViewState back;
        std::wstring read;
        EXPECT_EQ(viewfile::Parse(file.data(), file.size(), back, read), length == 31739) << length;
        EXPECT_EQ(read, length == 31739 ? path : std::wstring()) << length;
    }
}

struct Patch {
    const char* what;
    size_t offset;
    Bytes with;
};
class ViewFileRejects : public testing::TestWithParam<Patch> {};

TEST_P(ViewFileRejects, ClearsBothOutputs) {
    Bytes file = GoldenView();
    std::copy(GetParam().with.begin(), GetParam().with.end(), file.begin() + static_cast<long>(GetParam().offset));
    ViewState v;
    // Both outputs start with old content; otherwise the checks for zeros and an empty path could
    // pass without Parse having cleared anything.
    memset(&v, 0x5A, sizeof(v));
    std::wstring path = L"old";
    EXPECT_FALSE(viewfile::Parse(file.data(), file.size(), v, path)) << GetParam().what;
    const ViewState zero = {};
    EXPECT_EQ(memcmp(&v, &zero, sizeof(v)), 0);
    EXPECT_TRUE(path.empty());
}

// Offsets: 4 version, 8 record header, 44 the text's unit count, 64 the text.
INSTANTIATE_TEST_SUITE_P(Table, ViewFileRejects, testing::Values(
    Patch{"item playlist version", 4, {0x03, 0x00, 0x01, 0x00}},
    Patch{"record of 53 bytes", 8, {53, 0}},
    Patch{"empty text", 64, {0, 0}},
    Patch{"text of 0 units", 44, {0, 0}},
    Patch{"text longer than the file", 44, {14, 0}},
    Patch{"text over 32,767 units", 44, {0x00, 0x80}}));

TEST(ViewFile, TruncationsAndMutations) {
    const Bytes whole = GoldenView();
    ViewState v;
    std::wstring path;
    for (size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(viewfile::Parse(whole.data(), n, v, path)) << n;
    std::mt19937 rng(7);
    for (int round = 0; round < 10000; ++round) {
        Bytes file = whole;
        golden::Mutate(file, rng);
        if (!viewfile::Parse(file.data(), file.size(), v, path)) continue;
        // A random change can put a zero unit at the start of the path. Such a file must be
        // refused, so an accepted one has a path that is not empty.
        EXPECT_FALSE(path.empty());
        const Bytes again = viewfile::Build(v, path.c_str(), static_cast<int>(path.size()));
        ViewState v2;
        std::wstring p2;
        ASSERT_TRUE(viewfile::Parse(again.data(), again.size(), v2, p2)) << round;
        // Only the path is compared after the second read; the other fields of the state are not
        // checked in this loop.
        EXPECT_EQ(p2, path);
    }
}

}  // namespace
