// cLibrary: the page's edits of the current list that touch many items at
// once, each one walk of the list rather than a rescan per item: removing
// the marked items and moving the blocks of marked items one step.
#include "cLibrary.h"

#include <unordered_map>
#include <unordered_set>

#include "EngineSharedBlock.h"
#include "cStoreCore.h"

namespace {

bool Marked(const StoreItem* record) { return record->item.mark != 0; }

}  // namespace

int32_t cLibrary::RemoveMarkedItems() {
    StoreList* list = &shared_->itemList;
    // Entries by id, read once: a lookup per removed item would walk the
    // entry list each time.
    std::unordered_map<int32_t, int32_t> entries;
    int32_t at = shared_->entryList.first;
    for (int n = shared_->entryList.count; at >= 0 && n > 0; --n) {
        const StoreItem* e = store_->GetItem(at);
        if (e->id > 0) entries.emplace(e->id, at);
        at = e->next;
    }

    std::unordered_set<int32_t> touched;  // entries that lost an item
    bool removed = false;
    StoreItem* before = nullptr;
    int32_t beforeIndex = store::kNone;
    at = list->first;
    for (int n = list->count; at >= 0 && n > 0; --n) {
        StoreItem* record = store_->GetItem(at);
        const int32_t next = record->next;
        if (!Marked(record)) {
            before = record;
            beforeIndex = at;
            at = next;
            continue;
        }
        if (before) before->next = next;
        else list->first = next;
        if (list->last == at) list->last = beforeIndex;
        list->count -= 1;
        record->next = store::kNone;
        removed = true;
        StoreItem* entry = nullptr;
        if (record->item.parentEntry > 0) {
            const auto found = entries.find(record->item.parentEntry);
            if (found != entries.end()) entry = store_->GetItem(found->second);
        }
        if (const int32_t entryId = DisposeRemovedItem(at, record, entry)) touched.insert(entryId);
        at = next;
    }
    if (removed) SetAtomic(&shared_->shuffleValid, 0);

    // Whether each entry is still used, all in one more walk of what is left.
    if (!touched.empty()) {
        std::unordered_set<int32_t> unused = touched;
        at = list->first;
        for (int n = list->count; at >= 0 && n > 0 && !unused.empty(); --n) {
            const StoreItem* record = store_->GetItem(at);
            if (record->item.parentEntry > 0) unused.erase(record->item.parentEntry);
            at = record->next;
        }
        for (int32_t entryId : unused) DropEntry(entryId);
    }
    shared_->playlistDirty = 1;
    return list->count;
}

bool cLibrary::MoveMarkedItems(int32_t direction) {
    StoreList* list = &shared_->itemList;
    if (list->count < 2) return false;
    // A sound list has each record read at most twice; a damaged chain that
    // loops is not followed beyond that.
    int budget = 2 * list->count + 2;
    auto read = [&](int32_t index) {
        --budget;
        return store_->GetItem(index);
    };
    // The last record of the block of marked records that starts at
    // `firstIndex` (`first`).
    auto blockEnd = [&](int32_t firstIndex, StoreItem* first, int32_t* endIndex) {
        StoreItem* end = first;
        *endIndex = firstIndex;
        while (end->next >= 0 && budget > 0) {
            StoreItem* next = read(end->next);
            if (!Marked(next)) break;
            *endIndex = end->next;
            end = next;
        }
        return end;
    };
    auto linkFrom = [&](StoreItem* before) -> int32_t& { return before ? before->next : list->first; };

    StoreItem* before = nullptr;  // the record before `at`, null at the head
    int32_t at = list->first;
    if (direction < 0) {
        // Up: an unmarked record right before a block moves to right after it.
        while (at >= 0 && budget > 0) {
            StoreItem* record = read(at);
            StoreItem* first = record->next >= 0 && !Marked(record) && budget > 0 ? read(record->next) : nullptr;
            if (!first || !Marked(first)) {
                before = record, at = record->next;
                continue;
            }
            const int32_t firstIndex = record->next;
            int32_t endIndex;
            StoreItem* end = blockEnd(firstIndex, first, &endIndex);
            linkFrom(before) = firstIndex;
            record->next = end->next;
            end->next = at;
            if (list->last == endIndex) list->last = at;
            before = record, at = record->next;
        }
    } else {
        // Down: an unmarked record right after a block moves to right before it.
        while (at >= 0 && budget > 0) {
            StoreItem* record = read(at);
            if (!Marked(record)) {
                before = record, at = record->next;
                continue;
            }
            int32_t endIndex;
            StoreItem* end = blockEnd(at, record, &endIndex);
            const int32_t followerIndex = end->next;
            if (followerIndex < 0 || budget <= 0) break;  // the block ends the list
            StoreItem* follower = read(followerIndex);
            if (Marked(follower)) break;                  // only when the budget ran out
            end->next = follower->next;
            if (list->last == followerIndex) list->last = endIndex;
            follower->next = at;
            linkFrom(before) = followerIndex;
            before = end, at = end->next;
        }
    }
    shared_->playlistDirty = 1;
    return true;
}
