// The items a several-item menu was prepared for, by id. The close and the
// reset ask it once for every item of the list in one walk, so a lookup
// costs about what a step of that walk does: a bit per id where the ids lie
// close together (item ids are counted up from 1), a sorted array where
// they do not.
#pragma once

#include <cstdint>
#include <vector>

namespace menu {

class ItemIdSet {
public:
    ItemIdSet() = default;
    explicit ItemIdSet(const std::vector<int32_t>& ids);

    bool Contains(int32_t id) const {
        if (bits_.empty()) return ContainsSorted(id);
        if (id < base_) return false;
        const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(id) - base_);
        return (at >> 6) < bits_.size() && ((bits_[static_cast<size_t>(at >> 6)] >> (at & 63)) & 1) != 0;
    }
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }

private:
    bool ContainsSorted(int32_t id) const;

    int32_t base_ = 0;
    std::vector<uint64_t> bits_;    // ids from base_ on, one bit each
    std::vector<int32_t> sorted_;   // when they lie too far apart for bits
    size_t count_ = 0;
};

}  // namespace menu
