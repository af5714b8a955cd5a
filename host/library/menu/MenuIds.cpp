#include "MenuIds.h"

#include <algorithm>

namespace menu {

namespace {

// Bits are used while they take at most this many words per id (and a
// little room for a few ids far apart).
constexpr uint64_t kWordsPerId = 4;
constexpr uint64_t kSpareWords = 1024;

}  // namespace

ItemIdSet::ItemIdSet(const std::vector<int32_t>& ids) {
    if (ids.empty()) return;
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    const uint64_t words = (static_cast<uint64_t>(static_cast<int64_t>(*hi) - *lo) >> 6) + 1;
    if (words <= kWordsPerId * ids.size() + kSpareWords) {
        base_ = *lo;
        bits_.assign(static_cast<size_t>(words), 0);
        for (int32_t id : ids) {
            const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(id) - base_);
            uint64_t& word = bits_[static_cast<size_t>(at >> 6)];
            const uint64_t bit = uint64_t(1) << (at & 63);
            count_ += (word & bit) == 0;
            word |= bit;
        }
        return;
    }
    sorted_ = ids;
    std::sort(sorted_.begin(), sorted_.end());
    sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
    count_ = sorted_.size();
}

bool ItemIdSet::ContainsSorted(int32_t id) const { return std::binary_search(sorted_.begin(), sorted_.end(), id); }

}  // namespace menu
