#include "MenuItemsPass.h"

#include "MenuChoices.h"
#include "MenuSettings.h"
#include "cStoreCore.h"

namespace menupass {

namespace {

// One pass as the prepared ids come in the list's order: the walk meets
// them one after another. False when it did not meet them all.
template <class Change>
bool PassInOrder(cStoreCore& store, const StoreList& list, const std::vector<int32_t>& prepared, int32_t currentId,
                 const Change& change, bool* current) {
    // Kept in locals: the settings written through byte pointers could
    // alias anything the loop reads otherwise.
    const int32_t* ids = prepared.data();
    const size_t count = prepared.size();
    size_t next = 0;
    bool met = false;
    int32_t at = list.first;
    for (int32_t n = list.count; at >= 0 && n > 0 && next < count; --n) {
        StoreItem* it = store.GetItem(at);
        if (!it) break;
        const int32_t id = it->id;
        at = it->next;
        if (id == ids[next]) {
            change(it);
            met = met || id == currentId;
            ++next;
        }
    }
    *current = *current || met;
    return next == count;
}

// A pass that asks a set of the ids for every item.
template <class Change>
void PassBySet(cStoreCore& store, const StoreList& list, const menu::ItemIdSet& prepared, int32_t currentId,
               const Change& change, bool* current) {
    int32_t at = list.first;
    for (int32_t n = list.count; at >= 0 && n > 0; --n) {
        StoreItem* it = store.GetItem(at);
        if (!it) break;
        if (prepared.Contains(it->id)) {
            change(it);
            *current = *current || it->id == currentId;
        }
        at = it->next;
    }
}

template <class Change>
bool Pass(cStoreCore& store, const StoreList& list, const std::vector<int32_t>& prepared, int32_t currentId,
          const Change& change) {
    bool current = false;
    // The list lost items or changed its order since the menu was prepared:
    // once more by the set of ids (a change made twice is the same change).
    if (!PassInOrder(store, list, prepared, currentId, change, &current))
        PassBySet(store, list, menu::ItemIdSet(prepared), currentId, change, &current);
    return current;
}

}  // namespace

bool ChangePreparedItems(cStoreCore& store, const StoreList& list, const std::vector<int32_t>& prepared,
                         Change change, const int32_t (&pending)[menu::kPendingValues], int32_t currentId) {
    // Made once: each item then takes masked words.
    if (change == Change::kPendingValues) {
        const menu::BitChange merge = menu::PendingValuesChange(pending);
        return Pass(store, list, prepared, currentId, [&](StoreItem* it) { merge.Apply(it->item.settings); });
    }
    const menu::BitChange reset[2] = {menu::ResetChange(false), menu::ResetChange(true)};
    return Pass(store, list, prepared, currentId, [&](StoreItem* it) {
        reset[menu::IsGifOrAnimation(it->item.mediaKind[1])].Apply(it->item.settings);
    });
}

}  // namespace menupass
