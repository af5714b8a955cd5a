#include "cEntryExpansion.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <vector>

#include "EngineSharedBlock.h"
#include "FolderListing.h"
#include "ItemTitle.h"
#include "MediaKind.h"
#include "NameOrder.h"
#include "PathJoin.h"
#include "PathList.h"
#include "PendingRecords.h"
#include "ZipListing.h"
#include "ZipNames.h"
#include "cStoreCore.h"

namespace {

constexpr uint8_t kZipItemFlag = 1;
// A full path joined no longer than the store holds keeps its relative
// part storable too.
constexpr size_t kStoredChars = pathjoin::kMaxStoredChars;
static_assert(pathjoin::kMaxStoredChars == static_cast<size_t>(store::kMaxStringLength), "one bound for both");

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

const std::wstring& Self(const std::wstring& s) { return s; }

}  // namespace

cEntryExpansion::cEntryExpansion(cStoreCore& store, StopSignal stopRequest)
    : store_(store), shared_(store.shared()), stop_(stopRequest) {}

void cEntryExpansion::Begin(StoreItem* entry, bool isNew) {
    entryId_ = entry->id;
    // Fixed for the whole expansion; Insert takes a negative value to mean the head of the list.
    before_ = shared_->itemList.count > 0 ? shared_->itemList.last : store::kNone;
    checkKnown_ = !isNew;
    known_.clear();
    if (!checkKnown_) return;
    known_.reserve(static_cast<size_t>(shared_->itemList.count > 0 ? shared_->itemList.count : 0));
    // One pass over the list and the removed names; each file then costs
    // one look-up instead of a walk of the whole list.
    const StoreList& items = shared_->itemList;
    // The count bounds the walk along with the links, so a chain that loops still ends.
    for (int32_t i = items.first, n = items.count; i >= 0 && n > 0; --n) {
        const StoreItem* r = store_.GetItem(i);
        if (r->item.parentEntry == entryId_)
            if (const wchar_t* p = store_.GetString(r->text)) known_.emplace(p);
        i = r->next;
    }
    // Names removed from this entry count as known too, so expanding it again does not bring them
    // back. A negative text2 means there is no such list.
    if (entry->text2 >= 0) {
        const StoreLink* removed = store_.GetLink(entry->text2);
        for (int32_t i = removed->first, n = removed->count; i >= 0 && n > 0; --n) {
            const StoreItem* r = store_.GetItem(i);
            if (const wchar_t* p = store_.GetString(r->text)) known_.emplace(p);
            i = r->next;
        }
    }
}

bool cEntryExpansion::Known(std::wstring_view relative) const {
    return checkKnown_ && known_.find(relative) != known_.end();
}

cEntryExpansion::Added cEntryExpansion::Insert(std::wstring_view relative, const uint8_t kind[4], uint8_t flags) {
    // What the heap must give comes first: a failure there leaves nothing
    // of the store behind.
    const std::wstring title = ItemTitleFromPath(std::wstring(relative).c_str());
    if (relative.size() > static_cast<size_t>(store::kMaxStringLength)) return Added::kLeftOut;
    PendingRecords made(store_);
    StoreItem* r = made.Item();
    if (!r) return Added::kStoreFull;
    const int32_t path = made.Text(relative.data(), relative.size());
    const int32_t name = path >= 0 ? made.Text(title.c_str(), title.size()) : store::kNone;
    if (name < 0) return store_.budgetRefused() || shared_->storeError ? Added::kStoreFull : Added::kLeftOut;
    const int32_t index = made.item(0);
    shared_->lastItemId += 1;
    r->id = shared_->lastItemId;
    r->text = path;
    r->text2 = name;
    r->item.parentEntry = entryId_;
    memcpy(r->item.mediaKind, kind, 4);
    r->item.flags = flags;
    // Always right after the same record: each new item goes before the
    // ones added earlier in this expansion, with no walk to find the spot.
    StoreList* list = &shared_->itemList;
    if (before_ < 0) {
        r->next = list->first;
        list->first = index;
        if (list->last < 0) list->last = index;
    } else {
        StoreItem* b = store_.GetItem(before_);
        r->next = b->next;
        b->next = index;
        if (list->last == before_) list->last = index;
    }
    list->count += 1;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->shuffleValid), 0);
    shared_->progressCount = shared_->progressCount + 1;
    made.Keep();
    return Added::kYes;
}

