// cLibrary: attach, folders and file names, the lock helpers, the current
// playlist's load, save and unload, and the removal of records.
#include "cLibrary.h"

#include "KnownFolders.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "Atomics.h"
#include "EventRecorder.h"
#include "GuardedWork.h"
#include "FileHelpers.h"
#include "FileReplace.h"
#include "Handles.h"
#include "InstallPaths.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "StoreLock.h"
#include "StoreTextList.h"
#include "cFolderTree.h"
#include "cStoreCore.h"

namespace {

// Fixed names of the library's folders and files.
constexpr const wchar_t* kLibrarySubfolders[] = {install::kVendorFolder, L"Library", L"Playlists"};
constexpr const wchar_t* kListFileName = L"playlists.opl";
// Playlist 26 gives opl0000001A, a name without an extension.
constexpr const wchar_t* kPlaylistFileFormat = L"opl%08X";  // prefix + eight hex digits = 11 characters
constexpr const wchar_t* kViewFileFormat = L"v%08X.ovs";

constexpr int kEventUnload = 34;
constexpr int kEventUnloaded = 35;
constexpr int kEventError = 2;
constexpr int kEventLoadFailed = 361;

// Read only in Attach when no base is passed, so a later change does not move a library that is
// already attached.
std::wstring defaultLibraryBase;

}  // namespace

void cLibrary::SetDefaultLibraryBase(const wchar_t* base) { defaultLibraryBase = base ? base : L""; }

// Builds the path one folder at a time from LocalAppData and does not consult defaultLibraryBase.
// The result of CreateDirectoryW is ignored because an existing folder also makes it return false.
std::wstring cLibrary::DefaultPlaylistFilePath(int32_t number) {
    wchar_t folder[kPathChars];
    CopyTruncated(folder, LocalAppDataFolder().c_str(), kPathChars - 1);
    for (const wchar_t* sub : kLibrarySubfolders) {
        if (!PathAppendW(folder, sub)) return L"";
        CreateDirectoryW(folder, nullptr);
    }
    wchar_t name[32];
    swprintf(name, 32, kPlaylistFileFormat, number);
    if (!PathAppendW(folder, name)) return L"";
    return folder;
}

const wchar_t* cLibrary::PlaylistListFileName() { return kListFileName; }

// `chars` leaves out the terminator, so `out` must have room for chars + 1; that is why callers
// pass kPathChars - 1 for a buffer of kPathChars. A null `in` gives an empty string.
void cLibrary::CopyTruncated(wchar_t* out, const wchar_t* in, int chars) {
    int i = 0;
    for (; in && i < chars && in[i]; ++i) out[i] = in[i];
    out[i] = 0;
}

std::wstring cLibrary::LocalAppDataFolder() { return KnownFolder(FOLDERID_LocalAppData); }

void cLibrary::SetAtomic(volatile int32_t* flag, int32_t value) {
    atomics::Exchange(flag, value);
}

// The store must already have its shared block, since the lock helpers and nearly all other
// methods reach it through shared_. The base is chosen in order: the argument, the process-wide
// default, LocalAppData.
void cLibrary::Attach(cStoreCore* store, EngineParams* params, InstanceBlock* instance, const wchar_t* libraryBase) {
    store_ = store;
    params_ = params;
    instance_ = instance;
    shared_ = store->shared();
    instanceIndex_ = params->instanceIndex;
    CopyTruncated(dataFolder_, params->dataFolder, kPathChars - 1);

    const std::wstring base = libraryBase ? libraryBase
                              : !defaultLibraryBase.empty() ? defaultLibraryBase
                                                            : LocalAppDataFolder();
    CopyTruncated(libraryFolder_, base.c_str(), kPathChars - 1);
    ioEnabled_ = itemfile::IsAbsolutePath(dataFolder_) && itemfile::IsAbsolutePath(libraryFolder_);
    if (ioEnabled_) {
        // libraryFolder_ grows by one name per turn, so a parent is created before its child.
        for (const wchar_t* sub : kLibrarySubfolders) {
            PathAppendW(libraryFolder_, sub);
            CreateDirectoryW(libraryFolder_, nullptr);  // a folder that cannot be made is used as it is
        }
        CopyTruncated(listFile_, dataFolder_, kPathChars - 1);
        PathAppendW(listFile_, kListFileName);
    } else {
        // Relative paths would land in whatever the current folder is.
        libraryFolder_[0] = 0;
        listFile_[0] = 0;
        LogEvent(kLogSource, kEventError, "ERR: no absolute base folder, playlist files off");
    }
}

