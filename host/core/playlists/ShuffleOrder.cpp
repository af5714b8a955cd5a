#include "ShuffleOrder.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The backward walk over taken slots, answered in near-constant time: for
// slot j (stored at j + 1) the nearest slot at or below it that may still be
// free; 0 means none. Gives exactly the slot the step-by-step walk would.
class FreeBelow {
public:
    explicit FreeBelow(const std::vector<int32_t>& pool) : up_(pool.size() + 1) {
        for (size_t j = 1; j <= pool.size(); ++j) up_[j] = pool[j - 1] > 0 ? static_cast<int32_t>(j) : static_cast<int32_t>(j - 1);
    }
    // Largest free slot <= `slot`, or -1.
    int Find(int slot) {
        int32_t x = slot + 1;
        while (up_[x] != x) {
            up_[x] = up_[up_[x]];
            x = up_[x];
        }
        return x - 1;
    }
    void Take(int slot) { up_[slot + 1] = slot; }

private:
    std::vector<int32_t> up_;
};

// The runtime's rand() gives 15 bits, so above this many items one draw
// never reaches the upper slots: there two draws make 30 bits, the first
// the high part. Lists up to this size keep the single draw.
constexpr int kSingleDrawItems = 32768;

int DrawSlot(int n) {
    if (n <= kSingleDrawItems) return rand() % n;
    const int high = rand();  // two statements: the order of the draws is fixed
    const int low = rand();
    return ((high << 15) | low) % n;
}

}  // namespace

std::vector<int32_t> BuildShuffle(const std::vector<int32_t>& ids, int32_t seed) {
    std::vector<int32_t> order;
    const int n = static_cast<int>(ids.size());
    if (n == 0) return order;
    order.reserve(ids.size());
    std::vector<int32_t> pool = ids;
    FreeBelow free(pool);
    srand(static_cast<unsigned>(seed));
    for (int round = 0; round < n; ++round) {
        int k = DrawSlot(n);
        if (pool[k] <= 0) k = DrawSlot(n);
        if (pool[k] <= 0) {
            // Both draws hit a taken slot: step backwards from k - 1, wrapping
            // from 0 to n - 1, to the nearest slot left.
            const int start = k > 0 ? k - 1 : n - 1;
            k = free.Find(start);
            if (k < 0) k = free.Find(n - 1);
            if (k < 0) continue;
        }
        order.push_back(pool[k]);
        pool[k] = 0;
        free.Take(k);
    }
    return order;
}

int32_t ShuffleNext(const std::vector<int32_t>& order, int32_t id) {
    if (order.empty()) return 0;
    const auto it = std::find(order.begin(), order.end(), id);
    if (it == order.end() || it + 1 == order.end()) return order.front();
    return *(it + 1);
}

int32_t ShufflePrev(const std::vector<int32_t>& order, int32_t id) {
    if (order.empty()) return 0;
    const auto it = std::find(order.begin(), order.end(), id);
    if (it == order.end()) return order.front();
    return it == order.begin() ? order.back() : *(it - 1);
}
