#include "cFolderTree.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>
#include <unordered_map>

#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FolderStateIndex.h"
#include "FolderListing.h"
#include "NameOrder.h"
#include "PathJoin.h"
#include "PathHeads.h"
#include "PathList.h"
#include "PendingRecords.h"
#include "StoreTextList.h"
#include "TreeRecords.h"
#include "cStoreCore.h"

namespace {

enum Event { kRebuildStart = 274, kRebuildDone = 275, kScanFailed = 103, kItemList = 276 };
constexpr const char* kStoreFullText = "store full";

using Pending = PendingRecords;

// Paths are joined no longer than the store holds them.
constexpr size_t kStoredChars = pathjoin::kMaxStoredChars;
static_assert(pathjoin::kMaxStoredChars == static_cast<size_t>(store::kMaxStringLength), "one bound for both");


// What a scan knows beside the store so that pruning unlinks in constant
// time: the record before each folder node in the node list, each folder's
// child record, and the record before each folder child record in its
// parent's child list.
struct ScanLinks {
    // Keyed by node index; a negative value means the node is first in the list.
    std::unordered_map<int32_t, int32_t> nodeBefore;
    // A scanned root has no entry, since it is in no child list.
    std::unordered_map<int32_t, int32_t> childRecordOf;
    // File child records need no entry: they stand ahead of the folder records and pruning never
    // removes them.
    std::unordered_map<int32_t, int32_t> childBefore;
};

// Unlinks record `index` (whose predecessor is `before`) from `list` and
// moves its successor's predecessor entry.
void Unlink(cStoreCore& store, StoreList* list, int32_t index, int32_t before,
            std::unordered_map<int32_t, int32_t>& befores) {
    // `before` must be the true predecessor, as nothing here searches for it. With 4, 7, 9 linked,
    // removing 7 with `before` 4 makes 4 point to 9, records 4 as the predecessor of 9 and erases
    // the entry of 7. The record and its text stay allocated for the caller to free.
    StoreItem* r = store.GetItem(index);
    const int32_t after = r->next;
    if (before < 0) list->first = after;
    else store.GetItem(before)->next = after;
    if (list->last == index) list->last = before;
    if (after >= 0) befores[after] = before;
    befores.erase(index);
    list->count -= 1;
    r->next = store::kNone;
}

}  // namespace

cFolderTree::cFolderTree(cStoreCore& store, StopSignal stopRequest)
    : store_(store), shared_(store.shared()), stop_(stopRequest) {}

StoreItem* cFolderTree::Append(StoreList* list, const void* path, int length) {
    const int32_t text = store_.AddString(path, static_cast<size_t>(length));
    if (text < 0) return nullptr;
    int32_t index;
    StoreItem* r = store_.AllocItem(&index);
    // The text is already stored by now, so it has to be given back or it would stay behind with
    // no record pointing to it.
    if (index < 0) {
        store_.FreeString(text);
        return nullptr;
    }
    r->text = text;
    store_.ListAppend(list, r, index);
    return r;
}

bool cFolderTree::AddRoot(const void* path, int length) {
    StoreItem* r = Append(&shared_->rootFolderList, path, length);
    if (!r) return false;
    // In a tree record these two fields are the parent node and the child list, so a root starts
    // with neither.
    r->text2 = store::kNone;
    r->item.parentEntry = store::kNone;
    r->item.flags43 = tree::kFolderMark;
    return true;
}

bool cFolderTree::AddState(const void* path, int length, const uint8_t state[16]) {
    StoreItem* r = Append(&shared_->folderStateList, path, length);
    if (!r) return false;
    // The state bytes overlay text2, where an item has a title index. From here on the record must
    // not be handled as an ordinary item.
    memcpy(tree::SavedState(r), state, tree::kStateBytes);
    tree::SetSavedPathLength(r, length);
    return true;
}

void cFolderTree::ClearRoots() { storelist::FreeWithTexts(store_, &shared_->rootFolderList); }

void cFolderTree::ClearStates() {
    StoreList* list = &shared_->folderStateList;
    int32_t index = list->first;
    // The count bounds the walk as well as the negative end index, so a chain that loops back
    // cannot keep it running.
    for (int32_t n = list->count; index >= 0 && n > 0; --n) {
        const StoreItem* r = store_.GetItem(index);
        // Only the path is released. text2 holds state bytes here, and taking them for a string
        // index would free an unrelated text.
        if (r->text >= 0) store_.FreeString(r->text);
        index = store_.FreeItem(index);
    }
    *list = {store::kNone, store::kNone, 0};
}

