#include "MemoryCensus.h"

#include <malloc.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Handles.h"

namespace tb {

namespace {

int SizeClass(size_t n) {
    int k = 4;
    while (k < HeapCensus::kClasses - 1 && (static_cast<size_t>(1) << k) < n) ++k;
    return k;
}

const void* AllocationBase(const void* p) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(p, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT) return nullptr;
    return info.AllocationBase;
}

// A heap's live blocks, and the allocations its regions and big blocks lie
// in. The walk allocates nothing, so it counts no block of its own.
HeapCensus WalkHeap(HANDLE heap, std::set<const void*>& bases) {
    HeapCensus h;
    h.heap = heap;
    std::vector<const void*> places;
    places.reserve(4096);
    places.push_back(heap);
    if (!HeapLock(heap)) return h;
    PROCESS_HEAP_ENTRY e = {};
    while (HeapWalk(heap, &e)) {
        const bool region = (e.wFlags & PROCESS_HEAP_REGION) != 0;
        if (region) h.committed += e.Region.dwCommittedSize;
        if (!region && (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)) {
            ++h.busyBlocks;
            h.busyBytes += e.cbData;
            ++h.busyBySize[SizeClass(e.cbData)];
        }
        // A big block may have an allocation of its own.
        if ((region || e.cbData >= 65536) && places.size() < places.capacity()) places.push_back(e.lpData);
    }
    h.walked = GetLastError() == ERROR_NO_MORE_ITEMS;
    HeapUnlock(heap);
    for (const void* p : places)
        if (const void* base = AllocationBase(p)) bases.insert(base);
    return h;
}

// The allocations that hold this process's thread stacks, from each
// thread's TEB (NtTib, then DeallocationStack at 0xE0C on x86).
std::set<const void*> StackBases() {
    std::set<const void*> bases;
    using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query =
        reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    if (!query) return bases;
    struct BasicInformation {
        LONG exitStatus;
        void* teb;
        void* clientId[2];
        ULONG_PTR affinity;
        LONG priority, basePriority;
    };
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 te = {};
    te.dwSize = sizeof te;
    for (BOOL ok = Thread32First(snap.get(), &te); ok; ok = Thread32Next(snap.get(), &te)) {
        if (te.th32OwnerProcessID != GetCurrentProcessId()) continue;
        UniqueHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, te.th32ThreadID));
        BasicInformation info = {};
        if (!thread || query(thread.get(), 0, &info, sizeof info, nullptr) < 0 || !info.teb) continue;
        const char* teb = static_cast<const char*>(info.teb);
        const void* stack = *reinterpret_cast<void* const*>(teb + 0xE0C);
        if (!stack) stack = *reinterpret_cast<void* const*>(teb + 8);  // StackLimit
        if (const void* base = AllocationBase(stack)) bases.insert(base);
    }
    return bases;
}

// Wine opens a Unix path through the drive that maps the root.
std::string ReadUnixFile(const std::wstring& path) {
    std::string text;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return text;
    static char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    return text;
}

// This process's folder in /proc. Wine's server opens files for its clients, so
// /proc/self is the server's; the process is the one that maps a file only
// it has mapped.
std::wstring UnixProcFolder() {
    static std::wstring folder;
    if (!folder.empty()) return folder;
    char name[64];
    snprintf(name, sizeof name, "orvn-census-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    wchar_t temp[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    swprintf(path, MAX_PATH, L"%ls%hs", temp, name);
    UniqueHandle file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file) return folder;
    DWORD written = 0;
    const char page[4096] = {1};
    WriteFile(file.get(), page, sizeof page, &written, nullptr);
    UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    const void* view = mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (!view) return folder;
    WIN32_FIND_DATAW e;
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &e);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (e.cFileName[0] < L'0' || e.cFileName[0] > L'9') continue;
            const std::wstring candidate = std::wstring(L"Z:\\proc\\") + e.cFileName;
            if (ReadUnixFile(candidate + L"\\maps").find(name) != std::string::npos) {
                folder = candidate;
                break;
            }
        } while (FindNextFileW(find, &e));
        FindClose(find);
    }
    UnmapViewOfFile(view);
    return folder;
}

