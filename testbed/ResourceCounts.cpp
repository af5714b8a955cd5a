/*
 * Takes a census of what the current process holds, so that two of them can be compared. Take runs
 * the window, thread, view and handle counts in that order and stores each result in one
 * ResourceCounts; Describe and TypeChanges turn stored counts into text without asking the system
 * again. LiveChildProcesses stands apart and looks at other processes. A count that needs a
 * toolhelp snapshot gives -1 when there is none, which keeps a failure apart from a true 0.
 */
#include "ResourceCounts.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cwctype>

#include "Handles.h"

namespace tb {

namespace {

int CountThreads() {
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snap) return -1;
    THREADENTRY32 te = {};
    te.dwSize = sizeof te;
    int n = 0;
    const DWORD pid = GetCurrentProcessId();
    // The snapshot holds the threads of the whole system, whatever process id it was asked for,
    // hence the owner test.
    for (BOOL ok = Thread32First(snap.get(), &te); ok; ok = Thread32Next(snap.get(), &te))
        if (te.th32OwnerProcessID == pid) ++n;
    return n;
}

int CountMappedViews() {
    int n = 0;
    MEMORY_BASIC_INFORMATION info;
    for (auto* p = static_cast<char*>(nullptr); VirtualQuery(p, &info, sizeof info) == sizeof info;
         p = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
        // A view whose pages differ in protection comes back as several regions with one
        // AllocationBase. Only the region at that base counts, so a view at 0x500000 split at
        // 0x501000 adds 1, not 2.
        if (info.Type == MEM_MAPPED && info.BaseAddress == info.AllocationBase) ++n;
        // Ends the walk when the end of the region wraps past the top of the address space;
        // otherwise p would start again at the bottom.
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

// What NtQueryObject tells of a handle: the type's name and the object's.
struct UnicodeText {
    USHORT length, capacity;
    PWSTR text;
};
using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
constexpr int kObjectNameInformation = 1, kObjectTypeInformation = 2;

// Gives an empty string for a missing query function, a failed query or an object without a name.
// The length is in bytes, so 10 means 5 characters.
std::wstring ObjectText(QueryObject query, HANDLE handle, int what) {
    alignas(8) unsigned char buffer[2048];
    ULONG needed = 0;
    if (!query || query(handle, what, buffer, sizeof buffer, &needed) < 0) return {};
    const auto* text = reinterpret_cast<const UnicodeText*>(buffer);
    return text->text ? std::wstring(text->text, text->length / sizeof(wchar_t)) : std::wstring();
}

// Wine's keys of the display devices (...\Control\DeviceClasses\{guid}\##?#...).
bool IsWineDeviceKey(const std::wstring& name) {
    std::wstring lower(name);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    return lower.find(L"\\control\\deviceclasses\\") != std::wstring::npos;
}

// Wine answers GetProcessHandleCount with 0, so the open handles are
// counted by asking each handle value in the range in use, and each is
// asked what it names.
void CountHandlesByProbing(ResourceCounts& c) {
    constexpr uintptr_t kHighest = 0x10000;
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    c.handles = 0;
    // Handle values are multiples of 4, so this asks 0x3FFF values, from 4 to 0xFFFC.
    for (uintptr_t value = 4; value < kHighest; value += 4) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags;
        if (!GetHandleInformation(handle, &flags)) continue;
        ++c.handles;
        std::wstring type = ObjectText(query, handle, kObjectTypeInformation);
        // A handle of unreadable type still gets an entry, so the handleTypes counts add up to
        // OwnHandles(): 50 handles with 3 device keys give 47.
        if (type.empty()) type = L"?";
        if (type == L"Key" && IsWineDeviceKey(ObjectText(query, handle, kObjectNameInformation))) {
            ++c.wineDeviceKeys;
            continue;
        }
        ++c.handleTypes[type];
    }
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
    CountHandlesByProbing(c);
    return c;
}

std::string ResourceCounts::Describe() const {
    char text[200];
    snprintf(text, sizeof text,
             "handles %lu (Wine's device keys %d), threads %d, mapped views %d, message windows %d, windows %d",
             handles, wineDeviceKeys, threads, mappedViews, messageWindows, windows);
    return text;
}

// A type missing on one side counts as 0 there. Event 3 and Key 1 now against Event 2 and Key 3
// before give "Event +1, Key -2", in the map's order; no change gives an empty string.
std::string ResourceCounts::TypeChanges(const ResourceCounts& before) const {
    std::map<std::wstring, int> delta;
    for (const auto& [type, n] : handleTypes) delta[type] += n;
    for (const auto& [type, n] : before.handleTypes) delta[type] -= n;
    std::string out;
    for (const auto& [type, n] : delta) {
        if (!n) continue;
        char part[96];
        snprintf(part, sizeof part, "%s%ls %+d", out.empty() ? "" : ", ", type.c_str(), n);
        out += part;
    }
    return out;
}

int LiveChildProcesses(const wchar_t* imageName) {
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return -1;
    PROCESSENTRY32W e = {};
    e.dwSize = sizeof e;
    int n = 0;
    const DWORD pid = GetCurrentProcessId();
    for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
        n += e.th32ParentProcessID == pid && _wcsicmp(e.szExeFile, imageName) == 0;
    return n;
}

}  // namespace tb
