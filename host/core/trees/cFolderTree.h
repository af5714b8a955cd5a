// The folder tree of a folder-tree playlist in the store: root folders and
// saved folder states (what the file keeps), folder and file nodes (what a
// rebuild scans anew), and the item list made from the file nodes. Runs
// with the store lock held exclusively by the caller.
#pragma once

#include <cstdint>

#include "Result.h"
#include "StopSignal.h"
#include "StoreRecords.h"

class cStoreCore;
struct EngineSharedBlock;

class cFolderTree {
public:
    static constexpr int kLogSource = 22;  // logged as the library

    // `stopRequest` is the instance's stop flag, read throughout a scan.
    cFolderTree(cStoreCore& store, StopSignal stopRequest);

    // Appends a root folder or a saved state; false when the store cannot
    // take it (nothing is left behind then).
    bool AddRoot(const void* path, int length);
    bool AddState(const void* path, int length, const uint8_t state[16]);

    // Frees the tree and scans every root anew; the item list follows.
    // What the folders hold is outside input: the rebuild grows the store
    // within a budget and ends with 0x80040103 (logged) where the store
    // would give no more, as on a stop request (0x80040101).
    Result Rebuild();
    // Scans one root below its folder node (already in the node list).
    Result Scan(const wchar_t* rootPath, int32_t rootNodeIndex, uint8_t kindMask);
    // The item list from the file nodes and the saved states; 0x80040103
    // when the store would give no more items (those made stay).
    Result BuildItemList();

    // Folder nodes with their child lists, and file nodes.
    void Clear();
    void ClearRoots();
    void ClearStates();

    // The state of the folder an item path lies in: the first saved state
    // whose path is a proper head of it ending at a separator; null when none.
    uint8_t* FindFolderState(const wchar_t* itemPath);

private:
    bool Stopped() const { return stop_.Raised(); }
    // A record holding a copy of the path, appended; null when the store
    // cannot give both.
    StoreItem* Append(StoreList* list, const void* path, int length);

    cStoreCore& store_;
    EngineSharedBlock* shared_;
    StopSignal stop_;
};
