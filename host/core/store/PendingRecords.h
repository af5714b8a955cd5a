// The records and texts a walk makes for one element (a file node with its
// path and child record, an item with its path and title), freed again
// unless the walk keeps them once it has linked them: whatever fails next,
// or throws, leaves nothing of them in the store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "StoreRecords.h"
#include "cStoreCore.h"

class PendingRecords {
public:
    explicit PendingRecords(cStoreCore& store) : store_(store) {}
    ~PendingRecords() {
        if (kept_) return;
        for (int k = 0; k < texts_; ++k) store_.FreeString(text_[k]);
        for (int k = 0; k < items_; ++k) store_.FreeItem(item_[k]);
    }
    PendingRecords(const PendingRecords&) = delete;
    PendingRecords& operator=(const PendingRecords&) = delete;

    // A new record, or null when the store gives none.
    StoreItem* Item() {
        if (items_ == kMax) return nullptr;
        int32_t index;
        StoreItem* r = store_.AllocItem(&index);
        if (index < 0) return nullptr;
        item_[items_++] = index;
        return r;
    }
    // A stored copy of `length` units; -1 when the store cannot take it.
    int32_t Text(const void* units, size_t length) {
        if (texts_ == kMax) return store::kNone;
        const int32_t index = store_.AddString(units, length);
        if (index >= 0) text_[texts_++] = index;
        return index;
    }
    // The index of the k-th record made.
    int32_t item(int k) const { return k < items_ ? item_[k] : store::kNone; }
    // They are linked now: the walk owns them.
    void Keep() { kept_ = true; }

private:
    static constexpr int kMax = 4;
    cStoreCore& store_;
    int32_t item_[kMax] = {};
    int32_t text_[kMax] = {};
    int items_ = 0;
    int texts_ = 0;
    bool kept_ = false;
};
