// The set of ids a several-item menu was prepared for: every id it was made
// from, and none other, whether the ids lie close together or far apart.
#include <gtest/gtest.h>

#include <vector>

#include "MenuIds.h"

namespace {

TEST(ItemIdSet, HoldsExactlyTheIdsItWasMadeFrom) {
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
        std::vector<int32_t> others;
    } cases[] = {
        {"close together", {3, 4, 5, 9, 64, 65, 127, 128}, {0, 1, 2, 6, 63, 66, 126, 129, 100000, -3}},
        {"one", {42}, {41, 43, 0, -42}},
        {"far apart", {1, 2000000000, -5, 70000000}, {0, 3, 1999999999, 2000000001, -4, -6, 69999999}},
        {"the ends of the range", {INT32_MIN, INT32_MAX, 0}, {INT32_MIN + 1, INT32_MAX - 1, 1, -1}},
        {"repeated", {7, 7, 8, 7}, {6, 9}},
        {"none", {}, {0, 1, -1}},
    };
    for (const Case& c : cases) {
        const menu::ItemIdSet set(c.ids);
        for (int32_t id : c.ids) EXPECT_TRUE(set.Contains(id)) << c.name << ": " << id;
        for (int32_t id : c.others) EXPECT_FALSE(set.Contains(id)) << c.name << ": " << id;
        EXPECT_EQ(set.empty(), c.ids.empty()) << c.name;
    }
    EXPECT_EQ(menu::ItemIdSet({7, 7, 8, 7}).size(), 2u);
    EXPECT_EQ(menu::ItemIdSet({1, 2000000000, 1}).size(), 2u);
}

// A hundred thousand items, every other one prepared.
TEST(ItemIdSet, ALargeSelection) {
    std::vector<int32_t> ids;
    for (int32_t id = 2; id <= 200000; id += 2) ids.push_back(id);
    const menu::ItemIdSet set(ids);
    EXPECT_EQ(set.size(), ids.size());
    for (int32_t id = 0; id <= 200001; ++id) ASSERT_EQ(set.Contains(id), id >= 2 && id % 2 == 0) << id;
}

}  // namespace
