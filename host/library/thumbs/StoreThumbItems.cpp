/*
 * Looks up a playlist item by id and copies its kind and strings out of the store. Both strings
 * are copied into the ThumbItem before the lock is released, so the result does not depend on
 * later changes to the list.
 */
#include "StoreThumbItems.h"

#include <cstring>

#include "EngineSharedBlock.h"
#include "StoreRecords.h"
#include "cLibrary.h"
#include "cStoreCore.h"

namespace {
constexpr uint8_t kText2IsPath = 0x10;

std::wstring Text(cStoreCore* store, int32_t index) {
    const wchar_t* s = store->GetString(index);
    return s ? std::wstring(s) : std::wstring();
}
}  // namespace

bool StoreThumbItems::FindItem(int32_t id, ThumbItem* out) {
    if (!library_ || !store_ || !shared_) return false;
    library_->LockShared();
    int32_t index = -1;
    StoreItem* item = store_->ListFind(&shared_->itemList, id, &index);
    const bool found = item != nullptr && index >= 0;
    // When nothing is found, out keeps what it held before.
    if (found) {
        memcpy(&out->kind, item->item.mediaKind, sizeof out->kind);
        out->text = Text(store_, item->text);
        // The file to play: the second string when the item says so.
        out->playPath = (item->item.flags & kText2IsPath) ? Text(store_, item->text2) : out->text;
    }
    library_->UnlockShared();
    return found;
}
