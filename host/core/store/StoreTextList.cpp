/*
 * Frees the records of a list together with their texts, following the index that FreeItem
 * returns, and leaves the list empty; count bounds the walk.
 */
#include "StoreTextList.h"

#include "cStoreCore.h"

namespace storelist {

void FreeWithTexts(cStoreCore& store, StoreList* list) {
    int32_t index = list->first;
    for (int32_t n = list->count; index >= 0 && n > 0; --n) {
        StoreItem* r = store.GetItem(index);
        if (r->text2 >= 0) store.FreeString(r->text2);
        if (r->text >= 0) store.FreeString(r->text);
        index = store.FreeItem(index);
    }
    *list = {store::kNone, store::kNone, 0};
}

}  // namespace storelist
