// The playlist store's allocation, strings and lists, apart from how its
// blocks are mapped: cStore maps them by name, the unit tests keep them on
// the heap. Every operation runs with the store lock held by the caller;
// the store takes no lock itself.
//
// What is read from shared memory is checked before use: a bad index, slot,
// string offset or pool count is treated like a block that cannot be mapped
// (storeError is set) and readers get a placeholder record of this process,
// so nothing is read or written out of bounds and the real record 0 is never
// handed out by mistake.
#pragma once

#include <cstdint>
#include <memory>

#include "EngineSharedBlock.h"
#include "StoreRecords.h"

class cStoreCore {
public:
    enum Pool { kLinkPool = 0, kStringPool = 1, kItemPool = 2 };

    cStoreCore();
    virtual ~cStoreCore();
    cStoreCore(const cStoreCore&) = delete;
    cStoreCore& operator=(const cStoreCore&) = delete;

    EngineSharedBlock* shared() const { return shared_; }

    // The next block of a pool: created, zeroed (a string block gets its
    // empty header), then counted in EngineSharedBlock. False when the pool
    // is full or the block could not be made.
    bool AddLinkBlock() { return AddBlock(kLinkPool) != nullptr; }
    bool AddStringBlock() { return AddBlock(kStringPool) != nullptr; }
    bool AddItemBlock() { return AddBlock(kItemPool) != nullptr; }

    // Records. An index below 0 stands for no record and yields nothing.
    StoreLink* AllocLink(int32_t* index);      // {-1, -1, 0}; null on failure
    void FreeLink(int32_t index);
    StoreLink* GetLink(int32_t index);

    int32_t AddString(const wchar_t* text);    // -1 when it cannot be stored
    // `length` UTF-16 units at any alignment, taken as they are with no
    // terminator needed: a zero among them would end the text early for
    // readers while the slot still holds them all.
    int32_t AddString(const void* text, size_t length);
    void FreeString(int32_t index);
    const wchar_t* GetString(int32_t index);   // null for -1

    // A zeroed record with next -1. When none can be had, the placeholder
    // and index -1, so a caller that fills it in harms nothing.
    StoreItem* AllocItem(int32_t* index);
    int32_t FreeItem(int32_t index);           // its next index
    StoreItem* GetItem(int32_t index);

    // Lists; positions count from 0. Walks stop after `count` records. A
    // record index below 0 (a failed allocation's) is never linked.
    void ListInsertAt(StoreList* list, int position, StoreItem* record, int32_t index);
    void ListAppend(StoreList* list, StoreItem* record, int32_t index);
    StoreItem* ListAt(StoreList* list, int position, int32_t* index);
    StoreItem* ListFind(StoreList* list, int32_t id, int32_t* index);
    int ListIndexOf(StoreList* list, int32_t id);
    int32_t ListRemoveAt(StoreList* list, int position);
    int32_t ListRemove(StoreList* list, int32_t id);
    int32_t ListPrevId(StoreList* list, int32_t id);
    int32_t ListNextId(StoreList* list, int32_t id);

    // A batch: a run of operations under the exclusive store lock, so no
    // other process or thread can change a block until it ends. Inside it
    // the store keeps exact summaries of the blocks, derived from one full
    // read and then from its own operations, and allocation looks there
    // instead of walking every block header; the indices and bytes are the
    // same as the walk's. A store found inconsistent when a summary is built
    // keeps walking, so damage is met and reported as without a batch.
    // Batches nest; state is dropped when the outermost one ends.
    void BeginBatch();
    void EndBatch();
    class Batch {
    public:
        explicit Batch(cStoreCore& store) : store_(store) { store_.BeginBatch(); }
        ~Batch() { store_.EndBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        cStoreCore& store_;
    };

    // A budget: while one is open, work that grows the store from outside
    // input (folder walks, expansions, imports) may not make the last blocks
    // of a pool, its reserve, which stays for the rest of the session's
    // work (saves, new playlists, the page's edits). An allocation that
    // would need a reserved block fails without setting storeError, and
    // budgetRefused() says so until the outermost budget ends. Budgets nest.
    class Budget {
    public:
        explicit Budget(cStoreCore& store) : store_(store) {
            if (store_.budgetDepth_++ == 0) store_.budgetRefused_ = false;
        }
        ~Budget() {
            if (--store_.budgetDepth_ == 0) store_.budgetRefused_ = false;
        }
        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;

    private:
        cStoreCore& store_;
    };
    bool budgetRefused() const { return budgetRefused_; }

    // Records of the item or link pool that can still be had: freed ones,
    // slots never handed out and the slots of the blocks still to be made
    // (within an open budget, short of the reserve). 0 for the string pool,
    // whose texts are not counted by records.
    int64_t RecordsLeft(Pool pool);

    // Sets storeError (atomic exchange); the store never clears it.
    void SetStoreError();

    // The pool's block count as read from EngineSharedBlock, 0 when it is
    // out of range (which sets storeError).
    int PoolCount(Pool pool);

