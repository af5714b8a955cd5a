// Where a process's committed bytes are, counted so a soak can tell which
// part grows and whose it is.
//
// Under Wine the process is a Unix process too, and what GetProcessMemoryInfo
// reports as committed (PagefileUsage) is its anonymous resident memory:
// Windows's committed pages once touched, and also the Unix side's (the C
// library's malloc of Wine's own Unix libraries: the X11 driver, Xlib, fonts),
// which no VirtualQuery or heap walk sees (Wine 8 keeps win32u, its GDI and
// window objects, on the Unix side). The census reads the process's smaps
// (through its own Unix id: Wine's server opens files for its clients, so
// /proc/self would be the server) and files each resident region by what
// Windows says of its address: a heap (the C runtime's, which every new and
// malloc of ours uses, or another: the process heap is Wine's libraries'),
// a thread's stack, other committed memory, or, where Windows knows no
// committed memory, the Unix side.
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tb {

struct HeapCensus {
    HANDLE heap = nullptr;
    size_t committed = 0;  // of its regions
    size_t busyBytes = 0;  // bytes of live blocks
    int busyBlocks = 0;
    // Live blocks by size class: class k holds the blocks of at most 2^k
    // bytes and more than 2^(k-1) (class 4 from 1 byte).
    static constexpr int kClasses = 32;
    int busyBySize[kClasses] = {};
    bool walked = false;
};

// Resident anonymous kB, by owner. Each is -1 when smaps cannot be read.
struct ResidentParts {
    long long runtimeHeap = -1;  // the C runtime's heap: ours
    long long otherHeaps = -1;   // the process heap and any other: Wine's libraries'
    long long threadStacks = -1;
    long long otherWindows = -1;  // other committed memory Windows knows of
    long long unixArenas = -1;    // the Unix C library's malloc arenas and brk heap
    long long unixOther = -1;     // other Unix-side anonymous memory
    long long Total() const {
        return runtimeHeap + otherHeaps + threadStacks + otherWindows + unixArenas + unixOther;
    }
    bool Read() const { return runtimeHeap >= 0; }
};

struct MemoryCensus {
    std::vector<HeapCensus> heaps;
    // Committed bytes as Windows sees them (VirtualQuery), by kind.
    size_t privateCommitted = 0, mappedCommitted = 0, imageCommitted = 0;
    ResidentParts resident;
    // The Unix side's resident anonymous kB by mapping name ("[heap]",
    // "[anon]" for a nameless one, a library's file name for its data).
    std::map<std::string, long long> unixByName;
    int unixArenaCount = 0;  // the Unix C library's thread arenas
    size_t pagefileUsage = 0;  // what GetProcessMemoryInfo reports as committed

    static MemoryCensus Take();
    const HeapCensus* Find(HANDLE heap) const;
    // The C runtime's heap: every new and malloc of this system's code.
    static HANDLE RuntimeHeap();
    // Live-block growth of one heap since `before`, by size class, as
    // "64 +120, 4096 +3" (the classes that changed).
    static std::string SizeClassChanges(const HeapCensus& before, const HeapCensus& after);
};

}  // namespace tb
