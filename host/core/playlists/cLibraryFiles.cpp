// cLibrary: the view file, the item playlist and the YouTube list file,
// between the files and the store. A file is read whole and parsed into a
// scratch result first, so a file that does not match changes nothing; a
// save is built in memory and replaces the old file in one step.
#include <windows.h>

#include <cstring>

#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FixedTexts.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "TextTables.h"
#include "ViewFile.h"
#include "YouTubePlaylistFile.h"
#include "cLibrary.h"
#include "cRecordFile.h"
#include "cStoreCore.h"

namespace {

// Loads parse a file's bytes into a local result and then copy that into the shared block and the
// store. The item playlist adds a stage that expands its folder and zip entries, and the YouTube
// load ends in an import, because its file holds a URL and no items. Saves go the other way: they
// gather the shared records and lists, build the bytes and hand them to WriteWholeFile. The create
// methods build a fresh playlist for a given number and use WriteNewFile, leaving the loaded
// playlist alone. Loads and saves log a start event and then their outcome.
enum Event {
    kViewReadStart = 249, kViewRead = 250, kViewReadFailed = 251,
    kViewWriteStart = 252, kViewWritten = 253, kViewNothing = 254, kViewWriteFailed = 255,
    kItemsReadStart = 256, kItemsRead = 257, kItemsReadFailed = 258,
    kItemsWriteStart = 259, kItemsWritten = 260, kItemsWriteFailed = 261,
    kExpandFailed = 103,
    kListReadStart = 268, kListRead = 269, kListReadFailed = 270,
    kListWriteStart = 271, kListWritten = 272, kListWriteFailed = 273,
};

constexpr uint8_t kNewImageOption = 16;  // byte 2 of the settings of new playlists

// Counts UTF-16 units, as the writers expect, and gives 0 for null, so a record whose string is
// absent goes out with length 0.
int Length(const wchar_t* s) { return s ? static_cast<int>(wcslen(s)) : 0; }

// The demo playlist's four items: sample references and their kinds.
struct DemoItem {
    const wchar_t* path;
    uint8_t source, media;
    // A key, not the text: the title is looked up when the demo file is created and is stored in
    // that file from then on.
    const wchar_t* titleKey;
};
constexpr const wchar_t* kSampleSection = fixed::kSampleTextSection;
constexpr DemoItem kDemoItems[] = {
    {L"*0", SRC_FILE, MEDIA_VIDEO, L"Smpl_Title0"},
    {L"*1", SRC_FILE, MEDIA_GIF, L"Smpl_Title1"},
    {L"*2", SRC_URL, MEDIA_WEB_VIDEO, L"Smpl_Title2"},
    {L"*3", SRC_URL, MEDIA_WEB_VIDEO, L"Smpl_Title3"},
};

}  // namespace

// The view state and the current item are replaced on failure too, so nothing of the previously
// loaded view carries over. The result only tells the caller whether the values came from the
// file.
bool cLibrary::LoadViewFile(const wchar_t* path) {
    LogEvent(kLogSource, kViewReadStart, nullptr);
    std::vector<uint8_t> bytes;
    // Zero when the file cannot be read; a failed parse clears both itself.
    ViewState view = {};
    std::wstring text;
    const bool read = cRecordFile::ReadAll(path, bytes) && viewfile::Parse(bytes.data(), bytes.size(), view, text);
    memcpy(&shared_->viewState, &view, sizeof view);
    currentItem_.Assign(text.c_str());
    LogEvent(kLogSource, read ? kViewRead : kViewReadFailed, nullptr);
    return read;
}

bool cLibrary::SaveViewFile(const wchar_t* path) {
    LogEvent(kLogSource, kViewWriteStart, nullptr);
    // With no items or no current item there is no position to keep. The old view file is deleted,
    // since a later load would otherwise bring back a position that no longer applies, and this
    // counts as success.
    if (shared_->itemList.count == 0 || currentItem_.length() == 0) {
        LogEvent(kLogSource, kViewNothing, nullptr);
        if (ioEnabled_ && path && *path) DeleteFileW(path);
        return true;
    }
    ViewState view;
    // The build gets a local copy of the shared view state. Of that copy only savedPathLength goes
    // back to the shared block, whether or not the write then succeeds.
    memcpy(&view, &shared_->viewState, sizeof view);
    const std::vector<uint8_t> bytes =
        viewfile::Build(view, currentItem_.text(), static_cast<int>(currentItem_.length()));
    shared_->viewState.savedPathLength = view.savedPathLength;
    // A failed write leaves the previous view file, which still reads.
    const bool written = WriteWholeFile(path, bytes);
    LogEvent(kLogSource, written ? kViewWritten : kViewWriteFailed, nullptr);
    return written;
}

