// The several-item menu's one write into the current item list: a walk of
// the list that changes only the items prepared for the menu (their ids in
// the list's order as it was then), with the pending values merged field by
// field, or the menu's fields reset. The caller holds the write lock.
#pragma once

#include <cstdint>
#include <vector>

#include "MenuIds.h"
#include "MenuTarget.h"
#include "StoreRecords.h"

class cStoreCore;

namespace menupass {

enum class Change { kPendingValues, kReset };

// True when the item `currentId` was among those changed.
bool ChangePreparedItems(cStoreCore& store, const StoreList& list, const std::vector<int32_t>& prepared,
                         Change change, const int32_t (&pending)[menu::kPendingValues], int32_t currentId);

}  // namespace menupass
