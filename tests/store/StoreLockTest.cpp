// The store lock word: writer bit 0, readers in steps of 2, in one process
// and across two.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Handles.h"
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

// On one core, an above-normal waiter must leave the holder time to finish.
TEST(StoreLock, AnAboveNormalWaiterDoesNotStarveTheHolderOnOneCore) {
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
    const DWORD start = GetTickCount();
    for (int i = 0; i < 20000000; ++i) work = work + 1;  // the holder needs the core
    UnlockExclusive(&word);
    const DWORD waited = WaitForSingleObject(waiter.get(), 20000);
    SetProcessAffinityMask(GetCurrentProcess(), processMask);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_LT(GetTickCount() - start, 15000u);
}

// Two processes count under the exclusive lock in one shared word pair.
struct SharedCounter {
    volatile int32_t lock;
    int32_t counter;  // changed only under the lock, not atomically
};

constexpr int kRounds = 20000;

void CountUnderLock(SharedCounter* c) {
    for (int i = 0; i < kRounds; ++i) {
        LockExclusive(&c->lock);
        const int32_t v = c->counter;
        if ((i & 63) == 0) SwitchToThread();  // widen the window a lost update would need
        c->counter = v + 1;
        UnlockExclusive(&c->lock);
        if ((i & 1) == 0) {
            LockShared(&c->lock);
            UnlockShared(&c->lock);
        }
    }
}

SharedCounter* MapCounter(const std::wstring& name, UniqueHandle& mapping, UniqueView& view, bool create) {
    mapping.reset(create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str())
                         : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping) return nullptr;
    view.reset(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 4096));
    return static_cast<SharedCounter*>(view.get());
}

TS_CHILD(lock_counter) {
    UniqueHandle mapping;
    UniqueView view;
    SharedCounter* c = MapCounter(args.at(0), mapping, view, false);
    if (!c) return 2;
    CountUnderLock(c);
    return 0;
}

TEST(StoreLock, TwoProcessesLoseNoUpdate) {
    const std::wstring name = ts::UniqueName(L"lock");
    UniqueHandle mapping;
    UniqueView view;
    SharedCounter* c = MapCounter(name, mapping, view, true);
    ASSERT_NE(c, nullptr);
    UniqueHandle child(ts::StartChild("lock_counter", {name}));
    ASSERT_TRUE(child);
    CountUnderLock(c);
    ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.get(), &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(c->counter, 2 * kRounds);
    EXPECT_EQ(c->lock, 0);
}

}  // namespace
