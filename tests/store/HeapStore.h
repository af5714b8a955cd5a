// The store's logic over blocks on the heap, for tests that need no shared
// memory; blocks can be made to fail to map or to be created.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "cStoreCore.h"

class HeapStore : public cStoreCore {
public:
    HeapStore() : block_(static_cast<EngineSharedBlock*>(calloc(1, sizeof(EngineSharedBlock)))) {
        for (auto list : kSharedLists) block_->*list = {store::kNone, store::kNone, 0};
        Bind(block_);
        AddLinkBlock();
        AddStringBlock();
        AddItemBlock();
    }
    ~HeapStore() override {
        for (auto& pool : blocks_)
            for (void* b : pool) free(b);
        free(block_);
    }

    EngineSharedBlock* block() { return block_; }
    LinkBlock* link(int b) { return static_cast<LinkBlock*>(blocks_[kLinkPool][b]); }
    StringBlock* strings(int b) { return static_cast<StringBlock*>(blocks_[kStringPool][b]); }
    ItemBlock* items(int b) { return static_cast<ItemBlock*>(blocks_[kItemPool][b]); }
    int created(Pool pool) const { return static_cast<int>(blocks_[pool].size()); }

    bool creationFails = false;
    // Called on the creating thread whenever a pool block is made.
    std::function<void(Pool pool, int block)> onCreate;

    bool storeError() const { return block_->storeError != 0; }
    void ClearError() { block_->storeError = 0; }

protected:
    void* MapBlock(Pool pool, int b) override {
        if (b >= created(pool)) return nullptr;  // counted but never made
        return blocks_[pool][b];
    }
    void* CreateBlock(Pool pool, int b) override {
        if (creationFails) return nullptr;
        if (onCreate) onCreate(pool, b);
        if (b < created(pool)) {
            memset(blocks_[pool][b], 0, store::kBlockSize);
            return blocks_[pool][b];
        }
        blocks_[pool].push_back(calloc(1, store::kBlockSize));
        return blocks_[pool].back();
    }

private:
    EngineSharedBlock* block_;
    std::vector<void*> blocks_[3];
};
