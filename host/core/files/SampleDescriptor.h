// The two parsers of scrambled sample descriptors, and the scramble itself.
// Texts of a parsed descriptor point into the caller's buffer.
#pragma once

#include <cstdint>

struct ImageDescriptor {
    const wchar_t* texts[5];
    int32_t count;            // 0 to 7
    const wchar_t* extra[7];  // the first `count` are set
    int32_t number;
};

struct VideoDescriptor {
    int32_t numbers[5];
    const wchar_t* texts[3];
};

// Copies `text` into `out` (its length + 1 units) with every unit XORed with
// the descriptor constant, terminated. Its own inverse: writers of
// descriptors use it too.
void ScrambleDescriptor(const wchar_t* text, wchar_t* out);

// Both parse `descriptor` into `buffer` (length + 1 units). They stop at the
// first missing separator and leave the fields after it as they were.
void ParseImageDescriptor(const wchar_t* descriptor, wchar_t* buffer, ImageDescriptor* parsed);
void ParseVideoDescriptor(const wchar_t* descriptor, wchar_t* buffer, VideoDescriptor* parsed);
