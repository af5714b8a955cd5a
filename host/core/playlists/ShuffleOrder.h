// The shuffle order of a playlist, derived from a seed with the C runtime's
// generator (srand/rand: the Microsoft linear congruential generator). Both
// sides of the engine library derive the same order from the same seed, so
// the generator and the draw below must not change. Above 32,768 ids each
// draw takes two values of the generator (30 bits, the first one high).
#pragma once

#include <cstdint>
#include <vector>

// The ids in shuffled order; ids of 0 or below never enter it.
std::vector<int32_t> BuildShuffle(const std::vector<int32_t>& ids, int32_t seed);

// The id after `id` in `order` (the first after the last), or the first id
// when `id` is not in it; 0 for an empty order.
int32_t ShuffleNext(const std::vector<int32_t>& order, int32_t id);
// The id before `id` (the last before the first), or the first id when `id`
// is not in it; 0 for an empty order.
int32_t ShufflePrev(const std::vector<int32_t>& order, int32_t id);
