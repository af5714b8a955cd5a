/*
 * Finds the record at a list position by stepping on from the last one found while that place
 * still holds, and from the head otherwise; a chain that ends too soon drops the place.
 */
#include "ListCursor.h"

#include "cStoreCore.h"

StoreItem* ListCursor::At(cStoreCore& store, StoreList* list, int position, const Stamp& stamp, int32_t* index) {
    if (index) *index = store::kNone;
    const int count = list->count;
    if (position < 0 || position >= count) return nullptr;
    int from = 0;
    int32_t at = list->first;
    StoreItem* record = nullptr;
    // Links run one way, so an earlier position starts from the head: with place 5 kept, position
    // 7 takes two steps and position 4 takes four.
    const bool same = position_ >= 0 && list_ == list && first_ == list->first && last_ == list->last &&
                      count_ == count && stamp_ == stamp && position >= position_;
    if (same) {
        record = store.GetItem(index_);
        if (record && record->id == id_) {
            from = position_;
            at = index_;
        } else {
            record = nullptr;
        }
    }
    if (!record) record = store.GetItem(at);
    for (int i = from; i < position && record; ++i) {
        at = record->next;
        record = at < 0 ? nullptr : store.GetItem(at);
        ++steps_;
    }
    if (!record) {
        Drop();
        return nullptr;
    }
    list_ = list;
    position_ = position;
    index_ = at;
    id_ = record->id;
    first_ = list->first;
    last_ = list->last;
    count_ = count;
    stamp_ = stamp;
    if (index) *index = at;
    return record;
}
