/*
 * Packs low bits of two counter readings into one seed; masking bit 31 keeps it from being
 * negative.
 */
#include "ShuffleSeed.h"

#include <windows.h>

int32_t NewShuffleSeed() {
    LARGE_INTEGER first, second;
    QueryPerformanceCounter(&first);
    Sleep(0);
    QueryPerformanceCounter(&second);
    const uint32_t high = (static_cast<uint32_t>(first.LowPart) * 65536u) & 0x7FFF0000u;
    return static_cast<int32_t>(high | (second.LowPart & 0xFFFFu));
}