// A mapping's head line: "start-end perms offset dev inode [name]".
bool ParseHead(const char* line, unsigned long long& start, unsigned long long& stop, std::string& name) {
    char* end = nullptr;
    const unsigned long long from = strtoull(line, &end, 16);
    if (end == line || *end != '-') return false;
    const char* p = end + 1;
    const unsigned long long to = strtoull(p, &end, 16);
    if (end == p || *end != ' ') return false;
    p = end;
    for (int field = 0; field < 4; ++field) {  // perms, offset, dev, inode
        while (*p == ' ') ++p;
        if (!*p) return false;
        while (*p && *p != ' ') ++p;
    }
    while (*p == ' ') ++p;
    // Only a whole head moves on: field lines such as "Anonymous:" start
    // with hex digits too.
    start = from;
    stop = to;
    name = p;
    return true;
}

// Files `kb` resident kB of the region [start, stop) by the Windows
// allocations in it: Linux merges neighbouring mappings of the same kind, so
// one region may hold several; each gets a share by its committed size.
// Returns the kB no committed Windows memory accounts for.
long long FileWindowsShare(ResidentParts& r, unsigned long long start, unsigned long long stop, long long kb,
                           const std::set<const void*>& runtimeBases, const std::set<const void*>& heapBases,
                           const std::set<const void*>& stackBases) {
    if (start >= 0x100000000ull) return kb;
    if (stop > 0x100000000ull) stop = 0x100000000ull;
    struct Share {
        long long* part;
        unsigned long long bytes;
    };
    Share shares[64];
    int n = 0;
    unsigned long long committed = 0;
    for (unsigned long long at = start; at < stop;) {
        MEMORY_BASIC_INFORMATION info = {};
        if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(at)), &info, sizeof info) != sizeof info)
            break;
        const unsigned long long regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        const unsigned long long overlap = (regionEnd < stop ? regionEnd : stop) - at;
        if (info.State == MEM_COMMIT) {
            const void* base = info.AllocationBase;
            long long* part = runtimeBases.count(base) ? &r.runtimeHeap
                              : heapBases.count(base)  ? &r.otherHeaps
                              : stackBases.count(base) ? &r.threadStacks
                                                       : &r.otherWindows;
            if (n > 0 && shares[n - 1].part == part) shares[n - 1].bytes += overlap;
            else if (n < 64) shares[n++] = {part, overlap};
            else shares[n - 1].bytes += overlap;
            committed += overlap;
        }
        if (regionEnd <= at) break;
        at = regionEnd;
    }
    const unsigned long long size = stop - start;
    if (!committed) return kb;
    // Resident pages lie in committed memory only, unless the region holds
    // Unix memory too: then the two share the kB by size.
    long long windows = committed >= size ? kb : static_cast<long long>(kb * committed / size);
    long long given = 0;
    for (int i = 0; i < n; ++i) {
        const long long share =
            i + 1 == n ? windows - given : static_cast<long long>(windows * shares[i].bytes / committed);
        *shares[i].part += share;
        given += share;
    }
    return kb - windows;
}

// A nameless Unix region by what Windows says of its address: Wine
// reserves ranges it then uses for the Unix side (thread kernel stacks,
// its own heaps).
std::string AnonymousName(unsigned long long start) {
    MEMORY_BASIC_INFORMATION info = {};
    if (start >= 0x100000000ull ||
        VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(start)), &info, sizeof info) != sizeof info)
        return "[anon]";
    return info.State == MEM_RESERVE ? "[anon, reserved]" : info.State == MEM_FREE ? "[anon, free]" : "[anon, other]";
}

