/*
 * Counts what the calling process holds, so that two snapshots can be compared for leftovers. Take
 * fills a snapshot by running the file-local counters in a fixed order, and Describe turns it into
 * one line of text. Threads and child processes are read from system-wide Toolhelp snapshots
 * filtered by process id, and those counters return -1 when the snapshot cannot be made.
 */
#include "ResourceCounts.h"

#include <tlhelp32.h>

#include <cstdio>

#include "Handles.h"

namespace tb {

namespace {

int CountThreads() {
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snap) return -1;
    THREADENTRY32 te = {};
    // Toolhelp requires the size to be filled in, otherwise Thread32First fails and the count
    // stays 0.
    te.dwSize = sizeof te;
    int n = 0;
    const DWORD pid = GetCurrentProcessId();
    for (BOOL ok = Thread32First(snap.get(), &te); ok; ok = Thread32Next(snap.get(), &te))
        if (te.th32OwnerProcessID == pid) ++n;
    return n;
}

int CountMappedViews() {
    int n = 0;
    MEMORY_BASIC_INFORMATION info;
    for (auto* p = static_cast<char*>(nullptr); VirtualQuery(p, &info, sizeof info) == sizeof info;
         p = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
        // Pages with different protection split one view into several regions, and only the first
        // starts at the allocation base. A view at 0x500000 with regions at 0x500000 and 0x501000
        // therefore counts once.
        if (info.Type == MEM_MAPPED && info.BaseAddress == info.AllocationBase) ++n;
        // An end address below p means the addition wrapped past the top of the address space,
        // where the walk would start over.
        if (static_cast<char*>(info.BaseAddress) + info.RegionSize < p) break;
    }
    return n;
}

int CountOwnWindows(HWND parent) {
    int n = 0;
    const DWORD pid = GetCurrentProcessId();
    for (HWND w = FindWindowExW(parent, nullptr, nullptr, nullptr); w; w = FindWindowExW(parent, w, nullptr, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid) ++n;
    }
    return n;
}

// Wine answers GetProcessHandleCount with 0, so the open handles are
// counted by asking each handle value in the range in use.
DWORD CountHandlesByProbing() {
    constexpr uintptr_t kHighest = 0x10000;
    DWORD n = 0;
    // Handle values are multiples of 4, so this makes 16383 probes, from 4 to 0xFFFC.
    for (uintptr_t value = 4; value < kHighest; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++n;
    }
    return n;
}

}  // namespace

ResourceCounts ResourceCounts::Take() {
    ResourceCounts c;
    // Windows first: the first window call of a process connects it to its
    // desktop, which itself opens handles and maps views.
    c.messageWindows = CountOwnWindows(HWND_MESSAGE);
    c.windows = CountOwnWindows(nullptr);
    c.threads = CountThreads();
    c.mappedViews = CountMappedViews();
    if (!GetProcessHandleCount(GetCurrentProcess(), &c.handles) || c.handles == 0) c.handles = CountHandlesByProbing();
    return c;
}

std::string ResourceCounts::Describe() const {
    char text[160];
    snprintf(text, sizeof text, "handles %lu, threads %d, mapped views %d, message windows %d, windows %d", handles,
             threads, mappedViews, messageWindows, windows);
    return text;
}

int LiveChildProcesses(const wchar_t* imageName) {
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return -1;
    PROCESSENTRY32W e = {};
    e.dwSize = sizeof e;
    int n = 0;
    // Only direct children match: a grandchild carries its own parent's id. The image name is
    // compared without regard to case.
    const DWORD pid = GetCurrentProcessId();
    for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
        n += e.th32ParentProcessID == pid && _wcsicmp(e.szExeFile, imageName) == 0;
    return n;
}

}  // namespace tb
