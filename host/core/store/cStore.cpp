/*
 * Creates, opens and unmaps the named shared memory blocks that the store's core works in. Create
 * and Open tear down earlier mappings, map the main block and bind it; from then on the core asks
 * for pool blocks through MapBlock and CreateBlock. Each pool block has a Pair whose published
 * pointer is read without a lock, while mapping and unmapping run under mapLock_. Both sides must
 * build the same names, since a block is found by name alone.
 */
#include "cStore.h"

#include <cstring>
#include <cwchar>

#include "EventRecorder.h"
#include "StoreLock.h"

namespace store {

// Instance 0, link block 3 and the name Main give mzkbl03Main. The buffer fits the longest case: 5
// prefix characters, two numbers of up to 11, 260 of the name and the terminator make 288 of 300.
std::wstring BlockName(const wchar_t* prefix, int instanceIndex, int block, const wchar_t* instanceName) {
    wchar_t name[kMaxNameChars + 40];
    swprintf(name, sizeof name / sizeof name[0], L"%ls%d%d%.*ls", prefix, instanceIndex, block, kMaxNameChars,
             instanceName ? instanceName : L"");
    return name;
}

}  // namespace store

namespace {

using namespace store;

const wchar_t* PrefixOf(cStoreCore::Pool pool) {
    switch (pool) {
    case cStoreCore::kLinkPool: return kLinkPrefix;
    case cStoreCore::kStringPool: return kStringPrefix;
    default: return kItemPrefix;
    }
}

// A view of at least `size` bytes, or empty: a mapping someone made smaller
// under our name must not be read past its end.
UniqueView MapWhole(HANDLE mapping, size_t size) {
    UniqueView view(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!view) return view;
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(view.get(), &info, sizeof info) != sizeof info || info.RegionSize < size) view.reset();
    return view;
}

// Opens an existing block by name and maps it whole; true when mapped.
bool OpenStoreBlock(const wchar_t* prefix, int instanceIndex, int block, const wchar_t* instanceName, size_t size,
                    UniqueHandle& mapping, UniqueView& view) {
    const std::wstring name = BlockName(prefix, instanceIndex, block, instanceName);
    UniqueHandle h(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!h) return false;
    UniqueView v = MapWhole(h.get(), size);
    if (!v) return false;
    // The out parameters change only here, after both steps worked; an early return closes the
    // local handle and leaves them as they were.
    mapping = std::move(h);
    view = std::move(v);
    return true;
}

// Acquire here pairs with release in Publish: a thread that sees the pointer also sees what was
// written to the block before it, such as the clearing in CreateBlock.
void* Load(void* volatile const* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void Publish(void* volatile* p, void* value) { __atomic_store_n(p, value, __ATOMIC_RELEASE); }

}  // namespace

cStore::cStore() = default;

cStore::~cStore() { Teardown(); }

cStore::Pair* cStore::Pairs(Pool pool) {
    switch (pool) {
    case kLinkPool: return linkPairs_;
    case kStringPool: return stringPairs_;
    default: return itemPairs_;
    }
}

const cStore::Pair* cStore::Pairs(Pool pool) const { return const_cast<cStore*>(this)->Pairs(pool); }

bool cStore::IsMapped(Pool pool, int block) const {
    if (block < 0 || block >= PoolMax(pool)) return false;
    return Load(&Pairs(pool)[block].published) != nullptr;
}

void cStore::SetNames(const wchar_t* instanceName, int instanceIndex) {
    instanceIndex_ = instanceIndex;
    wcsncpy(instanceName_, instanceName ? instanceName : L"", kMaxNameChars);
    // wcsncpy writes no terminator when the name has 260 characters or more.
    instanceName_[kMaxNameChars] = L'\0';
}

void* cStore::MapBlock(Pool pool, int block) {
    if (block < 0 || block >= PoolMax(pool)) return nullptr;
    Pair& pair = Pairs(pool)[block];
    if (void* view = Load(&pair.published)) return view;
    AcquireSRWLockExclusive(&mapLock_);
    // Checked again under the lock, as another thread may have mapped the block while this one
    // waited. A failure leaves the pair empty, so a later call tries again.
    void* view = Load(&pair.published);
    if (!view) {
        UniqueHandle mapping;
        UniqueView mapped;
        if (OpenStoreBlock(PrefixOf(pool), instanceIndex_, block, instanceName_, kBlockSize, mapping, mapped)) {
            pair.mapping = std::move(mapping);
            pair.view = std::move(mapped);
            view = pair.view.get();
            Publish(&pair.published, view);
        }
    }
    ReleaseSRWLockExclusive(&mapLock_);
    return view;
}

void* cStore::CreateBlock(Pool pool, int block) {
    if (block < 0 || block >= PoolMax(pool)) return nullptr;
    Pair& pair = Pairs(pool)[block];
    AcquireSRWLockExclusive(&mapLock_);
    void* view = Load(&pair.published);
    if (!view) {
        const std::wstring name = BlockName(PrefixOf(pool), instanceIndex_, block, instanceName_);
        UniqueHandle mapping(
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, name.c_str()));
        UniqueView mapped = mapping ? MapWhole(mapping.get(), kBlockSize) : UniqueView();
        if (mapped) {
            pair.mapping = std::move(mapping);
            pair.view = std::move(mapped);
            view = pair.view.get();
        } else {
            LogEventFormat(ActiveEventLog, kLogTag, 2, "ERR: %lx", GetLastError());
        }
    }
    if (view) {
        // CreateFileMappingW opens the mapping of that name if one still exists, and a view mapped
        // earlier is reused, so old contents are cleared in either case. AddBlock relies on the
        // zero counts.
        memset(view, 0, kBlockSize);
        Publish(&pair.published, view);
    }
    ReleaseSRWLockExclusive(&mapLock_);
    return view;
}

