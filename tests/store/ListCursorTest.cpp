// The kept place in a store list: lookups by position give what a walk from
// the head gives, in any order and after any change the cursor is told of
// or can see, and rows read in order cost one step each.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "HeapStore.h"
#include "ListCursor.h"

namespace {

// A list of the ids 1 to 50 with a cursor over it.
struct Cursor {
    Cursor() {
        for (int i = 1; i <= 50; ++i) Append(i);
    }
    StoreList* list() { return &s_.block()->itemList; }
    void Append(int32_t id) {
        int32_t index = -1;
        StoreItem* it = s_.AllocItem(&index);
        it->id = id;
        s_.ListAppend(list(), it, index);
    }
    // The id at `position` as the cursor gives it, 0 for none.
    int32_t Pull(int position) {
        StoreItem* it = cursor_.At(s_, list(), position, stamp_);
        return it ? it->id : 0;
    }
    // The id a walk from the head finds there.
    int32_t Walked(int position) {
        StoreItem* it = s_.ListAt(list(), position, nullptr);
        return it ? it->id : 0;
    }
    HeapStore s_;
    ListCursor cursor_;
    ListCursor::Stamp stamp_{7, 0};
};

TEST(ListCursor, AnyOrderOfLookupsGivesWhatTheWalkGives) {
    Cursor t;
    std::vector<int> order;
    for (int i = -2; i < 53; ++i) order.push_back(i);  // the ends and past them
    for (int i = 52; i >= -2; --i) order.push_back(i);
    std::mt19937 random(23);
    for (int i = 0; i < 300; ++i) order.push_back(static_cast<int>(random() % 56) - 3);
    for (int p : order) ASSERT_EQ(t.Pull(p), t.Walked(p)) << "position " << p;
}

TEST(ListCursor, RowsReadInOrderTakeOneStepEach) {
    Cursor t;
    for (int p = 0; p < 50; ++p) ASSERT_EQ(t.Pull(p), p + 1);
    EXPECT_EQ(t.cursor_.steps(), 49u) << "a walk from the head per row would take 1225";
    // Back above the place: one walk from the head, then a step a row.
    const uint64_t before = t.cursor_.steps();
    for (int p = 40; p < 45; ++p) ASSERT_EQ(t.Pull(p), p + 1);
    EXPECT_EQ(t.cursor_.steps() - before, 44u);
}

// Each change between two lookups; the second must still be the walk's.
TEST(ListCursor, AChangeItCanSeeOrIsToldOfStartsItFromTheHead) {
    struct Case {
        const char* what;
        std::function<void(Cursor&)> change;
    } const cases[] = {
        {"a record put in front (the head moves)",
         [](Cursor& t) {
             int32_t index = -1;
             StoreItem* it = t.s_.AllocItem(&index);
             it->id = 100;
             t.s_.ListInsertAt(t.list(), 0, it, index);
         }},
        {"a record appended (count and tail)", [](Cursor& t) { t.Append(101); }},
        {"a record before the place removed and one appended (the tail moves)",
         [](Cursor& t) {
             t.s_.ListRemove(t.list(), 5);
             t.Append(102);
         }},
        {"the record at the place freed and its slot given to another list's record",
         [](Cursor& t) {
             int32_t gone = t.s_.ListRemove(t.list(), 31);
             t.s_.FreeItem(gone);
             int32_t index = -1;
             StoreItem* it = t.s_.AllocItem(&index);
             it->id = 103;
             t.s_.ListAppend(&t.s_.block()->entryList, it, index);
             int32_t other = -1;
             StoreItem* filler = t.s_.AllocItem(&other);
             filler->id = 104;
             t.s_.ListInsertAt(t.list(), 29, filler, other);
         }},
        {"two records swapped by a writer that says so (head, tail and count stay)",
         [](Cursor& t) {
             const int32_t index = t.s_.ListRemoveAt(t.list(), 10);
             t.s_.ListInsertAt(t.list(), 40, t.s_.GetItem(index), index);
             ++t.stamp_.writes;
         }},
        {"another owner's list in the same place", [](Cursor& t) { t.stamp_.owner = 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cursor fresh;
        ASSERT_EQ(fresh.Pull(30), 31);
        c.change(fresh);
        for (int p : {30, 31, 35, 49, 50}) EXPECT_EQ(fresh.Pull(p), fresh.Walked(p)) << "position " << p;
    }
}

}  // namespace
