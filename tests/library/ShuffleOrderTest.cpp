#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "ShuffleOrder.h"

namespace {

// Both sides must derive one order from one seed, so the generator is part
// of the format: the Microsoft C runtime's.
TEST(ShuffleOrder, RuntimeGeneratorIsTheMicrosoftOne) {
    srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(rand(), v);
}

TEST(ShuffleOrder, FiveItemsSeedOne) {
    // The first four draws modulo 5 give indexes 1, 2, 4 and 0, hence 2, 3, 5, 1. The fifth,
    // 19169, hits index 4 again, and id 4 is all that is left.
    EXPECT_EQ(BuildShuffle({1, 2, 3, 4, 5}, 1), (std::vector<int32_t>{2, 3, 5, 1, 4}));
}

// The draw as the step-by-step walk makes it: one value of the generator
// per draw up to 32,768 ids, two (high, then low 15 bits) above.
std::vector<int32_t> ReferenceShuffle(std::vector<int32_t> pool, int32_t seed) {
    const int n = static_cast<int>(pool.size());
    std::vector<int32_t> order;
    srand(static_cast<unsigned>(seed));
    auto draw = [n] {
        if (n <= 32768) return rand() % n;
        const int high = rand();
        return (high * 32768 + rand()) % n;
    };
    for (int round = 0; round < n; ++round) {
        int k = draw();
        if (pool[k] > 0) { order.push_back(pool[k]); pool[k] = 0; continue; }
        k = draw();
        if (pool[k] > 0) { order.push_back(pool[k]); pool[k] = 0; continue; }
        for (int s = 0; s < n; ++s) {
            k = k > 0 ? k - 1 : n - 1;
            if (pool[k] > 0) { order.push_back(pool[k]); pool[k] = 0; break; }
        }
    }
    return order;
}

TEST(ShuffleOrder, SameOrderAsTheStepByStepWalk) {
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        // In the last ten rounds n exceeds the 32768 values rand() can return, so the indexes
        // above are reached by the walk alone.
        const int n = round < 50 ? 1 + static_cast<int>(rng() % 3000) : 33000 + static_cast<int>(rng() % 8000);
        std::vector<int32_t> ids(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) ids[i] = rng() % 10 == 0 ? -static_cast<int32_t>(rng() % 3) : i + 1;
        const int32_t seed = static_cast<int32_t>(rng());
        const auto order = BuildShuffle(ids, seed);
        ASSERT_EQ(order, ReferenceShuffle(ids, seed)) << "n=" << n;
        for (int32_t id : order) EXPECT_GT(id, 0);
    }
}

std::vector<int32_t> Ids(int n) {
    std::vector<int32_t> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ids[i] = i + 1;
    return ids;
}

// The first ids of orders, computed apart from this code by a script of the
// generator and the draw: one value per draw at 32,768 ids, two above.
TEST(ShuffleOrder, FirstIdsAroundTheTwoDrawBound) {
    struct Case {
        int n;
        int32_t seed;
        std::vector<int32_t> first;
    } const cases[] = {
        {32768, 7, {62, 17423, 15216, 7041, 15522, 6517}},
        {32769, 7, {17362, 24595, 23765, 14412, 25387, 23592}},
        {100000, 1, {61956, 79013, 45517, 40463, 15281, 69586, 88636, 2540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const auto order = BuildShuffle(Ids(c.n), c.seed);
        ASSERT_EQ(order.size(), static_cast<size_t>(c.n));
        EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + c.first.size()), c.first);
    }
}

// With one 15-bit draw no slot above 32,767 is ever drawn, so a long list
// plays mostly backwards, each step to the item before in list order.
TEST(ShuffleOrder, ALongListRarelyStepsToTheItemBefore) {
    constexpr int n = 100000;
    const auto order = BuildShuffle(Ids(n), 12345);
    ASSERT_EQ(order.size(), static_cast<size_t>(n));
    int backwards = 0;
    for (size_t i = 0; i + 1 < order.size(); ++i) backwards += order[i + 1] == (order[i] > 1 ? order[i] - 1 : n);
    EXPECT_LT(backwards, (n - 1) / 100) << "of " << n - 1 << " steps";
}

TEST(ShuffleOrder, NeighboursWrapAndMissingGoesFirst) {
    const std::vector<int32_t> order = {2, 3, 5};
    EXPECT_EQ(ShuffleNext(order, 5), 2);
    EXPECT_EQ(ShufflePrev(order, 2), 5);
    EXPECT_EQ(ShuffleNext(order, 3), 5);
    EXPECT_EQ(ShuffleNext(order, 9), 2);
    EXPECT_EQ(ShufflePrev(order, 9), 2);
    EXPECT_EQ(ShuffleNext({}, 1), 0);
}

}  // namespace
