/*
 * Checks that item playlist bytes and the Playlist structure convert into each other without loss,
 * and that damaged bytes are refused. The tests start from one hand-made file, from smaller files
 * spelt field by field, or from structures passed through Build. Parse is held against expected
 * field values, and Build against the bytes that were parsed. The reject table overwrites fields
 * of the golden file at fixed offsets, so a change to the golden layout has to be carried over to
 * those offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "GoldenBytes.h"
#include "ItemPlaylistFile.h"

namespace {

using golden::Bytes;

Bytes GoldenPlaylist() { return golden::ItemPlaylist(2, false); }

TEST(ItemPlaylistFile, ReadsTheGoldenFile) {
    const Bytes file = GoldenPlaylist();
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    EXPECT_STREQ(p.header.name, L"Mix");
    EXPECT_EQ(p.header.type, 1);
    EXPECT_EQ(p.settings.imageMode, 16);
    EXPECT_EQ(p.lastEntryId, 1);
    EXPECT_EQ(p.lastItemId, 2);
    // The size checks are ASSERTs because the lines after them index the vector; carrying on with
    // too few elements would read outside it.
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].path, L"C:\\v");
    EXPECT_EQ(p.entries[0].kindMask, 7);
    ASSERT_EQ(p.entries[0].removed.size(), 1u);
    EXPECT_EQ(p.entries[0].removed[0], L"\\x.mp4");
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].parentEntryId, 1);
    EXPECT_EQ(p.items[0].flags, 5);
    EXPECT_EQ(p.items[0].path, L"\\a.mp4");
    EXPECT_EQ(p.items[0].title, L"a");
    EXPECT_EQ(p.items[0].settings[15], 16);
    EXPECT_EQ(p.items[1].mediaKind[1], 4);
    EXPECT_EQ(p.items[1].title, L"") << "a title of 0 units reads as the empty text";
}

TEST(ItemPlaylistFile, WritesTheGoldenFileByteForByte) {
    const Bytes file = GoldenPlaylist();
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    EXPECT_TRUE(p.items[0].hasTitle);
    EXPECT_FALSE(p.items[1].hasTitle) << "the golden file's second title has 0 units";
    EXPECT_EQ(itemfile::Build(p), file) << "parse then build is an identity";
}

TEST(ItemPlaylistFile, ParentAndFlagsShareTheSecondField) {
    golden::File f;
    f.head(0x10003).header(L"P", 1).rec(32).zeros(32).rec(16).u32(0).u32(0).u32(1).u32(1);
    // The field is stored as 0x05000007: the low 24 bits give parent 7 and the top byte gives
    // flags 5. No folder entry is present, so parent 7 matches none, and Parse is still expected
    // to accept the item.
    f.rec(32).u32(1).u32((5u << 24) | 7).zeros(4).u16(2).u16(2).zeros(16).zeros(4).zeros(4);
    const Bytes file = f;
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    EXPECT_EQ(p.items[0].parentEntryId, 7);
    EXPECT_EQ(p.items[0].flags, 5);
}

TEST(ItemPlaylistFile, ShortSettingsRecordLeavesTheRestZero) {
    golden::File f;
    f.head(0x10003).header(L"P", 2).rec(20);
    // 0xEE tells copied bytes from filled ones: bytes 0 to 19 come from the record, while 20 to 31
    // lie past its end and must be 0.
    for (int i = 0; i < 20; ++i) f.u8(0xEE);
    f.rec(16).zeros(16);
    const Bytes file = f;
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    const auto* s = reinterpret_cast<const uint8_t*>(&p.settings);
    EXPECT_EQ(s[19], 0xEE);
    for (int i = 20; i < 32; ++i) EXPECT_EQ(s[i], 0) << i;
}

TEST(ItemPlaylistFile, NameWithoutTerminatorEndsAtTheLastUnit) {
    golden::File f;
    f.head(0x10003).rec(524);
    // 261 units of 2 bytes fill all 522 bytes of the name and leave no zero. The last unit has to
    // give way to a terminator, hence 260 characters.
    for (int i = 0; i < 261; ++i) f.u16('n');
    f.u8(1).u8(0).rec(32).zeros(32).rec(16).zeros(16);
    const Bytes file = f;
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    EXPECT_EQ(wcslen(p.header.name), 260u);
}

TEST(ItemPlaylistFile, NewHeaderCutsALongName) {
    const std::wstring name(300, L'x');
    const PlaylistHeader h = itemfile::MakeHeader(name.c_str(), PLT_ITEMS);
    // A new header takes one character less than a full field yields when read: 259 here, against
    // 260 for a parsed name without terminator.
    EXPECT_EQ(wcslen(h.name), 259u);
    EXPECT_EQ(h.name[259], 0);
    EXPECT_EQ(h.type, PLT_ITEMS);
}

struct Patch {
    const char* what;
    size_t offset;          // where the bytes of the golden file are replaced
    Bytes with;
};

class ItemPlaylistRejects : public testing::TestWithParam<Patch> {};

TEST_P(ItemPlaylistRejects, Mismatch) {
    Bytes file = GoldenPlaylist();
    const Patch& c = GetParam();
    // The bytes are replaced in place, so the file keeps its length and later offsets stay valid.
    // A patch has to end inside the golden file, because the copy does no bounds check.
    std::copy(c.with.begin(), c.with.end(), file.begin() + static_cast<long>(c.offset));
    itemfile::Playlist p;
    EXPECT_FALSE(itemfile::Parse(file.data(), file.size(), p)) << c.what;
}

// Offsets in the golden file: 8 header record, 536 settings record, 576
// counts, 592 entry record, 604 entry path.
INSTANTIATE_TEST_SUITE_P(Table, ItemPlaylistRejects, testing::Values(
    Patch{"view version", 4, {0x02, 0x00, 0x01, 0x00}},
    Patch{"bad magic", 0, {'O', 'R', 'V', 'X'}},
    Patch{"header of 523 bytes", 8, {0x0B, 0x02}},
    Patch{"settings of 33 bytes", 536, {33, 0}},
    Patch{"counts of 17 bytes", 572, {17, 0}},
    Patch{"three items counted, two present", 584, {3, 0, 0, 0}},
    Patch{"item count -1", 584, {0xFF, 0xFF, 0xFF, 0xFF}},
    Patch{"entry record of 13 bytes", 592, {13, 0}},
    Patch{"entry path of 32,768 units", 604, {0x00, 0x80}},
    Patch{"entry path relative", 608, {'v', 0, '\\', 0}},
    Patch{"entry path empty", 608, {0, 0}},
    Patch{"entry id 0", 596, {0, 0, 0, 0}},
    Patch{"item id -1", 644, {0xFF, 0xFF, 0xFF, 0xFF}}));

TEST(ItemPlaylistFile, HugeCountsEndAtTheEndOfTheBytes) {
    Bytes file = GoldenPlaylist();
    const uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    // The count becomes 0x7FFFFFFF while the bytes still hold one entry, so parsing has to fail
    // when the data runs out.
    memcpy(&file[576], huge, 4);  // entryCount
    itemfile::Playlist p;
    EXPECT_FALSE(itemfile::Parse(file.data(), file.size(), p));
}

TEST(ItemPlaylistFile, TextTheStoreCannotHoldIsAMismatch) {
    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(L"P", PLT_ITEMS);
    itemfile::Item item;
    item.id = 1;
    // 31740 units is the first length refused and 31739 the last accepted. Build writes both, so
    // the limit is applied on reading, and a finished Build does not prove that the file can be
    // read back.
    item.path.assign(31740, L'p');
    p.items.push_back(item);
    const Bytes file = itemfile::Build(p);
    itemfile::Playlist back;
    EXPECT_FALSE(itemfile::Parse(file.data(), file.size(), back));
    p.items[0].path.resize(31739);
    const Bytes fits = itemfile::Build(p);
    ASSERT_TRUE(itemfile::Parse(fits.data(), fits.size(), back));
    EXPECT_EQ(back.items[0].path, p.items[0].path);
}

struct PathCase {
    const wchar_t* path;
    bool absolute;
};
class AbsolutePaths : public testing::TestWithParam<PathCase> {};
// A drive path needs a letter, a colon and a slash of either kind, so "C:v" and "1:\v" are not
// absolute. A UNC path starts with two backslashes, and a third one directly after them
// disqualifies it.
TEST_P(AbsolutePaths, DriveOrUnc) {
    EXPECT_EQ(itemfile::IsAbsolutePath(GetParam().path), GetParam().absolute) << GetParam().path;
}
INSTANTIATE_TEST_SUITE_P(Table, AbsolutePaths, testing::Values(
    PathCase{L"C:\\v", true}, PathCase{L"z:/v", true}, PathCase{L"\\\\srv\\share", true},
    PathCase{L"", false}, PathCase{L"C:", false}, PathCase{L"C:v", false}, PathCase{L"\\v", false},
    PathCase{L"v\\w", false}, PathCase{L"\\\\\\x", false}, PathCase{L"1:\\v", false}));

// Every cut of the golden file is rejected; random changes are rejected or
// read as a playlist that writes back to what was read.
TEST(ItemPlaylistFile, TruncationsAndMutations) {
    const Bytes whole = GoldenPlaylist();
    itemfile::Playlist p;
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(itemfile::Parse(whole.data(), n, p)) << n;
    // A fixed seed gives the same sequence on each run, so the round number printed on a failure
    // can be reproduced.
    std::mt19937 rng(20261221);
    int accepted = 0;
    for (int round = 0; round < 10000; ++round) {
        Bytes file = whole;
        golden::Mutate(file, rng);
        if (!itemfile::Parse(file.data(), file.size(), p)) continue;
        ++accepted;
        // The changed file itself is not compared. What must hold is that the rebuilt bytes parse
        // again and that building from that result gives the same bytes.
        const Bytes again = itemfile::Build(p);
        itemfile::Playlist q;
        ASSERT_TRUE(itemfile::Parse(again.data(), again.size(), q)) << round;
        EXPECT_EQ(itemfile::Build(q), again) << round;
    }
    // Without this check the loop would also pass if Parse refused each changed file, and the
    // round trip would go untested.
    EXPECT_GT(accepted, 0);
}

}  // namespace
