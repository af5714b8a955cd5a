// cLibrary: the entries of item playlists (folders and zip files) and the
// titles of items; the walks themselves are cEntryExpansion's.
#include <cwchar>

#include "ComHandles.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "GuardedWork.h"
#include "ItemTitle.h"
#include "ZipListing.h"
#include "cEntryExpansion.h"
#include "cLibrary.h"
#include "cStoreCore.h"

// Bit 0 of the entry's flags marks a zip file; without it the entry is walked as a folder. A null
// entry counts as done. LoadItemsPlaylistFile stops at the first failed result, so a failure here
// ends the expansion of the entries after it.
Result cLibrary::ExpandEntry(StoreItem* entry, bool isNew) {
    if (!entry) return res::kOk;
    if (entry->entry.flags & 1) return ExpandZipEntry(entry, isNew);
    return guarded::Run(kLogSource, [&] { return cEntryExpansion(*store_, StopFlag()).ExpandFolder(entry, isNew); });
}

Result cLibrary::ExpandZipEntry(StoreItem* entry, bool isNew) {
    if (!entry) return res::kOk;
    return guarded::Run(kLogSource, [&] {
        // The shell's objects live on this thread, inside its apartment.
        const ComApartment com;
        // Both sources are declared after `com`, so they are destroyed before it.
        const std::unique_ptr<ZipSource> shell = MakeShellZipSource();
        const std::unique_ptr<ZipSource> reader = MakeMinizipZipSource();
        return cEntryExpansion(*store_, StopFlag()).ExpandZip(entry, isNew, *shell, *reader);
    });
}

// The match is exact: case counts in the path, and the kind mask must be equal, not just overlap,
// so one folder listed with two masks is two entries.
StoreItem* cLibrary::FindEntry(const wchar_t* path, uint8_t kindMask) {
    if (!path) return nullptr;
    const StoreList& entries = shared_->entryList;
    int32_t i = entries.first;
    // The count bounds the walk even if the chain loops.
    for (int32_t n = entries.count; i >= 0 && n > 0; --n) {
        StoreItem* e = store_->GetItem(i);
        const wchar_t* p = store_->GetString(e->text);
        if (p && e->entry.kindMask == kindMask && wcscmp(p, path) == 0) return e;
        i = e->next;
    }
    return nullptr;
}

// Replaces the title with one made from the item's path. If the store cannot take the new text,
// the old title is already gone and the negative index is both kept and returned.
int32_t cLibrary::MakeItemTitle(StoreItem* item) {
    if (!item) return store::kNone;
    const std::wstring title = ItemTitleFromPath(store_->GetString(item->text));
    if (item->text2 >= 0) store_->FreeString(item->text2);
    item->text2 = store_->AddString(title.c_str(), title.size());
    return item->text2;
}
