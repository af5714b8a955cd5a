// Writing one tree node's 16 state bytes into the playlist's saved folder
// states, keyed by the node's exact path: a state with any byte set is kept
// (updated in place, or added), an all-zero one is dropped. Runs with the
// store lock held exclusively by the caller.
#pragma once

#include <cstdint>

#include "StoreRecords.h"

class cStoreCore;

namespace savedstates {

enum class Change {
    kUpdated,   // a saved state of that path took the bytes
    kAdded,     // a new saved state holds them
    kRemoved,   // all zero: the saved state of that path is gone
    kNone,      // all zero and nothing saved for that path
    kNoRoom,    // a new state was needed and the store could not take it
};

Change Save(cStoreCore& store, StoreItem* node);

// The saved state whose path is exactly `path` (`length` units), or null;
// `position` gets its place in the list.
StoreItem* Find(cStoreCore& store, const wchar_t* path, int32_t length, int* position = nullptr);

}  // namespace savedstates
