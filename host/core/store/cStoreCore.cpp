/*
 * Hands out links, items and texts from pools of fixed-size blocks in shared memory, and chains
 * items into lists by index. An allocation reuses a freed slot first, then takes unused room in an
 * existing block, then adds a block. Cached views, scan hints and the batch summaries are this
 * process's own shortcuts to the same choice, and binding to another shared block resets them.
 * Damaged counts and offsets set storeError, and a lookup that fails on a bad index returns a
 * placeholder, so that callers can go on.
 */
#include "cStoreCore.h"

#include "Atomics.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace store;

// No list can hold more records than the item pool; a longer count is damage.
constexpr int kMaxListRecords = kMaxItemBlocks * kItemsPerBlock;

// Bounds the list walks, so a chain damaged into a loop still ends; a negative count reads as an
// empty list.
int WalkLimit(const StoreList* list) {
    const int count = list->count;
    return count < 0 ? 0 : std::min(count, kMaxListRecords);
}

// What the record templates need to know about links. The free mark is a negative count, so a link
// in use must keep its count at 0 or more, or a later allocation could hand it out again.
struct LinkTraits {
    using Block = LinkBlock;
    using Record = StoreLink;
    static constexpr cStoreCore::Pool kPool = cStoreCore::kLinkPool;
    static constexpr int kCapacity = kLinksPerBlock;
    static Record* Records(Block* b) { return b->links; }
    static bool IsFree(const Record& r) { return r.count < 0; }
    static void Reset(Record& r) { r = {kNone, kNone, 0}; }
    static void MarkFree(Record& r) { r.count = -1; }
    static int32_t Index(int block, int slot) { return LinkIndex(block, slot); }
    static int BlockOf(int32_t index) { return LinkBlockOf(index); }
    static int SlotOf(int32_t index) { return LinkSlotOf(index); }
};

// The same for items, where a negative id marks a free record; an item in use must therefore carry
// an id of 0 or more.
struct ItemTraits {
    using Block = ItemBlock;
    using Record = StoreItem;
    static constexpr cStoreCore::Pool kPool = cStoreCore::kItemPool;
    static constexpr int kCapacity = kItemsPerBlock;
    static Record* Records(Block* b) { return b->items; }
    static bool IsFree(const Record& r) { return r.id < 0; }
    static void Reset(Record& r) {
        memset(&r, 0, sizeof r);
        // Index 0 names a real record, so a next left at zero would chain this record to it.
        r.next = kNone;
    }
    // Changes the id alone: next stays readable, and FreeItem returns it after the record has been
    // freed.
    static void MarkFree(Record& r) { r.id = -1; }
    static int32_t Index(int block, int slot) { return ItemIndex(block, slot); }
    static int BlockOf(int32_t index) { return ItemBlockOf(index); }
    static int SlotOf(int32_t index) { return ItemSlotOf(index); }
};

int32_t* CountField(EngineSharedBlock* s, cStoreCore::Pool pool) {
    switch (pool) {
    case cStoreCore::kLinkPool: return &s->linkBlockCount;
    case cStoreCore::kStringPool: return &s->stringBlockCount;
    default: return &s->itemBlockCount;
    }
}

void SetFlag(volatile int32_t* flag) { atomics::Exchange(flag, 1); }

// Offsets count units from the start of the block, while the text array begins at
// kStringTextStart. A smaller offset would wrap around, so offsets read from shared memory are
// checked before they come here.
wchar_t* UnitAt(StringBlock* b, uint32_t offset) { return &b->text[offset - kStringTextStart]; }

// A text's `need - 1` units and its terminator; the units may come straight
// from a file's bytes at any alignment, so they are copied as bytes.
void CopyText(wchar_t* to, const void* units, int need) {
    memcpy(to, units, static_cast<size_t>(need - 1) * sizeof(wchar_t));
    to[need - 1] = L'\0';
}

// AppendString writes at nextFreeOffset without a check of its own, so the run of free units must
// begin inside the text area and end inside the block.
bool ValidTail(const StringBlock* b) {
    return b->nextFreeOffset >= kStringTextStart && b->nextFreeOffset + b->freeSpace <= kStringUnits;
}

// One bit per block, with the first set bit at or after a block found by
// words: a pool's blocks are at most a few thousand.
class BlockBits {
public:
    // Rounds up to whole words: 33 blocks take two.
    explicit BlockBits(int blocks) : words_((blocks + 31) / 32, 0u) {}
    void Set(int block, bool on) {
        const uint32_t bit = 1u << (block & 31);
        if (on) words_[block >> 5] |= bit;
        else words_[block >> 5] &= ~bit;
    }
    int FirstFrom(int block) const {
        for (size_t w = static_cast<size_t>(block) >> 5; w < words_.size(); ++w) {
            uint32_t bits = words_[w];
            // In the first word the bits below the starting block are masked off: from block 35,
            // word 1 loses bits 0 to 2. Later words are taken whole.
            if (w == static_cast<size_t>(block) >> 5) bits &= ~0u << (block & 31);
            if (bits) return static_cast<int>(w * 32) + __builtin_ctz(bits);
        }
        return -1;
    }

private:
    std::vector<uint32_t> words_;
};