void cFolderTree::Clear() {
    StoreList* nodes = &shared_->treeNodeList;
    int32_t index = nodes->first;
    for (int32_t n = nodes->count; index >= 0 && n > 0; --n) {
        StoreItem* node = store_.GetItem(index);
        const int32_t link = tree::ChildrenOf(node);
        // The child list is reachable only through this node, so it has to go before the node
        // does.
        if (link >= 0) {
            // Child records hold no texts.
            StoreLink* children = store_.GetLink(link);
            int32_t c = children->first;
            for (int32_t k = children->count; c >= 0 && k > 0; --k) c = store_.FreeItem(c);
            store_.FreeLink(link);
        }
        // text2 is the parent's index in a folder node, so the path is the only text to free.
        if (node->text >= 0) store_.FreeString(node->text);
        index = store_.FreeItem(index);
    }
    *nodes = {store::kNone, store::kNone, 0};
    StoreList* files = &shared_->treeFileList;
    index = files->first;
    for (int32_t n = files->count; index >= 0 && n > 0; --n) {
        const StoreItem* file = store_.GetItem(index);
        if (file->text >= 0) store_.FreeString(file->text);
        index = store_.FreeItem(index);
    }
    *files = {store::kNone, store::kNone, 0};
}

uint8_t* cFolderTree::FindFolderState(const wchar_t* itemPath) {
    if (!itemPath) return nullptr;
    const size_t length = wcslen(itemPath);
    const StoreList& states = shared_->folderStateList;
    int32_t index = states.first;
    for (int32_t n = states.count; index >= 0 && n > 0; --n) {
        StoreItem* s = store_.GetItem(index);
        const wchar_t* p = store_.GetString(s->text);
        const int32_t stateLength = tree::SavedPathLength(s);
        // A state covers the paths it lies above.
        if (p && stateLength >= 0 &&
            pathheads::IsAbove(std::wstring_view(p, static_cast<size_t>(stateLength)),
                               std::wstring_view(itemPath, length)))
            return tree::SavedState(s);
        index = s->next;
    }
    return nullptr;
}

Result cFolderTree::Rebuild() {
    // Runs under the exclusive lock: the store may keep its summaries.
    cStoreCore::Batch batch(store_);
    cStoreCore::Budget budget(store_);
    LogEvent(kLogSource, kRebuildStart, nullptr);
    Clear();
    shared_->lastEntryId = 0;
    shared_->lastItemId = 0;
    shared_->progressPending = 0;
    shared_->progressCount = 0;
    const uint8_t kindMask = static_cast<uint8_t>(shared_->treeKindMask & 0xFF);

    const StoreList& roots = shared_->rootFolderList;
    int32_t index = roots.first;
    for (int32_t n = roots.count; index >= 0 && n > 0; --n) {
        StoreItem* root = store_.GetItem(index);
        const int32_t next = root->next;
        const wchar_t* path = store_.GetString(root->text);
        Pending made(store_);
        StoreItem* node = made.Item();
        const int32_t text = node ? made.Text(path ? path : L"", path ? wcslen(path) : 0) : store::kNone;
        if (text < 0) {
            LogEvent(kLogSource, kScanFailed, kStoreFullText);
            return res::kStoreAllocFailed;
        }
        shared_->lastEntryId += 1;
        const int32_t nodeIndex = made.item(0);
        node->id = shared_->lastEntryId;
        node->text = text;
        tree::ParentOf(node) = store::kNone;
        tree::ChildrenOf(node) = store::kNone;
        node->item.flags43 = tree::kFolderMark;
        store_.ListAppend(&shared_->treeNodeList, node, nodeIndex);
        made.Keep();
        root->id = node->id;
        const DWORD attributes = path && *path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const Result r = Scan(path, nodeIndex, kindMask);
            if (res::Failed(r)) {
                LogEvent(kLogSource, kScanFailed, r == res::kStoreAllocFailed ? kStoreFullText : nullptr);
                return r;
            }
        }
        index = next;
    }

    // One look-up per node, not a walk of the states for each.
    FolderStateIndex states(store_, shared_->folderStateList);
    for (int32_t i = shared_->treeNodeList.first, n = shared_->treeNodeList.count; i >= 0 && n > 0; --n) {
        StoreItem* node = store_.GetItem(i);
        if (!states.empty()) {
            const wchar_t* p = store_.GetString(node->text);
            if (StoreItem* own = p ? states.Exact(p) : nullptr)
                memcpy(tree::NodeState(node), tree::SavedState(own), tree::kStateBytes);
        }
        i = node->next;
    }
    const Result r = BuildItemList();
    if (res::Failed(r)) {
        LogEvent(kLogSource, kScanFailed, kStoreFullText);
        return r;
    }
    LogEvent(kLogSource, kRebuildDone, nullptr);
    return res::kOk;
}

