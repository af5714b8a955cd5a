// The store lock word: writer bit 0, readers in steps of 2, in one process;
// and across two, in the store's form (a field per process) and bare.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdio>
#include <string>

#include "Handles.h"
#include "SpinLock.h"
#include "StoreLock.h"
#include "TestSupport.h"

namespace {

using namespace storelock;

// Samples the word while a waiter waits: a waiter must not change it.
bool WordStaysFor(volatile int32_t* word, int32_t value, DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms)
        if (*word != value) return false;
    return true;
}

TEST(StoreLock, ReadersShareAndAWriterExcludes) {
    volatile int32_t word = 0;
    LockShared(&word);
    LockShared(&word);
    EXPECT_EQ(word, 4);
    EXPECT_FALSE(TryLockExclusive(&word));
    UnlockShared(&word);
    UnlockShared(&word);
    EXPECT_EQ(word, 0);
    LockExclusive(&word);
    EXPECT_EQ(word, 1);
    EXPECT_FALSE(TryLockShared(&word));
    EXPECT_FALSE(TryLockExclusive(&word));
    UnlockExclusive(&word);
    EXPECT_EQ(word, 0);
}

TEST(StoreLock, AWaitingReaderProceedsWhenTheWriterReleases) {
    volatile int32_t word = 0;
    LockExclusive(&word);
    std::atomic<bool> entered{false};
    UniqueHandle reader(ts::StartThread([&] {
        LockShared(&word);
        entered = true;
        UnlockShared(&word);
    }));
    EXPECT_TRUE(WordStaysFor(&word, 1, 150)) << "the waiting reader touched the word";
    EXPECT_FALSE(entered);
    UnlockExclusive(&word);
    ASSERT_EQ(WaitForSingleObject(reader.get(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(entered);
    EXPECT_EQ(word, 0);
}

TEST(StoreLock, AWriterWaitsUntilEveryReaderReleased) {
    volatile int32_t word = 0;
    LockShared(&word);
    LockShared(&word);
    std::atomic<bool> entered{false};
    UniqueHandle writer(ts::StartThread([&] {
        LockExclusive(&word);
        entered = true;
        UnlockExclusive(&word);
    }));
    EXPECT_TRUE(WordStaysFor(&word, 4, 100));
    UnlockShared(&word);
    EXPECT_TRUE(WordStaysFor(&word, 2, 100));
    EXPECT_FALSE(entered);
    UnlockShared(&word);
    ASSERT_EQ(WaitForSingleObject(writer.get(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(entered);
}

// A smoke test, not a proof of the back-off: the Linux scheduler under Wine
// time-slices a pure spinner, so a waiter that never yields passes it too.
// It shows that an above-normal waiter on one core ends at all.
TEST(StoreLock, AnAboveNormalWaiterOnOneCoreGetsTheLockInTheEnd) {
    DWORD_PTR processMask = 0, systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
    DWORD_PTR one = processMask & (~processMask + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), one));
    volatile int32_t word = 0;
    volatile int work = 0;
    LockExclusive(&word);
    std::atomic<bool> started{false};
    UniqueHandle waiter(ts::StartThread([&] {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        started = true;
        LockExclusive(&word);
        UnlockExclusive(&word);
    }));
    while (!started) Sleep(0);
    for (int i = 0; i < 20000000; ++i) work = work + 1;  // the holder needs the core
    UnlockExclusive(&word);
    const DWORD waited = WaitForSingleObject(waiter.get(), 120000);  // catches a hang only
    SetProcessAffinityMask(GetCurrentProcess(), processMask);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
}

// ------------------------------------------------ two processes contending

// The lock under test as four calls on a main block, so the same contest can
// run the store's form (each process in its own field of the block), the
// bare word, and deliberately broken locks that it must catch.
struct LockCalls {
    void (*lockExclusive)(EngineSharedBlock*);
    void (*unlockExclusive)(EngineSharedBlock*);
    void (*lockShared)(EngineSharedBlock*);
    void (*unlockShared)(EngineSharedBlock*);
};

// The broken locks can leave the word stuck; they give up waiting once the
// contest is over, so the count still comes back and shows what was lost.
volatile LONG* gContestOver = nullptr;
bool Over() { return gContestOver && *gContestOver; }

void BareLockExclusive(EngineSharedBlock* b) { LockExclusive(&b->storeLock); }
void BareUnlockExclusive(EngineSharedBlock* b) { UnlockExclusive(&b->storeLock); }
void BareLockShared(EngineSharedBlock* b) { LockShared(&b->storeLock); }
void BareUnlockShared(EngineSharedBlock* b) { UnlockShared(&b->storeLock); }

// Writers that check the word and then store, without a compare-exchange:
// in the bare form and in the block's, with this process's field.
void BareLockExclusiveWithoutExchange(EngineSharedBlock* b) {
    while (b->storeLock != 0 && !Over()) __builtin_ia32_pause();
    b->storeLock = kWriter;
}
void BlockLockExclusiveWithoutExchange(EngineSharedBlock* b) {
    const int32_t mine = WriterWord(OwnField(b));
    while (b->storeLock != 0 && !Over()) __builtin_ia32_pause();
    b->storeLock = mine;
}
// Readers that do not wait for the writer bit to clear.
void BareLockSharedIgnoringTheWriter(EngineSharedBlock* b) {
    for (;;) {
        const LONG seen = *Word(&b->storeLock);
        if (InterlockedCompareExchange(Word(&b->storeLock), seen + kReaderStep, seen) == seen) return;
    }
}
void BlockLockSharedIgnoringTheWriter(EngineSharedBlock* b) {
    const int32_t step = Step(OwnField(b));
    for (;;) {
        const LONG seen = *Word(&b->storeLock);
        if (InterlockedCompareExchange(Word(&b->storeLock), seen + step, seen) == seen) return;
    }
}
// The real writers, giving up once the contest is over (for the broken readers).
void BareLockExclusiveUntilOver(EngineSharedBlock* b) {
    for (int tries = 0; !TryLockExclusive(&b->storeLock) && !Over(); ++tries) spin::Backoff(tries);
}
void BlockLockExclusiveUntilOver(EngineSharedBlock* b) {
    for (int tries = 0; !TryLockExclusive(b) && !Over(); ++tries) spin::Backoff(tries);
}

struct NamedLock {
    const wchar_t* name;
    LockCalls calls;
};
const NamedLock kLocks[] = {
    {L"block", {LockExclusive, UnlockExclusive, LockShared, UnlockShared}},
    {L"bare", {BareLockExclusive, BareUnlockExclusive, BareLockShared, BareUnlockShared}},
    {L"block-noexchange", {BlockLockExclusiveWithoutExchange, UnlockExclusive, LockShared, UnlockShared}},
    {L"block-readerignoreswriter",
     {BlockLockExclusiveUntilOver, UnlockExclusive, BlockLockSharedIgnoringTheWriter, UnlockShared}},
    {L"bare-noexchange", {BareLockExclusiveWithoutExchange, BareUnlockExclusive, BareLockShared, BareUnlockShared}},
    {L"bare-readerignoreswriter",
     {BareLockExclusiveUntilOver, BareUnlockExclusive, BareLockSharedIgnoringTheWriter, BareUnlockShared}},
};

const LockCalls* LockNamed(const std::wstring& name) {
    for (const NamedLock& l : kLocks)
        if (name == l.name) return &l.calls;
    return nullptr;
}

// Two processes count under the exclusive lock and read under the shared one.
// `counter` and `check` change only under the exclusive lock and not
// atomically: a writer let in beside another loses an update, a reader let in
// beside a writer sees the pair torn. The lock word is the main block's, in
// front of the contest's own fields.
struct Contest {
    EngineSharedBlock block;
    volatile int32_t counter;
    volatile int32_t check;  // always ~counter outside the writer
    volatile LONG stop;
    struct Side {
        volatile LONG rounds;       // exclusive rounds this process made
        volatile LONG handoffs;     // rounds that found the other's count: proof the two contended
        volatile LONG torn;         // shared reads that saw a writer's half-done change
        volatile LONG writerField;  // the field its writer word named (0 in the bare form)
    } side[2];
};

void Contend(Contest* c, Contest::Side* me, const LockCalls& lock) {
    EngineSharedBlock* b = &c->block;
    int32_t mine = -1;
    for (int i = 0; !c->stop; ++i) {
        lock.lockExclusive(b);
        const int32_t v = c->counter;
        if (v != mine) InterlockedIncrement(&me->handoffs);
        if ((i & 63) == 0) SwitchToThread();  // widen the window a lost update needs
        c->counter = v + 1;
        if ((i & 63) == 32) SwitchToThread();  // and the one a torn read needs
        c->check = ~(v + 1);
        mine = v + 1;
        InterlockedIncrement(&me->rounds);
        InterlockedExchange(&me->writerField, (b->storeLock >> 1) & 7);
        lock.unlockExclusive(b);
        if ((i & 1) == 0) {
            lock.lockShared(b);
            const int32_t seen = c->counter;
            if ((i & 127) == 64) SwitchToThread();
            if (c->check != ~seen || c->counter != seen) InterlockedIncrement(&me->torn);
            lock.unlockShared(b);
        }
    }
}

Contest* MapContest(const std::wstring& name, UniqueHandle& mapping, UniqueView& view, bool create) {
    mapping.reset(create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Contest),
                                              name.c_str())
                         : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping) return nullptr;
    view.reset(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Contest)));
    return static_cast<Contest*>(view.get());
}

