// Copies a text that may come from another process's memory: only the units
// before the first zero within the source's own capacity are read, the copy
// is cut to fit and always terminated.
#pragma once

#include <cstddef>

// Returns the number of units copied (0 for a null or empty source).
template <size_t N>
size_t CopyTerminated(wchar_t (&out)[N], const volatile wchar_t* in, size_t inCapacity) {
    size_t n = 0;
    if (in)
        for (; n < inCapacity && n + 1 < N && in[n]; ++n) out[n] = in[n];
    out[n] = L'\0';
    return n;
}

// The length of a text within its capacity (the capacity when it has no terminator).
inline size_t BoundedLength(const volatile wchar_t* in, size_t capacity) {
    size_t n = 0;
    if (in)
        while (n < capacity && in[n]) ++n;
    return n;
}