    static int PoolMax(Pool pool);
    // The most blocks this process makes in the pool: PoolMax, or less
    // after SetPoolCap (for tests that fill a pool without filling memory).
    int PoolLimit(Pool pool) const { return poolCap_[pool]; }
    void SetPoolCap(Pool pool, int blocks);
    // The blocks of a pool that an open budget keeps back: a sixty-fourth
    // of its limit (a sixteenth for the small link pool), at least one.
    int ReserveBlocks(Pool pool) const;

    // True while the pool may still add `reserveBlocks` blocks: work that
    // grows the store from outside input stops there, before the pool runs
    // dry (a failed allocation sets storeError, and then nothing is saved).
    bool HasRoom(Pool pool, int reserveBlocks) { return PoolCount(pool) + reserveBlocks <= PoolLimit(pool); }

protected:
    // Binding (over a main block whose pool counts are in place) and
    // unbinding forget what this process derived from the blocks (views and
    // hints); unbind before the views are unmapped.
    void Bind(EngineSharedBlock* shared);
    void Unbind();

    // The view of block `block` (< PoolCount) of a pool, mapped on first
    // use; null when it cannot be mapped.
    virtual void* MapBlock(Pool pool, int block) = 0;
    // Creates block `block` of the pool (zeroed, full size) and maps it;
    // null on failure.
    virtual void* CreateBlock(Pool pool, int block) = 0;

    // A block that exists by the count, mapped; null (and storeError) when
    // the number is out of range or mapping fails.
    void* Block(Pool pool, int block);

private:
    struct ScanHint;
    template <class T> typename T::Record* AllocRecord(ScanHint* hints, int32_t* index);
    template <class T> typename T::Record* RecordAt(int32_t index, bool& failed);
    template <class T> typename T::Record* FreeRecord(int32_t index, ScanHint* hints);
    void* AddBlock(Pool pool);
    StoreItem* ItemPlaceholder();
    StoreLink* LinkPlaceholder();
    StoreItem* WalkNext(StoreItem* record);
    // GetItem for a walk: records of one list mostly share a block, so the
    // last block's view is kept between steps.
    struct WalkCache {
        int block = -1;
        ItemBlock* view = nullptr;
    };
    StoreItem* WalkItem(int32_t index, WalkCache& cache);
    bool ValidSlotEntry(uint32_t entry) const;
    void AppendString(StringBlock* b, int block, int slot, const void* text, int need);
    int32_t PlaceString(const void* text, int need, int count, int reuseBlock, int reuseSlot, int appendBlock);

    // What a batch knows of the blocks; see BeginBatch.
    struct RecordSummary;
    struct StringSummary;
    struct BatchState;
    RecordSummary* BatchRecords(Pool pool);
    StringSummary* BatchStrings();
    void NoteRecordBlock(Pool pool, int block, int handedOut, int freeCount);
    void NoteStringBlock(int block, const StringBlock* b);
    int batchDepth_ = 0;
    std::unique_ptr<BatchState> batch_;

    // Blocks a pool may grow to: the limit, short of the reserve while a
    // budget is open.
    int GrowthLimit(Pool pool) const;
    int poolCap_[3] = {store::kMaxLinkBlocks, store::kMaxStringBlocks, store::kMaxItemBlocks};
    int budgetDepth_ = 0;
    bool budgetRefused_ = false;
    // Set by AddBlock when the budget kept it from making a block, so the
    // failed allocation does not count as a store error.
    bool refusedNow_ = false;

    EngineSharedBlock* shared_ = nullptr;

    // Process-local placeholders handed to readers when a record cannot be had.
    StoreItem placeholderItem_ = {};
    StoreLink placeholderLink_ = {};
    wchar_t placeholderText_[1] = {};

    // Derived, process-local hints that keep allocation from rescanning
    // blocks. Each is trusted only while the block's counters still read as
    // this process last left them; another process's change makes it fall
    // back to a full scan. (Only a free and a reuse by the other side in
    // between could make it pass over the first fit; what is stored stays
    // right either way.)
    struct ScanHint {
        uint16_t from = 0;        // no free record below this slot
        uint16_t freeSeen = 0xFFFF;
    };
    struct StringHint {
        uint16_t maxFree = 0;     // no free slot longer than this
        uint16_t freeSeen = 0xFFFF;
        uint16_t slotsSeen = 0xFFFF;
    };
    void* volatile* ViewCache(Pool pool);
    void ForgetProcessState();

    // Views this process has mapped, so record access does not go through
    // the mapping table each time; a block once mapped stays mapped.
    void* volatile linkViews_[store::kMaxLinkBlocks] = {};
    void* volatile stringViews_[store::kMaxStringBlocks] = {};
    void* volatile itemViews_[store::kMaxItemBlocks] = {};

    ScanHint linkHints_[store::kMaxLinkBlocks];
    ScanHint itemHints_[store::kMaxItemBlocks];
    StringHint stringHints_[store::kMaxStringBlocks];
};
