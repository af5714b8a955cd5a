// The store's allocation, strings and lists, over heap blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "HeapStore.h"

namespace {

using namespace store;

// ------------------------------------------------------------ strings

TEST(StoreStrings, NewBlockHeaderAndTheEmptyText) {
    // Offsets and sizes here count 16-bit units, not bytes. The text area starts at 1028 and 1028
    // + 31740 = 32768, so nextFreeOffset and freeSpace add up to the end of the block, before and
    // after an append.
    HeapStore s;
    StringBlock* b = s.strings(0);
    EXPECT_EQ(b->nextFreeOffset, 1028);
    EXPECT_EQ(b->freeSpace, 31740);
    const int32_t empty = s.AddString(L"");
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(SlotLength(b->slots[0]), 1u) << "a text of 0 characters occupies its terminator";
    EXPECT_EQ(SlotOffset(b->slots[0]), 1028u);
    EXPECT_EQ(b->nextFreeOffset, 1029);
    EXPECT_EQ(b->freeSpace, 31739);
    EXPECT_STREQ(s.GetString(empty), L"");
    // This takes 4 units, 3 characters and the terminator, directly after the empty text's single
    // unit.
    const int32_t abc = s.AddString(L"abc");
    EXPECT_EQ(abc, 1);
    EXPECT_STREQ(s.GetString(abc), L"abc");
    // A negative index is the ordinary "no string": it gives null and leaves storeError unset. An
    // index past the table is treated as damage instead and gives an empty text, as StoreDamage
    // below checks.
    EXPECT_EQ(s.GetString(-1), nullptr);
    EXPECT_FALSE(s.storeError());
}

TEST(StoreStrings, AFreedSlotIsReusedByAnExactFitAtOnce) {
    HeapStore s;
    const int32_t first = s.AddString(L"123456789");  // 10 units
    // A second text stays in use behind the first. Index 0 can then come back only through reuse,
    // since an append would give 2.
    s.AddString(L"other");
    s.FreeString(first);
    EXPECT_EQ(s.strings(0)->freeSlots, 1);
    EXPECT_EQ(s.AddString(L"abcdefghi"), first);
    EXPECT_STREQ(s.GetString(first), L"abcdefghi");
    EXPECT_EQ(s.strings(0)->freeSlots, 0);
    // Reuse takes over the old table entry, so the count of entries ever handed out stays at 2
    // while the free count drops back to 0.
    EXPECT_EQ(s.strings(0)->slotCount, 2);
}

TEST(StoreStrings, ABestFitKeepsTheSlotsRecordedLength) {
    HeapStore s;
    const int32_t ten = s.AddString(L"123456789");
    s.AddString(L"x");
    s.FreeString(ten);
    // The tail is read after the free, so the last check compares only what the reusing call did
    // to it.
    const uint16_t tail = s.strings(0)->nextFreeOffset;
    EXPECT_EQ(s.AddString(L"1234567"), ten) << "the only free slot takes an 8-unit text";
    // The 8-unit text sits in a slot that still records 10 units. Shrinking the entry would lose
    // the 2 spare units for good, because texts are otherwise added only at the tail.
    EXPECT_EQ(SlotLength(s.strings(0)->slots[0]), 10u);
    EXPECT_FALSE(SlotIsFree(s.strings(0)->slots[0]));
    EXPECT_STREQ(s.GetString(ten), L"1234567");
    EXPECT_EQ(s.strings(0)->nextFreeOffset, tail) << "nothing appended";
}

TEST(StoreStrings, BestFitTakesTheSmallestSurplusAndTheFirstOnTies) {
    HeapStore s;
    const int32_t a = s.AddString(std::wstring(19, L'a').c_str());  // 20 units
    const int32_t b = s.AddString(std::wstring(11, L'b').c_str());  // 12
    const int32_t c = s.AddString(std::wstring(11, L'c').c_str());  // 12
    for (int32_t i : {a, b, c}) s.FreeString(i);
    // The text needs 10 units. Slot a would leave 10 over, b and c 2 each, so b wins as the first
    // of the tie. The next call gets c, and a is taken once it is the only free slot left.
    EXPECT_EQ(s.AddString(std::wstring(9, L'n').c_str()), b);
    EXPECT_EQ(s.AddString(std::wstring(9, L'n').c_str()), c);
    EXPECT_EQ(s.AddString(std::wstring(9, L'n').c_str()), a);
    EXPECT_EQ(s.AddString(std::wstring(9, L'n').c_str()), 3) << "no free slot left: appended";
}

TEST(StoreStrings, AnExactFitInALaterBlockBeatsABestFitInAnEarlierOne) {
    HeapStore s;
    const int32_t wide = s.AddString(std::wstring(30, L'w').c_str());
    // After the 31 units of the first text and 31001 of this one, block 0 has 31740 - 31 - 31001 =
    // 708 units left. The 1001 units of the next text don't fit there, so it opens block 1.
    const int32_t big = s.AddString(std::wstring(31000, L'b').c_str());  // block 0 is full now
    ASSERT_EQ(StringBlockOf(big), 0);
    const int32_t exact = s.AddString(std::wstring(1000, L'e').c_str());
    ASSERT_EQ(StringBlockOf(exact), 1);
    s.FreeString(wide);
    s.FreeString(exact);
    EXPECT_EQ(s.AddString(std::wstring(1000, L'f').c_str()), exact);
}

TEST(StoreStrings, The513thStringGoesToANewBlockAndSetsReopen) {
    HeapStore s;
    // In block 0 an index equals its slot number. These 512 texts use 2 units each, 1024 of 31740,
    // so it is the slot table that runs out and not the text space.
    for (int i = 0; i < kStringSlots; ++i) ASSERT_EQ(s.AddString(L"s"), i);
    EXPECT_EQ(s.block()->reopenFlag, 0);
    const int32_t next = s.AddString(L"s");
    EXPECT_EQ(next, StringIndex(1, 0));
    EXPECT_EQ(s.block()->stringBlockCount, 2);
    // The flag was still 0 with block 0 full. It is the making of a further block that sets it,
    // together with the raised block count.
    EXPECT_EQ(s.block()->reopenFlag, 1);
    // A later block with a free table entry and room takes the next one.
    EXPECT_EQ(s.AddString(L"t"), StringIndex(1, 1));
}

TEST(StoreStrings, LengthLimits) {
    HeapStore s;
    // A text that is too long, or a null one, is refused with kNone. That is the caller's input
    // and not damage to the store, so storeError must still be unset at the end.
    EXPECT_EQ(s.AddString(std::wstring(kMaxStringLength + 1, L'x').c_str()), kNone);
    EXPECT_EQ(s.AddString(nullptr), kNone);
    // This short text takes 2 units of block 0 and leaves 31738. The longest text needs 31740 with
    // its terminator, so it has to go to a new block.
    s.AddString(L"a");
    const int32_t longest = s.AddString(std::wstring(kMaxStringLength, L'x').c_str());
    EXPECT_EQ(longest, StringIndex(1, 0)) << "the longest text fills a new block";
    EXPECT_EQ(s.strings(1)->freeSpace, 0);
    EXPECT_EQ(wcslen(s.GetString(longest)), static_cast<size_t>(kMaxStringLength));
    EXPECT_FALSE(s.storeError());
}

TEST(StoreStrings, ATextGivenByLengthTakesExactlyThoseUnits) {
    HeapStore s;
    const wchar_t longer[] = L"abcdef";
    // The slot gets 3 units and a terminator that the store adds itself, 4 in all. The source
    // needs no zero after the given length.
    const int32_t abc = s.AddString(longer, 3);
    EXPECT_STREQ(s.GetString(abc), L"abc") << "terminated after the length, not at the source's zero";
    EXPECT_EQ(SlotLength(s.strings(0)->slots[0]), 4u);
    // Units at an odd address, as they sit in a file's bytes.
    uint8_t bytes[1 + 2 * 3] = {0xFF, 'x', 0, 'y', 0, 'z', 0};
    // The length counts characters, not bytes: 3 units are read from 6 bytes. The store must copy
    // them bytewise or otherwise cope with a source that isn't aligned for wchar_t.
    const int32_t xyz = s.AddString(bytes + 1, 3);
    EXPECT_STREQ(s.GetString(xyz), L"xyz");
    // Length 0 with a valid pointer is a legal empty text, in contrast to a null pointer, which is
    // refused even with length 0.
    EXPECT_STREQ(s.GetString(s.AddString(longer, 0)), L"");
    EXPECT_FALSE(s.storeError());
}

TEST(StoreStrings, AZeroInATextGivenByLengthEndsItForReadersButTheSlotHoldsAll) {
    HeapStore s;
    // All 5 units are stored and a terminator is added, which makes 6. Readers stop at the
    // embedded zero after "ab", but the slot's length and the tail offset must count the units
    // behind it too.
    const int32_t split = s.AddString(L"ab\0cd", 5);
    EXPECT_STREQ(s.GetString(split), L"ab");
    EXPECT_EQ(SlotLength(s.strings(0)->slots[0]), 6u);
    EXPECT_EQ(s.strings(0)->nextFreeOffset, 1028 + 6);
}

TEST(StoreStrings, LengthLimitsOfATextGivenByLength) {
    HeapStore s;
    const std::wstring tooLong(kMaxStringLength + 1, L'x');
    EXPECT_EQ(s.AddString(tooLong.c_str(), tooLong.size()), kNone);
    // A null source gives kNone even though no unit would be read from it.
    EXPECT_EQ(s.AddString(static_cast<const void*>(nullptr), 0), kNone);
    s.AddString(L"a");
    // The source is one character longer than allowed, but the limit applies to the length given,
    // so exactly the longest permitted text is stored.
    const int32_t longest = s.AddString(tooLong.c_str(), kMaxStringLength);
    EXPECT_EQ(longest, StringIndex(1, 0)) << "the longest text fills a new block";
    EXPECT_EQ(wcslen(s.GetString(longest)), static_cast<size_t>(kMaxStringLength));
    EXPECT_FALSE(s.storeError());
}

TEST(StoreStrings, DoubleFreeCountsOnce) {
    HeapStore s;
    const int32_t a = s.AddString(L"abc");
    s.FreeString(a);
    // The second call finds the slot marked free already and must leave the count alone. freeSlots
    // has to equal the number of marked entries, since the search uses it to decide whether a
    // block is worth scanning.
    s.FreeString(a);
    EXPECT_EQ(s.strings(0)->freeSlots, 1);
}

// The allocator as the rules state it, with no hints: the optimised store
// must hand out the same indices.
class ReferenceStrings {
public:
    // The first slotCount entries have been handed out at some time, and freeSlots of them carry
    // the free mark. next is the offset of the first unused unit and space the units from there to
    // the end. Freeing changes neither next nor space, because the units stay with their slot.
    struct Block {
        int slotCount = 0, freeSlots = 0, next = kStringTextStart, space = kStringTextUnits;
        std::vector<uint32_t> slots = std::vector<uint32_t>(kStringSlots);
    };
    // need includes the terminator. The rules run in strict order over all blocks: an exact fit
    // anywhere, then the best fit anywhere, then an append. That is why the exact search is a pass
    // of its own and not part of the best-fit loop.
    int32_t Add(int need) {
        for (size_t b = 0; b < blocks.size(); ++b) {
            Block& k = blocks[b];
            if (k.freeSlots == 0) continue;
            for (int s = 0; s < k.slotCount; ++s)
                if (SlotIsFree(k.slots[s]) && SlotLength(k.slots[s]) == static_cast<uint32_t>(need)) return Take(b, s);
        }
        int bb = -1, bs = -1;
        // The start value is larger than any slot can be, as a block holds 31740 units of text, so
        // the first slot that is big enough becomes the candidate.
        uint32_t surplus = 100000;
        for (size_t b = 0; b < blocks.size(); ++b) {
            Block& k = blocks[b];
            if (k.freeSlots == 0) continue;
            for (int s = 0; s < k.slotCount; ++s) {
                const uint32_t len = SlotLength(k.slots[s]);
                // len > need is tested before the subtraction, which is unsigned and would wrap
                // for a smaller slot. Equal lengths can't occur here, since the first pass has
                // returned them. The strict < keeps the earliest slot when the surplus is the
                // same.
                if (SlotIsFree(k.slots[s]) && len > static_cast<uint32_t>(need) && len - need < surplus)
                    bb = static_cast<int>(b), bs = s, surplus = len - need;
            }
        }
        if (bb >= 0) return Take(bb, bs);
        // Both a table entry and enough space are needed. The scan starts at block 0 each time, so
        // a block passed over for a long text can still take a later short one.
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].slotCount < kStringSlots && blocks[b].space >= need) return Append(b, need);
        // A new block is assumed to hold the text without a check, so callers must keep need
        // within 31740 units.
        blocks.emplace_back();
        return Append(blocks.size() - 1, need);
    }
    // There is no guard against freeing twice, so a caller may pass only indices that are in use.
    // The random test below ensures this by dropping each index from its live list.
    void Free(int32_t index) {
        Block& k = blocks[StringBlockOf(index)];
        k.slots[StringSlotOf(index)] |= kSlotFree;
        k.freeSlots++;
    }
    std::vector<Block> blocks = std::vector<Block>(1);