void cLibrary::LockExclusive() {
    storelock::LockExclusive(shared_);
    exclusiveThread_ = GetCurrentThreadId();
}
bool cLibrary::LockExclusiveUnlessStopped() {
    if (!storelock::LockExclusiveUnless(shared_, StopFlag())) return false;
    exclusiveThread_ = GetCurrentThreadId();
    return true;
}
void cLibrary::LockShared() { storelock::LockShared(shared_); }
void cLibrary::UnlockExclusive() {
    exclusiveThread_ = 0;
    storelock::UnlockExclusive(shared_);
}
bool cLibrary::ReleaseExclusiveHeldHere() {
    if (exclusiveThread_ == 0 || exclusiveThread_ != GetCurrentThreadId()) return false;
    UnlockExclusive();
    return true;
}
void cLibrary::UnlockShared() { storelock::UnlockShared(shared_); }

// Leaves `out` empty while file I/O is off, so a caller that ignores the result does not use stale
// text. The name buffer holds 16 characters; the longer of the two formats, the view file's, needs
// 13 plus the terminator.
bool cLibrary::FormatPath(wchar_t* out, const wchar_t* folder, const wchar_t* format, int32_t number) const {
    out[0] = 0;
    if (!ioEnabled_) return false;
    wchar_t name[16];
    swprintf(name, 16, format, static_cast<unsigned>(number));
    CopyTruncated(out, folder, kPathChars - 1);
    return PathAppendW(out, name) != FALSE;
}

bool cLibrary::GetPlaylistFilePath(wchar_t* out, int32_t number) const {
    return FormatPath(out, libraryFolder_, kPlaylistFileFormat, number);
}

// View files go to the data folder, while the playlist files go to the library folder.
bool cLibrary::GetViewFilePath(wchar_t* out, int32_t number) const {
    return FormatPath(out, dataFolder_, kViewFileFormat, number);
}

std::wstring cLibrary::CounterPath(const wchar_t* name) const {
    wchar_t path[kPathChars];
    CopyTruncated(path, libraryFolder_, kPathChars - 1);
    PathAppendW(path, name);
    return path;
}

StoreItem* cLibrary::FindPlaylistEntry(int32_t number, int32_t* index) {
    int32_t ignored;
    return store_->ListFind(&shared_->playlistList, number, index ? index : &ignored);
}

// A playlist entry keeps its type in text2, which holds a string index in other records. 0 means
// that the number is not in the list, and the view and load code relies on that.
int cLibrary::GetPlaylistType(int32_t number) {
    const StoreItem* e = FindPlaylistEntry(number, nullptr);
    return e ? e->text2 : 0;
}

// Refuses to write after a store error, so a file on disk is not replaced with contents taken from
// a damaged store.
bool cLibrary::WriteWholeFile(const wchar_t* path, const std::vector<uint8_t>& bytes) {
    if (!ioEnabled_ || !path || !*path || shared_->storeError) return false;
    return WriteFileReplacing(path, bytes.data(), static_cast<uint32_t>(bytes.size())) == res::kOk;
}

bool cLibrary::WriteNewFile(const wchar_t* path, const std::vector<uint8_t>& bytes) {
    if (!ioEnabled_ || !path || !*path) return false;
    // Declared outside the block because the file must be closed before DeleteFileW: it is opened
    // with share mode 0, so deleting it while the handle is open would fail.
    bool written;
    {
        UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        if (!file) return false;  // never over another playlist's file
        DWORD n = 0;
        written = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
                  n == bytes.size();
    }
    if (!written) DeleteFileW(path);  // a new file cut short would only be rejected later
    return written;
}

// The state is zeroed first, so an unknown playlist or a missing path leaves an empty view and not
// that of the previous playlist.
bool cLibrary::LoadViewState() {
    memset(&shared_->viewState, 0, sizeof(ViewState));
    wchar_t path[kPathChars];
    if (GetPlaylistType(shared_->currentPlaylist) == 0 || !GetViewFilePath(path, shared_->currentPlaylist)) return false;
    return LoadViewFile(path);
}

void cLibrary::SaveViewState() {
    if (shared_->storeError || shared_->currentPlaylist < 0) return;
    wchar_t path[kPathChars];
    if (GetPlaylistType(shared_->currentPlaylist) != 0 && GetViewFilePath(path, shared_->currentPlaylist))
        SaveViewFile(path);
}

