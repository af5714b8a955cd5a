/*
 * Pins the order that BuildShuffle() derives from a seed, first with fixed values and then against
 * a plain reference walk over random lists, and checks how neighbours are looked up in it.
 */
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

// The draw as the step-by-step walk makes it.
std::vector<int32_t> ReferenceShuffle(std::vector<int32_t> pool, int32_t seed) {
    const int n = static_cast<int>(pool.size());
    std::vector<int32_t> order;
    srand(static_cast<unsigned>(seed));
    for (int round = 0; round < n; ++round) {
        int k = rand() % n;
        if (pool[k] > 0) { order.push_back(pool[k]); pool[k] = 0; continue; }
        k = rand() % n;
        if (pool[k] > 0) { order.push_back(pool[k]); pool[k] = 0; continue; }
        // After two misses the walk goes down from the last index drawn, wrapping from 0 to n - 1.
        // With no positive id left, the round adds nothing.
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
