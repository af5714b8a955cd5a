/*
 * Reads a file's version resource and packs three of its numbers into one word, which VersionText
 * turns back into text: 0x01020300 gives "1.2.3". A failed step yields kUnknownVersion, so the
 * caller still has a version to print.
 */
#include "ProductVersion.h"

#include <windows.h>

#include "BoundedFormat.h"
#include <vector>

namespace product {

std::wstring VersionText(uint32_t version) {
    // The longest result, 255.255.255, needs 12 places with its terminator.
    wchar_t text[16];
    FormatBounded(text, L"%u.%u.%u", unsigned(version >> 24), unsigned((version >> 16) & 0xFF),
                  unsigned((version >> 8) & 0xFF));
    return text;
}

uint32_t ReadFileVersion(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) return kUnknownVersion;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) return kUnknownVersion;
    // Will point into `block`, so it is valid only while `block` lives.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD) {
        return kUnknownVersion;
    }
    return PackVersion(info->dwFileVersionMS, info->dwFileVersionLS);
}

}  // namespace product
