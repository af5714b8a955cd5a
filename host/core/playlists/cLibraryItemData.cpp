// cLibrary: what a media layer needs for an item (its source text, the path
// to play, modes, option, play time, video height) and the URL items.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "HostGlobals.h"
#include "InstallPaths.h"
#include "ItemData.h"
#include "KnownFolders.h"
#include "PendingRecords.h"
#include "cLibrary.h"
#include "cStoreCore.h"

namespace {

bool FillsSource(uint8_t type) { return type == PLT_ITEMS || type == PLT_FOLDER || type == PLT_ZIP; }

// The terminator is included, so the longest link AddUrlItem takes is 2083 units.
constexpr int kUrlUnits = 2084;

}  // namespace

uint8_t cLibrary::CurrentType() const { return shared_->playlistHeader.type; }

const uint8_t* cLibrary::FolderStateOf(StoreItem* item) {
    return item && CurrentType() == PLT_TREE ? FindFolderState(item) : nullptr;
}

// The return value and `joined` answer different questions. False means that the joined path does
// not fit. An item with no parent entry, or whose entry is not found, gives true with `joined`
// false and `out` untouched, and the caller goes on with the item's own text.
bool cLibrary::JoinEntryPath(StoreItem* item, wchar_t* out, int capacity, bool* joined) {
    *joined = false;
    if (item->item.parentEntry <= 0) return true;
    int32_t index;
    StoreItem* entry = FindEntry(item->item.parentEntry, &index);
    if (!entry) return true;
    *joined = true;
    return itemdata::JoinPath(out, capacity, store_->GetString(entry->text), store_->GetString(item->text));
}

// Gives the text to show for an item, which for samples and flagged items is the title, not the
// path; ResolveItemPath gives what to play. False means the text did not fit whole.
bool cLibrary::GetItemSource(StoreItem* item, wchar_t* out, int capacity) {
    if (!item) {
        out[0] = L'\0';
        return true;
    }
    // `out` is not written for the other playlist types, so the caller must have set it
    // beforehand.
    if (!FillsSource(CurrentType())) return true;
    const wchar_t* path = store_->GetString(item->text);
    bool joined = false;
    if (!JoinEntryPath(item, out, capacity, &joined)) {
        // Too long to join whole: a cut path would name another file. The
        // file name stands in as the text to show.
        itemdata::CopyWhole(out, capacity, path ? PathFindFileNameW(path) : L"");
        return false;
    }
    if (joined) {
        // Applies to the whole joined text: an item text of a/b.jpg ends as a\b.jpg behind its
        // entry's path.
        if (item->item.flags & 0x01)
            for (wchar_t* p = out; *p; ++p)
                if (*p == L'/') *p = L'\\';
        return true;
    }
    if (itemdata::SampleReference(path)) {
        // A lasting mark on the stored item, set by what otherwise only reads it.
        item->item.flags43 |= 1;
        return itemdata::CopyWhole(out, capacity, store_->GetString(item->text2));
    }
    if (item->item.flags & 0x10) return itemdata::CopyWhole(out, capacity, store_->GetString(item->text2));
    return itemdata::CopyWhole(out, capacity, path);
}

// Returns 0 for an ordinary path, the one-based sample number for a sample, or kPathTooLong. A 0
// does not prove that there is a path: a null item gives an empty text, and a type handled by
// neither branch leaves `out` as it was.
int cLibrary::ResolveItemPath(StoreItem* item, wchar_t* out, int capacity) {
    if (!item) {
        out[0] = L'\0';
        return 0;
    }
    const uint8_t type = CurrentType();
    const wchar_t* path = store_->GetString(item->text);
    // Items of these types carry their full path or link in their own text, so neither a parent
    // entry nor a sample reference is looked for.
    if (type == PLT_TREE || type == PLT_YOUTUBE) return itemdata::CopyWhole(out, capacity, path) ? 0 : kPathTooLong;
    if (!FillsSource(type)) return 0;
    bool joined = false;
    if (!JoinEntryPath(item, out, capacity, &joined)) return kPathTooLong;
    if (joined) return 0;
    const int sample = itemdata::SampleReference(path);
    if (!sample) return itemdata::CopyWhole(out, capacity, path) ? 0 : kPathTooLong;
    const std::wstring programFiles = GetUserProgramFilesFolder();
    std::wstring folder = programFiles + L"\\" + install::kVendorFolder + L"\\" + install::kSampleFolder;
    // With no program folder the text would start with a backslash and point at the root of the
    // current drive.
    if (programFiles.empty()) folder.clear();
    const wchar_t* text = sampleText(sample - 1);
    bool ok = false;
    // Samples 1 and 2 are files inside the sample folder; the text of any other is already
    // complete and is copied as it stands.
    switch (sample) {
    case 1:
    case 2: ok = itemdata::JoinPath(out, capacity, folder.c_str(), text); break;
    default: ok = itemdata::CopyWhole(out, capacity, text); break;
    }
    return ok ? sample : kPathTooLong;
}