private:
    // Only the free mark is cleared. The entry keeps its old length, as the store's must, or later
    // exact fits would differ between the two.
    int32_t Take(size_t b, int s) {
        blocks[b].slots[s] &= ~kSlotFree;
        blocks[b].freeSlots--;
        return StringIndex(static_cast<int>(b), s);
    }
    int32_t Append(size_t b, int need) {
        Block& k = blocks[b];
        k.slots[k.slotCount] = SlotEntry(k.next, need);
        k.next += need;
        k.space -= need;
        // The post-increment returns the slot that was just filled and then counts it.
        return StringIndex(static_cast<int>(b), k.slotCount++);
    }
};

TEST(StoreStrings, RandomAddsAndFreesMatchTheRules) {
    HeapStore s;
    ReferenceStrings ref;
    // A fixed seed makes each run perform the same operations, so a step number in a failure
    // message can be reproduced.
    std::mt19937 rng(7);
    std::vector<std::pair<int32_t, std::wstring>> live;
    for (int step = 0; step < 6000; ++step) {
        if (!live.empty() && rng() % 3 == 0) {
            const size_t at = rng() % live.size();
            s.FreeString(live[at].first);
            ref.Free(live[at].first);
            live.erase(live.begin() + at);
            continue;
        }
        // Lengths run from 0 to 39, and about one in 50 gets 2000 more. The narrow range produces
        // many exact and near fits, and the long ones use up text space and leave large slots for
        // later best fits.
        const int length = static_cast<int>(rng() % 40 + (rng() % 50 == 0 ? 2000 : 0));
        std::wstring text(length, static_cast<wchar_t>(L'a' + step % 26));
        const int32_t got = s.AddString(text.c_str());
        // The reference is told the units needed, so the terminator is added here. Every index is
        // compared at once, because after one difference the two sides would drift apart.
        ASSERT_EQ(got, ref.Add(length + 1)) << "step " << step;
        live.push_back({got, text});
    }
    // Matching indices don't show that the texts are intact. Reading back all live texts would
    // reveal one that was written over a neighbour.
    for (auto& [index, text] : live) ASSERT_STREQ(s.GetString(index), text.c_str());
    EXPECT_FALSE(s.storeError());
}

