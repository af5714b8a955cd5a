/*
 * Answers look-ups of tree nodes by id from two maps of store indices, one for folders and one for
 * files. Checked is the way in for both kinds: it rebuilds the maps when the lists or last ids
 * differ from the remembered key, then has Find test the record behind the hit.
 */
#include "TreeNodeIndex.h"

#include <utility>

#include "EngineSharedBlock.h"
#include "TreeRecords.h"
#include "cStoreCore.h"

namespace {

bool SameList(const StoreList& a, const StoreList& b) {
    return a.first == b.first && a.last == b.last && a.count == b.count;
}

}  // namespace

// One list; the first of equal ids stays.
void TreeNodeIndex::Map::Fill(cStoreCore& store, const StoreList& list) {
    dense.clear();
    sparse.clear();
    std::vector<std::pair<int32_t, int32_t>> found;
    found.reserve(list.count > 0 ? static_cast<size_t>(list.count) : 0);
    int32_t top = 0;
    int32_t index = list.first;
    for (int32_t n = list.count; index >= 0 && n > 0; --n) {
        const StoreItem* r = store.GetItem(index);
        if (!r) break;
        // Ids of 0 and below are left out; a freed record has a negative one.
        if (r->id > 0) {
            found.emplace_back(r->id, index);
            if (r->id > top) top = r->id;
        }
        index = r->next;
    }
    // Dense costs a slot for each id up to the greatest, so it is taken while at most about a
    // quarter full or for small ranges. With 100 nodes the limit is 464: a top id of 400 gives 401
    // slots, one of 500 goes to the hash map.
    if (static_cast<size_t>(top) <= 4 * found.size() + 64) {
        dense.assign(static_cast<size_t>(top) + 1, -1);
        for (const auto& f : found)
            if (dense[static_cast<size_t>(f.first)] < 0) dense[static_cast<size_t>(f.first)] = f.second;
    } else {
        sparse.reserve(found.size());
        for (const auto& f : found) sparse.emplace(f.first, f.second);
    }
}

int32_t TreeNodeIndex::Map::Find(int32_t id) const {
    // An empty sparse map means dense is in use: the hash branch needs a top id above 64, and so
    // has at least one entry.
    if (sparse.empty()) return id >= 0 && static_cast<size_t>(id) < dense.size() ? dense[static_cast<size_t>(id)] : -1;
    const auto found = sparse.find(id);
    return found == sparse.end() ? -1 : found->second;
}

bool TreeNodeIndex::Key::operator==(const Key& o) const {
    return SameList(folders, o.folders) && SameList(files, o.files) && lastEntryId == o.lastEntryId &&
           lastItemId == o.lastItemId;
}

TreeNodeIndex::Key TreeNodeIndex::KeyOf(cStoreCore& store) const {
    const EngineSharedBlock* s = store.shared();
    return {s->treeNodeList, s->treeFileList, s->lastEntryId, s->lastItemId};
}

void TreeNodeIndex::Build(cStoreCore& store) {
    EngineSharedBlock* s = store.shared();
    folders_.Fill(store, s->treeNodeList);
    files_.Fill(store, s->treeFileList);
    key_ = KeyOf(store);
    built_ = true;
    ++builds_;
}

// An id missing from the map is a plain miss and leaves stale false; stale is set only when the
// map names a record that no longer fits. On either miss index is left unwritten.
StoreItem* TreeNodeIndex::Find(cStoreCore& store, bool folder, int32_t id, int32_t* index, bool* stale) {
    *stale = false;
    const int32_t at = (folder ? folders_ : files_).Find(id);
    if (at < 0) return nullptr;
    StoreItem* r = store.GetItem(at);
    // A record freed since (negative id), reused for another id, or of the
    // other kind is no hit, and tells that the index is out of date.
    if (!r || r->id != id || tree::IsFolderRecord(r) != folder) {
        *stale = true;
        return nullptr;
    }
    if (index) *index = at;
    return r;
}

StoreItem* TreeNodeIndex::Checked(cStoreCore& store, bool folder, int32_t id, int32_t* index) {
    if (id <= 0 || !store.shared()) return nullptr;
    // The key notices changes to a list's ends, its count or the last ids. A change that leaves
    // all of these alone shows up only through the record check in Find.
    if (!built_ || !(KeyOf(store) == key_)) Build(store);
    bool stale = false;
    if (StoreItem* r = Find(store, folder, id, index, &stale)) return r;
    if (!stale) return nullptr;
    Build(store);
    // Not repeated if this fails too: the maps were just made from the lists, so another build
    // would give the same answer.
    return Find(store, folder, id, index, &stale);
}

StoreItem* TreeNodeIndex::Folder(cStoreCore& store, int32_t id, int32_t* index) {
    return Checked(store, true, id, index);
}

StoreItem* TreeNodeIndex::File(cStoreCore& store, int32_t id, int32_t* index) {
    return Checked(store, false, id, index);
}