Result cFolderTree::Scan(const wchar_t* rootPath, int32_t rootNodeIndex, uint8_t kindMask) {
    cStoreCore::Batch batch(store_);
    cStoreCore::Budget budget(store_);
    StoreList* nodes = &shared_->treeNodeList;
    ScanLinks links;
    {
        // The root's predecessor, found once; every later node's is noted as
        // it is appended.
        int32_t before = store::kNone;
        for (int32_t i = nodes->first, n = nodes->count; i >= 0 && n > 0 && i != rootNodeIndex; --n) {
            before = i;
            i = store_.GetItem(i)->next;
        }
        links.nodeBefore[rootNodeIndex] = before;
    }
    const std::wstring root = rootPath ? rootPath : L"";
    folderlist::LinkGuard guard(root);
    folderlist::Listing listing;
    FolderStack stack(root, static_cast<uintptr_t>(rootNodeIndex));
    std::wstring path;
    while (!stack.empty()) {
        if (Stopped()) return res::kCancelled;
        const std::unique_ptr<PathNode> folder(stack.Take());
        const int32_t folderIndex = static_cast<int32_t>(folder->tag);
        if (folderlist::List(folder->text, kindMask, stop_, guard, listing) == folderlist::Outcome::kStopped)
            return res::kCancelled;

        int32_t link = store::kNone;
        StoreLink* children = nullptr;
        if (!listing.files.empty() || !listing.folders.empty()) {
            children = store_.AllocLink(&link);
            if (!children) return res::kStoreAllocFailed;
            tree::ChildrenOf(store_.GetItem(folderIndex)) = link;
        }

        nameorder::Sort(listing.files, [](const folderlist::File& f) -> const std::wstring& { return f.name; });
        for (size_t k = listing.files.size(); k-- > 0;) {
            if (Stopped()) return res::kCancelled;
            const folderlist::File& f = listing.files[k];
            if (!pathjoin::Join(path, folder->text, f.name.c_str(), kStoredChars)) continue;
            // The file node, its path and its child record, or none of them.
            Pending made(store_);
            StoreItem* file = made.Item();
            const int32_t text = file ? made.Text(path.c_str(), path.size()) : store::kNone;
            StoreItem* child = text >= 0 ? made.Item() : nullptr;
            if (!child) return res::kStoreAllocFailed;
            shared_->lastItemId += 1;
            file->id = shared_->lastItemId;
            file->text = text;
            file->text2 = store::kNone;
            memcpy(file->item.mediaKind, &f.kind, 4);
            store_.ListInsertAt(&shared_->treeFileList, 0, file, made.item(0));
            shared_->progressCount = shared_->progressCount + 1;
            child->id = file->id;
            child->text = store::kNone;
            child->text2 = store::kNone;
            store_.ListInsertAt(store_.GetLink(link), 0, child, made.item(1));
            made.Keep();
        }

        nameorder::Sort(listing.folders, [](const std::wstring& s) -> const std::wstring& { return s; });
        for (const std::wstring& name : listing.folders) {
            if (Stopped()) return res::kCancelled;
            if (!pathjoin::Join(path, folder->text, name.c_str(), kStoredChars)) continue;
            // What the heap must give first, then the store's records.
            stack.Push(path, 0);
            PathNode* pushed = stack.nodes().first;
            Pending made(store_);
            StoreItem* node = made.Item();
            const int32_t text = node ? made.Text(path.c_str(), path.size()) : store::kNone;
            StoreItem* child = text >= 0 ? made.Item() : nullptr;
            if (!child) return res::kStoreAllocFailed;
            const int32_t nodeIndex = made.item(0), childIndex = made.item(1);
            StoreLink* list = store_.GetLink(link);
            links.nodeBefore[nodeIndex] = nodes->last;
            links.childBefore[childIndex] = list->last;
            links.childRecordOf[nodeIndex] = childIndex;
            pushed->tag = static_cast<uintptr_t>(nodeIndex);
            shared_->lastEntryId += 1;
            node->id = shared_->lastEntryId;
            node->text = text;
            tree::ParentOf(node) = folderIndex;
            tree::ChildrenOf(node) = store::kNone;
            node->item.flags43 = tree::kFolderMark;
            store_.ListAppend(nodes, node, nodeIndex);
            shared_->progressPending = shared_->progressPending + 1;
            child->id = node->id;
            child->text = store::kNone;
            child->text2 = store::kNone;
            child->item.flags43 = tree::kFolderMark;
            store_.ListAppend(list, child, childIndex);
            made.Keep();
        }

        if (link >= 0 && store_.GetLink(link)->count > 0) continue;
        if (link >= 0) {
            // Nothing could be joined: as empty as a folder with nothing.
            store_.FreeLink(link);
            tree::ChildrenOf(store_.GetItem(folderIndex)) = store::kNone;
        }
        // Pruned, and with it every parent that this leaves empty.
        for (int32_t gone = folderIndex; gone >= 0;) {
            StoreItem* node = store_.GetItem(gone);
            const int32_t parent = tree::ParentOf(node);
            Unlink(store_, nodes, gone, links.nodeBefore[gone], links.nodeBefore);
            if (node->text >= 0) store_.FreeString(node->text);
            store_.FreeItem(gone);
            if (parent < 0) break;  // a root: never counted as found
            shared_->progressPending = shared_->progressPending - 1;
            StoreItem* parentNode = store_.GetItem(parent);
            const int32_t parentLink = tree::ChildrenOf(parentNode);
            const int32_t child = links.childRecordOf[gone];
            links.childRecordOf.erase(gone);
            StoreLink* siblings = store_.GetLink(parentLink);
            Unlink(store_, siblings, child, links.childBefore[child], links.childBefore);
            store_.FreeItem(child);
            if (siblings->count > 0) break;
            store_.FreeLink(parentLink);
            tree::ChildrenOf(parentNode) = store::kNone;
            gone = parent;
        }
    }
    return res::kOk;
}