// ------------------------------------------------------------ records

TEST(StoreRecords, ALinkStartsEmptyAndBlockOneComesWithReopen) {
    HeapStore s;
    // The start value is neither a valid index nor kNone's usual result for a full pool being
    // tested here, so the 0 below must have been written by the call.
    int32_t index = -5;
    StoreLink* first = s.AllocLink(&index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(first->first, kNone);
    EXPECT_EQ(first->last, kNone);
    EXPECT_EQ(first->count, 0);
    // The loop starts at 1 because the first link has been taken above. It fills block 0 exactly,
    // up to slot 5460.
    for (int i = 1; i < kLinksPerBlock; ++i) ASSERT_NE(s.AllocLink(&index), nullptr);
    EXPECT_EQ(index, LinkIndex(0, kLinksPerBlock - 1));
    EXPECT_EQ(s.block()->reopenFlag, 0);
    ASSERT_NE(s.AllocLink(&index), nullptr);  // the 5,462nd
    EXPECT_EQ(index, LinkIndex(1, 0));
    // Block 1, slot 0 is 65536, so the block number sits above the low 16 bits. Indices of links
    // are therefore not consecutive across blocks: 5460 is followed by 65536.
    EXPECT_EQ(index, 65536);
    EXPECT_EQ(s.block()->linkBlockCount, 2);
    EXPECT_EQ(s.block()->reopenFlag, 1);
    EXPECT_EQ(s.GetLink(index), &s.link(1)->links[0]);
}

TEST(StoreRecords, FreedLinksAreReusedLowestFirstAndCountedOnce) {
    HeapStore s;
    int32_t a, b, c, again;
    s.AllocLink(&a);
    s.AllocLink(&b);
    s.AllocLink(&c);
    s.GetLink(a)->count = 4;
    // The links are freed in the order c, a, a. Reuse must follow the slot number and not the
    // order of the frees, and the repeated free must not raise freeCount to 3.
    s.FreeLink(c);
    s.FreeLink(a);
    s.FreeLink(a);
    // A count of -1 is the mark of a free link, which overwrites the 4 set above. Allocation puts
    // it back to 0.
    EXPECT_EQ(s.GetLink(a)->count, -1);
    EXPECT_EQ(s.link(0)->freeCount, 2);
    ASSERT_NE(s.AllocLink(&again), nullptr);
    EXPECT_EQ(again, a);
    EXPECT_EQ(s.GetLink(a)->count, 0);
    s.AllocLink(&again);
    EXPECT_EQ(again, c);
    s.AllocLink(&again);
    EXPECT_EQ(again, 3) << "then the handed-out count grows";
}

TEST(StoreRecords, AnItemIsZeroedAndFreeingGivesItsNext) {
    HeapStore s;
    int32_t a, b;
    StoreItem* item = s.AllocItem(&a);
    s.AllocItem(&b);
    item->id = 7;
    item->next = b;
    item->text = 3;
    item->item.flags = 0xFF;
    // FreeItem hands back the freed record's next, so a caller can free a chain step by step
    // without reading a record it has already given up.
    EXPECT_EQ(s.FreeItem(a), b);
    EXPECT_EQ(s.GetItem(a)->id, -1);
    EXPECT_EQ(s.items(0)->freeCount, 1);
    int32_t again;
    StoreItem* reused = s.AllocItem(&again);
    EXPECT_EQ(again, a);
    // Reuse clears what the last user left, but next becomes kNone rather than 0, because 0 would
    // name the first record. text starts at 0, which is a valid string index, not kNone.
    EXPECT_EQ(reused->next, kNone);
    EXPECT_EQ(reused->id, 0);
    EXPECT_EQ(reused->text, 0);
    EXPECT_EQ(reused->item.flags, 0);
}

TEST(StoreRecords, RandomItemAllocationsMatchTheRules) {
    HeapStore s;
    // Reference: first free record by block then slot, then the first block
    // with room, then a new block.
    std::vector<std::vector<bool>> used(1);
    // Each inner vector is as long as the number of records handed out in that block, and false
    // marks a freed one. Freed records in any block come before an unused slot, even one in an
    // earlier block.
    auto refAlloc = [&]() -> int32_t {
        for (size_t b = 0; b < used.size(); ++b)
            for (size_t i = 0; i < used[b].size(); ++i)
                if (!used[b][i]) return used[b][i] = true, ItemIndex(static_cast<int>(b), static_cast<int>(i));
        for (size_t b = 0; b < used.size(); ++b)
            if (used[b].size() < static_cast<size_t>(kItemsPerBlock))
                return used[b].push_back(true), ItemIndex(static_cast<int>(b), static_cast<int>(used[b].size() - 1));
        used.emplace_back(1, true);
        return ItemIndex(static_cast<int>(used.size() - 1), 0);
    };
    std::mt19937 rng(11);
    std::vector<int32_t> live;
    for (int step = 0; step < 9000; ++step) {
        if (!live.empty() && rng() % 3 == 0) {
            const size_t at = rng() % live.size();
            s.FreeItem(live[at]);
            used[ItemBlockOf(live[at])][ItemSlotOf(live[at])] = false;
            live.erase(live.begin() + at);
            continue;
        }
        int32_t got;
        StoreItem* item = s.AllocItem(&got);
        // An id of -1 marks a free record, so records in use get an id that can't be mistaken for
        // it.
        item->id = step + 1;
        ASSERT_EQ(got, refAlloc()) << "step " << step;
        live.push_back(got);
    }
    // A third block needs 2979 records in use at one moment. With about a third of the 9000 steps
    // freeing, some 3000 remain at the end, so fewer steps or another seed may miss this.
    EXPECT_GE(s.block()->itemBlockCount, 3);
    EXPECT_FALSE(s.storeError());
}

// What another process does to a block shows only in the block itself; the
// allocator's own shortcuts must not hide it.
TEST(StoreOtherSide, AStringTheOtherSideFreedIsFoundForAnExactFit) {
    HeapStore s;
    const int32_t ten = s.AddString(L"123456789");
    const int32_t two = s.AddString(L"y");
    // The only free slot now has 2 units, too few for the 6 of the next text. That search comes
    // back empty, which is when an allocator might remember that nothing is there to find.
    s.FreeString(two);
    EXPECT_EQ(s.AddString(L"12345"), 2) << "no free slot fits: appended";
    StringBlock* b = s.strings(0);
    b->slots[StringSlotOf(ten)] |= kSlotFree;  // freed by the other side
    // The mark and the count are changed together, as a free would do it. The 10-unit slot must
    // now be found although the last search had no success.
    b->freeSlots++;
    EXPECT_EQ(s.AddString(L"abcdefghi"), ten);
}

TEST(StoreOtherSide, AnItemTheOtherSideFreedIsReusedFirst) {
    HeapStore s;
    int32_t a, b, c, d, got;
    s.AllocItem(&a)->id = 1;
    s.AllocItem(&b)->id = 2;
    s.AllocItem(&c)->id = 3;
    s.AllocItem(&d)->id = 4;
    // Freeing c and taking it again brings the free count back to 0 and moves any remembered
    // position past slot a. The record then freed directly in the block lies before it.
    s.FreeItem(c);
    s.AllocItem(&got);
    ASSERT_EQ(got, c);
    ItemBlock* blk = s.items(0);
    blk->items[ItemSlotOf(a)].id = -1;  // freed by the other side
    blk->freeCount++;
    s.AllocItem(&got);
    // Slot 0 must be preferred to the unused slot 4, so the raised count in the block has to bring
    // about a new search from the start.
    EXPECT_EQ(got, a);
}

// ----------------------------------------------- damage and failures

// ------------------------------------------------------------ batches

// Two stores given the same operations, one of them inside batches that
// open and close at random, must hand out the same indices and hold the
// same bytes. Block bytes are compared whenever a batch ends.
void ExpectSameBytes(HeapStore& walked, HeapStore& batched, int step) {
    // The shared header is compared too, with its block counts, flags and list heads. An ASSERT
    // here leaves only this function, so a caller that wants to stop has to check for a fatal
    // failure itself.
    ASSERT_EQ(memcmp(walked.block(), batched.block(), sizeof(EngineSharedBlock)), 0) << "step " << step;
    for (auto pool : {cStoreCore::kLinkPool, cStoreCore::kStringPool, cStoreCore::kItemPool}) {
        // The numbers of blocks must agree before the loop below, which uses the first store's
        // number to index both.
        ASSERT_EQ(walked.created(pool), batched.created(pool)) << "step " << step;
        for (int b = 0; b < walked.created(pool); ++b) {
            const void* x = pool == cStoreCore::kLinkPool     ? static_cast<void*>(walked.link(b))
                            : pool == cStoreCore::kStringPool ? static_cast<void*>(walked.strings(b))
                                                              : static_cast<void*>(walked.items(b));
            const void* y = pool == cStoreCore::kLinkPool     ? static_cast<void*>(batched.link(b))
                            : pool == cStoreCore::kStringPool ? static_cast<void*>(batched.strings(b))
                                                              : static_cast<void*>(batched.items(b));
            ASSERT_EQ(memcmp(x, y, kBlockSize), 0) << "pool " << pool << " block " << b << " step " << step;
        }
    }
}

TEST(StoreBatch, RandomOperationsGiveTheWalksIndicesAndBytes) {
    HeapStore walked, batched;
    std::mt19937 rng(2024);
    std::vector<int32_t> strings, items, links;
    // The last element fills the gap, so removal costs the same at any length; the order of the
    // list doesn't matter. The list must not be empty, as the modulus would then be 0, so each
    // caller checks that first.
    auto takeRandom = [&](std::vector<int32_t>& live) {
        const size_t at = rng() % live.size();
        const int32_t index = live[at];
        live[at] = live.back();
        live.pop_back();
        return index;
    };
    bool inBatch = false;
    for (int step = 0; step < 100000; ++step) {
        if (rng() % 500 == 0) {
            if (inBatch) {
                // The batch is ended before the bytes are compared. While it is open, the blocks
                // need not hold the same bytes as those of the other store.
                batched.EndBatch();
                ASSERT_NO_FATAL_FAILURE(ExpectSameBytes(walked, batched, step));
            } else {
                batched.BeginBatch();
            }
            // The state changes about every 500 steps, so stretches with and without a batch
            // alternate and each new batch starts from a store that was changed outside one.
            inBatch = !inBatch;
        }
        // Frees grow in phases, so blocks fill, empty and fill again.
        const bool freeing = (step / 10000) % 3 == 2;
        // One draw picks the pool: 0 to 4 a string, 5 to 8 an item, 9 a link. Both stores then get
        // the same call with the same index, so the random numbers are drawn once and never per
        // store.
        const unsigned op = rng() % 10;
        if (op < 5) {
            // A third of the string steps free something in the normal phases and two thirds in
            // the freeing ones, so the number in use falls there.
            if (!strings.empty() && (freeing ? rng() % 3 != 0 : rng() % 3 == 0)) {
                const int32_t index = takeRandom(strings);
                walked.FreeString(index);
                batched.FreeString(index);
                continue;
            }
            // A few common lengths for exact fits, others for best fits,
            // and now and then one long enough to close a block early; in
            // some phases only short ones, so blocks run out of slots first.
            static const int kCommon[] = {4, 79, 80, 0};
            // In these phases texts have at most 7 characters, 8 units. 512 of them use no more
            // than 4096 of the 31740 units, so blocks run out of table entries while most of their
            // space is unused.
            const bool shortOnes = (step / 7000) % 4 == 1;
            const int length = shortOnes ? static_cast<int>(rng() % 8)
                               : rng() % 2 ? kCommon[rng() % 4]
                               : rng() % 60 == 0 ? static_cast<int>(1000 + rng() % 6000)
                                                 : static_cast<int>(rng() % 120);
            const std::wstring text(length, static_cast<wchar_t>(L'a' + step % 26));
            const int32_t got = walked.AddString(text.c_str());
            ASSERT_EQ(batched.AddString(text.c_str()), got) << "step " << step;
            strings.push_back(got);
        } else if (op < 9) {
            if (!items.empty() && (freeing ? rng() % 3 != 0 : rng() % 3 == 0)) {
                const int32_t index = takeRandom(items);
                // The returned next is compared as well as the effect, since it is read from the
                // record in each store.
                ASSERT_EQ(walked.FreeItem(index), batched.FreeItem(index)) << "step " << step;
                continue;
            }
            int32_t got, also;
            // The same id goes into both records, because the comparison of the bytes covers the
            // records' contents and not just which ones are in use.
            walked.AllocItem(&got)->id = step;
            batched.AllocItem(&also)->id = step;
            ASSERT_EQ(also, got) << "step " << step;
            items.push_back(got);
        } else {
            if (!links.empty() && rng() % 2) {
                const int32_t index = takeRandom(links);
                walked.FreeLink(index);
                batched.FreeLink(index);
                continue;
            }
            int32_t got, also;
            walked.AllocLink(&got);
            batched.AllocLink(&also);
            ASSERT_EQ(also, got) << "step " << step;
            links.push_back(got);
        }
    }
    // The run may end inside a batch, so it is closed before the final comparison.
    if (inBatch) batched.EndBatch();
    ExpectSameBytes(walked, batched, -1);
    // These guard the test itself: with too few blocks, the searches across blocks would hardly be
    // exercised.
    EXPECT_GT(walked.created(cStoreCore::kStringPool), 4) << "the run reached many blocks";
    EXPECT_GT(walked.created(cStoreCore::kItemPool), 2);
    EXPECT_FALSE(walked.storeError());
    EXPECT_FALSE(batched.storeError());
}

// A store that is damaged when a batch starts is walked as without one: the
// same index, and storeError is set.
struct BatchDamage {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the cases capture nothing.
    void (*damage)(HeapStore&);
};

class StoreBatchDamage : public ::testing::TestWithParam<BatchDamage> {};

TEST_P(StoreBatchDamage, GivesTheWalksIndexAndSetsStoreError) {
    HeapStore walked, batched;
    for (HeapStore* s : {&walked, &batched}) {
        // The texts take 11 to 17 units. The first 512 fill block 0's table and the other 88 go to
        // block 1, so both blocks are in use when the damage is done.
        for (int i = 0; i < 600; ++i) s->AddString(std::wstring(i % 7 + 10, L's').c_str());
        int32_t index;
        // 1489 items fill block 0 and 111 go to block 1, where one is freed below.
        for (int i = 0; i < 1600; ++i) s->AllocItem(&index);
        s->FreeString(StringIndex(0, 2));
        // Slot 3 of block 1 is text 515, with 14 characters and 15 units, so it can take the
        // 14-unit text added below with 1 unit over. The slot freed in block 0 has 13 units and is
        // too small.
        s->FreeString(StringIndex(1, 3));
        s->FreeItem(ItemIndex(1, 2));
        GetParam().damage(*s);
    }
    // The batch opens after the damage, so it meets the bad header while it starts. Both stores
    // must then give the same results, whatever the walk makes of the damage.
    cStoreCore::Batch batch(batched);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(batched.AddString(L"abcdefghijklm"), walked.AddString(L"abcdefghijklm")) << i;
        int32_t got, also;
        walked.AllocItem(&got);
        batched.AllocItem(&also);
        ASSERT_EQ(also, got) << i;
    }
    EXPECT_TRUE(walked.storeError());
    EXPECT_TRUE(batched.storeError());
}

