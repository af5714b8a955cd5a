// Freeing a list whose records hold up to two texts at +8 and +12 (items,
// removed names, root folders): every text and record, then the list empty.
// Lists whose records keep other values there have clear routines of their own.
#pragma once

#include "StoreRecords.h"

class cStoreCore;

namespace storelist {
void FreeWithTexts(cStoreCore& store, StoreList* list);
}