EngineSharedBlock* cStore::Create(const wchar_t* instanceName, int instanceIndex) {
    Teardown();
    SetNames(instanceName, instanceIndex);
    LogEventFormat(ActiveEventLog, kLogTag, 16, "%d", instanceIndex);

    const std::wstring name = BlockName(kMainPrefix, instanceIndex_, 0, instanceName_);
    UniqueHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, shared::kBlockSize, name.c_str()));
    // Read before another call can change it: success with ERROR_ALREADY_EXISTS means that the
    // handle is to a block that was there before.
    const bool existed = mapping && GetLastError() == ERROR_ALREADY_EXISTS;
    UniqueView view = mapping ? MapWhole(mapping.get(), shared::kBlockSize) : UniqueView();
    if (!view) {
        LogEventFormat(ActiveEventLog, kLogTag, 304, "%d", instanceIndex);
        return nullptr;
    }
    mainMapping_ = std::move(mapping);
    mainView_ = std::move(view);

    auto* block = static_cast<EngineSharedBlock*>(mainView_.get());
    // A block that another side still maps (a UI side beside an engine
    // being re-created) is in use: wait for its holds to end and start it
    // over as a whole, pools and lists together, so no head names a record
    // of a zeroed pool. The lock word is ours meanwhile and is not cleared.
    if (existed) storelock::LockExclusive(block);
    // For an existing block the clearing starts just past the lock word, which is held at this
    // point; for a new one it starts at 0.
    const size_t keep = existed ? sizeof block->storeLock : 0;
    memset(reinterpret_cast<uint8_t*>(block) + keep, 0, shared::kClearedOnCreate - keep);
    // A zeroed head would read as "first = record 0".
    for (auto list : kSharedLists) block->*list = {kNone, kNone, 0};
    // Bound before the pools grow, since AddBlock does nothing without a bound block.
    Bind(block);
    AddLinkBlock();
    AddStringBlock();
    AddItemBlock();
    if (existed) storelock::UnlockExclusive(block);
    LogEvent(kLogTag, 17, nullptr);
    return block;
}

EngineSharedBlock* cStore::Open(const wchar_t* instanceName, int instanceIndex) {
    Teardown();
    LogEventFormat(ActiveEventLog, kLogTag, 22, "%d", instanceIndex);
    SetNames(instanceName, instanceIndex);
    if (!OpenStoreBlock(kMainPrefix, instanceIndex_, 0, instanceName_, shared::kBlockSize, mainMapping_,
                        mainView_)) {
        LogEventFormat(ActiveEventLog, kLogTag, 305, "%d", instanceIndex);
        return nullptr;
    }
    auto* block = static_cast<EngineSharedBlock*>(mainView_.get());
    Bind(block);
    __atomic_exchange_n(&block->reopenFlag, 0, __ATOMIC_SEQ_CST);
    // A pool block that cannot be mapped sets the store error but does not make Open fail.
    MapAllBlocks();
    LogEvent(kLogTag, 23, nullptr);
    return block;
}

void cStore::MapAllBlocks() {
    for (Pool pool : {kLinkPool, kStringPool, kItemPool}) {
        const int count = PoolCount(pool);
        for (int b = 0; b < count; ++b)
            if (!MapBlock(pool, b)) SetStoreError();
    }
}

void cStore::Reopen() {
    EngineSharedBlock* block = shared();
    // The flag is cleared before the blocks are mapped: a block added in
    // between sets it again and is mapped by the next round.
    if (!block || __atomic_exchange_n(&block->reopenFlag, 0, __ATOMIC_SEQ_CST) == 0) return;
    MapAllBlocks();
}

void cStore::Teardown() {
    // Unbinding comes first: it drops the core's cached views, which would otherwise point into
    // memory unmapped below. Pointers to records or texts that callers still hold become invalid
    // here as well.
    Unbind();
    AcquireSRWLockExclusive(&mapLock_);
    for (Pool pool : {kLinkPool, kStringPool, kItemPool}) {
        Pair* pairs = Pairs(pool);
        for (int b = 0; b < PoolMax(pool); ++b) {
            // The pointer is withdrawn before the view it names is unmapped.
            Publish(&pairs[b].published, nullptr);
            pairs[b].view.reset();
            pairs[b].mapping.reset();
        }
    }
    ReleaseSRWLockExclusive(&mapLock_);
    mainView_.reset();
    mainMapping_.reset();
}

void cStore::Close() {
    LogEvent(kLogTag, 25, nullptr);
    Teardown();
    LogEvent(kLogTag, 26, nullptr);
}

void cStore::Destroy() {
    // The counts are read while the main block is still mapped; Teardown unmaps it.
    if (EngineSharedBlock* block = shared())
        LogEventFormat(ActiveEventLog, kLogTag, 18, "%d %d %d %d", instanceIndex_, block->linkBlockCount,
                       block->itemBlockCount, block->stringBlockCount);
    Teardown();
}