// Each value breaks a limit: 513 entries in a table of 512, 40000 free units where 31740 fit, a
// slot ending at 32860 in a block of 32768, and one item too many. FreeEntry doesn't raise
// freeSlots, but block 0 already counts one free slot from the set-up.
INSTANTIATE_TEST_SUITE_P(
    Headers, StoreBatchDamage,
    ::testing::Values(
        BatchDamage{"StringSlotCount", [](HeapStore& s) { s.strings(0)->slotCount = kStringSlots + 1; }},
        BatchDamage{"StringTail", [](HeapStore& s) { s.strings(0)->freeSpace = 40000; }},
        BatchDamage{"FreeEntry", [](HeapStore& s) { s.strings(0)->slots[5] = SlotEntry(32760, 100) | kSlotFree; }},
        BatchDamage{"ItemsHandedOut", [](HeapStore& s) { s.items(0)->handedOut = kItemsPerBlock + 1; }}),
    [](const ::testing::TestParamInfo<BatchDamage>& info) { return std::string(info.param.name); });

TEST(StoreDamage, AnIndexOutOfRangeGivesAPlaceholderNotRecordZero) {
    HeapStore s;
    int32_t zero;
    // Record 0 gets a recognisable id, which is checked again after the writes to the
    // placeholders.
    s.AllocItem(&zero)->id = 42;
    ASSERT_EQ(zero, 0);
    for (int32_t bad : {ItemIndex(5, 0), ItemIndex(0, kItemsPerBlock), 0x7FFFFFFF}) {
        // The flag stays set until it is cleared, so without this the later indices would pass on
        // the error of the first one. The three cases are a block that doesn't exist, a slot one
        // past the last, and both far out of range.
        s.ClearError();
        StoreItem* p = s.GetItem(bad);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p, &s.items(0)->items[0]);
        EXPECT_EQ(p->next, kNone);
        EXPECT_EQ(p->text, kNone) << "a placeholder's text must not name string 0";
        // Callers write to what they get without asking, so a placeholder must be writable and the
        // write must not reach a real record.
        p->id = 99;
        EXPECT_TRUE(s.storeError()) << std::hex << bad;
    }
    EXPECT_EQ(s.items(0)->items[0].id, 42);
    s.ClearError();
    EXPECT_NE(s.GetLink(LinkIndex(0, kLinksPerBlock)), &s.link(0)->links[0]);
    EXPECT_TRUE(s.storeError());
    s.ClearError();
    EXPECT_STREQ(s.GetString(StringIndex(0, kStringSlots)), L"");
    EXPECT_TRUE(s.storeError());
}