// Appends to the entry and item lists and does not empty them first. It stops at the first failure
// and leaves the partial lists in place, so the caller has to unload the playlist on any result
// but kOk.
Result cLibrary::FillFromPlaylist(const itemfile::PlaylistView& p) {
    memcpy(&shared_->playlistHeader, &p.header, sizeof(PlaylistHeader));
    memcpy(&shared_->playlistSettings, &p.settings, sizeof(PlaylistSettings));
    shared_->lastEntryId = p.lastEntryId;
    shared_->lastItemId = p.lastItemId;
    // Any record or text the store cannot give fails the whole load.
    auto text = [&](const rec::TextView& s, int32_t* index) {
        *index = store_->AddString(s.units, static_cast<size_t>(s.length));
        // Both tests are needed by the callers: a negative index means this string got no place,
        // and a set storeError fails the load even if the index looks good.
        return *index >= 0 && !shared_->storeError;
    };
    // A record with no texts yet, appended at once, so that an unload frees
    // it whatever fails next.
    auto record = [&](StoreList* list, int32_t id) -> StoreItem* {
        int32_t index;
        StoreItem* r = store_->AllocItem(&index);
        if (index < 0) return nullptr;
        r->id = id;
        // A fresh record must not carry leftover indexes: a text left unset here would look like a
        // string to whatever frees the record later.
        r->text = store::kNone;
        r->text2 = store::kNone;
        store_->ListAppend(list, r, index);
        return r;
    };
    size_t removed = 0;  // the entries' names in one run, in entry order
    for (const auto& e : p.entries) {
        StoreItem* r = record(&shared_->entryList, e.id);
        if (!r) return res::kFail;
        r->entry.flags = e.flags;
        r->entry.kindMask = e.kindMask;
        if (!(e.flags & itemfile::kEntryZip)) r->entry.pathLength = static_cast<uint16_t>(e.path.length);
        if (!text(e.path, &r->text)) return res::kFail;
        // With removed counts of 2, 0 and 3, the first entry takes names 0 and 1, the second none,
        // and the third starts at name 2. The offset moves on for each entry before its names are
        // stored, so the run stays in step.
        const rec::TextView* name = p.removed.data() + removed;
        removed += static_cast<size_t>(e.removedCount);
        if (e.removedCount == 0) continue;
        int32_t link;
        StoreLink* names = store_->AllocLink(&link);
        if (!names) return res::kStoreAllocFailed;
        // For an entry, text2 holds the index of a link record that heads the list of removed
        // names, not a string index. It is set before the names are filled in, so that a failure
        // halfway leaves them reachable from the entry.
        r->text2 = link;
        for (int32_t k = 0; k < e.removedCount; ++k) {
            StoreItem* n = record(store_->GetLink(link), 0);
            if (!n || !text(name[k], &n->text)) return res::kFail;
        }
    }
    for (const auto& i : p.items) {
        StoreItem* r = record(&shared_->itemList, i.id);
        if (!r) return res::kFail;
        // This is the entry's id, not its store index. JoinEntryPath later finds the entry by that
        // id, and a value of 0 or less means the item's path stands alone.
        r->item.parentEntry = i.parentEntryId;
        memcpy(r->item.mediaKind, i.mediaKind, 4);
        memcpy(r->item.settings, i.settings, 16);
        r->item.flags = i.flags;
        if (!text(i.path, &r->text) || !text(i.title, &r->text2)) return res::kFail;
        // Counted per item once its texts are stored, so the number grows while a long list is
        // still loading.
        shared_->progressCount = shared_->progressCount + 1;
    }
    return res::kOk;
}

