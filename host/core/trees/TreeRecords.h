// How the folder-tree records use the store's 44-byte StoreItem: root
// folders, folder nodes, file nodes, child records and saved folder states.
// They share the lists' next/id/path fields and differ from +12 on, where
// items keep a title; only the tree's own routines may free them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "StoreRecords.h"

namespace tree {

constexpr int kStateBytes = 16;
constexpr uint8_t kFolderMark = 1;       // +43 of folder nodes, roots and folder child records
constexpr uint8_t kLeftOutBit = 0x80;    // state byte 2: the path is left out of the playlist

// Folder node: +12 store index of the parent node (-1 for a root), +16 link
// index of its child list (-1 none), +24..+39 state bytes, +43 folder mark.
inline int32_t& ParentOf(StoreItem* node) { return node->text2; }
inline int32_t& ChildrenOf(StoreItem* node) { return node->item.parentEntry; }
// Folder and file nodes: +24..+39. File nodes keep their MediaKind at +20.
inline uint8_t* NodeState(StoreItem* node) { return node->item.settings; }
inline bool IsFolderRecord(const StoreItem* r) { return r->item.flags43 == kFolderMark; }

// Saved folder state: +8 path, +12..+27 the 16 state bytes, +28 path length.
constexpr size_t kSavedStateAt = 12;
constexpr size_t kSavedLengthAt = 28;
static_assert(offsetof(StoreItem, text2) == kSavedStateAt, "state bytes start where an item's title is");
static_assert(kSavedLengthAt + 4 <= sizeof(StoreItem), "the path length fits the record");
inline uint8_t* SavedState(StoreItem* s) { return reinterpret_cast<uint8_t*>(s) + kSavedStateAt; }
inline int32_t SavedPathLength(const StoreItem* s) {
    int32_t n;
    memcpy(&n, reinterpret_cast<const uint8_t*>(s) + kSavedLengthAt, 4);
    return n;
}
inline void SetSavedPathLength(StoreItem* s, int32_t n) { memcpy(reinterpret_cast<uint8_t*>(s) + kSavedLengthAt, &n, 4); }

}  // namespace tree