TEST(StoreDamage, ABadSlotEntryIsNotReadOutOfTheBlock) {
    HeapStore s;
    const int32_t a = s.AddString(L"abc");
    const int32_t b = s.AddString(L"def");
    StringBlock* blk = s.strings(0);
    blk->slots[StringSlotOf(a)] = SlotEntry(32760, 100);      // runs past the end
    // "def" lies at 1032 to 1035 with its zero in the last unit. A length of 2 covers just "de",
    // so the entry stays inside the block but doesn't end in a terminator, and it is rejected for
    // that.
    blk->slots[StringSlotOf(b)] = SlotEntry(1028 + 4, 2);     // no terminator at its end
    EXPECT_STREQ(s.GetString(a), L"");
    EXPECT_TRUE(s.storeError());
    s.ClearError();
    EXPECT_STREQ(s.GetString(b), L"");
    EXPECT_TRUE(s.storeError());
    s.ClearError();
    blk->slots[StringSlotOf(a)] |= kSlotFree;
    // With the count at 1 the block is searched. By its length of 100 the damaged slot would be a
    // best fit for the 3 units needed, so it has to be checked before it is taken; the text is
    // appended as slot 2 instead.
    blk->freeSlots = 1;
    EXPECT_EQ(s.AddString(L"xy"), 2) << "a damaged free slot is not reused";
    EXPECT_TRUE(s.storeError());
}

