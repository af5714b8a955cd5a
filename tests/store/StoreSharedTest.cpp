// The store over named shared memory: creator and opener sides in one
// process and in two.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "EventRecorder.h"
#include "Handles.h"
#include "TestSupport.h"
#include "StoreLock.h"
#include "cStore.h"

namespace {

using namespace store;

// Drives cStore from both ends of named shared memory, first within one process and then with
// child processes. The fixture gives a test its own instance name and event log, so block names
// stay apart and logged codes can be compared exactly. One side creates or grows the pools, the
// other picks up new blocks through Reopen or on first access, and the tests compare what both
// see. Where a child grows the store, named events set the order: it signals that its change is
// made, then keeps its views until the parent has mapped the blocks.
bool Exists(const std::wstring& name) {
    // The probe's own handle closes on return, so asking does not keep a block alive.
    UniqueHandle h(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    return static_cast<bool>(h);
}

// Manual reset and initially unset: a signal sent before the other side starts to wait is not
// lost.
UniqueHandle Event(const std::wstring& name) { return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, name.c_str())); }

// The parts are joined without separator or padding: index 0, block 3 and instance A end a link
// name in "03A", and block 4095 with index 0 and instance x gives "04095x".
struct NameCase {
    const wchar_t* prefix;
    int index, block;
    const wchar_t* instance;
    const wchar_t* expected;
};

class StoreBlockName : public testing::TestWithParam<NameCase> {};

TEST_P(StoreBlockName, Formats) {
    const NameCase& c = GetParam();
    EXPECT_EQ(BlockName(c.prefix, c.index, c.block, c.instance), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreBlockName,
                         testing::Values(NameCase{kLinkPrefix, 0, 3, L"A", L"mzkbl03A"},
                                         NameCase{kMainPrefix, 2, 0, L"inst", L"mzkbm20inst"},
                                         NameCase{kItemPrefix, 1, 12, L"", L"mzkbi112"},
                                         NameCase{kStringPrefix, 0, 4095, L"x", L"mzkbs04095x"}));

// Shared setup for the store tests. The log is a member, so records can still be read after a
// store in an inner scope is gone.
class SharedStore : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"log")));
        // The active log is a global pointer into this fixture, so it must be set before a store
        // is used.
        ActiveEventLog = log_.log();
        ProcessRole = 2;
        instance_ = ts::UniqueName(L"inst");
    }
    // Cleared before log_ is destroyed, or the global would point at a dead log.
    void TearDown() override { ActiveEventLog = nullptr; }
    // Index 0 matches the second argument the tests pass to Create and Open; another index would
    // name different blocks.
    std::wstring Name(const wchar_t* prefix, int block) const { return BlockName(prefix, 0, block, instance_.c_str()); }
    // Codes in the order Decode returns them, so a test can compare the whole sequence at once.
    std::vector<int> Codes() {
        std::vector<int> codes;
        for (auto& r : log_.Decode()) codes.push_back(r.code);
        return codes;
    }
    tb::CallerLog log_;
    std::wstring instance_;
};

TEST_F(SharedStore, TheCreatorMakesTheMainBlockAndOneBlockPerPool) {
    {
        cStore creator;
        EngineSharedBlock* b = creator.Create(instance_.c_str(), 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->linkBlockCount, 1);
        EXPECT_EQ(b->stringBlockCount, 1);
        EXPECT_EQ(b->itemBlockCount, 1);
        // The heads are reached through pointers to members, so one loop covers the lists named in
        // kSharedLists.
        for (auto list : kSharedLists) {
            EXPECT_EQ((b->*list).first, kNone);
            EXPECT_EQ((b->*list).last, kNone);
            EXPECT_EQ((b->*list).count, 0);
        }
        for (const wchar_t* p : {kMainPrefix, kLinkPrefix, kStringPrefix, kItemPrefix}) EXPECT_TRUE(Exists(Name(p, 0)));
        // Block 1 of a pool must not exist yet: pools start with one block and grow on demand.
        EXPECT_FALSE(Exists(Name(kLinkPrefix, 1)));
        creator.Destroy();
        // The names vanish because no other handle or view holds the blocks. From here on b must
        // not be used.
        for (const wchar_t* p : {kMainPrefix, kLinkPrefix, kStringPrefix, kItemPrefix}) EXPECT_FALSE(Exists(Name(p, 0)));
    }
    auto records = log_.Decode();
    // Exactly three records also shows that neither Destroy nor the destructor logged anything.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].code, 16);
    EXPECT_EQ(records[0].text, "0");
    EXPECT_EQ(records[1].code, 17);
    EXPECT_EQ(records[2].code, 18);
    EXPECT_EQ(records[2].text, "0 1 1 1");
    for (auto& r : records) EXPECT_EQ(r.tag, 21);
}