// The largest value over the blocks, with the first block whose value is at
// least a given one found in O(log blocks).
class MaxTree {
public:
    // Rounds the leaves up to a power of two so that the children of node n are 2n and 2n + 1.
    // Five blocks give eight leaves, with the root at node 1 and block b at node 8 + b.
    explicit MaxTree(int blocks) {
        while (leaves_ < blocks) leaves_ *= 2;
        nodes_.assign(2 * leaves_, 0);
    }
    void Set(int block, uint16_t value) {
        int n = block + leaves_;
        nodes_[n] = value;
        // Each ancestor is worked out again from both children, so a value that shrinks lowers the
        // maxima above it too.
        for (n /= 2; n >= 1; n /= 2) nodes_[n] = std::max(nodes_[2 * n], nodes_[2 * n + 1]);
    }
    // Goes left whenever the left half holds a large enough value, which yields the lowest block.
    // With room 3, 9, 9, 0 and 5 wanted, it passes block 0 and gives block 1. The value must be at
    // least 1, or the unused leaves, which hold 0, would match.
    int FirstAtLeast(int value) const {
        if (nodes_[1] < value) return -1;
        int n = 1;
        while (n < leaves_) n = nodes_[2 * n] >= value ? 2 * n : 2 * n + 1;
        return n - leaves_;
    }

private:
    int leaves_ = 1;
    std::vector<uint16_t> nodes_;
};

// The free slots of one length, lowest index first: those found when the
// summary was built are already in order and are taken from the front;
// those freed later go through a min-heap.
class FreeSlots {
public:
    // Indices must arrive in rising order, because Take compares just the front of this list with
    // the heap.
    void Found(int32_t index) { found_.push_back(index); }
    void Freed(int32_t index) {
        freed_.push_back(index);
        std::push_heap(freed_.begin(), freed_.end(), std::greater<int32_t>());
    }
    bool empty() const { return next_ == found_.size() && freed_.empty(); }
    // The index Take would give.
    int32_t Peek() const {
        // The list must not be empty. With 4 and 9 found and 6 freed later, successive takes give
        // 4, 6 and 9.
        if (freed_.empty() || (next_ < found_.size() && found_[next_] < freed_.front())) return found_[next_];
        return freed_.front();
    }
    int32_t Take() {
        if (freed_.empty() || (next_ < found_.size() && found_[next_] < freed_.front())) return found_[next_++];
        // pop_heap moves the smallest index to the back, where it can be read and removed.
        std::pop_heap(freed_.begin(), freed_.end(), std::greater<int32_t>());
        const int32_t index = freed_.back();
        freed_.pop_back();
        return index;
    }

private:
    std::vector<int32_t> found_;
    size_t next_ = 0;
    std::vector<int32_t> freed_;
};

}  // namespace

// The blocks of a record pool the walk would stop at: those with a free
// record counted (or a bad count, which it reports), and those with a
// record never handed out.
struct cStoreCore::RecordSummary {
    explicit RecordSummary(int blocks) : withFree(blocks), withRoom(blocks) {}
    BlockBits withFree, withRoom;
};

// Every free slot of the string pool by its length, and the room at each
// block's end where a slot can still be added.
struct cStoreCore::StringSummary {
    StringSummary() : tailRoom(kMaxStringBlocks) {}
    std::map<uint32_t, FreeSlots> freeByLength;
    MaxTree tailRoom;
};

// The summaries of one batch. They follow the changes made through this object, so they hold only
// while nobody else changes the pools.
struct cStoreCore::BatchState {
    // Built on first use; null inside `built` means the pool is walked.
    bool built[3] = {};
    std::unique_ptr<RecordSummary> records[3];
    std::unique_ptr<StringSummary> strings;
};

cStoreCore::cStoreCore() = default;
cStoreCore::~cStoreCore() = default;

// ---------------------------------------------------------------- blocks

int cStoreCore::PoolMax(Pool pool) {
    switch (pool) {
    case kLinkPool: return kMaxLinkBlocks;
    case kStringPool: return kMaxStringBlocks;
    default: return kMaxItemBlocks;
    }
}

void cStoreCore::SetPoolCap(Pool pool, int blocks) {
    // A cap below one block is raised to one, and a cap above the pool's maximum is cut to it.
    poolCap_[pool] = std::max(1, std::min(blocks, PoolMax(pool)));
}

// The blocks kept back from budgeted work: a limit of 640 reserves 40 link blocks, or 10 blocks in
// another pool. Small limits still reserve one.
int cStoreCore::ReserveBlocks(Pool pool) const {
    const int limit = PoolLimit(pool);
    return std::max(1, pool == kLinkPool ? limit / 16 : limit / 64);
}

// With a limit of one block the reserve takes it all, and budgeted work gets nothing.
int cStoreCore::GrowthLimit(Pool pool) const {
    return budgetDepth_ > 0 ? std::max(0, PoolLimit(pool) - ReserveBlocks(pool)) : PoolLimit(pool);
}

// Counts the records that can still be had under the current growth limit: free ones, those never
// handed out, and those of blocks yet to be made. A block that cannot be mapped adds nothing. The
// string pool gives 0, since its slots vary in length.
int64_t cStoreCore::RecordsLeft(Pool pool) {
    if (pool == kStringPool || !shared_) return 0;
    const int capacity = pool == kLinkPool ? kLinksPerBlock : kItemsPerBlock;
    const int made = PoolCount(pool);
    const int count = std::min(made, GrowthLimit(pool));
    int64_t left = 0;
    for (int b = 0; b < count; ++b) {
        void* view = Block(pool, b);
        if (!view) continue;
        const int handed = pool == kLinkPool ? static_cast<LinkBlock*>(view)->handedOut
                                             : static_cast<ItemBlock*>(view)->handedOut;
        const int freeCount = pool == kLinkPool ? static_cast<LinkBlock*>(view)->freeCount
                                                : static_cast<ItemBlock*>(view)->freeCount;
        if (handed > capacity) continue;  // damage: nothing to count on there
        // A block of 100 records with 60 handed out and 10 of them free adds 10 + 40. Free records
        // lie among those handed out, so a larger free count is cut to that number.
        left += std::min(freeCount, handed) + (capacity - handed);
    }
    const int toMake = GrowthLimit(pool) - made;
    if (toMake > 0) left += static_cast<int64_t>(toMake) * capacity;
    return left;
}

void cStoreCore::SetStoreError() {
    if (shared_) SetFlag(&shared_->storeError);
}