Result cLibrary::LoadItemsPlaylistFile(const wchar_t* path) {
    LogEvent(kLogSource, kItemsReadStart, nullptr);
    // The parse leaves the texts in the bytes, which the fill copies from.
    std::vector<uint8_t> bytes;
    itemfile::PlaylistView p;
    if (!cRecordFile::ReadAll(path, bytes) || !itemfile::Parse(bytes.data(), bytes.size(), p)) {
        LogEvent(kLogSource, kItemsReadFailed, nullptr);
        EmptyCurrentLists();
        return res::kFail;
    }
    // The store could not take it all: back to empty, as for a bad file.
    const Result filled = FillFromPlaylist(p);
    if (filled != res::kOk) {
        LogEvent(kLogSource, kItemsReadFailed, nullptr);
        EmptyCurrentLists();
        return filled;
    }
    fileRead_ = true;
    for (int32_t i = shared_->entryList.first, n = shared_->entryList.count; i >= 0 && n > 0; --n) {
        StoreItem* entry = store_->GetItem(i);
        const int32_t next = entry->next;
        // A stop, a full store or no memory: the playlist stays as far as it got.
        const Result r = ExpandEntry(entry, false);
        if (res::Failed(r)) {
            LogEvent(kLogSource, kExpandFailed, nullptr);
            return r;
        }
        i = next;
    }
    LogEvent(kLogSource, kItemsRead, nullptr);
    return res::kOk;
}

bool cLibrary::SaveItemsPlaylistFile(const wchar_t* path) {
    LogEvent(kLogSource, kItemsWriteStart, nullptr);
    itemfile::Writer w;
    const StoreList& entries = shared_->entryList;
    const StoreList& items = shared_->itemList;
    // The last ids are saved beside the counts so that ids keep rising after a reload. With items
    // 1, 2 and 7 left, a count of 3 alone would not tell that 7 is taken.
    const PlaylistCounts counts = {entries.count, shared_->lastEntryId, items.count, shared_->lastItemId};
    PlaylistHeader header;
    PlaylistSettings settings;
    CopyCurrentRecords(&header, &settings);
    // Room for typical paths and titles up front, so the buffer is not
    // copied over and over while it grows.
    w.Reserve(1024 + (static_cast<size_t>(items.count > 0 ? items.count : 0) + entries.count) * 256u);
    // The writer is fed strictly in order: header, settings and counts, then each entry followed
    // directly by its removed names, then the items. The fill reads the names as one run in that
    // same order.
    w.Begin(header, settings, counts);
    // A chain shorter than its count would make a file the reader rejects:
    // such a save fails and the old file stays.
    bool complete = true;
    int32_t i = entries.first;
    for (int32_t n = 0; n < entries.count; ++n) {
        if (i < 0) { complete = false; break; }
        const StoreItem* e = store_->GetItem(i);
        StoreLink* names = e->text2 >= 0 ? store_->GetLink(e->text2) : nullptr;
        // The number of names is written with the entry, ahead of the names themselves. The loop
        // below must then deliver exactly that many, or the save is given up.
        const int removed = names && names->count > 0 ? names->count : 0;
        const wchar_t* p = store_->GetString(e->text);
        w.Entry(e->id, e->entry.flags, e->entry.kindMask, p, Length(p), removed);
        int32_t ni = names ? names->first : store::kNone;
        for (int k = 0; k < removed; ++k) {
            // This leaves only the inner loop. The outer one may go on adding entries, but
            // complete stays false, so the item loop is skipped and nothing is written.
            if (ni < 0) { complete = false; break; }
            const StoreItem* name = store_->GetItem(ni);
            const wchar_t* t = store_->GetString(name->text);
            w.RemovedName(t, Length(t));
            ni = name->next;
        }
        i = e->next;
    }
    i = items.first;
    for (int32_t n = 0; complete && n < items.count; ++n) {
        if (i < 0) { complete = false; break; }
        const StoreItem* r = store_->GetItem(i);
        const wchar_t* p = store_->GetString(r->text);
        const wchar_t* t = store_->GetString(r->text2);
        w.Item(r->id, r->item.parentEntry, r->item.flags, r->item.mediaKind, r->item.settings, p, Length(p), t,
               Length(t));
        i = r->next;
    }
    // The write is not even tried for an incomplete build, and the log then shows the same failure
    // event as for a disk error.
    const bool written = complete && WriteWholeFile(path, w.bytes());
    LogEvent(kLogSource, written ? kItemsWritten : kItemsWriteFailed, nullptr);
    return written;
}

