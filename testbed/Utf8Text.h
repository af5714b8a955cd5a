// UTF-8 and UTF-16 texts for the test bed's JSON (requests, scripts, pages).
#pragma once

#include <windows.h>

#include <string>

namespace tb {

// The first call only measures, the second fills. Passing the length keeps embedded zeros and
// leaves the terminator out of n. Empty text returns early because the API rejects a length of 0.
inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Works as Utf8 does, in reverse; n counts UTF-16 units, so the three bytes E2 82 AC give 1.
inline std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

}  // namespace tb