int cStoreCore::PoolCount(Pool pool) {
    if (!shared_) return 0;
    // Read through volatile so that each call sees blocks the other process has added. A count out
    // of range reads as 0, and the pool then looks empty.
    const int32_t count = *static_cast<volatile int32_t*>(CountField(shared_, pool));
    if (count < 0 || count > PoolMax(pool)) {
        SetStoreError();
        return 0;
    }
    return count;
}

void* volatile* cStoreCore::ViewCache(Pool pool) {
    switch (pool) {
    case kLinkPool: return linkViews_;
    case kStringPool: return stringViews_;
    default: return itemViews_;
    }
}

// The way from a block number to its memory: a view mapped before comes from the cache, another is
// mapped now. A failed mapping is not cached, so the next call tries again.
void* cStoreCore::Block(Pool pool, int block) {
    if (block < 0 || block >= PoolCount(pool)) {
        SetStoreError();
        return nullptr;
    }
    void* volatile* cached = &ViewCache(pool)[block];
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees what was written before it was published.
    if (void* view = __atomic_load_n(cached, __ATOMIC_ACQUIRE)) return view;
    void* view = MapBlock(pool, block);
    if (!view) {
        SetStoreError();
        return nullptr;
    }
    __atomic_store_n(cached, view, __ATOMIC_RELEASE);
    return view;
}

// Appends one block to a pool, numbered by the old count. The count goes up last, after the view
// is cached and the headers and hints are set, so a block that cannot be created leaves the pool
// as it was.
void* cStoreCore::AddBlock(Pool pool) {
    if (!shared_) return nullptr;
    int32_t* countField = CountField(shared_, pool);
    const int32_t n = *countField;
    if (n < 0 || n > PoolMax(pool)) SetStoreError();
    if (n < 0) return nullptr;
    // Two flags record the refusal: refusedNow_ is cleared before each allocation and keeps its
    // caller from raising storeError, while budgetRefused_ is left set here.
    if (budgetDepth_ > 0 && n >= GrowthLimit(pool)) {
        // The reserve (or beyond): refused, and not an error of the store.
        budgetRefused_ = refusedNow_ = true;
        return nullptr;
    }
    if (n >= PoolLimit(pool)) return nullptr;
    void* view = CreateBlock(pool, n);
    if (!view) return nullptr;
    __atomic_store_n(&ViewCache(pool)[n], view, __ATOMIC_RELEASE);
    if (pool == kStringPool) {
        auto* b = static_cast<StringBlock*>(view);
        // The whole text area starts as one free run, from which AppendString cuts slots.
        b->nextFreeOffset = kStringTextStart;
        b->freeSpace = kStringTextUnits;
        stringHints_[n] = StringHint();
        NoteStringBlock(n, b);
    } else {
        (pool == kLinkPool ? linkHints_ : itemHints_)[n] = ScanHint();
        // Noted with nothing handed out, so an open batch sees room in the new block at once.
        NoteRecordBlock(pool, n, 0, 0);
    }
    *countField = n + 1;
    return view;
}

void cStoreCore::Bind(EngineSharedBlock* shared) {
    // Cached views and hints describe the blocks of the previous binding and would be wrong for
    // the new one.
    ForgetProcessState();
    shared_ = shared;
}

void cStoreCore::Unbind() {
    shared_ = nullptr;
    ForgetProcessState();
}

void cStoreCore::ForgetProcessState() {
    // An open batch stays open, since its depth is untouched, but its summaries are built again on
    // next use.
    if (batch_) batch_ = std::make_unique<BatchState>();
    for (Pool pool : {kLinkPool, kStringPool, kItemPool}) {
        void* volatile* views = ViewCache(pool);
        for (int b = 0; b < PoolMax(pool); ++b) __atomic_store_n(&views[b], nullptr, __ATOMIC_RELEASE);
    }
    for (auto& h : linkHints_) h = ScanHint();
    for (auto& h : itemHints_) h = ScanHint();
    for (auto& h : stringHints_) h = StringHint();
}

// ---------------------------------------------------------------- batches

void cStoreCore::BeginBatch() {
    // Batches nest: the outermost begin creates the state and its matching end drops it. An inner
    // end leaves the summaries in use, and an end without a begin does nothing.
    if (batchDepth_++ == 0) batch_ = std::make_unique<BatchState>();
}

void cStoreCore::EndBatch() {
    if (batchDepth_ > 0 && --batchDepth_ == 0) batch_.reset();
}

// The summary of a record pool inside a batch, built from one read of every
// block; null outside a batch, or when a block cannot be mapped or counts
// more records than it holds (the walk then meets it as before).
cStoreCore::RecordSummary* cStoreCore::BatchRecords(Pool pool) {
    if (!batch_) return nullptr;
    if (batch_->built[pool]) return batch_->records[pool].get();
    // Set before the scan, so a pool that fails it is walked for the rest of the batch instead of
    // being scanned again at each allocation.
    batch_->built[pool] = true;
    const int count = PoolCount(pool);
    auto summary = std::make_unique<RecordSummary>(PoolMax(pool));
    for (int b = 0; b < count; ++b) {
        void* view = Block(pool, b);
        if (!view) return nullptr;
        const int handed = pool == kLinkPool ? static_cast<LinkBlock*>(view)->handedOut
                                             : static_cast<ItemBlock*>(view)->handedOut;
        const int freeCount = pool == kLinkPool ? static_cast<LinkBlock*>(view)->freeCount
                                                : static_cast<ItemBlock*>(view)->freeCount;
        const int capacity = pool == kLinkPool ? kLinksPerBlock : kItemsPerBlock;
        if (handed > capacity) return nullptr;
        summary->withFree.Set(b, freeCount > 0);
        summary->withRoom.Set(b, handed < capacity);
    }
    batch_->records[pool] = std::move(summary);
    return batch_->records[pool].get();
}

