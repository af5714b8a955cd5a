// cLibrary: folder-tree playlists between their file and the store; the
// tree itself is cFolderTree's.
#include <cstring>
#include <cwchar>

#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "GuardedWork.h"
#include "ItemPlaylistFile.h"
#include "TreePlaylistFile.h"
#include "TreeRecords.h"
#include "cFolderTree.h"
#include "cLibrary.h"
#include "cRecordFile.h"
#include "cStoreCore.h"

namespace {

// Carries folder-tree playlists between their file and the shared block. Loading fills header,
// settings, kind mask, root folders and folder states, checks the list counts against the file and
// only then has cFolderTree rebuild the tree; saving writes the same parts from the shared block.
// The remaining tree calls each make a cFolderTree for that one call, so whatever has to last
// between them is kept in the store and not in the object. FindItemByPath searches the current
// item list directly.
enum Event {
    kTreeReadStart = 262, kTreeCountsVerified = 263, kTreeReadFailed = 264,
    kTreeWriteStart = 265, kTreeWritten = 266, kTreeWriteFailed = 267,
};

constexpr uint8_t kNewImageOption = 16;  // byte 2 of the settings of new playlists

// Lets a null string from the store be written with length 0, where wcslen would fail on it.
int Length(const wchar_t* s) { return s ? static_cast<int>(wcslen(s)) : 0; }

}  // namespace

// Without an instance the signal gets a null stop request and has only stopFlag_ to go by.
StopSignal cLibrary::StopFlag() const { return StopSignal(instance_ ? &instance_->stopRequest : nullptr, stopFlag_); }

void cLibrary::CopyCurrentRecords(PlaylistHeader* header, PlaylistSettings* settings) const {
    memcpy(header, &shared_->playlistHeader, sizeof *header);
    memcpy(settings, &shared_->playlistSettings, sizeof *settings);
}

Result cLibrary::LoadTreePlaylistFile(const wchar_t* path) {
    LogEvent(kLogSource, kTreeReadStart, nullptr);
    cFolderTree tree(*store_, StopFlag());
    // Old roots and states have to go before the new ones come in, as the counts checked below
    // must be those of this file alone.
    tree.ClearRoots();
    tree.ClearStates();
    std::vector<uint8_t> bytes;
    treefile::TreeView file;
    bool read = cRecordFile::ReadAll(path, bytes) && treefile::Parse(bytes.data(), bytes.size(), file);
    if (read) {
        memcpy(&shared_->playlistHeader, &file.header, sizeof(PlaylistHeader));
        memcpy(&shared_->playlistSettings, &file.settings, sizeof(PlaylistSettings));
        shared_->treeKindMask = file.counts.kindMask;
        // Once `read` is false, no further root or state is added.
        for (const rec::TextView& root : file.roots) read = read && tree.AddRoot(root.units, root.length);
        // Every AddRoot succeeding is not enough: if the file announces 3 roots and the list holds
        // 2, the load fails.
        read = read && static_cast<uint32_t>(shared_->rootFolderList.count) == file.counts.rootCount;
        for (const treefile::StateView& s : file.states)
            read = read && tree.AddState(s.path.units, s.path.length, s.state);
        read = read && static_cast<uint32_t>(shared_->folderStateList.count) == file.counts.stateCount &&
               !shared_->storeError;
    }
    if (!read) {
        LogEvent(kLogSource, kTreeReadFailed, nullptr);
        // Roots and states added before the failure must not stay behind as half a playlist.
        EmptyCurrentLists();
        return res::kFail;
    }
    LogEvent(kLogSource, kTreeCountsVerified, nullptr);
    // Tells that the file itself was read; the Rebuild after it can still return a failure.
    fileRead_ = true;
    return tree.Rebuild();
}