Result cFolderTree::BuildItemList() {
    cStoreCore::Batch batch(store_);
    cStoreCore::Budget budget(store_);
    LogEvent(kLogSource, kItemList, nullptr);
    storelist::FreeWithTexts(store_, &shared_->itemList);
    FolderStateIndex states(store_, shared_->folderStateList);
    const bool anyState = !states.empty();
    std::wstring_view coverFolder;
    bool coverKnown = false, coverLeavesOut = false;
    for (int32_t i = shared_->treeFileList.first, n = shared_->treeFileList.count; i >= 0 && n > 0; --n) {
        StoreItem* file = store_.GetItem(i);
        const int32_t next = file->next;
        const wchar_t* path = store_.GetString(file->text);
        const std::wstring_view text = path ? std::wstring_view(path) : std::wstring_view();
        const FolderStateIndex::Found found = anyState && path ? states.Lookup(text) : FolderStateIndex::Found();
        if (found.exact) memcpy(tree::NodeState(file), tree::SavedState(found.exact), tree::kStateBytes);
        // A node without a path (damage) makes no item.
        bool leftOut = !path || (tree::NodeState(file)[2] & tree::kLeftOutBit) != 0;
        // Left out by ANY saved state above it that leaves it out, not only
        // the first; what it inherits still comes from the first
        // (FindFolderState).
        if (!leftOut && found.firstCover) {
            // Files come folder by folder, and a file's covers are its
            // folder's: asked once per folder.
            const size_t cut = text.find_last_of(L"\\/");
            const std::wstring_view folder = cut == std::wstring_view::npos ? std::wstring_view() : text.substr(0, cut + 1);
            if (!coverKnown || folder != coverFolder || folder.size() == text.size()) {
                coverLeavesOut = false;
                states.ForEachCover(text, [&](StoreItem* s) {
                    coverLeavesOut = coverLeavesOut || (tree::SavedState(s)[2] & tree::kLeftOutBit);
                });
                coverFolder = folder;  // a view of the node's path, which stays while the lock is held
                coverKnown = true;
            }
            leftOut = coverLeavesOut;
        }
        if (!leftOut) {
            Pending made(store_);
            StoreItem* item = made.Item();
            const int32_t copy = item ? made.Text(text.data(), text.size()) : store::kNone;
            if (copy < 0) {
                // A path too long for the store is left out; a full store ends it.
                if (item && !store_.budgetRefused() && !shared_->storeError) {
                    i = next;
                    continue;
                }
                return res::kStoreAllocFailed;
            }
            item->id = file->id;
            item->text = copy;
            item->text2 = store::kNone;
            memcpy(item->item.mediaKind, file->item.mediaKind, 4);
            memcpy(item->item.settings, tree::NodeState(file), tree::kStateBytes);
            store_.ListAppend(&shared_->itemList, item, made.item(0));
            made.Keep();
        }
        i = next;
    }
    return res::kOk;
}
