// cLibrary: the saved state of an item's folder in a folder-tree playlist.
// The folder trees bring the states; until they do, no item has one.
#include "cLibrary.h"

uint8_t* cLibrary::FindFolderState(StoreItem*) { return nullptr; }
