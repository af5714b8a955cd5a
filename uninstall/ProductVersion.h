// The product version the report sends: major << 24 | minor << 16 |
// build << 8, read from the version resource of the product's main file.
#pragma once

#include <cstdint>
#include <string>

namespace product {

// 1.1.1, when the file or its version resource cannot be read.
constexpr uint32_t kUnknownVersion = 0x01010100;

// From VS_FIXEDFILEINFO's file version: the high and low words of the most
// significant double word and the high word of the least significant one,
// each cut to its low byte.
constexpr uint32_t PackVersion(uint32_t fileVersionMS, uint32_t fileVersionLS) {
    return ((fileVersionMS >> 16) & 0xFF) << 24 | (fileVersionMS & 0xFF) << 16 | ((fileVersionLS >> 16) & 0xFF) << 8;
}

// "major.minor.build", at most 15 characters.
std::wstring VersionText(uint32_t version);

// The version of the file at `path`, or kUnknownVersion.
uint32_t ReadFileVersion(const wchar_t* path);

}  // namespace product
