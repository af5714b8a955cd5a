#include "ScreenCheck.h"

#include <winternl.h>

namespace tb {

UniqueGdiObject MakeDib32(int w, int h, void** bits) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    *bits = nullptr;
    return UniqueGdiObject(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0));
}

namespace {
BOOL CALLBACK CountOne(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}
}  // namespace

int ChildWindowCount(HWND parent) {
    int n = 0;
    EnumChildWindows(parent, &CountOne, reinterpret_cast<LPARAM>(&n));
    return n;
}

std::vector<uint32_t> ReadWindowPixels(HWND hwnd, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    void* bits = nullptr;
    UniqueGdiObject dib = MakeDib32(w, h, &bits);
    UniqueMemoryDC mem(CreateCompatibleDC(nullptr));
    WindowDC source(hwnd);
    if (!dib || !mem || !source || !bits) return {};
    {
        SelectedObject selected(mem.get(), dib.get());
        if (!BitBlt(mem.get(), 0, 0, w, h, source.get(), x, y, SRCCOPY)) return {};
    }
    const auto* px = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> out(px, px + static_cast<size_t>(w) * h);
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
}

namespace {

// Wine's GDI handle table, reached from the PEB as on Windows: entries of 24
// bytes indexed by a handle's low word, whose byte 14 holds the object type
// (0 when free) and whose bytes 12-13 hold the handle's high word. The layout
// is checked against a brush of our own before it is trusted.
constexpr size_t kPebHandleTable = 0x94;
constexpr size_t kEntrySize = 24;
constexpr size_t kTypeAt = 14;
constexpr size_t kUniqueAt = 12;
constexpr unsigned kEntries = 0x10000;

const uint8_t* HandleTable() {
    // mingw's NtCurrentTeb reads fs:0, which GCC takes for an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    const auto* peb = reinterpret_cast<const uint8_t*>(NtCurrentTeb()->ProcessEnvironmentBlock);
#pragma GCC diagnostic pop
    return peb ? *reinterpret_cast<const uint8_t* const*>(peb + kPebHandleTable) : nullptr;
}

bool EntryHolds(const uint8_t* table, uintptr_t handle) {
    const uint8_t* entry = table + (handle & 0xFFFF) * kEntrySize;
    const uint16_t unique = static_cast<uint16_t>(entry[kUniqueAt] | entry[kUniqueAt + 1] << 8);
    return entry[kTypeAt] != 0 && unique == (handle >> 16);
}

// Another thread may take the freed entry at once, but never under the same
// handle value.
bool LayoutHolds(const uint8_t* table) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    if (!brush) return false;
    const auto value = reinterpret_cast<uintptr_t>(brush);
    const bool live = EntryHolds(table, value);
    DeleteObject(brush);
    return live && !EntryHolds(table, value);
}

}  // namespace

int GdiObjectCount() {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported) return static_cast<int>(reported);
    const uint8_t* table = HandleTable();
    if (!table || !LayoutHolds(table)) return -1;
    int count = 0;
    for (unsigned i = 0; i < kEntries; ++i) count += table[i * kEntrySize + kTypeAt] != 0;
    return count;
}

std::map<int, int> GdiObjectTypes() {
    std::map<int, int> types;
    const uint8_t* table = HandleTable();
    if (!table || !LayoutHolds(table)) return types;
    for (unsigned i = 0; i < kEntries; ++i)
        if (const uint8_t type = table[i * kEntrySize + kTypeAt]) ++types[type];
    return types;
}

}  // namespace tb
