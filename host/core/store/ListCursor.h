// A place kept in one store list between lookups by position, so that rows
// read one after another (a page pulling the rows it shows, in order) cost
// a step each instead of a walk from the head. The place is trusted only
// while the list's head, tail and count and the caller's stamp are what they
// were when it was kept, and the record there still carries the same id;
// otherwise the lookup walks from the head again. Runs under the store lock,
// as the store does.
#pragma once

#include <cstdint>

#include "StoreRecords.h"

class cStoreCore;

class ListCursor {
public:
    // What else the place depends on, as the caller knows it: the list's
    // owner (the current playlist, say) and the writes made since.
    struct Stamp {
        int32_t owner = 0;
        uint32_t writes = 0;
        bool operator==(const Stamp& o) const { return owner == o.owner && writes == o.writes; }
    };

    // The record at `position` of `list` (its index in `index`), or null
    // when the list has none there.
    StoreItem* At(cStoreCore& store, StoreList* list, int position, const Stamp& stamp, int32_t* index = nullptr);
    void Drop() { position_ = -1; }
    // The steps taken along the chain so far.
    uint64_t steps() const { return steps_; }

private:
    const StoreList* list_ = nullptr;
    int position_ = -1;
    int32_t index_ = -1, id_ = 0;
    int32_t first_ = -1, last_ = -1, count_ = 0;
    Stamp stamp_;
    uint64_t steps_ = 0;
};
