// printf-style formatting into a fixed buffer that never hands on a cut text.
#pragma once

#include <cstddef>
#include <cwchar>

// False, with `out` empty, when the text cannot be formatted or would not fit.
template <size_t N, class... Args>
bool FormatBounded(wchar_t (&out)[N], const wchar_t* format, Args... args) {
    const int n = swprintf(out, N, format, args...);
    if (n < 0 || n >= static_cast<int>(N)) {
        out[0] = L'\0';
        return false;
    }
    return true;
}