itemdata::ItemModes cLibrary::GetItemModes(StoreItem* item) {
    return itemdata::Modes(shared_->playlistSettings, item, FolderStateOf(item));
}

bool cLibrary::GetItemOption(StoreItem* item) {
    return itemdata::Option(shared_->playlistSettings, item, FolderStateOf(item));
}

float cLibrary::GetItemPlayTime(StoreItem* item) { return itemdata::PlayTime(shared_->playlistSettings, item); }

int32_t cLibrary::GetItemVideoHeight(StoreItem* item) {
    // `params_` is dereferenced below, so the default also covers a library that has none.
    if (!item || !params_) return 1080;
    return itemdata::VideoHeight(shared_->playlistSettings, *item, params_->monitorBlock, HostMode);
}

// The item must not be null here or in GetLayerAnimModeByte: both dereference it, unlike the
// getters above that pass the pointer on.
uint8_t cLibrary::GetLayerModeByte(StoreItem* item) {
    return itemdata::LayerModeByte(shared_->playlistSettings, *item, FolderStateOf(item));
}

uint8_t cLibrary::GetLayerAnimModeByte(StoreItem* item) {
    return itemdata::LayerAnimModeByte(shared_->playlistSettings, *item, FolderStateOf(item));
}

// Returns the new record, or null with the list, the last id and the dirty mark unchanged. The
// link is stored as given; only the title is made from its unescaped form.
StoreItem* cLibrary::AddUrlItem(const wchar_t* url) {
    // A link longer than the unescaping buffer would get a title from a cut
    // text: it is refused, as is one the store cannot keep whole.
    if (!url || !*url || wcsnlen(url, kUrlUnits) >= static_cast<size_t>(kUrlUnits)) return nullptr;
    // UrlUnescapeW's UTF-8 flag is ignored under Wine: the escapes are
    // decoded here, the same on both. Text that is no UTF-8 keeps its form.
    std::wstring unescaped;
    if (!itemdata::UnescapeUtf8(url, &unescaped, kUrlUnits)) unescaped.assign(url, wcsnlen(url, kUrlUnits - 1));
    const std::wstring title = itemdata::TitleFromName(PathFindFileNameW(unescaped.c_str()));

    PendingRecords made(*store_);
    StoreItem* record = made.Item();
    const int32_t text = record ? made.Text(url, wcslen(url)) : store::kNone;
    if (text < 0) return nullptr;
    // An empty title is valid and leaves the item without one; only a title that exists but cannot
    // be stored fails the add.
    const int32_t text2 = title.empty() ? store::kNone : made.Text(title.c_str(), title.size());
    if (!title.empty() && text2 < 0) return nullptr;
    const int32_t index = made.item(0);
    // Only computed here; the shared counter moves once the item is in the list, so a failed add
    // uses up no id.
    const int32_t id = shared_->lastItemId + 1;
    record->id = id;
    record->text = text;
    record->text2 = text2;
    MediaKind kind;
    ClassifyMedia(&kind, url, false);
    memcpy(record->item.mediaKind, &kind, sizeof kind);
    store_->ListAppend(&shared_->itemList, record, index);
    // Called only after the append, when the list refers to the record; the early returns above
    // leave without it.
    made.Keep();
    shared_->lastItemId = id;
    shared_->playlistDirty = 1;
    // The shuffle order was made for the list without this item.
    SetAtomic(&shared_->shuffleValid, 0);
    return record;
}