TEST_F(SharedStore, ASecondCreatorClearsOnlyTheFirst64KB) {
    cStore first;
    EngineSharedBlock* a = first.Create(instance_.c_str(), 0);
    ASSERT_NE(a, nullptr);
    // Marks on both sides of the 64 KB border: the first three fields must be reset by the second
    // creator, the last two must survive.
    a->viewOption = 5;
    a->lastFolder[100] = L'x';
    a->itemList = {3, 4, 2};
    a->playlistHeader.type = PLT_TREE;
    a->statusText[0] = L's';
    // The first store is still alive, so the second Create meets the existing block with these
    // values in it, not a fresh zeroed one.
    cStore second;
    EngineSharedBlock* b = second.Create(instance_.c_str(), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->viewOption, 0);
    EXPECT_EQ(b->lastFolder[100], L'\0');
    EXPECT_EQ(b->itemList.count, 0) << "heads start over with the pools they point into";
    // kNone is negative, so zeroing the memory is not enough to make a list empty; the heads have
    // to be set to kNone afterwards.
    EXPECT_EQ(b->itemList.first, kNone);
    EXPECT_EQ(b->playlistHeader.type, PLT_TREE);
    EXPECT_EQ(b->statusText[0], L's');
    EXPECT_EQ(b->linkBlockCount, 1);
}

TEST_F(SharedStore, AMainBlockThatIsTooSmallIsRefused) {
    // A mapping of 4096 bytes takes the main block's name first. The handle must stay open for the
    // whole test, or the name would be free again.
    UniqueHandle squatter(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, Name(kMainPrefix, 0).c_str()));
    ASSERT_TRUE(squatter);
    cStore creator;
    EXPECT_EQ(creator.Create(instance_.c_str(), 0), nullptr);
    cStore opener;
    EXPECT_EQ(opener.Open(instance_.c_str(), 0), nullptr);
    const auto codes = Codes();
    // Create logs 16 and then 304, Open logs 22 and then 305. Code 17, which a successful Create
    // logs next, must not appear.
    EXPECT_EQ(codes, (std::vector<int>{16, 304, 22, 305}));
}

TEST_F(SharedStore, OpeningAMissingStoreGivesNull) {
    cStore opener;
    EXPECT_EQ(opener.Open(instance_.c_str(), 0), nullptr);
    // Close is allowed after a failed Open and still logs its pair, 25 and 26.
    opener.Close();
    EXPECT_EQ(Codes(), (std::vector<int>{22, 305, 25, 26}));
}

TEST_F(SharedStore, AMissingOrSmallPoolBlockSetsStoreError) {
    cStore creator;
    EngineSharedBlock* b = creator.Create(instance_.c_str(), 0);
    ASSERT_NE(b, nullptr);
    // Created under the name of item block 1 before the store needs it, so the store will find a
    // block of the wrong size there.
    UniqueHandle small(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, Name(kItemPrefix, 1).c_str()));
    // Raising the count by hand makes the store treat blocks 1 and 2 as present, so GetItem goes
    // on to try to map them.
    b->itemBlockCount = 3;  // block 1 is too small, block 2 does not exist
    for (int block : {1, 2}) {
        // Reset in each round, so that block 2 has to raise the error itself and cannot pass on
        // what block 1 left behind.
        b->storeError = 0;
        StoreItem* p = creator.GetItem(ItemIndex(block, 0));
        // A failed mapping still yields a record, whose next is kNone. Callers can read it and a
        // list walk ends there; storeError is what tells them it is not real data.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->next, kNone);
        EXPECT_EQ(b->storeError, 1) << block;
        EXPECT_FALSE(creator.IsMapped(cStoreCore::kItemPool, block));
    }
}

