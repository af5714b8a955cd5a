// The playlist store against plain baselines measured in the same run:
// re-allocation after freeing, a list search, and the store lock.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "Handles.h"
#include "StoreLock.h"
#include "cStore.h"

namespace {

// Times three parts of the store and prints each figure beside a baseline taken in the same run:
// allocating items and strings again after freeing them, finding an id at the end of a long list,
// and taking the lock word. wmain runs the three in that order; started with --lock-child, the
// same program is the second process of the lock test instead. Parent and child meet in one named
// mapping, whose start field goes from 0 to 1 when the child is ready and to 2 when the parent
// lets both loops run.
constexpr int kItems = 100000;

// The process id and a running count keep names apart between runs and between the rounds of one
// run; the first call in process 1234 with the tag alloc gives orvnb-1234-1-alloc. The count is a
// plain static, which holds because the calls all come from the thread that runs wmain.
std::wstring UniqueInstance(const wchar_t* tag) {
    static int n = 0;
    wchar_t name[64];
    swprintf(name, 64, L"orvnb-%lu-%d-%ls", GetCurrentProcessId(), ++n, tag);
    return name;
}

// Items with paths of `length` characters; returns the item indices.
std::vector<int32_t> AllocatePass(cStore& s, int length) {
    std::vector<int32_t> indices(kItems);
    std::wstring path(length, L'p');
    for (int i = 0; i < kItems; ++i) {
        // One character is overwritten per item while the length stays fixed: item 27 puts b at
        // position 27. The modulo needs a length above zero.
        path[i % length] = static_cast<wchar_t>(L'a' + i % 26);
        StoreItem* item = s.AllocItem(&indices[i]);
        item->id = i + 1;
        item->text = s.AddString(path.c_str());
    }
    return indices;
}

void FreePass(cStore& s, const std::vector<int32_t>& indices) {
    for (int32_t index : indices) {
        // The string goes first, because its reference is read from the item that the next line
        // gives back.
        s.FreeString(s.GetItem(index)->text);
        s.FreeItem(index);
    }
}

void BenchReallocation() {
    // Starts above any real time, so the first round replaces it and std::min then keeps the
    // fastest round.
    double fresh = 1e300, again = 1e300;
    for (int round = 0; round < 3; ++round) {
        // A new store under a new name each round, so the fresh figure never measures memory that
        // an earlier round had used.
        cStore s;
        if (!s.Create(UniqueInstance(L"alloc").c_str(), 0)) return;
        double t0 = bench::NowSeconds();
        std::vector<int32_t> indices = AllocatePass(s, 80);
        double t1 = bench::NowSeconds();
        fresh = std::min(fresh, (t1 - t0) * 1e9 / kItems);
        t0 = bench::NowSeconds();
        FreePass(s, indices);
        // The new paths have 81 characters where the freed ones had 80, so a place cut exactly for
        // an old path is too short for a new one.
        AllocatePass(s, 81);
        t1 = bench::NowSeconds();
        // One operation here is a free plus an allocation, since both passes lie between the two
        // clock readings but the time is divided by kItems once.
        again = std::min(again, (t1 - t0) * 1e9 / kItems);
        if (s.shared()->storeError) std::printf("store error\n");
        s.Destroy();
    }
    bench::Report("store: free all, allocate again one longer", again, fresh, 3.0);
}

void BenchListFind() {
    cStore s;
    EngineSharedBlock* b = s.Create(UniqueInstance(L"find").c_str(), 0);
    if (!b) return;
    std::vector<int32_t> ids(kItems);
    for (int i = 0; i < kItems; ++i) {
        int32_t index;
        StoreItem* item = s.AllocItem(&index);
        // Ids run from 1 to kItems in list order, so searching for kItems has to pass every other
        // item, in the list and in the array alike.
        item->id = ids[i] = i + 1;
        s.ListAppend(&b->itemList, item, index);
    }
    // Writing each result to a volatile keeps the compiler from dropping a search whose answer is
    // otherwise unused.
    volatile int32_t sink = 0;
    // The operation count is 1, so the figure is for a whole search, not for one element.
    const double ours = bench::BestNsPerOp(20, 1, [&] {
        int32_t index;
        sink = s.ListFind(&b->itemList, kItems, &index)->id;
    });
    // The same search over a plain array: the wanted id read once, not
    // through the volatile sink at every element.
    const double baseline = bench::BestNsPerOp(20, 1, [&] {
        const int32_t wanted = kItems;
        const int32_t* found = nullptr;
        for (int i = 0; i < kItems; ++i)
            if (ids[i] == wanted) {
                found = &ids[i];
                break;
            }
        sink = found ? *found : 0;
    });
    bench::Report("store: ListFind of the last of 100,000", ours, baseline, 10.0);
    s.Destroy();
}

constexpr long kLockRounds = 2000000;

// Laid over the shared mapping by both processes, which agree on the layout because they run the
// same executable. A new mapping backed by the paging file starts as zeros, so start reads 0 until
// the child writes to it.
struct LockBlock {
    volatile int32_t word;
    volatile int32_t start;
    volatile int32_t counter;
};

void StoreLockLoop(LockBlock* b, long rounds) {
    for (long i = 0; i < rounds; ++i) {
        storelock::LockExclusive(&b->word);
        // A separate read and write, not an atomic add: the total comes out right only if the lock
        // keeps the other process out between the two.
        b->counter = b->counter + 1;
        storelock::UnlockExclusive(&b->word);
    }
}

SRWLOCK srw = SRWLOCK_INIT;
// Counts on from the one-thread baseline into the two-thread run; no check uses its total.
volatile int32_t srwCounter = 0;

DWORD WINAPI SrwLoop(void*) {
    for (long i = 0; i < kLockRounds; ++i) {
        AcquireSRWLockExclusive(&srw);
        srwCounter = srwCounter + 1;
        ReleaseSRWLockExclusive(&srw);
    }
    return 0;
}

// Creates the mapping or opens an existing one by name, and returns null if either step fails. The
// caller's two holders own the handle and the view, so the returned pointer is good only while the
// view is held.
LockBlock* MapLockBlock(const wchar_t* name, UniqueHandle& mapping, UniqueView& view, bool create) {
    mapping.reset(create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name)
                         : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name));
    if (!mapping) return nullptr;
    view.reset(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 4096));
    return static_cast<LockBlock*>(view.get());
}

