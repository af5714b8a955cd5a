/*
 * Tests the file that lists playlist numbers: a head, a count record, then one record per number.
 * Parse turns the bytes into a vector of numbers and Build does the reverse, with hand-spelt bytes
 * as the reference for both. The cases centre on how Parse treats short records, repeated numbers
 * and stale output, and the last test feeds it cut and randomly changed files.
 */
#include <gtest/gtest.h>

#include <random>

#include "GoldenBytes.h"
#include "PlaylistListFile.h"

namespace {

using golden::Bytes;

Bytes GoldenList() {
    golden::File f;
    f.head(0x10001).rec(16).u32(2).zeros(12);
    // 0x7FFFFFFF is the largest int32_t, so the golden file also covers the upper end of the valid
    // numbers.
    f.rec(16).u32(5).zeros(12).rec(16).u32(0x7FFFFFFF).zeros(12);
    return f;
}

TEST(PlaylistListFile, GoldenFileBothWays) {
    const Bytes file = GoldenList();
    std::vector<int32_t> numbers;
    ASSERT_TRUE(listfile::Parse(file.data(), file.size(), numbers));
    EXPECT_EQ(numbers, (std::vector<int32_t>{5, 0x7FFFFFFF}));
    EXPECT_EQ(listfile::Build(numbers), file);
}

TEST(PlaylistListFile, CountOfZeroIsAnEmptyList) {
    const Bytes file = golden::File().head(0x10001).rec(16).zeros(16);
    // The vector starts with an old value to show that Parse replaces its content rather than
    // appending to it.
    std::vector<int32_t> numbers = {9};
    EXPECT_TRUE(listfile::Parse(file.data(), file.size(), numbers));
    EXPECT_TRUE(numbers.empty());
}

TEST(PlaylistListFile, ShortRecordKeepsThePreviousBytes) {
    // The last record covers 2 bytes, so only the low half of 0x12345678 is overwritten, in
    // little-endian order, which gives 0x1234AAAA. The item playlist's settings differ: there,
    // uncovered bytes read as 0.
    const Bytes file = golden::File().head(0x10001).rec(4).u32(2).rec(16).u32(0x12345678).zeros(12).rec(2).u16(0xAAAA);
    std::vector<int32_t> numbers;
    ASSERT_TRUE(listfile::Parse(file.data(), file.size(), numbers));
    EXPECT_EQ(numbers, (std::vector<int32_t>{0x12345678, 0x1234AAAA}));
}

// A zero-length record repeats the number before it: one entry per playlist.
TEST(PlaylistListFile, ARepeatedNumberIsTakenOnce) {
    // The four counted records read as 5, 5 (nothing overwritten), 6 and 5. Repeats are dropped
    // even when they are not adjacent, and first occurrences keep their order.
    const Bytes file = golden::File().head(0x10001).rec(16).u32(4).zeros(12).rec(16).u32(5).zeros(12).rec(0)
                           .rec(16).u32(6).zeros(12).rec(16).u32(5).zeros(12);
    std::vector<int32_t> numbers;
    ASSERT_TRUE(listfile::Parse(file.data(), file.size(), numbers));
    EXPECT_EQ(numbers, (std::vector<int32_t>{5, 6}));
}

struct Case {
    const char* what;
    Bytes file;
};
class PlaylistListRejects : public testing::TestWithParam<Case> {};
TEST_P(PlaylistListRejects, Mismatch) {
    std::vector<int32_t> numbers;
    EXPECT_FALSE(listfile::Parse(GetParam().file.data(), GetParam().file.size(), numbers)) << GetParam().what;
    EXPECT_TRUE(numbers.empty());
}
INSTANTIATE_TEST_SUITE_P(Table, PlaylistListRejects, testing::Values(
    Case{"view version", golden::File().head(0x10002).rec(16).zeros(16)},
    Case{"count record of 17", golden::File().head(0x10001).rec(17).zeros(17)},
    Case{"one counted, none present", golden::File().head(0x10001).rec(16).u32(1).zeros(12)},
    Case{"playlist number 0", golden::File().head(0x10001).rec(16).u32(1).zeros(12).rec(16).zeros(16)},
    Case{"negative playlist number", golden::File().head(0x10001).rec(16).u32(1).zeros(12).rec(16).u32(0x80000000).zeros(12)}));

TEST(PlaylistListFile, TruncationsAndMutations) {
    const Bytes whole = GoldenList();
    std::vector<int32_t> numbers;
    for (size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(listfile::Parse(whole.data(), n, numbers)) << n;
    std::mt19937 rng(11);
    for (int round = 0; round < 10000; ++round) {
        Bytes file = whole;
        golden::Mutate(file, rng);
        if (!listfile::Parse(file.data(), file.size(), numbers)) continue;
        for (int32_t n : numbers) EXPECT_TRUE(listfile::ValidPlaylistNumber(n));
        const Bytes again = listfile::Build(numbers);
        std::vector<int32_t> back;
        ASSERT_TRUE(listfile::Parse(again.data(), again.size(), back));
        // Numbers can be compared directly, since the first Parse has already dropped repeats and
        // the rebuilt file holds none.
        EXPECT_EQ(back, numbers);
    }
}

}  // namespace