// Keeps a summary in step after a change to one block. A summary not built yet needs no note, as
// it will read the block's counts when it is.
void cStoreCore::NoteRecordBlock(Pool pool, int block, int handedOut, int freeCount) {
    RecordSummary* summary = batch_ && batch_->built[pool] ? batch_->records[pool].get() : nullptr;
    if (!summary) return;
    summary->withFree.Set(block, freeCount > 0);
    summary->withRoom.Set(block, handedOut < (pool == kLinkPool ? kLinksPerBlock : kItemsPerBlock));
}

// The string summary, built from one read of every slot: only over a pool
// whose headers, free entries and free counts all agree, since the walk's
// answer over such a pool is a function of the free slots alone.
cStoreCore::StringSummary* cStoreCore::BatchStrings() {
    if (!batch_) return nullptr;
    if (batch_->built[kStringPool]) return batch_->strings.get();
    batch_->built[kStringPool] = true;
    const int count = PoolCount(kStringPool);
    auto summary = std::make_unique<StringSummary>();
    for (int b = 0; b < count; ++b) {
        auto* blk = static_cast<StringBlock*>(Block(kStringPool, b));
        if (!blk) return nullptr;
        const int slotCount = blk->slotCount;
        // The same damage makes the walk report an error and pass the block over, so it is left to
        // the walk.
        if (slotCount > kStringSlots || !ValidTail(blk)) return nullptr;
        int freeSlots = 0;
        for (int s = 0; s < slotCount; ++s) {
            const uint32_t entry = blk->slots[s];
            if (!SlotIsFree(entry)) continue;
            if (!ValidSlotEntry(entry & ~kSlotFree)) return nullptr;
            // Blocks and slots are visited in rising order, which is the order FreeSlots::Found
            // relies on.
            summary->freeByLength[SlotLength(entry)].Found(StringIndex(b, s));
            ++freeSlots;
        }
        // The walk skips a block whose free count is 0 whatever its entries say, so a count that
        // disagrees would make the summary choose differently.
        if (freeSlots != blk->freeSlots) return nullptr;
        // With the slot table full nothing can be appended, however many text units are left, so
        // the block counts as having no room.
        summary->tailRoom.Set(b, slotCount < kStringSlots ? blk->freeSpace : 0);
    }
    batch_->strings = std::move(summary);
    return batch_->strings.get();
}

void cStoreCore::NoteStringBlock(int block, const StringBlock* b) {
    StringSummary* summary = batch_ && batch_->built[kStringPool] ? batch_->strings.get() : nullptr;
    if (summary) summary->tailRoom.Set(block, b->slotCount < kStringSlots ? b->freeSpace : 0);
}

// --------------------------------------------------------------- records

StoreItem* cStoreCore::ItemPlaceholder() {
    // Reset on each use, since an earlier caller may have written to it. With no next and no
    // texts, a walk that meets it ends there and finds no text to follow.
    ItemTraits::Reset(placeholderItem_);
    placeholderItem_.text = kNone;
    placeholderItem_.text2 = kNone;
    return &placeholderItem_;
}

StoreLink* cStoreCore::LinkPlaceholder() {
    LinkTraits::Reset(placeholderLink_);
    return &placeholderLink_;
}

// The three steps every record pool allocates by: a freed record first
// (lowest block, lowest slot), then a handed-out count below capacity, then
// a new block. Null when none can be had. In a batch only the blocks the
// walk would stop at are visited, in the same order.
template <class T>
typename T::Record* cStoreCore::AllocRecord(ScanHint* hints, int32_t* index) {
    using BlockT = typename T::Block;
    *index = kNone;
    RecordSummary* summary = BatchRecords(T::kPool);
    // Inside a budget the reserve's blocks are left alone, made or not.
    const int count = std::min(PoolCount(T::kPool), GrowthLimit(T::kPool));
    // Without a summary this gives the next block itself; with one it jumps to the next marked
    // block, or gives -1 when none is left.
    auto next = [&](const BlockBits* bits, int from) { return bits ? bits->FirstFrom(from) : from; };
    const BlockBits* withFree = summary ? &summary->withFree : nullptr;
    const BlockBits* withRoom = summary ? &summary->withRoom : nullptr;
    for (int b = next(withFree, 0); b >= 0 && b < count; b = next(withFree, b + 1)) {
        auto* blk = static_cast<BlockT*>(Block(T::kPool, b));
        if (!blk) return nullptr;
        const int handed = blk->handedOut;
        if (handed > T::kCapacity) {
            SetStoreError();
            continue;
        }
        const int freeCount = blk->freeCount;
        if (freeCount <= 0) continue;
        ScanHint& hint = hints[b];
        // While the free count is the one last seen, the search starts where the hint says. With
        // slots 2 and 7 free, taking 2 sets the hint to 3, and the next search runs from 3 to 7.
        const int start = hint.freeSeen == freeCount ? std::min<int>(hint.from, handed) : 0;
        auto* records = T::Records(blk);
        int found = -1;
        for (int s = start; s < handed && found < 0; ++s)
            if (T::IsFree(records[s])) found = s;
        // The hint compares counts alone, and the other process may have freed one slot and taken
        // another with the same total. So the slots before the start are searched too before the
        // block is given up.
        for (int s = 0; s < start && found < 0; ++s)
            if (T::IsFree(records[s])) found = s;
        if (found < 0) continue;  // the free count overstates; nothing to reuse here
        blk->freeCount = static_cast<uint16_t>(freeCount - 1);
        hint.from = static_cast<uint16_t>(found + 1);
        hint.freeSeen = blk->freeCount;
        NoteRecordBlock(T::kPool, b, handed, blk->freeCount);
        T::Reset(records[found]);
        *index = T::Index(b, found);
        return &records[found];
    }
    // Reached when no freed record was found. Slots from handedOut on have not been given out yet,
    // so the next one is taken without looking at its free mark.
    for (int b = next(withRoom, 0); b >= 0 && b < count; b = next(withRoom, b + 1)) {
        auto* blk = static_cast<BlockT*>(Block(T::kPool, b));
        if (!blk) return nullptr;
        const int handed = blk->handedOut;
        if (handed >= T::kCapacity) continue;
        // This count goes up and is not lowered by a free; FreeRecord raises freeCount instead.
        blk->handedOut = static_cast<uint16_t>(handed + 1);
        NoteRecordBlock(T::kPool, b, handed + 1, blk->freeCount);
        auto* record = &T::Records(blk)[handed];
        T::Reset(*record);
        *index = T::Index(b, handed);
        return record;
    }
    // Read before AddBlock raises it, because the old count is the new block's number.
    const int made = PoolCount(T::kPool);
    auto* blk = static_cast<BlockT*>(AddBlock(T::kPool));
    if (!blk) return nullptr;
    blk->handedOut = 1;
    NoteRecordBlock(T::kPool, made, 1, 0);
    auto* record = &T::Records(blk)[0];
    T::Reset(*record);
    *index = T::Index(made, 0);
    // Tells the other process that there is a block for it to map in Reopen.
    SetFlag(&shared_->reopenFlag);
    return record;
}