// args: mapping, side, lock name, ready event, go event.
TS_CHILD(lock_contender) {
    UniqueHandle mapping;
    UniqueView view;
    Contest* c = MapContest(args.at(0), mapping, view, false);
    const LockCalls* lock = LockNamed(args.at(2));
    if (!c || !lock) return 2;
    // The field is claimed before the start, as a store's process has it.
    OwnField(&c->block);
    if (!ts::WaitAtStartLine(args.at(3), args.at(4))) return 3;
    gContestOver = &c->stop;
    Contend(c, &c->side[_wtoi(args.at(1).c_str()) & 1], *lock);
    return 0;
}

struct ContestResult {
    bool ran = false;
    bool hung = false;  // the processes did not end when told: a lock word left stuck
    int32_t counter = 0, check = 0, lock = 0;
    LONG rounds = 0, handoffs = 0, torn = 0;
    LONG fields[2] = {0, 0};
};

// Both processes start together and contend until each has found the
// other's count many times and a second has passed, so they truly overlap.
ContestResult RunContest(const wchar_t* lockName) {
    ContestResult r;
    const std::wstring name = ts::UniqueName(L"contest");
    UniqueHandle mapping;
    UniqueView view;
    Contest* c = MapContest(name, mapping, view, true);
    if (!c) return r;
    ts::StartLine line(2);
    UniqueHandle a(ts::StartChild("lock_contender", {name, L"0", lockName, line.ready(0), line.go()}));
    UniqueHandle b(ts::StartChild("lock_contender", {name, L"1", lockName, line.ready(1), line.go()}));
    if (!a || !b || !line.Open({a.get(), b.get()})) {
        InterlockedExchange(&c->stop, 1);
        return r;
    }
    constexpr LONG kHandoffs = 200;
    const DWORD start = GetTickCount();
    HANDLE both[] = {a.get(), b.get()};
    LONG rounds = -1;
    DWORD lastProgress = start;
    while ((c->side[0].handoffs < kHandoffs || c->side[1].handoffs < kHandoffs || GetTickCount() - start < 1000) &&
           GetTickCount() - start < 60000 && GetTickCount() - lastProgress < 20000 &&
           WaitForMultipleObjects(2, both, FALSE, 10) == WAIT_TIMEOUT) {
        const LONG now = c->side[0].rounds + c->side[1].rounds;
        if (now != rounds) lastProgress = GetTickCount();  // a stuck lock word makes no rounds
        rounds = now;
    }
    InterlockedExchange(&c->stop, 1);
    if (WaitForMultipleObjects(2, both, TRUE, 60000) != WAIT_OBJECT_0) {
        for (HANDLE h : both) TerminateProcess(h, 1);
        WaitForMultipleObjects(2, both, TRUE, 10000);
        r.hung = true;
        return r;
    }
    DWORD codes[2] = {1, 1};
    GetExitCodeProcess(a.get(), &codes[0]);
    GetExitCodeProcess(b.get(), &codes[1]);
    r.ran = codes[0] == 0 && codes[1] == 0;
    r.counter = c->counter;
    r.check = c->check;
    r.lock = c->block.storeLock;
    r.rounds = c->side[0].rounds + c->side[1].rounds;
    r.handoffs = std::min(c->side[0].handoffs, c->side[1].handoffs);
    r.torn = c->side[0].torn + c->side[1].torn;
    r.fields[0] = c->side[0].writerField;
    r.fields[1] = c->side[1].writerField;
    return r;
}