TEST_F(SharedStore, ThreadsMappingOneBlockAtOnceShareOneView) {
    cStore creator;
    EngineSharedBlock* b = creator.Create(instance_.c_str(), 0);
    ASSERT_NE(b, nullptr);
    cStore opener;
    // Opened while the pool has one block, so blocks 1 to 5 cannot be mapped here yet and are left
    // for the threads to map.
    ASSERT_NE(opener.Open(instance_.c_str(), 0), nullptr);
    constexpr int kBlocks = 6, kThreads = 8;
    // Five full blocks and one record more: the last allocation opens block 5, which makes six
    // blocks.
    for (int i = 0; i < (kBlocks - 1) * kItemsPerBlock + 1; ++i) creator.AllocItem(nullptr);
    ASSERT_EQ(b->itemBlockCount, kBlocks);
    std::atomic<int> go{0};
    // A thread writes only to its own row, so the results need no lock; they are read after the
    // threads have ended.
    StoreItem* seen[kThreads][kBlocks] = {};
    std::vector<UniqueHandle> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(ts::StartThread([&, t] {
            go.fetch_add(1);
            // A spinning start line: no thread goes on until all eight have arrived, which makes
            // their first accesses overlap.
            while (go.load() < kThreads) {
            }
            for (int k = 0; k < kBlocks; ++k) {
                // Thread t starts at block t modulo 6, so threads 0 and 6 both begin at block 0
                // and threads 1 and 7 at block 1, while the others spread out.
                const int block = (k + t) % kBlocks;
                // Only the address matters here. Slot 1 of block 5 was not allocated, yet its
                // address is still inside the block.
                seen[t][block] = opener.GetItem(ItemIndex(block, 1));
            }
        }));
    for (auto& h : threads) ASSERT_EQ(WaitForSingleObject(h.get(), 10000), WAIT_OBJECT_0);
    for (int k = 0; k < kBlocks; ++k) {
        ASSERT_NE(seen[0][k], nullptr);
        // Two views of one block would have different addresses, so equal pointers show that the
        // racing threads ended up with a single view.
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][k], seen[0][k]) << "block " << k;
        MEMORY_BASIC_INFORMATION info;
        ASSERT_EQ(VirtualQuery(seen[0][k], &info, sizeof info), sizeof info);
        // Tells a real view from the record that GetItem hands out when mapping fails: that one
        // could be equal in all threads too.
        EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_MAPPED));
    }
    EXPECT_EQ(b->storeError, 0);
}

// ---------------------------------------------------------- two processes