// The record an index names; null for "no record", and null with `failed`
// set when the index is out of range or its block cannot be mapped.
template <class T>
typename T::Record* cStoreCore::RecordAt(int32_t index, bool& failed) {
    failed = false;
    if (index < 0) return nullptr;
    const int slot = T::SlotOf(index);
    if (slot >= T::kCapacity) {
        SetStoreError();
        failed = true;
        return nullptr;
    }
    auto* blk = static_cast<typename T::Block*>(Block(T::kPool, T::BlockOf(index)));
    if (!blk) {
        failed = true;
        return nullptr;
    }
    // Neither the free mark nor handedOut is looked at, so the index of a freed record still gives
    // that record. A caller that keeps an index across changes has to compare the id as well.
    return &T::Records(blk)[slot];
}

// Marks a record free and counts it once; a record already free is left
// alone, so a double free cannot inflate the block's free count.
template <class T>
typename T::Record* cStoreCore::FreeRecord(int32_t index, ScanHint* hints) {
    if (index < 0) return nullptr;
    const int b = T::BlockOf(index), slot = T::SlotOf(index);
    if (slot >= T::kCapacity) {
        SetStoreError();
        return nullptr;
    }
    auto* blk = static_cast<typename T::Block*>(Block(T::kPool, b));
    if (!blk) return nullptr;
    auto& record = T::Records(blk)[slot];
    if (T::IsFree(record)) return &record;
    T::MarkFree(record);
    const uint16_t before = blk->freeCount;
    // Capped at the block's capacity, so a damaged count cannot grow further.
    if (before < T::kCapacity) blk->freeCount = static_cast<uint16_t>(before + 1);
    NoteRecordBlock(T::kPool, b, blk->handedOut, blk->freeCount);
    ScanHint& hint = hints[b];
    // A hint that was right before the free stays right: it moves back to this slot if the slot
    // lies lower. With the hint at 8, freeing slot 3 makes the next search start at 3. A stale
    // hint is left stale.
    if (hint.freeSeen == before) {
        hint.from = std::min<uint16_t>(hint.from, static_cast<uint16_t>(slot));
        hint.freeSeen = blk->freeCount;
    }
    return &record;
}

StoreLink* cStoreCore::AllocLink(int32_t* index) {
    int32_t none;
    if (!index) index = &none;
    refusedNow_ = false;
    StoreLink* link = AllocRecord<LinkTraits>(linkHints_, index);
    // A refusal by the budget is an expected answer, so just the other failures count as errors of
    // the store.
    if (!link && !refusedNow_) SetStoreError();
    return link;
}

void cStoreCore::FreeLink(int32_t index) { FreeRecord<LinkTraits>(index, linkHints_); }

StoreLink* cStoreCore::GetLink(int32_t index) {
    bool failed;
    StoreLink* link = RecordAt<LinkTraits>(index, failed);
    // Null means the index named no record; a placeholder means it named one that could not be
    // reached.
    return failed ? LinkPlaceholder() : link;
}

// Unlike AllocLink this does not return null: a failure gives the placeholder, and the index of -1
// is the way to tell. Linking or keeping the record without looking at the index would lose what
// is written to it.
StoreItem* cStoreCore::AllocItem(int32_t* index) {
    int32_t none;
    if (!index) index = &none;
    refusedNow_ = false;
    StoreItem* item = AllocRecord<ItemTraits>(itemHints_, index);
    if (item) return item;
    if (!refusedNow_) SetStoreError();
    *index = kNone;
    return ItemPlaceholder();
}

// Returns the next index so that a caller can free a chain by feeding each result back in, until
// -1.
int32_t cStoreCore::FreeItem(int32_t index) {
    StoreItem* item = FreeRecord<ItemTraits>(index, itemHints_);
    return item ? item->next : kNone;
}

StoreItem* cStoreCore::GetItem(int32_t index) {
    bool failed;
    StoreItem* item = RecordAt<ItemTraits>(index, failed);
    return failed ? ItemPlaceholder() : item;
}

// --------------------------------------------------------------- strings

bool cStoreCore::ValidSlotEntry(uint32_t entry) const {
    // The length counts the terminator, so an empty text has length 1 and 0 is never valid.
    const uint32_t offset = SlotOffset(entry), length = SlotLength(entry);
    return offset >= static_cast<uint32_t>(kStringTextStart) && length >= 1 &&
           offset + length <= static_cast<uint32_t>(kStringUnits) && (entry & 0x8000u) == 0;
}