// Makes a playlist with no entries and no items. It returns false when no path can be formed for
// the number or the file cannot be written.
bool cLibrary::CreateItemsPlaylistFile(int32_t number, const wchar_t* name) {
    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(name, PLT_ITEMS);
    p.settings.imageMode = kNewImageOption;
    wchar_t path[kPathChars];
    return GetPlaylistFilePath(path, number) && WriteNewFile(path, itemfile::Build(p));
}

bool cLibrary::CreateFolderPlaylistFile(int32_t number, const wchar_t* name, const wchar_t* folderPath, bool isZip) {
    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(name, isZip ? PLT_ZIP : PLT_FOLDER);
    p.settings.imageMode = kNewImageOption;
    // Matches the single entry's id below, so the next entry added gets a higher one. No items are
    // written: loading the file expands the entry, and the items come from the folder or zip as it
    // is then.
    p.lastEntryId = 1;
    itemfile::Entry e;
    e.id = 1;
    e.flags = isZip ? itemfile::kEntryZip : 0;
    e.kindMask = itemfile::kAllKinds;
    e.path = folderPath ? folderPath : L"";
    p.entries.push_back(std::move(e));
    wchar_t path[kPathChars];
    return GetPlaylistFilePath(path, number) && WriteNewFile(path, itemfile::Build(p));
}

bool cLibrary::CreateDemoItemsPlaylistFile(int32_t number, const wchar_t* name) {
    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(name, PLT_ITEMS);
    // Has to equal the number of rows in kDemoItems, whose ids run from 1 in table order. A fifth
    // row without a change here would leave id 5 above the recorded last id, and the next added
    // item would take 5 again.
    p.lastItemId = 4;
    int32_t id = 0;
    for (const DemoItem& d : kDemoItems) {
        itemfile::Item item;
        item.id = ++id;
        item.path = d.path;
        item.mediaKind[0] = d.source;
        item.mediaKind[1] = d.media;
        const wchar_t* title = LookupText(kSampleSection, d.titleKey);
        // Keeps a missing text apart from an empty one: without a lookup result the item is marked
        // as having no title at all.
        item.hasTitle = title != nullptr;
        if (title) item.title = title;
        p.items.push_back(std::move(item));
    }
    wchar_t path[kPathChars];
    return GetPlaylistFilePath(path, number) && WriteNewFile(path, itemfile::Build(p));
}

Result cLibrary::LoadYouTubePlaylistFile(const wchar_t* path) {
    LogEvent(kLogSource, kListReadStart, nullptr);
    youtubefile::List list;
    std::vector<uint8_t> bytes;
    if (!cRecordFile::ReadAll(path, bytes) || !youtubefile::Parse(bytes.data(), bytes.size(), list)) {
        LogEvent(kLogSource, kListReadFailed, nullptr);
        return res::kFail;
    }
    memcpy(&shared_->playlistHeader, &list.header, sizeof(PlaylistHeader));
    memcpy(&shared_->playlistSettings, &list.settings, sizeof(PlaylistSettings));
    listUrl_.Assign(list.url.c_str());
    fileRead_ = true;
    LogEvent(kLogSource, kListRead, nullptr);
    return ImportYouTubeList();
}

// Stores the header, the settings and the URL. The imported items are left out, because each load
// fetches the list anew.
bool cLibrary::SaveYouTubePlaylistFile(const wchar_t* path) {
    LogEvent(kLogSource, kListWriteStart, nullptr);
    PlaylistHeader header;
    PlaylistSettings settings;
    CopyCurrentRecords(&header, &settings);
    const bool written =
        WriteWholeFile(path, youtubefile::Build(header, settings, listUrl_.text(), static_cast<int>(listUrl_.length())));
    LogEvent(kLogSource, written ? kListWritten : kListWriteFailed, nullptr);
    return written;
}

bool cLibrary::CreateYouTubePlaylistFile(int32_t number, const wchar_t* url, const wchar_t* name) {
    wchar_t path[kPathChars];
    return youtubefile::UrlFits(url) && GetPlaylistFilePath(path, number) &&
           WriteNewFile(path, youtubefile::Build(itemfile::MakeHeader(name, PLT_YOUTUBE), PlaylistSettings{}, url,
                                                 Length(url)));
}