void ReadResident(MemoryCensus& c, const std::set<const void*>& runtimeBases, const std::set<const void*>& heapBases,
                  const std::set<const void*>& stackBases) {
    const std::wstring folder = UnixProcFolder();
    if (folder.empty()) return;
    const std::string text = ReadUnixFile(folder + L"\\smaps");
    if (text.empty()) return;
    ResidentParts& r = c.resident;
    r = {0, 0, 0, 0, 0, 0};
    unsigned long long start = 0, stop = 0;
    std::string name;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (ParseHead(line.c_str(), start, stop, name)) {
            if (name.empty() && start % 0x100000 == 0) ++c.unixArenaCount;
            continue;
        }
        if (line.compare(0, 10, "Anonymous:") != 0) continue;
        const long long kb = strtoll(line.c_str() + 10, nullptr, 10);
        if (kb <= 0) continue;
        const long long unixKb = FileWindowsShare(r, start, stop, kb, runtimeBases, heapBases, stackBases);
        if (!unixKb) continue;
        if (name == "[heap]" || (name.empty() && start % 0x100000 == 0)) {
            // The Unix C library's main heap, and its thread arenas: 1 MB
            // aligned anonymous mappings on a 32-bit system.
            r.unixArenas += unixKb;
        } else {
            r.unixOther += unixKb;
        }
        const size_t slash = name.rfind('/');
        const std::string shortName = name.empty() ? (start % 0x100000 == 0 ? "[arena]" : AnonymousName(start))
                                      : slash == std::string::npos ? name
                                                                   : name.substr(slash + 1);
        c.unixByName[shortName] += unixKb;
    }
}

// Committed bytes below 4 GB by the kind Windows gives them.
void CountCommitted(MemoryCensus& c) {
    for (uintptr_t at = 0x10000;;) {
        MEMORY_BASIC_INFORMATION info = {};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) != sizeof info) break;
        if (info.State == MEM_COMMIT) {
            if (info.Type == MEM_IMAGE) c.imageCommitted += info.RegionSize;
            else if (info.Type == MEM_MAPPED) c.mappedCommitted += info.RegionSize;
            else c.privateCommitted += info.RegionSize;
        }
        const uintptr_t next = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (next <= at) break;
        at = next;
    }
}

}  // namespace

HANDLE MemoryCensus::RuntimeHeap() { return reinterpret_cast<HANDLE>(_get_heap_handle()); }

MemoryCensus MemoryCensus::Take() {
    MemoryCensus c;
    HANDLE heaps[256];
    // GetProcessHeaps returns how many there are, which may be more.
    const DWORD n = std::min<DWORD>(GetProcessHeaps(256, heaps), 256);
    c.heaps.reserve(n);
    std::set<const void*> runtimeBases, heapBases;
    for (DWORD i = 0; i < n; ++i)
        c.heaps.push_back(WalkHeap(heaps[i], heaps[i] == RuntimeHeap() ? runtimeBases : heapBases));
    CountCommitted(c);
    ReadResident(c, runtimeBases, heapBases, StackBases());
    PROCESS_MEMORY_COUNTERS m = {};
    m.cb = sizeof m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m)) c.pagefileUsage = m.PagefileUsage;
    return c;
}

const HeapCensus* MemoryCensus::Find(HANDLE heap) const {
    for (const HeapCensus& h : heaps)
        if (h.heap == heap) return &h;
    return nullptr;
}

std::string MemoryCensus::SizeClassChanges(const HeapCensus& before, const HeapCensus& after) {
    std::string out;
    for (int k = 0; k < HeapCensus::kClasses; ++k) {
        const int count = after.busyBySize[k] - before.busyBySize[k];
        if (!count) continue;
        char piece[48];
        snprintf(piece, sizeof piece, "%s%llu %+d", out.empty() ? "" : ", ", 1ull << k, count);
        out += piece;
    }
    return out;
}

}  // namespace tb