// Cuts a slot from the block's free run. The caller has checked that the slot table and the run
// have room. With 100 units free at offset 500, a text needing 6 leaves 94 free at 506.
void cStoreCore::AppendString(StringBlock* b, int block, int slot, const void* text, int need) {
    b->slots[slot] = SlotEntry(b->nextFreeOffset, need);
    CopyText(UnitAt(b, b->nextFreeOffset), text, need);
    b->freeSpace = static_cast<uint16_t>(b->freeSpace - need);
    b->nextFreeOffset = static_cast<uint16_t>(b->nextFreeOffset + need);
    b->slotCount = static_cast<uint16_t>(slot + 1);
    StringHint& hint = stringHints_[block];
    if (hint.slotsSeen == slot) hint.slotsSeen = b->slotCount;  // the new slot is in use
    NoteStringBlock(block, b);
}

// Stores the text where AddString chose: a free slot, else the end of a
// block, else a new block.
int32_t cStoreCore::PlaceString(const void* text, int need, int count, int reuseBlock, int reuseSlot,
                                int appendBlock) {
    if (reuseBlock >= 0) {
        auto* blk = static_cast<StringBlock*>(Block(kStringPool, reuseBlock));
        if (!blk) return kNone;
        const uint32_t entry = blk->slots[reuseSlot];
        // A 4-unit text in a 10-unit slot ends at its own terminator, and the slot's last unit
        // keeps the old one. GetString checks that last unit against the recorded length, so it
        // still passes.
        CopyText(UnitAt(blk, SlotOffset(entry)), text, need);
        blk->slots[reuseSlot] = entry & ~kSlotFree;  // a larger slot keeps its recorded length
        StringHint& hint = stringHints_[reuseBlock];
        // Worked out before freeSlots changes, as the hint is compared with the old count.
        const bool hintValid = hint.freeSeen == blk->freeSlots && hint.slotsSeen == blk->slotCount;
        blk->freeSlots = static_cast<uint16_t>(blk->freeSlots - 1);
        // Taking a slot can only lower the longest free length, so maxFree remains an upper bound.
        if (hintValid) hint.freeSeen = blk->freeSlots;  // the bound still holds
        return StringIndex(reuseBlock, reuseSlot);
    }
    if (appendBlock >= 0) {
        auto* blk = static_cast<StringBlock*>(Block(kStringPool, appendBlock));
        if (!blk) return kNone;
        const int slot = blk->slotCount;
        AppendString(blk, appendBlock, slot, text, need);
        return StringIndex(appendBlock, slot);
    }
    refusedNow_ = false;
    auto* blk = static_cast<StringBlock*>(AddBlock(kStringPool));
    if (!blk) {
        // Silent when the budget refused the block; the caller then sees just the -1.
        if (!refusedNow_) SetStoreError();
        return kNone;
    }
    // The pool's count from before AddBlock is the new block's number, and its first slot is 0.
    AppendString(blk, count, 0, text, need);
    SetFlag(&shared_->reopenFlag);
    return StringIndex(count, 0);
}

int32_t cStoreCore::AddString(const wchar_t* text) {
    if (!text) return kNone;
    // The scan stops one unit past the limit, so a longer text is refused by the overload below
    // and not cut short.
    return AddString(text, wcsnlen(text, kMaxStringLength + 1));
}

int32_t cStoreCore::AddString(const void* text, size_t length) {
    if (!text || !shared_) return kNone;
    if (length > static_cast<size_t>(kMaxStringLength)) return kNone;
    // One more than the length, for the terminator, which slots and free space count too.
    const int need = static_cast<int>(length) + 1;
    const int count = PoolCount(kStringPool);
    // Inside a budget the reserve's blocks are left alone, made or not.
    const int usable = std::min(count, GrowthLimit(kStringPool));

    // In a batch the same choice from the summary: the first exact fit,
    // else the first of the shortest longer slots, else the first block
    // with room at its end.
    if (StringSummary* summary = BatchStrings()) {
        auto& byLength = summary->freeByLength;
        // Gives an exact fit if there is one, else the shortest longer length, just as the walk
        // prefers. For a need of 6 with free lengths 4, 7 and 9 it gives 7.
        auto fit = byLength.lower_bound(need);
        // A length whose first slot lies in the reserve has all its slots there.
        while (fit != byLength.end() && StringBlockOf(fit->second.Peek()) >= usable) ++fit;
        if (fit == byLength.end()) {
            const int tail = summary->tailRoom.FirstAtLeast(need);
            // No tail gives -1, which passes as it is; a tail inside the reserve is turned into
            // -1, and PlaceString then asks for a new block, which the budget may refuse.
            return PlaceString(text, need, count, -1, -1, tail < usable ? tail : -1);
        }
        const int32_t index = fit->second.Take();
        // An emptied length must go, because Peek needs at least one slot to read.
        if (fit->second.empty()) byLength.erase(fit);
        return PlaceString(text, need, count, StringBlockOf(index), StringSlotOf(index), -1);
    }

    // One pass over the blocks: an exact fit is taken at once, else the
    // smallest surplus wins (the first on ties); the first block with room
    // at its end is remembered for the append.
    int bestBlock = -1, bestSlot = -1, appendBlock = -1;
    uint32_t bestSurplus = 100000;
    bool exact = false;
    for (int b = 0; b < usable && !exact; ++b) {
        auto* blk = static_cast<StringBlock*>(Block(kStringPool, b));
        if (!blk) continue;
        const int slotCount = blk->slotCount;
        if (slotCount > kStringSlots || !ValidTail(blk)) {
            SetStoreError();
            continue;
        }
        // Noted before the tests on free slots, so a block with nothing to reuse can still take
        // the append.
        if (appendBlock < 0 && slotCount < kStringSlots && blk->freeSpace >= need) appendBlock = b;
        const int freeSlots = blk->freeSlots;
        if (freeSlots == 0) continue;
        StringHint& hint = stringHints_[b];
        const bool hintValid = hint.freeSeen == freeSlots && hint.slotsSeen == slotCount;
        // The hint holds the longest free slot of an unchanged block: with 8 at most and 12
        // needed, the slots need no look.
        if (hintValid && hint.maxFree < need) continue;
        uint32_t maxFree = 0;
        for (int s = 0; s < slotCount; ++s) {
            const uint32_t entry = blk->slots[s];
            if (!SlotIsFree(entry)) continue;
            if (!ValidSlotEntry(entry & ~kSlotFree)) {
                SetStoreError();
                continue;
            }
            const uint32_t have = SlotLength(entry);
            maxFree = std::max(maxFree, have);
            if (have == static_cast<uint32_t>(need)) {
                bestBlock = b, bestSlot = s, exact = true;
                break;
            }
            // With 6 needed and free slots of 9, 7 and 7 units, the first 7 wins with a surplus of
            // 1.
            if (have > static_cast<uint32_t>(need) && have - need < bestSurplus) {
                bestBlock = b, bestSlot = s, bestSurplus = have - need;
            }
        }
        // An exact fit leaves the loop early with the longest length not fully known, so the hint
        // is set just after a whole pass.
        if (!exact) hint = {static_cast<uint16_t>(maxFree), static_cast<uint16_t>(freeSlots),
                            static_cast<uint16_t>(slotCount)};
    }

    return PlaceString(text, need, count, bestBlock, bestSlot, appendBlock);
}