TEST(StoreDamage, APoolCountOutOfRangeStopsAllocation) {
    HeapStore s;
    s.block()->itemBlockCount = kMaxItemBlocks + 5;
    int32_t index;
    // AllocItem returns a pointer even when it fails, so success shows in the index and not in the
    // pointer. AllocLink differs: it returns null.
    StoreItem* p = s.AllocItem(&index);
    EXPECT_EQ(index, kNone);
    ASSERT_NE(p, nullptr);
    p->id = 1;  // harmless
    EXPECT_TRUE(s.storeError());
    // The bad count is neither corrected nor raised, and no block is made on the strength of it.
    EXPECT_EQ(s.block()->itemBlockCount, kMaxItemBlocks + 5);
    EXPECT_EQ(s.created(cStoreCore::kItemPool), 1);
}

TEST(StoreDamage, ABlockThatCannotBeMappedSetsStoreError) {
    HeapStore s;
    // Counted as existing, but no block 1 can be mapped.
    s.block()->itemBlockCount = 2;
    s.block()->linkBlockCount = 2;
    StoreItem* p = s.GetItem(ItemIndex(1, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->next, kNone);
    EXPECT_TRUE(s.storeError());
    int32_t index;
    // Block 0 is filled first, so that the next allocation has to turn to block 1, which the
    // header counts but MapBlock refuses.
    for (int i = 0; i < kLinksPerBlock; ++i) s.AllocLink(&index);
    EXPECT_EQ(s.AllocLink(&index), nullptr) << "block 0 is full and block 1 cannot be had";
    EXPECT_EQ(index, kNone);
    for (int i = 0; i < kItemsPerBlock; ++i) s.AllocItem(&index);
    EXPECT_EQ(s.AllocItem(&index)->next, kNone);
    EXPECT_EQ(index, kNone);
    // A block that is counted but can't be mapped must not be created anew, since that would clear
    // records which the header says exist.
    EXPECT_EQ(s.created(cStoreCore::kItemPool), 1);
}

TEST(StoreDamage, AFullPoolGivesNoRecordAndSetsStoreError) {
    HeapStore s;
    int32_t index = 0;
    // That is 16 blocks of 5461, 87376 links, and filling the pool to the last one is not an error
    // yet. The next request is, and it must leave the block count at its limit.
    for (int i = 0; i < kMaxLinkBlocks * kLinksPerBlock; ++i) ASSERT_NE(s.AllocLink(&index), nullptr) << i;
    EXPECT_FALSE(s.storeError());
    EXPECT_EQ(s.AllocLink(&index), nullptr);
    EXPECT_EQ(index, kNone);
    EXPECT_TRUE(s.storeError());
    EXPECT_EQ(s.block()->linkBlockCount, kMaxLinkBlocks);
}

// Work that grows the store from outside input stops while the pool may
// still add the reserve: with 16 link blocks and a reserve of 2, up to 14.
TEST(StoreRecords, HasRoomKeepsTheReserveOfBlocks) {
    HeapStore s;
    int32_t index = 0;
    for (int blocks = 1; blocks <= kMaxLinkBlocks; ++blocks) {
        ASSERT_EQ(s.block()->linkBlockCount, blocks);
        // With a reserve of 2 the answer is true for 1 to 14 blocks and false for 15 and 16. With
        // no reserve it stays true even at 16.
        EXPECT_EQ(s.HasRoom(cStoreCore::kLinkPool, 2), blocks <= kMaxLinkBlocks - 2) << blocks;
        EXPECT_TRUE(s.HasRoom(cStoreCore::kLinkPool, 0));
        // This must come before the loop below: at the limit the block count can't rise any more,
        // so the loop would never end, and its failed allocations would set storeError.
        if (blocks == kMaxLinkBlocks) break;
        while (s.block()->linkBlockCount == blocks) s.AllocLink(&index);  // into the next block
    }
    EXPECT_FALSE(s.storeError());
}

TEST(StoreDamage, AFailedBlockCreationGivesNoString) {
    HeapStore s;
    for (int i = 0; i < kStringSlots; ++i) s.AddString(L"s");
    // Block 0 has no table entry left, so the next text needs a new block, and from here on
    // CreateBlock returns null.
    s.creationFails = true;
    EXPECT_EQ(s.AddString(L"s"), kNone);
    EXPECT_TRUE(s.storeError());
    // The count may rise only once the block is there. Otherwise later calls would look for a
    // block that was never made.
    EXPECT_EQ(s.block()->stringBlockCount, 1);
}

// ------------------------------------------------------------- budgets

// Work inside a budget gets no record from a pool's last blocks, and being
// refused there is no store error; outside a budget they are there, and the
// end of the pool is an error as before. Item pool capped at 4 blocks, so
// one of them is the reserve.
TEST(StoreBudget, KeepsThePoolsReserveWithoutAStoreError) {
    HeapStore s;
    s.SetPoolCap(cStoreCore::kItemPool, 4);
    int32_t index = 0;
    int made = 0;
    {
        // Budgets nest. The inner one ends first, and the refusal flag and the limit have to last
        // until the outer one ends as well.
        cStoreCore::Budget outer(s);
        {
            cStoreCore::Budget inner(s);
            while (s.AllocItem(&index), index >= 0) ++made;
        }
        EXPECT_TRUE(s.budgetRefused()) << "kept until the outermost budget ends";
        s.AllocItem(&index);
        EXPECT_EQ(index, kNone);
    }
    // The cap is 4 blocks and one is kept back, so 3 * 1489 = 4467 records can be had inside the
    // budget.
    EXPECT_EQ(made, 3 * 1489);
    EXPECT_FALSE(s.storeError());
    EXPECT_FALSE(s.budgetRefused());
    // The comma operator makes the allocation first and then yields the index for the check. These
    // 1489 records are the reserve block, now available with no budget in force.
    for (int i = 0; i < 1489; ++i) ASSERT_GE((s.AllocItem(&index), index), 0) << i;
    EXPECT_FALSE(s.storeError());
    s.AllocItem(&index);
    EXPECT_EQ(index, kNone);
    // The same request that was merely refused inside the budget is an error here, because the
    // pool has really come to its end.
    EXPECT_TRUE(s.storeError());
    EXPECT_EQ(s.created(cStoreCore::kItemPool), 4);
}

// The same for texts and links: a pool capped at 2 blocks keeps one back.
TEST(StoreBudget, TextsAndLinksKeepTheirReserveToo) {
    HeapStore s;
    s.SetPoolCap(cStoreCore::kStringPool, 2);
    s.SetPoolCap(cStoreCore::kLinkPool, 2);
    int32_t index = 0;
    {
        cStoreCore::Budget budget(s);
        // Block 0 gives all 512 entries; the next text would need block 1, which is the reserve.
        // Links behave alike with 5461 in their first block.
        for (int i = 0; i < kStringSlots; ++i) ASSERT_GE(s.AddString(L"s"), 0) << i;
        EXPECT_EQ(s.AddString(L"s"), kNone);
        for (int i = 0; i < kLinksPerBlock; ++i) ASSERT_NE(s.AllocLink(&index), nullptr) << i;
        EXPECT_EQ(s.AllocLink(&index), nullptr);
        EXPECT_EQ(index, kNone);
    }
    EXPECT_FALSE(s.storeError());
    // Block 1 is made only now, so the refusals inside the budget created nothing and used nothing
    // up.
    EXPECT_EQ(s.AddString(L"s"), StringIndex(1, 0));
    EXPECT_NE(s.AllocLink(&index), nullptr);
    EXPECT_EQ(index, LinkIndex(1, 0));
    EXPECT_FALSE(s.storeError());
}

// The reserve is left alone inside a budget also when its blocks exist
// already (made by work outside a budget) and hold free records and texts:
// with and without a batch, which answers from its summaries.
TEST(StoreBudget, AReserveBlockThatExistsStaysOffLimits) {
    for (bool batch : {false, true}) {
        HeapStore s;
        s.SetPoolCap(cStoreCore::kItemPool, 2);
        s.SetPoolCap(cStoreCore::kStringPool, 2);
        int32_t index;
        std::vector<int32_t> items, texts;
        // 1489 items fill block 0 and 10 go to block 1. The 513 texts below likewise leave just
        // the last one in block 1, which is the reserve at a cap of 2.
        for (int i = 0; i < 1489 + 10; ++i) items.push_back((s.AllocItem(&index), index));
        for (int i = 0; i < kStringSlots + 1; ++i) texts.push_back(s.AddString(L"abc"));
        ASSERT_EQ(s.created(cStoreCore::kItemPool), 2);
        ASSERT_EQ(texts.back(), StringIndex(1, 0));
        for (int i = 1489; i < 1499; ++i) s.FreeItem(items[i]);  // all of block 1
        s.FreeItem(items[7]);
        s.FreeString(texts.back());
        s.FreeString(texts[3]);
        // The batch starts after the frees, so it has to take in free places that were there
        // before it. It is declared after the store and so ends before the store is destroyed.
        std::unique_ptr<cStoreCore::Batch> b(batch ? new cStoreCore::Batch(s) : nullptr);
        {
            cStoreCore::Budget budget(s);
            // Eleven items are free, but ten of them lie in the reserve. Block 0 is otherwise
            // full, which leaves item 7 alone.
            EXPECT_EQ(s.RecordsLeft(cStoreCore::kItemPool), 1) << batch;
            s.AllocItem(&index);
            EXPECT_EQ(index, items[7]) << batch;
            s.AllocItem(&index);
            EXPECT_EQ(index, kNone) << batch << ": not from the reserve's block";
            // "xyz" needs 4 units, an exact fit for the freed "abc" slot in block 0. The equally
            // fitting slot in block 1 must be passed over.
            EXPECT_EQ(s.AddString(L"xyz"), texts[3]) << batch;
            EXPECT_EQ(s.AddString(L"xyz"), kNone) << batch;
            // Block 0 has plenty of text space, 2048 of 31740 units used, but no table entry. The
            // shorter text would fit the free slot in block 1, which is still off limits.
            EXPECT_EQ(s.AddString(L"a"), kNone) << batch << ": no longer free slot there either";
        }
        EXPECT_FALSE(s.storeError());
        // With the budget over, the same places are handed out at once, although the batch, if
        // there is one, is still open.
        s.AllocItem(&index);
        EXPECT_EQ(ItemBlockOf(index), 1) << batch;
        EXPECT_EQ(s.AddString(L"xyz"), texts.back()) << batch;
    }
}

// Records left: freed ones, slots never handed out and the blocks still to
// be made, short of the reserve inside a budget.
TEST(StoreBudget, RecordsLeftCountsWhatCanStillBeHad) {
    HeapStore s;
    s.SetPoolCap(cStoreCore::kItemPool, 4);
    s.SetPoolCap(cStoreCore::kLinkPool, 3);
    int32_t index;
    std::vector<int32_t> made;
    for (int i = 0; i < 1500; ++i) made.push_back((s.AllocItem(&index), index));  // into block 1
    // Items 0, 7 and 14 are freed, which leaves 1500 - 3 = 1497 in use. From 4 * 1489 = 5956 that
    // gives 4459 left, or 2970 inside a budget, where one block less counts.
    for (int i = 0; i < 3; ++i) s.FreeItem(made[i * 7]);
    s.AllocLink(&index);
    struct Row {
        cStoreCore::Pool pool;
        bool inBudget;
        int64_t left;
    } rows[] = {
        {cStoreCore::kItemPool, false, 4 * 1489 - 1497},
        {cStoreCore::kItemPool, true, 3 * 1489 - 1497},
        {cStoreCore::kLinkPool, false, 3 * 5461 - 1},
        {cStoreCore::kLinkPool, true, 2 * 5461 - 1},
        {cStoreCore::kStringPool, false, 0},
    };
    for (const Row& r : rows) {
        // The budget lives only within this branch, so it can't affect the rows after it. The
        // string pool reports 0, as its texts vary in length and aren't counted as records.
        if (r.inBudget) {
            cStoreCore::Budget budget(s);
            EXPECT_EQ(s.RecordsLeft(r.pool), r.left) << r.pool;
        } else {
            EXPECT_EQ(s.RecordsLeft(r.pool), r.left) << r.pool;
        }
    }
}

// -------------------------------------------------------------- lists

class StoreLists : public testing::Test {
protected:
    // A list of records with the given ids, appended in order.
    void Build(std::initializer_list<int> ids) {
        for (int id : ids) {
            int32_t index;
            StoreItem* r = s.AllocItem(&index);
            r->id = id;
            s.ListAppend(list(), r, index);
        }
    }
    // The record is allocated but not linked, so a test can choose how and where it enters the
    // list.
    StoreItem* New(int id, int32_t* index) {
        StoreItem* r = s.AllocItem(index);
        r->id = id;
        return r;
    }
    // The walk relies on count: if the chain were shorter, ListAt would return null and be
    // dereferenced. Each id is looked up from the head again, which is fine for lists this short.
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (int i = 0; i < list()->count; ++i) ids.push_back(s.ListAt(list(), i, nullptr)->id);
        return ids;
    }
    // This is for a list that isn't empty, as last is kNone otherwise.
    int LastId() { return s.GetItem(list()->last)->id; }
    StoreList* list() { return &s.block()->itemList; }
    HeapStore s;
};