Result cEntryExpansion::ExpandFolder(StoreItem* entry, bool isNew) {
    // Runs under the exclusive lock: the store may keep its summaries. What
    // the folder holds is outside input: it grows the store within a budget.
    cStoreCore::Batch batch(store_);
    cStoreCore::Budget budget(store_);
    const wchar_t* p = store_.GetString(entry->text);
    const std::wstring top = p ? p : L"";
    const uint8_t kindMask = entry->entry.kindMask;
    Begin(entry, isNew);
    if (top.empty()) return res::kOk;  // never a walk from the drive's root

    folderlist::LinkGuard guard(top);
    folderlist::Listing listing;
    FolderStack stack(top, 0);
    std::wstring path;
    while (!stack.empty()) {
        if (Stopped()) return res::kCancelled;
        const std::unique_ptr<PathNode> folder(stack.Take());
        if (folderlist::List(folder->text, kindMask, stop_, guard, listing) == folderlist::Outcome::kStopped)
            return res::kCancelled;
        nameorder::Sort(listing.files, [](const folderlist::File& f) -> const std::wstring& { return f.name; });
        for (size_t k = listing.files.size(); k-- > 0;) {
            if (Stopped()) return res::kCancelled;
            const folderlist::File& f = listing.files[k];
            if (!pathjoin::Join(path, folder->text, f.name.c_str(), kStoredChars)) continue;
            const std::wstring_view relative = std::wstring_view(path).substr(top.size());
            if (Known(relative)) continue;
            if (Insert(relative, reinterpret_cast<const uint8_t*>(&f.kind), 0) == Added::kStoreFull)
                return res::kStoreAllocFailed;
        }
        nameorder::Sort(listing.folders, Self);
        for (const std::wstring& name : listing.folders) {
            if (!pathjoin::Join(path, folder->text, name.c_str(), kStoredChars)) continue;
            stack.Push(path);
            shared_->progressPending = shared_->progressPending + 1;
        }
    }
    return res::kOk;
}

Result cEntryExpansion::ExpandZip(StoreItem* entry, bool isNew, ZipSource& first, ZipSource& fallback) {
    cStoreCore::Batch batch(store_);
    cStoreCore::Budget budget(store_);
    const wchar_t* p = store_.GetString(entry->text);
    const std::wstring top = p ? p : L"";
    const uint8_t kindMask = entry->entry.kindMask;
    Begin(entry, isNew);
    if (top.empty()) return res::kOk;
    std::unique_ptr<ZipFolder> root = first.Open(top);
    if (!root) root = fallback.Open(top);
    if (!root) return res::kOk;

    // The stack's tags own the inner folders' listings until they are read;
    // whatever is left when the walk ends, however it ends, goes with it.
    FolderStack stack(top, reinterpret_cast<uintptr_t>(root.get()));
    root.release();
    struct Listings {
        FolderStack& stack;
        ~Listings() {
            for (PathNode* n = stack.nodes().first; n; n = n->next) delete reinterpret_cast<ZipFolder*>(n->tag);
        }
    } listings{stack};
    std::vector<ZipItem> items;
    struct Kept {
        std::wstring path;
        MediaKind kind;
    };
    std::vector<Kept> files;
    std::vector<ZipItem> folders;
    std::vector<std::wstring> segments;
    while (!stack.empty()) {
        if (Stopped()) return res::kCancelled;
        const std::unique_ptr<PathNode> node(stack.Take());
        std::unique_ptr<ZipFolder>(reinterpret_cast<ZipFolder*>(node->tag))->List(items);
        files.clear();
        folders.clear();
        for (ZipItem& item : items) {
            if (Stopped()) return res::kCancelled;
            // Not inside this zip as the shell reports it: never a path
            // outside it made into an item.
            if (item.path.size() <= top.size() + 1 || !IsSeparator(item.path[top.size()]) ||
                CompareStringOrdinal(item.path.c_str(), static_cast<int>(top.size()), top.c_str(),
                                     static_cast<int>(top.size()), TRUE) != CSTR_EQUAL)
                continue;
            // The same rule for inner names whichever source listed them.
            if (zipname::Split(std::wstring_view(item.path).substr(top.size() + 1), segments) != zipname::Verdict::kKept)
                continue;
            MediaKind kind;
            // Inside a zip nothing exists on disk to look at.
            ClassifyMedia(&kind, item.path.c_str(), true);
            // A zip inside the zip is a file, never a folder to descend into.
            if (item.isFolder && item.folder && kind.media != MEDIA_ZIP) {
                folders.push_back(std::move(item));
                continue;
            }
            if (folderlist::KindMaskAccepts(kindMask, kind.media)) files.push_back(Kept{std::move(item.path), kind});
        }
        items.clear();
        nameorder::Sort(files, [](const Kept& k) -> const std::wstring& { return k.path; });
        for (size_t k = files.size(); k-- > 0;) {
            if (Stopped()) return res::kCancelled;
            const std::wstring_view relative = std::wstring_view(files[k].path).substr(top.size());
            if (Known(relative)) continue;
            if (Insert(relative, reinterpret_cast<const uint8_t*>(&files[k].kind), kZipItemFlag) == Added::kStoreFull)
                return res::kStoreAllocFailed;
        }
        nameorder::Sort(folders, [](const ZipItem& z) -> const std::wstring& { return z.path; });
        for (ZipItem& f : folders) {
            stack.Push(std::move(f.path), reinterpret_cast<uintptr_t>(f.folder.get()));
            f.folder.release();
            shared_->progressPending = shared_->progressPending + 1;
        }
    }
    return res::kOk;
}