// Marks the slot free and leaves its text and length in place. The slot is not joined to its
// neighbours or given back to the block's end, so its length decides which texts can reuse it.
void cStoreCore::FreeString(int32_t index) {
    if (index < 0) return;
    const int b = StringBlockOf(index), slot = StringSlotOf(index);
    auto* blk = slot < kStringSlots ? static_cast<StringBlock*>(Block(kStringPool, b)) : nullptr;
    if (!blk || slot >= blk->slotCount) {
        SetStoreError();
        return;
    }
    const uint32_t entry = blk->slots[slot];
    // A second free changes nothing, which keeps the free count right and the slot from entering
    // the summary twice.
    if (SlotIsFree(entry)) return;
    StringHint& hint = stringHints_[b];
    // Taken before the count changes, as in PlaceString; a hint already stale must not be made to
    // look current.
    const bool hintValid = hint.freeSeen == blk->freeSlots && hint.slotsSeen == blk->slotCount;
    blk->slots[slot] = entry | kSlotFree;
    if (blk->freeSlots < blk->slotCount) blk->freeSlots = static_cast<uint16_t>(blk->freeSlots + 1);
    if (hintValid) {
        hint.maxFree = static_cast<uint16_t>(std::max<uint32_t>(hint.maxFree, SlotLength(entry)));
        hint.freeSeen = blk->freeSlots;
    }
    if (StringSummary* summary = batch_ && batch_->built[kStringPool] ? batch_->strings.get() : nullptr) {
        // A slot the walk would pass over (and report) ends the summary.
        if (!ValidSlotEntry(entry)) {
            // The pool still counts as built, so the rest of the batch walks the blocks.
            batch_->strings.reset();
        } else {
            summary->freeByLength[SlotLength(entry)].Freed(index);
        }
    }
}

// Null stands for no text, and an empty text for an index that could not be read, so a caller can
// tell the two apart.
const wchar_t* cStoreCore::GetString(int32_t index) {
    if (index < 0) return nullptr;
    placeholderText_[0] = L'\0';
    const int b = StringBlockOf(index), slot = StringSlotOf(index);
    if (slot >= kStringSlots) {
        SetStoreError();
        return placeholderText_;
    }
    auto* blk = static_cast<StringBlock*>(Block(kStringPool, b));
    if (!blk) return placeholderText_;
    // The free mark is masked off, so a freed slot still reads as its old text until it is reused.
    const uint32_t entry = blk->slots[slot] & ~kSlotFree;
    // The text must lie in the block and end with its terminator.
    if (slot >= blk->slotCount || !ValidSlotEntry(entry) ||
        UnitAt(blk, SlotOffset(entry))[SlotLength(entry) - 1] != L'\0') {
        SetStoreError();
        return placeholderText_;
    }
    // Points into the shared block: a text needed after its slot may be freed and reused has to be
    // copied.
    return UnitAt(blk, SlotOffset(entry));
}

// ----------------------------------------------------------------- lists

StoreItem* cStoreCore::WalkItem(int32_t index, WalkCache& cache) {
    const int block = ItemBlockOf(index), slot = ItemSlotOf(index);
    // Neighbouring records often share a block, and for those the range checks and the view lookup
    // in GetItem are skipped.
    if (block == cache.block && slot < kItemsPerBlock) return &cache.view->items[slot];
    StoreItem* item = GetItem(index);
    // The placeholder lies outside the pool, so no block address can be worked out from it.
    if (item != &placeholderItem_ && slot < kItemsPerBlock) {
        cache.block = block;
        // Stepping back `slot` records gives the start of the block, which needs the items to be
        // its first member.
        cache.view = reinterpret_cast<ItemBlock*>(reinterpret_cast<char*>(item) - slot * sizeof(StoreItem));
    }
    return item;
}

StoreItem* cStoreCore::WalkNext(StoreItem* record) {
    return record->next < 0 ? nullptr : GetItem(record->next);
}

void cStoreCore::ListAppend(StoreList* list, StoreItem* record, int32_t index) {
    // -1 is what a failed allocation hands out: linking it would lose the list.
    if (!record || index < 0) return;
    // The record's own next is not set here: it must already be -1, as AllocItem leaves it, or the
    // chain would run on past the new tail.
    if (list->first < 0) {
        list->first = index;
        list->count = 1;
    } else {
        if (StoreItem* last = GetItem(list->last)) last->next = index;
        list->count += 1;
    }
    list->last = index;
}