// The store's form, with each process in a field of its own, and the bare word.
class StoreLockContest : public testing::TestWithParam<const wchar_t*> {};

TEST_P(StoreLockContest, TwoProcessesLoseNoUpdateAndReadNoTornPair) {
    const bool block = std::wstring(GetParam()) == L"block";
    const ContestResult r = RunContest(GetParam());
    ASSERT_FALSE(r.hung) << "the lock word was left held";
    ASSERT_TRUE(r.ran);
    EXPECT_GE(r.handoffs, 200) << "the two processes did not contend";
    EXPECT_EQ(r.counter, r.rounds) << "updates lost";
    EXPECT_EQ(r.check, ~r.counter);
    EXPECT_EQ(r.torn, 0) << "a reader got in beside a writer";
    EXPECT_EQ(r.lock, 0);
    if (block) {
        // Each writer named its own field of the holder table.
        EXPECT_GE(r.fields[0], 1);
        EXPECT_GE(r.fields[1], 1);
        EXPECT_NE(r.fields[0], r.fields[1]);
    } else {
        EXPECT_EQ(r.fields[0], 0);
        EXPECT_EQ(r.fields[1], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, StoreLockContest, testing::Values(L"block", L"bare"),
                         [](const auto& info) { return std::string(std::wstring(info.param) == L"block" ? "Block" : "Bare"); });

// The same contest catches broken locks: run with
// --gtest_also_run_disabled_tests to see it (a loaded machine can, rarely,
// let a broken lock through, so this does not run by default).
class BrokenStoreLock : public testing::TestWithParam<const wchar_t*> {};

TEST_P(BrokenStoreLock, DISABLED_IsCaughtByTheContest) {
    const ContestResult r = RunContest(GetParam());
    printf("%ls: rounds %ld counter %d torn %ld handoffs %ld hung %d\n", GetParam(), r.rounds, r.counter, r.torn,
           r.handoffs, r.hung);
    // Caught by a lost update, a torn read, or a lock word left stuck.
    EXPECT_TRUE(r.hung || (r.ran && (r.counter != r.rounds || r.torn != 0)))
        << "rounds " << r.rounds << " counter " << r.counter << " torn " << r.torn << " handoffs " << r.handoffs;
}

INSTANTIATE_TEST_SUITE_P(Locks, BrokenStoreLock,
                         testing::Values(L"block-noexchange", L"block-readerignoreswriter", L"bare-noexchange",
                                         L"bare-readerignoreswriter"));

}  // namespace

namespace {

// Whether this process holds the block's lock: its own holds in either
// form count, another process's do not.
TEST(StoreLock, TellsWhetherThisProcessHoldsTheBlock) {
    std::unique_ptr<EngineSharedBlock> block(new EngineSharedBlock());
    EngineSharedBlock* b = block.get();
    EXPECT_FALSE(storelock::HeldByThisProcess(b));
    storelock::LockShared(b);
    EXPECT_TRUE(storelock::HeldByThisProcess(b));
    storelock::LockShared(b);
    storelock::UnlockShared(b);
    EXPECT_TRUE(storelock::HeldByThisProcess(b)) << "one of two holds is left";
    storelock::UnlockShared(b);
    EXPECT_FALSE(storelock::HeldByThisProcess(b));
    storelock::LockExclusive(b);
    EXPECT_TRUE(storelock::HeldByThisProcess(b));
    storelock::UnlockExclusive(b);
    // Another process's reader hold and writer hold, in a field of its own.
    const int own = storelock::OwnField(b);
    const int other = own == 1 ? 2 : 1;
    b->lockHolders[other - 1].process = int64_t(0x1234) | (int64_t(1) << 32);
    b->storeLock = storelock::Step(other);
    EXPECT_FALSE(storelock::HeldByThisProcess(b));
    b->storeLock = storelock::WriterWord(other);
    EXPECT_FALSE(storelock::HeldByThisProcess(b));
    b->storeLock = storelock::WriterWord(own);
    EXPECT_TRUE(storelock::HeldByThisProcess(b));
}

}  // namespace