bool cLibrary::SaveTreePlaylistFile(const wchar_t* path) {
    LogEvent(kLogSource, kTreeWriteStart, nullptr);
    PlaylistHeader header;
    PlaylistSettings settings;
    CopyCurrentRecords(&header, &settings);
    const StoreList& roots = shared_->rootFolderList;
    const StoreList& states = shared_->folderStateList;
    TreeCounts counts = {};
    // A negative count is written as 0; a plain cast would turn -1 into 4294967295 entries.
    counts.rootCount = roots.count > 0 ? static_cast<uint32_t>(roots.count) : 0;
    counts.stateCount = states.count > 0 ? static_cast<uint32_t>(states.count) : 0;
    // Only the low byte goes into the file: 0x105 is saved as 0x05.
    counts.kindMask = static_cast<uint8_t>(shared_->treeKindMask & 0xFF);
    treefile::Writer w;
    // The counts go in ahead of the lists, so exactly that many roots, and after them that many
    // states, have to follow.
    w.Begin(header, settings, counts);
    // A chain shorter than its count would make a file the reader rejects.
    bool complete = true;
    int32_t i = roots.first;
    for (uint32_t n = 0; n < counts.rootCount; ++n) {
        if (i < 0) { complete = false; break; }
        StoreItem* r = store_->GetItem(i);
        const wchar_t* p = store_->GetString(r->text);
        w.Root(p, Length(p));
        i = r->next;
    }
    i = states.first;
    for (uint32_t n = 0; complete && n < counts.stateCount; ++n) {
        if (i < 0) { complete = false; break; }
        StoreItem* s = store_->GetItem(i);
        const wchar_t* p = store_->GetString(s->text);
        w.State(p, Length(p), tree::SavedState(s));
        i = s->next;
    }
    // The disk is touched only when the whole buffer is built, so an incomplete chain leaves the
    // file as it was.
    const bool written = complete && WriteWholeFile(path, w.bytes());
    LogEvent(kLogSource, written ? kTreeWritten : kTreeWriteFailed, nullptr);
    return written;
}

// Makes a tree playlist without folders: both counts stay 0, so no root or state follows what
// Begin writes.
bool cLibrary::CreateTreePlaylistFile(int32_t number, const wchar_t* name) {
    PlaylistSettings settings = {};
    settings.imageMode = kNewImageOption;
    TreeCounts counts = {};
    counts.kindMask = treefile::kNewKindMask;
    treefile::Writer w;
    w.Begin(itemfile::MakeHeader(name, PLT_TREE), settings, counts);
    wchar_t path[kPathChars];
    return GetPlaylistFilePath(path, number) && WriteNewFile(path, w.bytes());
}

Result cLibrary::RebuildFolderTree() {
    return guarded::Run(kLogSource, [&] { return cFolderTree(*store_, StopFlag()).Rebuild(); });
}

Result cLibrary::ScanFolderTree(const wchar_t* rootPath, int32_t rootNodeIndex, uint8_t kindMask) {
    return guarded::Run(kLogSource, [&] { return cFolderTree(*store_, StopFlag()).Scan(rootPath, rootNodeIndex, kindMask); });
}

void cLibrary::BuildTreeItemList() {
    const Result r = guarded::Run(kLogSource, [&] { return cFolderTree(*store_, StopFlag()).BuildItemList(); });
    // The method returns nothing, so a full store is passed on as an event; other results are
    // dropped here.
    if (r == res::kStoreAllocFailed) LogEvent(kLogSource, guarded::kEventWorkFailed, "store full");
}

void cLibrary::ClearFolderTree() { cFolderTree(*store_, StopFlag()).Clear(); }

// Gives a pointer to the state byte and not a copy, so a caller can change the state through it;
// null for a null item.
uint8_t* cLibrary::FindFolderState(StoreItem* item) {
    return item ? cFolderTree(*store_, StopFlag()).FindFolderState(store_->GetString(item->text)) : nullptr;
}

// Returns the first item whose path matches exactly, case included: C:\A.mp3 does not find
// C:\a.mp3. Items without a text are passed over.
StoreItem* cLibrary::FindItemByPath(const wchar_t* path) {
    if (!path) return nullptr;
    const StoreList& items = shared_->itemList;
    int32_t i = items.first;
    // The count limits the walk in case the chain does not end.
    for (int32_t n = items.count; i >= 0 && n > 0; --n) {
        StoreItem* r = store_->GetItem(i);
        const wchar_t* p = store_->GetString(r->text);
        if (p && wcscmp(p, path) == 0) return r;
        i = r->next;
    }
    return nullptr;
}
