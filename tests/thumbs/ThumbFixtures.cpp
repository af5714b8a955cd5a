/*
 * Supplies the thumbnail tests with input bytes: files kept beside the test executable, and
 * pictures and clips built on the spot. Fixture joins Path and Read, so a missing file shows up as
 * an empty vector, which a caller must check before using offsets into it. Write and WritePng
 * report failure through their return value.
 */
#include "ThumbFixtures.h"

#include <cstring>

#include "GdiHandles.h"
#include "Handles.h"

namespace thumbfix {

std::wstring Path(const wchar_t* name) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir.resize(dir.find_last_of(L'\\'));
    return dir + L"\\thumbfix\\" + name;
}

// An empty result stands for an empty file as well as for a failure to open, size or read it. A
// short read clears the buffer, so a partial file is not returned.
std::vector<uint8_t> Read(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return bytes;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) return bytes;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        bytes.clear();
    return bytes;
}

std::vector<uint8_t> Fixture(const wchar_t* name) { return Read(Path(name)); }

bool Write(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::vector<uint8_t> SixPixelsBgra() {
    return {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255};
}

bool WritePng(const std::wstring& path, int width, int height, uint32_t argb) {
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    // GDI+ uses these pixels in place, so px has to outlive the bitmap; being declared first, it
    // is destroyed last.
    std::vector<uint32_t> px(static_cast<size_t>(width) * height, argb);
    GpBitmap* raw = nullptr;
    if (GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(px.data()),
                                  &raw) != Ok)
        return false;
    UniqueGpImage bitmap(raw);
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    return GdipSaveImageToFile(raw, path.c_str(), &png, nullptr) == Ok;
}

// Each frame sits behind 12 bytes that hold its size and a zero timestamp, so two frames of 10
// bytes give 32 + 22 + 22 = 76 bytes. frameCount is written as passed and need not match
// frames.size().
std::vector<uint8_t> Ivf(uint16_t width, uint16_t height, uint32_t frameCount,
                         const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> out(32, 0);
    memcpy(out.data(), "DKIF", 4);
    out[6] = 32;
    memcpy(out.data() + 8, "AV01", 4);
    memcpy(out.data() + 12, &width, 2);
    memcpy(out.data() + 14, &height, 2);
    memcpy(out.data() + 24, &frameCount, 4);
    for (const auto& f : frames) {
        const uint32_t size = static_cast<uint32_t>(f.size());
        uint8_t header[12] = {};
        memcpy(header, &size, 4);
        out.insert(out.end(), header, header + 12);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace thumbfix
