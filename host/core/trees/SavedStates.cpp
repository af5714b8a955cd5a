/*
 * Keeps the saved state list in step with one tree node. Save reads the node's path and state
 * bytes, uses Find to look for a saved state of that path, and then updates, adds, removes or does
 * nothing, depending on whether a byte is set and a state was found.
 */
#include "SavedStates.h"

#include <cstring>
#include <cwchar>

#include "EngineSharedBlock.h"
#include "PendingRecords.h"
#include "TreeRecords.h"
#include "cStoreCore.h"

namespace savedstates {

StoreItem* Find(cStoreCore& store, const wchar_t* path, int32_t length, int* position) {
    if (!path || length < 0) return nullptr;
    const StoreList& states = store.shared()->folderStateList;
    int32_t index = states.first;
    // The count bounds the walk as well as the links, so it ends even if the links form a loop.
    for (int32_t n = states.count, at = 0; index >= 0 && n > 0; --n, ++at) {
        StoreItem* s = store.GetItem(index);
        if (!s) break;
        // The recorded length rules out most states before their text is fetched. It also means
        // that a state whose recorded length differs from its text is not found here.
        if (tree::SavedPathLength(s) == length) {
            const wchar_t* p = store.GetString(s->text);
            // The same length and the same units, case and all.
            if (p && wcsncmp(p, path, static_cast<size_t>(length)) == 0 && p[length] == L'\0') {
                if (position) *position = at;
                return s;
            }
        }
        index = s->next;
    }
    return nullptr;
}

Change Save(cStoreCore& store, StoreItem* node) {
    const wchar_t* path = store.GetString(node->text);
    if (!path) return Change::kNone;
    const int32_t length = static_cast<int32_t>(wcslen(path));
    const uint8_t* bytes = tree::NodeState(node);
    bool any = false;
    for (int i = 0; i < tree::kStateBytes; ++i) any = any || bytes[i] != 0;
    int position = -1;
    StoreItem* saved = Find(store, path, length, &position);
    StoreList* states = &store.shared()->folderStateList;
    if (any) {
        if (saved) {
            memcpy(tree::SavedState(saved), bytes, tree::kStateBytes);
            return Change::kUpdated;
        }
        // The record and its text are made before the list is touched, so running out of room
        // leaves the list as it was. Keep comes last, once the list holds the record.
        PendingRecords made(store);
        StoreItem* s = made.Item();
        const int32_t text = s ? made.Text(path, static_cast<size_t>(length)) : store::kNone;
        if (text < 0) return Change::kNoRoom;
        s->text = text;
        memcpy(tree::SavedState(s), bytes, tree::kStateBytes);
        tree::SetSavedPathLength(s, length);
        store.ListAppend(states, s, made.item(0));
        made.Keep();
        return Change::kAdded;
    }
    if (!saved) return Change::kNone;
    // By its place: saved states carry no ids of their own to remove by.
    const int32_t index = store.ListRemoveAt(states, position);
    if (StoreItem* gone = store.GetItem(index)) {
        // The text goes first, while the record that names it is still held.
        store.FreeString(gone->text);
        store.FreeItem(index);
    }
    return Change::kRemoved;
}

}  // namespace savedstates
