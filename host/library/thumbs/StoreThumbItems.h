// The items the thumbnail service asks about, read from the current item
// list of the playlist store under its read lock.
#pragma once

#include "ThumbSources.h"

class cLibrary;
class cStoreCore;
struct EngineSharedBlock;

class StoreThumbItems : public ThumbItemSource {
public:
    StoreThumbItems(cLibrary* library, cStoreCore* store, EngineSharedBlock* shared)
        : library_(library), store_(store), shared_(shared) {}
    bool FindItem(int32_t id, ThumbItem* out) override;

private:
    cLibrary* library_;
    cStoreCore* store_;
    EngineSharedBlock* shared_;
};
