// The library object through which both sides work on the playlist store:
// the library's folders and file names, loading and saving the current
// playlist by its type, the current, previous and next item, the shuffle
// order, the playlist list and the demo playlists. Every operation runs
// with the store lock held by the caller; none takes it itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ItemData.h"
#include "PlaylistRecords.h"
#include "Result.h"
#include "StopSignal.h"
#include "StoreRecords.h"
#include "cWideString.h"

class cStoreCore;
struct EngineParams;
struct EngineSharedBlock;
struct InstanceBlock;

namespace itemfile { struct PlaylistView; }

class cLibrary {
public:
    static constexpr int kLogSource = 22;
    static constexpr int kPathChars = 260;
    static constexpr int kSampleCount = 5;
    static constexpr int kSampleChars = 127;

    cLibrary() = default;
    ~cLibrary() = default;
    cLibrary(const cLibrary&) = delete;
    cLibrary& operator=(const cLibrary&) = delete;

    // Binds the object and builds its folders and file paths. The library
    // folder lies below LocalAppData, or below `libraryBase` when given.
    // A data or library folder that is empty or not absolute turns file
    // I/O off for the session (logged), rather than reading and writing
    // relative to the current folder.
    void Attach(cStoreCore* store, EngineParams* params, InstanceBlock* instance,
                const wchar_t* libraryBase = nullptr);
    // Where Attach puts the library folder when it is given none; null (the
    // default) is LocalAppData. Process-wide, for callers that keep their
    // libraries apart (the tests).
    static void SetDefaultLibraryBase(const wchar_t* base);
    // A stop word of the owner's that this library's scans, expansions,
    // imports and stoppable lock waits honour beside the instance's stop
    // request (null: only that): an owner that ends its work apart from the
    // engine (the playlist manager) gives its own.
    void SetStopFlag(const volatile uint8_t* flag) { stopFlag_ = flag; }
    // Where an engine without a library base keeps the file of playlist
    // `number` (below LocalAppData; the folders are made); empty when the
    // path would not fit. For callers that prepare a library of their own.
    static std::wstring DefaultPlaylistFilePath(int32_t number);
    // The names of the playlist-list file in the data folder.
    static const wchar_t* PlaylistListFileName();
    bool fileIoEnabled() const { return ioEnabled_; }
    // Grows with every load and unload of the current playlist, so a layer
    // can tell that the items it was made for are gone even when a new
    // playlist has the same number.
    int32_t loadGeneration() const { return __atomic_load_n(&loadGeneration_, __ATOMIC_SEQ_CST); }
    const wchar_t* libraryFolder() const { return libraryFolder_; }
    const wchar_t* dataFolder() const { return dataFolder_; }
    const wchar_t* playlistListPath() const { return listFile_; }

    void LockExclusive();
    // LockExclusive that gives up once the stop flag is raised; false then.
    bool LockExclusiveUnlessStopped();
    void LockShared();
    void UnlockExclusive();
    void UnlockShared();
    // For a thread entry that caught an exception: releases the exclusive
    // hold this thread took through this object and did not release; true
    // when there was one.
    bool ReleaseExclusiveHeldHere();

    // False (and `out` empty) while file I/O is off.
    bool GetPlaylistFilePath(wchar_t* out, int32_t playlistNumber) const;
    bool GetViewFilePath(wchar_t* out, int32_t playlistNumber) const;
    int GetPlaylistType(int32_t playlistNumber);

    // The current playlist.
    bool LoadViewState();
    void SaveViewState();
    Result LoadPlaylist();
    // res::kOk when nothing needed writing or the file was written;
    // playlistDirty is cleared only then. A failure under storeError, and
    // while the last load of the current playlist failed (its file is left
    // as it is until a load succeeds).
    Result SavePlaylist();
    bool loadFailed() const { return loadFailed_; }
    // Frees the current playlist's lists and clears its type: none is loaded.
    void UnloadPlaylist();
    void ClearList(StoreList* list);
    void ClearEntries(StoreList* list);
    int32_t RemoveEntry(int32_t entryIndex);
    void RemoveItem(int32_t itemId);

    // Editing the current list (cLibraryEdit.cpp), one walk each.
    // Removes every marked item with RemoveItem's bookkeeping; an entry that
    // no item left uses goes too. Returns the count of items left.
    int32_t RemoveMarkedItems();
    // Moves every block of marked items one step up (direction below 0) or
    // down, past its unmarked neighbour; a block at the edge stays. False,
    // with nothing changed, when the list has fewer than 2 items.
    bool MoveMarkedItems(int32_t direction);