void BenchLock() {
    LockBlock local = {};
    const double ours = bench::BestNsPerOp(5, kLockRounds, [&] { StoreLockLoop(&local, kLockRounds); });
    const double baseline = bench::BestNsPerOp(5, kLockRounds, [] {
        for (long i = 0; i < kLockRounds; ++i) {
            AcquireSRWLockExclusive(&srw);
            srwCounter = srwCounter + 1;
            ReleaseSRWLockExclusive(&srw);
        }
    });
    bench::Report("store lock: one thread, against SRWLOCK", ours, baseline, 2.0);

    // Two processes on the lock word; an SRWLOCK cannot span processes, so
    // its figure comes from two threads of this one.
    const std::wstring name = UniqueInstance(L"lock");
    UniqueHandle mapping;
    UniqueView view;
    LockBlock* shared = MapLockBlock(name.c_str(), mapping, view, true);
    if (!shared) return;
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The path is quoted because it may contain spaces; the mapping name has none and can stand
    // bare as argv[2].
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --lock-child " + name;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Handles
    // are not inherited: the child opens the mapping by its name.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // Gives up after 60 seconds, or at once if the child has already ended, as it does when it
    // cannot open the mapping. The unsigned subtraction stays right when the tick count wraps.
    for (DWORD t = GetTickCount(); shared->start == 0; Sleep(0))  // the child is mapped and ready
        if (GetTickCount() - t > 60000 || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return;
    // Read before the go signal, so none of the child's locking falls outside the measured time.
    const double t0 = bench::NowSeconds();
    shared->start = 2;
    StoreLockLoop(shared, kLockRounds);
    // The counter can be compared only once the child has finished its rounds, and its exit is the
    // sign of that.
    if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        std::printf("the lock child did not end\n");
        return;
    }
    // Each side does 2,000,000 rounds, so the elapsed time is shared among 4,000,000; 0.4 seconds
    // would give 100 ns.
    const double twoProcesses = (bench::NowSeconds() - t0) * 1e9 / (2.0 * kLockRounds);
    if (shared->counter != 2 * kLockRounds) std::printf("lost updates: %ld\n", static_cast<long>(shared->counter));

    const double s0 = bench::NowSeconds();
    UniqueHandle a(CreateThread(nullptr, 0, SrwLoop, nullptr, 0, nullptr));
    UniqueHandle b(CreateThread(nullptr, 0, SrwLoop, nullptr, 0, nullptr));
    WaitForSingleObject(a.get(), 120000);
    WaitForSingleObject(b.get(), 120000);
    const double twoThreads = (bench::NowSeconds() - s0) * 1e9 / (2.0 * kLockRounds);
    bench::Report("store lock: two processes, against SRWLOCK in two threads", twoProcesses, twoThreads, 4.0);
}

// Exits with 2 when the mapping cannot be opened and 3 when no go signal comes within 60 seconds,
// so a parent that dies does not leave it spinning.
int LockChild(const wchar_t* name) {
    UniqueHandle mapping;
    UniqueView view;
    LockBlock* shared = MapLockBlock(name, mapping, view, false);
    if (!shared) return 2;
    shared->start = 1;
    for (DWORD t = GetTickCount(); shared->start != 2; Sleep(0))
        if (GetTickCount() - t > 60000) return 3;
    StoreLockLoop(shared, kLockRounds);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Tested before any bench runs; otherwise the child would start the benches itself and launch
    // a child of its own.
    if (argc >= 3 && wcscmp(argv[1], L"--lock-child") == 0) return LockChild(argv[2]);
    BenchReallocation();
    BenchListFind();
    BenchLock();
    return 0;
}
