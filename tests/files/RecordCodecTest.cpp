/*
 * Tests the building blocks of the record format: a head with magic and version, records preceded
 * by their length, and texts preceded by their unit count. RecordWriter appends these parts to a
 * byte buffer, and RecordReader takes them back in the same order, reporting failure through its
 * return values and ok(). Expected bytes are spelt by hand for each direction, so a matching
 * mistake in writer and reader would still show. TextUnits decides how many units a text occupies,
 * terminator included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct UnitsCase {
    int length;
    bool present;
    int units;
};

class Units : public testing::TestWithParam<UnitsCase> {};

// The count is the length plus one terminator, rounded up to even: 5 gives 6, and 6 gives 7 and
// then 8. For 32766 the rounding would reach 32768, so the count stays at 32767.
TEST_P(Units, CountRaisedToEven) {
    EXPECT_EQ(rec::TextUnits(GetParam().length, GetParam().present), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Table, Units, testing::Values(
    UnitsCase{0, true, 2},         // the empty text: two zero units
    UnitsCase{0, false, 0},        // absent
    UnitsCase{5, true, 6},
    UnitsCase{6, true, 8},
    UnitsCase{32765, true, 32766},
    UnitsCase{32766, true, 32767}, // still readable: one terminator
    UnitsCase{32767, true, 0},     // too long: stored as absent
    UnitsCase{40000, true, 0}));

TEST(RecordWriter, GoldenHeadRecordAndText) {
    rec::RecordWriter w;
    w.Head(rec::kVersionView);
    const uint8_t record[3] = {0xA1, 0xB2, 0xC3};
    w.Record(record, 3);
    w.TextWithHeader(L"abcde", 5);
    // A null text still writes its 4-byte header with a count of 0, so a reader finds a header at
    // the expected place.
    w.TextWithHeader(nullptr, 0);
    const Bytes expected = {
        'O', 'R', 'V', 'N', 0x02, 0x00, 0x01, 0x00,     // magic, version 0x10002
        0x03, 0x00, 0x00, 0x00, 0xA1, 0xB2, 0xC3,       // record header {3, 0} and record
        0x06, 0x00, 0x00, 0x00,                         // text header N = 6
        'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 0, 0,   // five units and one zero
        0x00, 0x00, 0x00, 0x00};                        // absent text: N = 0
    EXPECT_EQ(w.bytes(), expected);
}

TEST(RecordReader, ReadsWhatTheGoldenBytesSay) {
    const Bytes file = {'O', 'R', 'V', 'N', 0x03, 0x00, 0x01, 0x00,
                        0x02, 0x00, 0x77, 0x77, 0x10, 0x20,    // a 2-byte record of a 4-byte type; reserved ignored
                        0x08, 0x00, 0x00, 0x00, 'x', 0, 'y', 0, 0, 0, 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rec::RecordReader r(file.data(), file.size());
    ASSERT_TRUE(r.Head(rec::kVersionItems));
    // The buffer starts with nines so that the zero fill of the two uncovered bytes can be seen.
    uint8_t rec4[4] = {9, 9, 9, 9};
    ASSERT_TRUE(r.Record(rec4, 4));
    EXPECT_EQ(rec4[0], 0x10);
    EXPECT_EQ(rec4[1], 0x20);
    EXPECT_EQ(rec4[2], 0) << "bytes the record does not cover read as 0";
    EXPECT_EQ(rec4[3], 0);
    std::wstring text;
    ASSERT_TRUE(r.TextWithHeader(text));
    EXPECT_EQ(text, L"xy") << "units after the first zero are not part of the text";
    // The text ends after two units, yet the reader must step over all 8 counted units, or the
    // next field would be read from the wrong place.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.ok());
}

struct RejectCase {
    const char* what;
    Bytes file;
};

class Rejects : public testing::TestWithParam<RejectCase> {};

// Each file is read as a head of version 0x10002, a record of at most 4
// bytes and a text with its header.
TEST_P(Rejects, Mismatch) {
    const Bytes& f = GetParam().file;
    rec::RecordReader r(f.data(), f.size());
    uint8_t out[4];
    std::wstring text;
    // The calls are chained with &&, so reading stops at the first failure, and ok() must then
    // report it.
    const bool read = r.Head(rec::kVersionView) && r.Record(out, 4) && r.TextWithHeader(text);
    EXPECT_FALSE(read) << GetParam().what;
    EXPECT_FALSE(r.ok());
}

// The bad magic and other version rows are well formed after the head, and the overlong record has
// all 5 of its bytes, so the named fault is the one that decides. In the cut text, 4 units are
// counted but only 3 bytes follow.
INSTANTIATE_TEST_SUITE_P(Table, Rejects, testing::Values(
    RejectCase{"empty", {}},
    RejectCase{"short head", {'O', 'R', 'V'}},
    RejectCase{"bad magic", {'O', 'R', 'V', 'M', 2, 0, 1, 0, 1, 0, 0, 0, 7, 2, 0, 0, 0, 0, 0, 0}},
    RejectCase{"other version", {'O', 'R', 'V', 'N', 3, 0, 1, 0, 1, 0, 0, 0, 7, 2, 0, 0, 0, 0, 0, 0}},
    RejectCase{"record too long", {'O', 'R', 'V', 'N', 2, 0, 1, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 2, 0, 0, 0, 0, 0, 0}},
    RejectCase{"record cut", {'O', 'R', 'V', 'N', 2, 0, 1, 0, 4, 0, 0, 0, 1, 2}},
    RejectCase{"text cut", {'O', 'R', 'V', 'N', 2, 0, 1, 0, 1, 0, 0, 0, 7, 4, 0, 0, 0, 'a', 0, 0}},
    RejectCase{"text over 32,767 units", {'O', 'R', 'V', 'N', 2, 0, 1, 0, 1, 0, 0, 0, 7, 0x00, 0x80, 0, 0}}));

TEST(RecordReader, ExactRecordRejectsAShorterOne) {
    rec::RecordWriter w;
    uint8_t header[524] = {};
    w.Record(header, 523);
    rec::RecordReader r(w.bytes().data(), w.bytes().size());
    uint8_t out[524];
    // With the third argument set, a shorter record is refused instead of being filled up with
    // zeros.
    EXPECT_FALSE(r.Record(out, 524, true));
}

TEST(RecordCodec, LongestTextRoundTrips) {
    // 32766 characters and a single terminator make 32767 units, the largest count the reader
    // accepts.
    const std::wstring longest(32766, L'q');
    rec::RecordWriter w;
    w.TextWithHeader(longest.c_str(), static_cast<int>(longest.size()));
    rec::RecordReader r(w.bytes().data(), w.bytes().size());
    std::wstring back;
    ASSERT_TRUE(r.TextWithHeader(back));
    EXPECT_EQ(back, longest);
    EXPECT_TRUE(r.AtEnd());
}

TEST(RecordCodec, EveryTruncationOfAFileIsRejected) {
    rec::RecordWriter w;
    w.Head(rec::kVersionView);
    const uint8_t record[4] = {1, 2, 3, 4};
    w.Record(record, 4);
    w.TextWithHeader(L"C:\\v\\a.mp4", 10);
    const Bytes whole = w.bytes();
    // The text comes last and fills the file to its end, so each shorter length cuts the head, the
    // record or the text, and one of the three reads must fail.
    for (size_t n = 0; n < whole.size(); ++n) {
        rec::RecordReader r(whole.data(), n);
        uint8_t out[4];
        std::wstring text;
        EXPECT_FALSE(r.Head(rec::kVersionView) && r.Record(out, 4) && r.TextWithHeader(text)) << n;
    }
}

}  // namespace