    // Navigation.
    int32_t SetCurrentItem(int32_t itemId);
    StoreItem* GetItemAt(int position);
    StoreItem* FindItem(int32_t itemId);
    int32_t FirstItemId();
    void StepBack();
    void StepForward();
    int32_t NextItemId();
    void BuildShuffleOrder();
    // Frees the order (the engine object, once its thread has ended).
    void ReleaseShuffleOrder() { FreeShuffleOrder(); }
    // Frees the two owned texts, as the owner goes.
    void ReleaseTexts() {
        currentItem_.Free();
        listUrl_.Free();
    }
    const std::vector<int32_t>& shuffleOrder() const { return shuffleOrder_; }

    // View files and item playlists.
    bool LoadViewFile(const wchar_t* path);
    bool SaveViewFile(const wchar_t* path);
    Result LoadItemsPlaylistFile(const wchar_t* path);
    bool SaveItemsPlaylistFile(const wchar_t* path);
    bool CreateItemsPlaylistFile(int32_t playlistNumber, const wchar_t* name);
    bool CreateFolderPlaylistFile(int32_t playlistNumber, const wchar_t* name, const wchar_t* folderPath, bool isZip);
    bool CreateDemoItemsPlaylistFile(int32_t playlistNumber, const wchar_t* name);

    // YouTube lists: the file here; the import through the helper child
    // comes later and adds no items yet.
    Result LoadYouTubePlaylistFile(const wchar_t* path);
    bool SaveYouTubePlaylistFile(const wchar_t* path);
    bool CreateYouTubePlaylistFile(int32_t playlistNumber, const wchar_t* url, const wchar_t* name);
    Result ImportYouTubeList();
    const wchar_t* listUrl() const { return listUrl_.text(); }

    // The playlist list.
    bool ReadPlaylistHeader(PlaylistHeader* out, int32_t playlistNumber, uint32_t* version);
    bool WritePlaylistHeader(const PlaylistHeader& header, int32_t playlistNumber, uint32_t version);
    bool LoadPlaylistList();
    bool SavePlaylistList();
    void ClearPlaylistList();
    void ScanPlaylistFiles();
    void ValidatePlaylists();
    int32_t NewPlaylistNumber();
    void ResetNameCounter();
    // The next number of the default playlist names ("pln"); a counter that
    // would give 0 or less starts again.
    int32_t NextNameNumber();
    int32_t AddPlaylistEntry(const wchar_t* name, uint8_t type);
    void LoadSamples(const void* text, uint32_t size);
    const wchar_t* sampleText(int i) const { return samples_[i]; }
    int32_t CreateDemoPlaylists();
    void ImportLegacyPlaylists();
    void ImportLegacyPlaylist(const wchar_t* name, const wchar_t* legacyPath);
    // The legacy list below LocalAppData, or below `base` for tests.
    void SetLegacyBase(const wchar_t* base) { legacyBase_ = base ? base : L""; }

    // Folder-tree playlists.
    Result LoadTreePlaylistFile(const wchar_t* path);
    bool SaveTreePlaylistFile(const wchar_t* path);
    bool CreateTreePlaylistFile(int32_t playlistNumber, const wchar_t* name);
    Result RebuildFolderTree();
    Result ScanFolderTree(const wchar_t* rootPath, int32_t rootNodeIndex, uint8_t kindMask);
    void BuildTreeItemList();
    void ClearFolderTree();
    // The 16 state bytes an item of the tree inherits from its folder, or null.
    uint8_t* FindFolderState(StoreItem* item);
    // The item of the current list whose path is exactly `path`, or null.
    StoreItem* FindItemByPath(const wchar_t* path);

    // Expands a folder or zip entry into items of the current list.
    Result ExpandEntry(StoreItem* entry, bool isNew);
    Result ExpandZipEntry(StoreItem* entry, bool isNew);
    // The first entry with exactly this path and kind mask, or null.
    StoreItem* FindEntry(const wchar_t* path, uint8_t kindMask);
    // Stores a title made from the item's path as its second text.
    int32_t MakeItemTitle(StoreItem* item);