// The opener side in a second process: it reads what the creator stored,
// grows the link and string pools, and stays until the creator has mapped
// the new blocks (a block lives only while some process maps it).
TS_CHILD(store_opener) {
    const std::wstring instance = args.at(0);
    // The handles carry only the right they need: this one may be set, the next one may be waited
    // on.
    UniqueHandle done(OpenEventW(EVENT_MODIFY_STATE, FALSE, args.at(1).c_str()));
    UniqueHandle leave(OpenEventW(SYNCHRONIZE, FALSE, args.at(2).c_str()));
    cStore opener;
    EngineSharedBlock* b = opener.Open(instance.c_str(), 0);
    // The exit code tells the parent which step failed: 2 for setup, 3 for a flag already raised,
    // 4 to 7 for the steps below.
    if (!b || !done || !leave) return 2;
    if (b->reopenFlag != 0) return 3;
    int code = 0;
    {
        storelock::ExclusiveGuard lock(b);
        StoreItem* item = opener.ListFind(&b->itemList, 7, nullptr);
        if (!item || wcscmp(opener.GetString(item->text), L"hello") != 0) code = 4;
        int32_t index = 0;
        for (int i = 0; i < 2 && code == 0; ++i)  // the second opens block 1
            if (!opener.AllocLink(&index)) code = 5;
        // The creator took all links of block 0 but one. The first allocation here takes that one,
        // so the second must be slot 0 of block 1.
        if (code == 0 && index != LinkIndex(1, 0)) code = 6;
        if (code == 0) opener.GetLink(index)->count = 3;
        // "hello" already holds one slot of block 0. Equal texts get a slot each, so kStringSlots
        // more fill that block and put the last one in slot 0 of block 1.
        for (int i = 0; i < kStringSlots && code == 0; ++i)
            if (opener.AddString(L"from the opener") < 0) code = 7;
        int32_t child;
        StoreItem* added = opener.AllocItem(&child);
        added->id = 8;
        added->text = opener.AddString(L"child");
        // The list is linked by index, not by pointer, because the two processes map the blocks at
        // addresses of their own.
        opener.ListAppend(&b->itemList, added, child);
    }
    // Set after the guard's scope has ended, so the parent does not wake up only to wait for the
    // lock.
    SetEvent(done.get());
    // The time limit lets the child end by itself if the parent fails before it sets the event.
    WaitForSingleObject(leave.get(), 30000);
    opener.Close();
    return code;
}

