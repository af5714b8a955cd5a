/*
 * Table-driven checks of the arithmetic under the event log: the elapsed-time byte, the slot range
 * of a role, claiming and releasing slots, and the bytes of one record. They run on plain arrays
 * and given counter values, with no mapping and no clock, so each expected value can be worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EventLogFormat.h"

namespace {

constexpr int64_t kFreq = 1000000;

struct ElapsedCase {
    int64_t counts;
    int64_t frequency;
    // -1 means no byte at all. 1 to 127 are seconds; above that the high bit marks whole minutes
    // in the low 7 bits, so 150 s is 2 minutes, 0x80 | 2 = 0x82.
    int expected;
};

class Elapsed : public testing::TestWithParam<ElapsedCase> {};

TEST_P(Elapsed, Encodes) {
    const auto& c = GetParam();
    EXPECT_EQ(evlog::ElapsedByte(1000 + c.counts, 1000, c.frequency), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Elapsed, testing::Values(
    ElapsedCase{0, kFreq, -1},
    ElapsedCase{kFreq - 1, kFreq, -1},            // under a second
    ElapsedCase{-5 * kFreq, kFreq, -1},           // counter went back
    ElapsedCase{kFreq, kFreq, 1},
    ElapsedCase{90 * kFreq, kFreq, 90},
    ElapsedCase{127 * kFreq, kFreq, 127},
    ElapsedCase{128 * kFreq, kFreq, 0x82},        // 2 whole minutes
    ElapsedCase{150 * kFreq, kFreq, 0x82},
    ElapsedCase{3 * 3600 * kFreq, kFreq, 0xFF},   // capped at 127 minutes
    ElapsedCase{90 * kFreq, 0, -1},               // no frequency: no division
    ElapsedCase{90 * kFreq, -3, -1}));

struct RoleCase {
    int role;
    // The range includes both ends and is -1, -1 for a role without one; overflow is the slot for
    // a thread that finds no room.
    int first, last, overflow;
};

class Roles : public testing::TestWithParam<RoleCase> {};

TEST_P(Roles, SlotRange) {
    const auto& c = GetParam();
    const evlog::SlotRange r = evlog::SlotRangeForRole(c.role);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.last, c.last);
    EXPECT_EQ(r.overflow, c.overflow);
}

// Roles 9 and -1 are outside the table and get the same range as role 2.
INSTANTIATE_TEST_SUITE_P(Table, Roles, testing::Values(
    RoleCase{0, -1, -1, 63}, RoleCase{1, 28, 30, 31}, RoleCase{2, 0, 26, 27},
    RoleCase{3, 36, 38, 39}, RoleCase{4, 40, 42, 43}, RoleCase{5, -1, -1, 44},
    RoleCase{6, 32, 34, 35}, RoleCase{7, 46, 61, 62}, RoleCase{8, -1, -1, 45},
    RoleCase{9, 0, 26, 27}, RoleCase{-1, 0, 26, 27}));

TEST(ClaimSlot, OwnEntryBeforeAFreeOne) {
    volatile int32_t slots[64] = {};
    slots[33] = 777;
    EXPECT_EQ(evlog::ClaimSlot(slots, evlog::SlotRangeForRole(6), 777), 33);
    EXPECT_EQ(slots[32], 0) << "a free entry before the thread's own must stay free";
    EXPECT_EQ(evlog::ClaimSlot(slots, evlog::SlotRangeForRole(6), 888), 32);
    EXPECT_EQ(slots[32], 888);
    // 888 and 777 hold 32 and 33, so 999 takes the last slot, 34, and 1000 finds the range full
    // and gets the overflow slot.
    EXPECT_EQ(evlog::ClaimSlot(slots, evlog::SlotRangeForRole(6), 999), 34);
    EXPECT_EQ(evlog::ClaimSlot(slots, evlog::SlotRangeForRole(6), 1000), 35);
    evlog::ReleaseSlots(slots, evlog::SlotRangeForRole(6), 888);
    EXPECT_EQ(slots[32], 0);
}

TEST(EncodeRecord, GoldenBytes) {
    uint8_t out[16] = {};
    const int n = evlog::EncodeRecord(out, 13, 0x2AB, 5, 90, "ab", 2);
    const uint8_t m = evlog::kRingTextMask;
    // 0xCD is 0x80 (elapsed byte follows) | 0x40 (text follows) | tag 13. 0x85 holds the code's
    // top two bits, (0x2AB >> 2) & 0xC0 = 0x80, over slot 5; 0xAB is the code's low byte.
    const std::vector<uint8_t> expected = {0xCD, 0x85, 0xAB, 90, 2, static_cast<uint8_t>('a' ^ m),
                                           static_cast<uint8_t>('b' ^ m)};
    ASSERT_EQ(n, 7);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), expected);
    EXPECT_EQ(evlog::RecordSize(90, true, 2), 7);
}

TEST(EncodeRecord, PlainRecordAndMaskedFields) {
    uint8_t out[8] = {};
    // Every field is too large on purpose: 85 & 63 = 21, 1329 & 1023 = 305 and 70 & 63 = 6, so
    // none spills into its neighbour's bits.
    ASSERT_EQ(evlog::EncodeRecord(out, 64 + 21, 1024 + 305, 70, -1, nullptr, 0), 3);
    EXPECT_EQ(out[0], 21);                    // tag masked to 6 bits, no flags
    EXPECT_EQ(out[1], ((305 >> 2) & 0xC0) | (70 & 0x3F));
    EXPECT_EQ(out[2], 305 & 0xFF);
    EXPECT_EQ(evlog::EncodeRecord(out, 1, 0, 0, -1, "", 0), 4) << "an empty text still carries its length";
    EXPECT_EQ(out[0], 0x41);
}

}  // namespace