    // Item data for media layers (cLibraryItemData.cpp). A text or path that
    // does not fit its buffer whole is a failure, never a cut text.
    static constexpr int kPathTooLong = -1;
    // The text that names the item's source; false when it did not fit (the
    // item's file name stands in).
    bool GetItemSource(StoreItem* item, wchar_t* out, int capacity);
    // The path to play; the sample number + 1 for a sample reference, 0 for
    // others, kPathTooLong (and `out` empty) when the path does not fit.
    int ResolveItemPath(StoreItem* item, wchar_t* out, int capacity);
    itemdata::ItemModes GetItemModes(StoreItem* item);
    bool GetItemOption(StoreItem* item);
    float GetItemPlayTime(StoreItem* item);
    int32_t GetItemVideoHeight(StoreItem* item);
    // A layer's mode byte and animation mode byte for the item.
    uint8_t GetLayerModeByte(StoreItem* item);
    uint8_t GetLayerAnimModeByte(StoreItem* item);
    // Appends an item for a URL (title from its last segment); null when the
    // store is full.
    StoreItem* AddUrlItem(const wchar_t* url);

    const wchar_t* currentItemText() const { return currentItem_.text(); }
    void SetCurrentItemText(const wchar_t* text) { currentItem_.Assign(text); }

    EngineSharedBlock* shared() const { return shared_; }
    cStoreCore* store() const { return store_; }

private:
    static void CopyTruncated(wchar_t* out, const wchar_t* in, int chars);
    static std::wstring LocalAppDataFolder();
    static void SetAtomic(volatile int32_t* flag, int32_t value);
    bool FormatPath(wchar_t* out, const wchar_t* folder, const wchar_t* format, int32_t number) const;
    bool WriteWholeFile(const wchar_t* path, const std::vector<uint8_t>& bytes);
    bool WriteNewFile(const wchar_t* path, const std::vector<uint8_t>& bytes);
    Result FillFromPlaylist(const itemfile::PlaylistView& p);
    StoreItem* FindEntry(int32_t entryId, int32_t* index);
    // The bookkeeping of an item already unlinked from itemList: its cached
    // copy and title go; with its entry (null: none) its path becomes a
    // removed name, else it is freed. The entry's id when the entry may now
    // be unused, else 0.
    int32_t DisposeRemovedItem(int32_t index, StoreItem* item, StoreItem* entry);
    // Unlinks and frees the entry with this id.
    void DropEntry(int32_t entryId);
    uint8_t CurrentType() const;
    const uint8_t* FolderStateOf(StoreItem* item);
    // The item's entry path and its path joined into `out`; `joined` false
    // when the item has no entry (or it is gone) and `out` is untouched.
    bool JoinEntryPath(StoreItem* item, wchar_t* out, int capacity, bool* joined);
    StoreItem* FindPlaylistEntry(int32_t number, int32_t* index);
    void AppendPlaylistEntry(int32_t number, int32_t name, int32_t type);
    void FreeShuffleOrder();
    // The lists of the current playlist freed, its header kept: a load that
    // failed or an import starting over keeps the playlist's type.
    void EmptyCurrentLists();
    StopSignal StopFlag() const;
    // The current playlist's header and settings, as the writers store them.
    void CopyCurrentRecords(PlaylistHeader* header, PlaylistSettings* settings) const;
    void CheckShuffleOrder();
    int32_t FallBackToFirst(int32_t id);
    void RecomputeNeighbours();
    bool PlaylistFileExists(int32_t number) const;
    std::wstring CounterPath(const wchar_t* name) const;

    cStoreCore* store_ = nullptr;
    const volatile uint8_t* stopFlag_ = nullptr;
    EngineParams* params_ = nullptr;
    InstanceBlock* instance_ = nullptr;
    EngineSharedBlock* shared_ = nullptr;
    int32_t instanceIndex_ = -1;
    bool ioEnabled_ = false;
    bool loadFailed_ = false;          // the current playlist's file did not load whole
    bool fileRead_ = false;            // set by the loaders once the file is in the store
    int32_t loadGeneration_ = 0;
    volatile uint32_t exclusiveThread_ = 0;  // the thread holding the exclusive lock through this object

    cWideString currentItem_;
    cWideString listUrl_;
    std::vector<int32_t> shuffleOrder_;
    int shuffleLength_ = 0;            // the item count the order was built for
    wchar_t samples_[kSampleCount][kSampleChars + 1] = {};
    wchar_t libraryFolder_[kPathChars] = {};
    wchar_t dataFolder_[kPathChars] = {};
    wchar_t listFile_[kPathChars] = {};
    std::wstring legacyBase_;
};