TEST_F(SharedStore, AnOpenerInASecondProcessSharesAndGrowsTheStore) {
    cStore creator;
    EngineSharedBlock* b = creator.Create(instance_.c_str(), 0);
    ASSERT_NE(b, nullptr);
    int32_t index;
    StoreItem* item = creator.AllocItem(&index);
    item->id = 7;
    item->text = creator.AddString(L"hello");
    creator.ListAppend(&b->itemList, item, index);
    for (int i = 0; i < kLinksPerBlock - 1; ++i) creator.AllocLink(nullptr);  // the child's first fills block 0

    const std::wstring done = ts::UniqueName(L"done"), leave = ts::UniqueName(L"leave");
    UniqueHandle doneEvent = Event(done), leaveEvent = Event(leave);
    UniqueHandle child(ts::StartChild("store_opener", {instance_, done, leave}));
    ASSERT_TRUE(child);
    // Waiting on the process as well ends the wait at once if the child fails early. If both are
    // signalled the lower index wins, so a finished child that set the event still counts as done.
    HANDLE waits[] = {doneEvent.get(), child.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0) << "the opener ended early";

    storelock::LockShared(b);
    EXPECT_EQ(b->reopenFlag, 1);
    EXPECT_EQ(b->linkBlockCount, 2);
    EXPECT_EQ(b->stringBlockCount, 2);
    // Growth in the child raises the flag but maps nothing here; the new block stays unmapped
    // until Reopen or a first access.
    EXPECT_FALSE(creator.IsMapped(cStoreCore::kLinkPool, 1));
    creator.Reopen();
    // Reopen takes the announcement back once the blocks are mapped. The checks run under the
    // shared lock, so the child cannot grow the pools in between.
    EXPECT_EQ(b->reopenFlag, 0);
    EXPECT_TRUE(creator.IsMapped(cStoreCore::kLinkPool, 1));
    EXPECT_TRUE(creator.IsMapped(cStoreCore::kStringPool, 1));
    EXPECT_EQ(creator.GetLink(LinkIndex(1, 0))->count, 3);
    StoreItem* added = creator.ListFind(&b->itemList, 8, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(creator.GetString(added->text), L"child");
    EXPECT_STREQ(creator.GetString(StringIndex(1, 0)), L"from the opener");
    EXPECT_EQ(b->storeError, 0);
    storelock::UnlockShared(b);

    SetEvent(leaveEvent.get());
    ASSERT_EQ(WaitForSingleObject(child.get(), 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.get(), &code);
    EXPECT_EQ(code, 0u);
    // The creator's own view now keeps the block alive, although the process that made it has
    // gone.
    EXPECT_STREQ(creator.GetString(StringIndex(1, 0)), L"from the opener") << "still mapped here after it left";
}

// The other side's new block is also mapped lazily on its first access.
TS_CHILD(store_grower) {
    cStore opener;
    EngineSharedBlock* b = opener.Open(args.at(0).c_str(), 0);
    UniqueHandle done(OpenEventW(EVENT_MODIFY_STATE, FALSE, args.at(1).c_str()));
    UniqueHandle leave(OpenEventW(SYNCHRONIZE, FALSE, args.at(2).c_str()));
    if (!b || !done || !leave) return 2;
    storelock::LockExclusive(b);
    for (int i = 0; i <= kItemsPerBlock; ++i) opener.AllocItem(nullptr)->id = 1000 + i;  // the last opens block 1
    storelock::UnlockExclusive(b);
    SetEvent(done.get());
    WaitForSingleObject(leave.get(), 30000);
    // storeError is read before the locals are destroyed, so the store is still open at this
    // point.
    return b->storeError ? 3 : 0;
}

TEST_F(SharedStore, ABlockTheOtherSideAddedIsMappedOnFirstAccess) {
    cStore creator;
    EngineSharedBlock* b = creator.Create(instance_.c_str(), 0);
    ASSERT_NE(b, nullptr);
    const std::wstring done = ts::UniqueName(L"done"), leave = ts::UniqueName(L"leave");
    UniqueHandle doneEvent = Event(done), leaveEvent = Event(leave);
    UniqueHandle child(ts::StartChild("store_grower", {instance_, done, leave}));
    ASSERT_TRUE(child);
    HANDLE waits[] = {doneEvent.get(), child.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0);
    {
        storelock::SharedGuard lock(b);
        EXPECT_EQ(b->itemBlockCount, 2);
        // No Reopen is called, so GetItem itself has to map block 1. The child numbered its
        // records from 1000, and the one after kItemsPerBlock others is slot 0 of that block.
        EXPECT_EQ(creator.GetItem(ItemIndex(1, 0))->id, 1000 + kItemsPerBlock);
        EXPECT_TRUE(creator.IsMapped(cStoreCore::kItemPool, 1));
        EXPECT_EQ(b->storeError, 0);
    }
    SetEvent(leaveEvent.get());
    ASSERT_EQ(WaitForSingleObject(child.get(), 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.get(), &code);
    EXPECT_EQ(code, 0u);
}

}  // namespace

namespace {

// Walks every list head of the block through the store; false when a head
// or a chain names a record that is not in use.
bool EveryListWalks(cStoreCore& store, EngineSharedBlock* b) {
    for (auto list : kSharedLists) {
        const StoreList& l = b->*list;
        // A count of 0 and a negative first index must go together; one without the other means
        // the head was only half reset.
        if (l.count < 0 || (l.count == 0) != (l.first < 0)) return false;
        int32_t at = l.first;
        // Bounded by the count, so a chain that loops cannot hang the walk. With count 2 and three
        // linked records, at still names the third afterwards and the check below fails.
        for (int n = 0; n < l.count; ++n) {
            StoreItem* r = store.GetItem(at);
            if (!r || r->id < 0) return false;
            at = r->next;
        }
        if (at != kNone) return false;
    }
    // GetItem returns a record even for a block it cannot map, so a bad index may show only in
    // storeError.
    return b->storeError == 0;
}

}  // namespace

// An engine re-created while the other side maps the block (and reads it):
// the creator waits for the reader, resets heads and pools together and
// leaves the reader's hold to end cleanly.
TEST_F(SharedStore, ACreatorOverABlockInUseWaitsForItsReaderAndStartsOverWhole) {
    cStore first;
    EngineSharedBlock* a = first.Create(instance_.c_str(), 0);
    ASSERT_NE(a, nullptr);
    for (int id = 1; id <= 3; ++id) {
        int32_t index;
        StoreItem* r = first.AllocItem(&index);
        r->id = id;
        r->text = first.AddString(L"item");
        first.ListAppend(&a->itemList, r, index);
    }
    cStore opener;
    EngineSharedBlock* b = opener.Open(instance_.c_str(), 0);
    ASSERT_NE(b, nullptr);
    // The opener's views keep the blocks and their old contents, so the next Create finds three
    // items still listed.
    first.Destroy();  // the old engine is gone; the opener keeps the block

    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> reading{false};
    UniqueHandle reader(ts::StartThread([&] {
        WaitForSingleObject(go.get(), INFINITE);
        storelock::LockShared(b);
        reading = true;
        WaitForSingleObject(release.get(), 30000);
        storelock::UnlockShared(b);
    }));
    SetEvent(go.get());
    while (!reading) Sleep(1);

    cStore second;
    std::atomic<EngineSharedBlock*> created{nullptr};
    UniqueHandle creator(ts::StartThread([&] { created = second.Create(instance_.c_str(), 0); }));
    // Create has to be waiting for the reader's hold. A timeout is the wanted result here, and
    // created is still null.
    EXPECT_EQ(WaitForSingleObject(creator.get(), 200), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the creator cleared a block while it was being read";
    SetEvent(release.get());
    ASSERT_EQ(WaitForSingleObject(reader.get(), 30000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(creator.get(), 30000), WAIT_OBJECT_0);
    EngineSharedBlock* c = created;
    ASSERT_NE(c, nullptr);
    // A reader's release subtracts 2. Had Create zeroed the word during the hold, the release
    // would have left it at -2.
    ASSERT_EQ(c->storeLock, 0) << "the reader's release must not drive the word below 0";
    EXPECT_TRUE(EveryListWalks(second, c));
    // The opener was not reopened: the views it already had must show the new, consistent heads.
    EXPECT_TRUE(EveryListWalks(opener, b));
    // The store works on: a list built now reads back on both sides.
    storelock::ExclusiveGuard lock(c);
    int32_t index;
    StoreItem* r = second.AllocItem(&index);
    r->id = 9;
    r->text = second.AddString(L"after");
    second.ListAppend(&c->itemList, r, index);
    // Adds and frees a string, so the reset pool is also tried in the other direction.
    second.FreeString(second.AddString(L"scratch"));
    // b and c are two views of one block, so the guard taken through c covers this read through b
    // as well.
    StoreItem* seen = opener.ListFind(&b->itemList, 9, nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(opener.GetString(seen->text), L"after");
    EXPECT_EQ(c->storeError, 0);
}

// A process that dies holding the store lock: the other side takes back
// what it held instead of waiting for ever, and a live holder keeps it.
TS_CHILD(lock_holder) {
    cStore opener;
    EngineSharedBlock* b = opener.Open(args.at(0).c_str(), 0);
    UniqueHandle held(OpenEventW(EVENT_MODIFY_STATE, FALSE, args.at(1).c_str()));
    if (!b || !held) return 2;
    // "w" leaves the word at 1. Otherwise two shared holds leave it at 4, so recovery must take
    // back both and not just one step of 2.
    if (args.at(2) == L"w") {
        storelock::LockExclusive(b);
    } else {
        storelock::LockShared(b);
        storelock::LockShared(b);
    }
    // Signalled once the lock is held, so the parent can rely on a nonzero word.
    SetEvent(held.get());
    Sleep(INFINITE);  // killed by the test
    return 0;
}

// SharedStore already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DeadHolder : public SharedStore, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(DeadHolder, IsTakenBackByAWaiter) {
    // Left mapped if the waiter never gets the lock: it still spins on the block.
    auto* creator = new cStore;
    EngineSharedBlock* b = creator->Create(instance_.c_str(), 0);
    ASSERT_NE(b, nullptr);
    {
        storelock::SharedGuard mine(b);  // this process's field comes first
    }
    const std::wstring held = ts::UniqueName(L"held");
    UniqueHandle heldEvent = Event(held);
    UniqueHandle child(ts::StartChild("lock_holder", {instance_, held, GetParam()}));
    ASSERT_TRUE(child);
    // The child sleeps for ever, so a failed ASSERT that returns early must still kill it.
    // Declared after child, it runs while that handle is open.
    struct KillOnExit {
        HANDLE process;
        ~KillOnExit() { TerminateProcess(process, 1); }
    } killer{child.get()};
    HANDLE waits[] = {heldEvent.get(), child.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0);
    ASSERT_NE(b->storeLock, 0);

    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> entered{0};
    // Takes the lock in both modes, one after the other: the word must be fully usable after
    // recovery, not just free for one writer.
    UniqueHandle writer(ts::StartThread([&] {
        WaitForSingleObject(go.get(), INFINITE);
        storelock::LockExclusive(b);
        entered = 1;
        storelock::UnlockExclusive(b);
        storelock::LockShared(b);
        entered = 2;
        storelock::UnlockShared(b);
    }));
    SetEvent(go.get());
    EXPECT_EQ(WaitForSingleObject(writer.get(), 300), static_cast<DWORD>(WAIT_TIMEOUT))
        << "a live holder's lock was taken";
    EXPECT_EQ(entered, 0);

    ASSERT_TRUE(TerminateProcess(child.get(), 9));
    // Waits for the process to be really gone, as termination is only requested by the call above.
    ASSERT_EQ(WaitForSingleObject(child.get(), 30000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(writer.get(), 30000), WAIT_OBJECT_0) << "the dead holder's lock hangs";
    // Ownership is taken only now that the writer thread has ended and no longer touches the
    // block.
    std::unique_ptr<cStore> owned(creator);
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(b->storeLock, 0);
    int recovered = 0;
    for (auto& r : log_.Decode()) recovered += r.tag == 21 && r.code == 360;
    // Exactly one recovery record: two dead shared holds are taken back in one go, and the later
    // LockShared finds nothing left to recover.
    EXPECT_EQ(recovered, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, DeadHolder, testing::Values(L"w", L"r"));

// A block announced while Reopen maps the others keeps its announcement.
class HookedStore : public cStore {
public:
    // Called just before a block is mapped, which lets a test step in at a fixed point of Reopen
    // without a second thread. It may be empty.
    std::function<void(Pool, int)> onMap;

protected:
    void* MapBlock(Pool pool, int block) override {
        if (onMap) onMap(pool, block);
        return cStore::MapBlock(pool, block);
    }
};

TEST_F(SharedStore, ABlockAddedWhileReopenMapsIsNotLost) {
    cStore creator;
    EngineSharedBlock* a = creator.Create(instance_.c_str(), 0);
    ASSERT_NE(a, nullptr);
    HookedStore opener;
    ASSERT_NE(opener.Open(instance_.c_str(), 0), nullptr);
    for (int i = 0; i <= kItemsPerBlock; ++i) creator.AllocItem(nullptr)->id = 1;  // item block 1
    ASSERT_EQ(a->reopenFlag, 1);
    bool added = false;
    opener.onMap = [&](cStoreCore::Pool pool, int block) {
        // The creator adds item block 2 just as the opener maps block 1.
        if (added || pool != cStoreCore::kItemPool || block != 1) return;
        // Set before allocating, so the hook acts once even if it is entered again.
        added = true;
        // Block 1 holds one record already. These allocations fill the rest of it and the last one
        // opens block 2, raising the block count from 2 to 3.
        for (int i = 0; i < kItemsPerBlock; ++i) creator.AllocItem(nullptr)->id = 2;
    };
    opener.Reopen();
    ASSERT_TRUE(added);
    ASSERT_EQ(a->itemBlockCount, 3);
    // Either outcome is fine: Reopen may go on to map block 2 or leave it for later. Clearing the
    // flag without mapping it would lose the block.
    EXPECT_TRUE(opener.IsMapped(cStoreCore::kItemPool, 2) || a->reopenFlag == 1)
        << "block 2 is neither mapped nor announced";
    opener.onMap = nullptr;
    // With nothing added in between, a second Reopen must settle it: block 2 mapped and the flag
    // down.
    opener.Reopen();
    EXPECT_TRUE(opener.IsMapped(cStoreCore::kItemPool, 2));
    EXPECT_EQ(a->reopenFlag, 0);
}
