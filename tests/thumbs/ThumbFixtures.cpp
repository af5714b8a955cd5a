#include "ThumbFixtures.h"

#include <cstring>

#include "Handles.h"

namespace thumbfix {

std::wstring Path(const wchar_t* name) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir.resize(dir.find_last_of(L'\\'));
    return dir + L"\\thumbfix\\" + name;
}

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