struct InsertCase {
    std::vector<int> before;
    int position;
    std::vector<int> after;
};

class StoreListInsert : public StoreLists, public testing::WithParamInterface<InsertCase> {};

TEST_P(StoreListInsert, PutsTheRecordAtItsPosition) {
    const InsertCase& c = GetParam();
    // Build takes an initializer list, which can't be made from a vector, so the ids are appended
    // one at a time.
    for (int id : c.before) Build({id});
    int32_t index;
    StoreItem* r = New(100, &index);
    // A position up to count inserts and a larger one leaves the list as it was, so {1} at 2 stays
    // {1}. An empty list is the exception: it takes the record at any position, as the case with
    // position 3 shows.
    s.ListInsertAt(list(), c.position, r, index);
    EXPECT_EQ(Ids(), c.after);
    EXPECT_EQ(list()->count, static_cast<int>(c.after.size()));
    if (!c.after.empty()) {
        // An insert at the end has to move last to the new record, and one further forward must
        // leave it. The record at last must close the chain in either case.
        EXPECT_EQ(LastId(), c.after.back());
        EXPECT_EQ(s.GetItem(list()->last)->next, kNone);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreListInsert,
                         testing::Values(InsertCase{{}, 0, {100}}, InsertCase{{}, 3, {100}},
                                         InsertCase{{1}, 0, {100, 1}}, InsertCase{{1}, 1, {1, 100}},
                                         InsertCase{{1}, 2, {1}}, InsertCase{{1, 2, 3}, 0, {100, 1, 2, 3}},
                                         InsertCase{{1, 2, 3}, 1, {1, 100, 2, 3}},
                                         InsertCase{{1, 2, 3}, 2, {1, 2, 100, 3}},
                                         InsertCase{{1, 2, 3}, 3, {1, 2, 3, 100}},
                                         InsertCase{{1, 2, 3}, 4, {1, 2, 3}}));

TEST_F(StoreLists, FindAtAndIndexOf) {
    Build({5, 6, 7, 6});
    int32_t index;
    // Id 6 occurs at positions 1 and 3, and every search by id must settle on the first.
    StoreItem* r = s.ListFind(list(), 6, &index);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(s.GetItem(index), r);
    EXPECT_EQ(s.ListAt(list(), 1, nullptr), r) << "the first record with that id";
    EXPECT_EQ(s.ListIndexOf(list(), 6), 1);
    EXPECT_EQ(s.ListIndexOf(list(), 9), -1);
    EXPECT_EQ(s.ListFind(list(), 9, &index), nullptr);
    // A failed search writes kNone to the index, so a caller doesn't keep the one from an earlier
    // hit.
    EXPECT_EQ(index, kNone);
    EXPECT_EQ(s.ListAt(list(), 4, &index), nullptr);
    EXPECT_EQ(s.ListAt(list(), -1, &index), nullptr);
}

TEST_F(StoreLists, RemoveKeepsFirstLastAndCountRight) {
    Build({1, 2, 3, 4});
    const int32_t lastIndex = list()->last;
    // Position 3 is the last of four. The chain runs one way, so the record before it has to
    // become last and get kNone as its next.
    EXPECT_EQ(s.ListRemoveAt(list(), 3), lastIndex);
    EXPECT_EQ(s.GetItem(lastIndex)->next, kNone);
    EXPECT_EQ(LastId(), 3);
    // Three records are left, so position 3 is now one past the end and nothing is removed.
    EXPECT_EQ(s.ListRemoveAt(list(), 3), kNone);
    const int32_t two = s.ListRemove(list(), 2);
    ASSERT_GE(two, 0);
    // The removed record keeps its id and its slot. The caller owns it from here and has to free
    // it or link it again.
    EXPECT_EQ(s.GetItem(two)->id, 2) << "unlinking frees nothing";
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(s.ListRemove(list(), 9), kNone);
    // The head goes first and then the only record left, which has to reset both ends to kNone
    // along with the count.
    s.ListRemoveAt(list(), 0);
    s.ListRemove(list(), 3);
    EXPECT_EQ(list()->first, kNone);
    EXPECT_EQ(list()->last, kNone);
    EXPECT_EQ(list()->count, 0);
}

struct NeighbourCase {
    std::vector<int> ids;
    int id, previous, next;
};

class StoreListNeighbours : public StoreLists, public testing::WithParamInterface<NeighbourCase> {};

TEST_P(StoreListNeighbours, WrapAround) {
    // With two or more records the neighbours wrap round the ends, and an unknown id gives 0. With
    // one record or none the id asked for comes straight back, even if it isn't in the list: {4}
    // asked for 9 gives 9.
    const NeighbourCase& c = GetParam();
    for (int id : c.ids) Build({id});
    EXPECT_EQ(s.ListPrevId(list(), c.id), c.previous);
    EXPECT_EQ(s.ListNextId(list(), c.id), c.next);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreListNeighbours,
                         testing::Values(NeighbourCase{{4, 5, 6}, 4, 6, 5}, NeighbourCase{{4, 5, 6}, 5, 4, 6},
                                         NeighbourCase{{4, 5, 6}, 6, 5, 4}, NeighbourCase{{4, 5, 6}, 9, 0, 0},
                                         NeighbourCase{{4, 5}, 9, 0, 0}, NeighbourCase{{4}, 4, 4, 4},
                                         NeighbourCase{{4}, 9, 9, 9}, NeighbourCase{{}, 3, 3, 3}));

TEST_F(StoreLists, WalksStopAfterCountRecordsOfACycle) {
    Build({1, 2, 3});
    // The chain no longer ends in kNone, so the walks can stop only by count, here after 3
    // records. Id 9 is not in the list, which makes each call go the full way.
    s.GetItem(list()->last)->next = list()->first;  // damaged: the chain loops
    EXPECT_EQ(s.ListFind(list(), 9, nullptr), nullptr);
    EXPECT_EQ(s.ListIndexOf(list(), 9), -1);
    EXPECT_EQ(s.ListRemove(list(), 9), kNone);
    EXPECT_EQ(s.ListPrevId(list(), 9), 0);
    EXPECT_EQ(s.ListNextId(list(), 9), 0);
}

TEST_F(StoreLists, AZeroedHeadIsNotAList) {
    // What a head would be if nobody set it: first = record 0, count 0.
    *list() = {0, 0, 0};
    int32_t index;
    // This is the store's first item, so it gets index 0, and the zeroed head now points to a real
    // record with the id searched for. Only the count of 0 keeps it from being found or removed.
    New(77, &index);
    EXPECT_EQ(s.ListFind(list(), 77, nullptr), nullptr) << "count 0 walks nothing";
    EXPECT_EQ(s.ListRemove(list(), 77), kNone);
    EXPECT_EQ(s.block()->entryList.first, kNone) << "the heap store starts heads as a new block does";
}

}  // namespace

// The index a failed allocation hands out links nothing: the list keeps its
// records, on an empty list and on one with records, at any position.
TEST_F(StoreLists, TheIndexOfAFailedAllocationIsNeverLinked) {
    for (std::vector<int> before : {std::vector<int>{}, std::vector<int>{1, 2}}) {
        *list() = {kNone, kNone, 0};
        for (int id : before) Build({id});
        // The record stands in for what a failed AllocItem returns: writable, with no next, and
        // accompanied by the index kNone.
        StoreItem placeholder = {};
        placeholder.next = kNone;
        s.ListAppend(list(), &placeholder, kNone);
        // Positions 0, 1 and 2 are the front, the middle and the end of the two-record list. The
        // index must be rejected before any link or count changes, or the chain would be cut off
        // at kNone.
        for (int position : {0, 1, 2}) s.ListInsertAt(list(), position, &placeholder, kNone);
        EXPECT_EQ(Ids(), before);
        EXPECT_EQ(list()->count, static_cast<int>(before.size()));
        if (!before.empty()) EXPECT_EQ(s.GetItem(list()->last)->next, kNone);
        else EXPECT_EQ(list()->first, kNone);
    }
}