Result cLibrary::LoadPlaylist() {
    __atomic_add_fetch(&loadGeneration_, 1, __ATOMIC_SEQ_CST);
    FreeShuffleOrder();
    const StoreList empty = {store::kNone, store::kNone, 0};
    shared_->itemList = empty;
    shared_->entryList = empty;
    shared_->rootFolderList = empty;
    shared_->treeNodeList = empty;
    shared_->treeFileList = empty;
    shared_->folderStateList = empty;
    memset(&shared_->playlistSettings, 0, sizeof(PlaylistSettings));
    shared_->lastEntryId = 0;
    shared_->lastItemId = 0;
    shared_->playlistDirty = 0;
    shared_->progressPending = 0;
    shared_->progressCount = 0;

    // Until this load succeeds the header is the list entry's, and nothing
    // may be saved over the file: a file that could not be read now (locked
    // for a moment, damaged, of another type) would be replaced by an empty
    // playlist.
    loadFailed_ = true;
    fileRead_ = false;
    memset(&shared_->playlistHeader, 0, sizeof(PlaylistHeader));
    if (const StoreItem* e = FindPlaylistEntry(shared_->currentPlaylist, nullptr)) {
        CopyTruncated(shared_->playlistHeader.name, e->text >= 0 ? store_->GetString(e->text) : L"",
                      static_cast<int>(sizeof shared_->playlistHeader.name / sizeof(wchar_t)) - 1);
        shared_->playlistHeader.type = static_cast<uint8_t>(e->text2);
    }

    Result r = res::kFail;
    wchar_t path[kPathChars];
    if (GetPlaylistFilePath(path, shared_->currentPlaylist)) {
        r = guarded::Run(kLogSource, [&] {
            // A load holds the exclusive store lock throughout, so the store
            // may trust what it derives from its own allocations until the end.
            cStoreCore::Batch batch(*store_);
            switch (GetPlaylistType(shared_->currentPlaylist)) {
            case PLT_ITEMS:
            case PLT_FOLDER:
            case PLT_ZIP: return LoadItemsPlaylistFile(path);
            case PLT_TREE: return LoadTreePlaylistFile(path);
            case PLT_YOUTUBE: return LoadYouTubePlaylistFile(path);
            default: return res::kFail;
            }
        });
        // Out of memory while the file was read: as a file that did not load.
        if (r == res::kOutOfMemory && !fileRead_) UnloadPlaylist();
    }
    // A list whose import failed was still read; a cancelled load is half done.
    loadFailed_ = !fileRead_ || r == res::kCancelled;
    if (loadFailed_) LogEventFormat(ActiveEventLog, kLogSource, kEventLoadFailed, "%d %lx", shared_->currentPlaylist,
                                    static_cast<unsigned long>(r));
    SetAtomic(&shared_->playlistLoaded, 1);
    return r;
}

Result cLibrary::SavePlaylist() {
    if (!shared_->playlistDirty || shared_->currentPlaylist < 0) return res::kOk;
    // Placeholder data never reaches the disk, and a file that did not load
    // is not replaced (a missing one may be made); the flag stays set.
    if (shared_->storeError || (loadFailed_ && PlaylistFileExists(shared_->currentPlaylist))) return res::kFail;
    bool written = true;
    wchar_t path[kPathChars];
    const int type = GetPlaylistType(shared_->currentPlaylist);
    if (FindPlaylistEntry(shared_->currentPlaylist, nullptr)) {
        if (!GetPlaylistFilePath(path, shared_->currentPlaylist)) return res::kFail;
        switch (type) {
        case PLT_ITEMS:
        case PLT_FOLDER:
        case PLT_ZIP: written = SaveItemsPlaylistFile(path); break;
        case PLT_YOUTUBE: written = SaveYouTubePlaylistFile(path); break;
        case PLT_TREE: written = SaveTreePlaylistFile(path); break;
        default: break;
        }
    }
    // A failed save keeps the flag, so the next round tries again.
    if (!written) return res::kFail;
    shared_->playlistDirty = 0;
    return res::kOk;
}

// No playlist is loaded after this: the type byte goes with the items, so
// nothing that asks the type (an import, the poll) takes the unloaded list
// for the playlist it was.
void cLibrary::UnloadPlaylist() {
    EmptyCurrentLists();
    shared_->playlistHeader.type = 0;
}