void cStoreCore::ListInsertAt(StoreList* list, int position, StoreItem* record, int32_t index) {
    if (!record || index < 0) return;
    // An empty list takes the record whatever position was asked for.
    if (list->first < 0) {
        list->first = list->last = index;
        list->count = 1;
        record->next = kNone;
        return;
    }
    const int count = WalkLimit(list);
    // A position equal to the count appends. One beyond it leaves the list as it was, and the
    // record remains the caller's to free.
    if (position < 0 || position > count) return;
    if (position == 0) {
        record->next = list->first;
        list->first = index;
    } else if (count == 1 || position == count) {
        record->next = kNone;
        // In a list of one the first record is also the last, so it is reached through the head.
        if (StoreItem* last = GetItem(count == 1 ? list->first : list->last)) last->next = index;
        list->last = index;
    } else {
        StoreItem* previous = GetItem(list->first);
        // Stops at the record before the position: for position 2 it takes one step, to record 1,
        // and the new record goes in after that.
        for (int i = 1; i < position && previous; ++i) previous = WalkNext(previous);
        if (!previous) return;
        record->next = previous->next;
        previous->next = index;
    }
    list->count = count + 1;
}

StoreItem* cStoreCore::ListAt(StoreList* list, int position, int32_t* index) {
    if (index) *index = kNone;
    if (position < 0 || position >= WalkLimit(list)) return nullptr;
    int32_t at = list->first;
    StoreItem* record = GetItem(at);
    // A chain shorter than its count ends the loop, since GetItem gives null for -1, and the
    // caller gets null.
    for (int i = 0; i < position && record; ++i) {
        at = record->next;
        record = GetItem(at);
    }
    if (record && index) *index = at;
    return record;
}

// Returns the first match when an id occurs twice. The walk ends at the count or at the end of the
// chain, whichever comes first.
StoreItem* cStoreCore::ListFind(StoreList* list, int32_t id, int32_t* index) {
    if (index) *index = kNone;
    const int limit = WalkLimit(list);
    int32_t at = list->first;
    WalkCache cache;
    for (int i = 0; i < limit && at >= 0; ++i) {
        StoreItem* record = WalkItem(at, cache);
        if (record->id == id) {
            if (index) *index = at;
            return record;
        }
        at = record->next;
    }
    return nullptr;
}

int cStoreCore::ListIndexOf(StoreList* list, int32_t id) {
    const int limit = WalkLimit(list);
    int32_t at = list->first;
    WalkCache cache;
    for (int i = 0; i < limit && at >= 0; ++i) {
        StoreItem* record = WalkItem(at, cache);
        if (record->id == id) return i;
        at = record->next;
    }
    return -1;
}

namespace {

// Unlinks `record` (at `index`) that follows `previous` (null: it is first).
int32_t Unlink(StoreList* list, StoreItem* previous, int32_t previousIndex, StoreItem* record, int32_t index) {
    if (previous) previous->next = record->next;
    else list->first = record->next;
    // Removing the tail makes the record before it the new tail. For a lone record that is -1, so
    // first and last both become -1 and the list is empty.
    if (list->last == index) list->last = previousIndex;
    list->count -= 1;
    // The record is taken out but not freed: the caller gets its index and either links it
    // elsewhere or frees it.
    record->next = kNone;
    return index;
}

}  // namespace

int32_t cStoreCore::ListRemoveAt(StoreList* list, int position) {
    const int limit = WalkLimit(list);
    if (position < 0 || position >= limit) return kNone;
    StoreItem* previous = nullptr;
    int32_t previousIndex = kNone, at = list->first;
    // Needs no limit of its own, as the position is already below it; a chain that breaks off
    // earlier gives -1.
    for (int i = 0; at >= 0; ++i) {
        StoreItem* record = GetItem(at);
        if (i == position) return Unlink(list, previous, previousIndex, record, at);
        previous = record, previousIndex = at, at = record->next;
    }
    return kNone;
}

int32_t cStoreCore::ListRemove(StoreList* list, int32_t id) {
    const int limit = WalkLimit(list);
    // The links run forward, so the record before is carried along for Unlink to join over the
    // gap.
    StoreItem* previous = nullptr;
    int32_t previousIndex = kNone, at = list->first;
    for (int i = 0; i < limit && at >= 0; ++i) {
        StoreItem* record = GetItem(at);
        if (record->id == id) return Unlink(list, previous, previousIndex, record, at);
        previous = record, previousIndex = at, at = record->next;
    }
    return kNone;
}

// Steps back with a wrap from first to last: with ids 5, 7 and 9, the one before 7 is 5 and the
// one before 5 is 9. An id not in the list gives 0.
int32_t cStoreCore::ListPrevId(StoreList* list, int32_t id) {
    const int limit = WalkLimit(list);
    // With fewer than two records there is nowhere to go, so the id comes back without a check
    // that it is in the list.
    if (limit < 2) return id;
    StoreItem* previous = GetItem(list->first);
    if (!previous) return 0;
    if (previous->id == id) {
        StoreItem* last = GetItem(list->last);
        return last ? last->id : 0;
    }
    for (int i = 1; i < limit; ++i) {
        StoreItem* record = WalkNext(previous);
        if (!record) break;
        if (record->id == id) return previous->id;
        previous = record;
    }
    return 0;
}

int32_t cStoreCore::ListNextId(StoreList* list, int32_t id) {
    const int limit = WalkLimit(list);
    if (limit < 2) return id;
    int32_t at = list->first;
    for (int i = 0; i < limit && at >= 0; ++i) {
        StoreItem* record = GetItem(at);
        if (record->id == id) {
            // Wraps from the tail to the head, so after 9 in 5, 7, 9 comes 5. The stored tail and
            // a missing next both count as the end, in case the two disagree.
            StoreItem* after = (at == list->last || record->next < 0) ? GetItem(list->first) : GetItem(record->next);
            return after ? after->id : 0;
        }
        at = record->next;
    }
    return 0;
}
