#include "TreeNodeIndex.h"

#include "EngineSharedBlock.h"
#include "TreeRecords.h"
#include "cStoreCore.h"

namespace {

bool SameList(const StoreList& a, const StoreList& b) {
    return a.first == b.first && a.last == b.last && a.count == b.count;
}

// One list into `out`, id to store index; the first of equal ids stays.
void Fill(cStoreCore& store, const StoreList& list, std::unordered_map<int32_t, int32_t>& out) {
    out.clear();
    out.reserve(list.count > 0 ? static_cast<size_t>(list.count) : 0);
    int32_t index = list.first;
    for (int32_t n = list.count; index >= 0 && n > 0; --n) {
        const StoreItem* r = store.GetItem(index);
        if (!r) break;
        out.emplace(r->id, index);
        index = r->next;
    }
}

}  // namespace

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
    Fill(store, s->treeNodeList, folders_);
    Fill(store, s->treeFileList, files_);
    key_ = KeyOf(store);
    built_ = true;
    ++builds_;
}

StoreItem* TreeNodeIndex::Find(cStoreCore& store, bool folder, int32_t id, int32_t* index, bool* stale) {
    *stale = false;
    const std::unordered_map<int32_t, int32_t>& map = folder ? folders_ : files_;
    const auto found = map.find(id);
    if (found == map.end()) return nullptr;
    StoreItem* r = store.GetItem(found->second);
    // A record freed since (negative id), reused for another id, or of the
    // other kind is no hit, and tells that the index is out of date.
    if (!r || r->id != id || tree::IsFolderRecord(r) != folder) {
        *stale = true;
        return nullptr;
    }
    if (index) *index = found->second;
    return r;
}

StoreItem* TreeNodeIndex::Checked(cStoreCore& store, bool folder, int32_t id, int32_t* index) {
    if (id <= 0 || !store.shared()) return nullptr;
    if (!built_ || !(KeyOf(store) == key_)) Build(store);
    bool stale = false;
    if (StoreItem* r = Find(store, folder, id, index, &stale)) return r;
    if (!stale) return nullptr;
    Build(store);
    return Find(store, folder, id, index, &stale);
}

StoreItem* TreeNodeIndex::Folder(cStoreCore& store, int32_t id, int32_t* index) {
    return Checked(store, true, id, index);
}

StoreItem* TreeNodeIndex::File(cStoreCore& store, int32_t id, int32_t* index) {
    return Checked(store, false, id, index);
}