void cLibrary::EmptyCurrentLists() {
    LogEvent(kLogSource, kEventUnload, nullptr);
    __atomic_add_fetch(&loadGeneration_, 1, __ATOMIC_SEQ_CST);
    SetAtomic(&shared_->playlistLoaded, 0);
    FreeShuffleOrder();
    ClearList(&shared_->itemList);
    ClearEntries(&shared_->entryList);
    // The tree's records keep other values where items keep their title:
    // they go through the tree's own routines, and the saved states with
    // them, which nothing else would free.
    cFolderTree tree(*store_, StopFlag());
    tree.ClearRoots();
    tree.Clear();
    tree.ClearStates();
    LogEvent(kLogSource, kEventUnloaded, nullptr);
}

void cLibrary::ClearList(StoreList* list) { storelist::FreeWithTexts(*store_, list); }

// Frees an entry with all it owns: its path in text and, through the link in text2, the list of
// its removed names. Returns what FreeItem returns, which ClearEntries takes as the index of the
// next entry; the entry must not be used afterwards.
int32_t cLibrary::RemoveEntry(int32_t entryIndex) {
    StoreItem* e = store_->GetItem(entryIndex);
    if (e->text >= 0) store_->FreeString(e->text);
    if (e->text2 >= 0) {
        ClearList(store_->GetLink(e->text2));
        store_->FreeLink(e->text2);
    }
    return store_->FreeItem(entryIndex);
}

void cLibrary::ClearEntries(StoreList* list) {
    int32_t index = list->first;
    // Bounded by the count as well as by the end of the chain: with a count of 3 at most three
    // entries are freed, even if a damaged chain leads back into itself.
    for (int32_t n = list->count; index >= 0 && n > 0; --n) index = RemoveEntry(index);
    *list = {store::kNone, store::kNone, 0};
}

// Ids of 0 or below match nothing, so RemoveItem treats an item with such a parentEntry as one
// without an entry.
StoreItem* cLibrary::FindEntry(int32_t entryId, int32_t* index) {
    if (entryId <= 0) return nullptr;
    return store_->ListFind(&shared_->entryList, entryId, index);
}

void cLibrary::RemoveItem(int32_t itemId) {
    const int32_t index = store_->ListRemove(&shared_->itemList, itemId);
    if (index >= 0) {
        SetAtomic(&shared_->shuffleValid, 0);
        StoreItem* item = store_->GetItem(index);
        int32_t entryIndex = store::kNone;
        const int32_t entryId = DisposeRemovedItem(index, item, FindEntry(item->item.parentEntry, &entryIndex));
        if (entryId > 0) {
            bool used = false;
            for (int32_t i = shared_->itemList.first, n = shared_->itemList.count; i >= 0 && n > 0 && !used; --n) {
                const StoreItem* other = store_->GetItem(i);
                used = other->item.parentEntry == entryId;
                i = other->next;
            }
            if (!used) DropEntry(entryId);
        }
    }
    shared_->playlistDirty = 1;
}

int32_t cLibrary::DisposeRemovedItem(int32_t index, StoreItem* item, StoreItem* entry) {
    MediaKind kind;
    memcpy(&kind, item->item.mediaKind, sizeof kind);
    if (kind.source == SRC_URL && !IsWebVideo(kind) && instance_ && item->text >= 0 && ioEnabled_) {
        // The downloaded copy of a URL item is named by the hash of its URL;
        // only below an absolute cache folder, never in the current folder.
        wchar_t cache[kPathChars + 80];
        CopyTruncated(cache, instance_->cacheFolder, kPathChars - 1);
        wchar_t hash[65];
        MakeHashName(hash, store_->GetString(item->text), 16);
        if (itemfile::IsAbsolutePath(cache) && PathAppendW(cache, hash)) DeleteFileW(cache);
    }
    if (item->text2 >= 0) store_->FreeString(item->text2);
    item->text2 = store::kNone;
    if (entry) {
        if (entry->text2 < 0) {
            int32_t link = store::kNone;
            if (!store_->AllocLink(&link)) {
                // No list for the removed name: the item still goes, freed once.
                if (item->text >= 0) store_->FreeString(item->text);
                store_->FreeItem(index);
                return 0;
            }
            entry->text2 = link;
        }
        // Its path becomes a removed name, so expanding the entry skips it.
        item->next = store::kNone;
        store_->ListAppend(store_->GetLink(entry->text2), item, index);
        return entry->id;
    }
    if (item->text >= 0) store_->FreeString(item->text);
    store_->FreeItem(index);
    return 0;
}

void cLibrary::DropEntry(int32_t entryId) {
    const int32_t entryIndex = store_->ListRemove(&shared_->entryList, entryId);
    if (entryIndex >= 0) RemoveEntry(entryIndex);
}
