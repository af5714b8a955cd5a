#include "SampleDescriptor.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>

#include "FixedTexts.h"

namespace {

constexpr wchar_t kSeparator = L'|';

// The first unit starts no text.
wchar_t* AfterFirst(wchar_t* buffer) { return buffer[0] ? buffer + 1 : buffer; }

// The text at `p` ends at the next separator, which becomes a terminator;
// the next text's start, or null when there is no separator.
wchar_t* EndText(wchar_t* p) {
    wchar_t* sep = wcschr(p, kSeparator);
    if (!sep) return nullptr;
    *sep = 0;
    return sep + 1;
}

}  // namespace

void ScrambleDescriptor(const wchar_t* text, wchar_t* out) {
    size_t i = 0;
    for (; text[i]; ++i) out[i] = static_cast<wchar_t>(text[i] ^ fixed::kDescriptorXor);
    out[i] = 0;
}

void ParseImageDescriptor(const wchar_t* descriptor, wchar_t* buffer, ImageDescriptor* parsed) {
    ScrambleDescriptor(descriptor, buffer);
    wchar_t* p = AfterFirst(buffer);
    for (int i = 0; i < 5; ++i) {
        parsed->texts[i] = p;
        p = EndText(p);
        if (!p) return;
    }
    const int value = StrToIntW(p);
    parsed->count = value & 7;
    parsed->number = value >> 3;
    p = wcschr(p, kSeparator);
    if (!p) return;
    ++p;
    for (int k = 0; k < parsed->count; ++k) {
        parsed->extra[k] = p;
        p = EndText(p);
        if (!p) return;
    }
}

void ParseVideoDescriptor(const wchar_t* descriptor, wchar_t* buffer, VideoDescriptor* parsed) {
    ScrambleDescriptor(descriptor, buffer);
    wchar_t* sep = wcschr(AfterFirst(buffer), kSeparator);
    // A number follows each of the first five separators.
    for (int i = 0; i < 5; ++i) {
        if (!sep) return;
        parsed->numbers[i] = static_cast<int32_t>(wcstol(sep + 1, nullptr, 16));
        sep = wcschr(sep + 1, kSeparator);
    }
    // Then a text after each of the next three.
    for (int i = 0; i < 3 && sep; ++i) {
        parsed->texts[i] = sep + 1;
        wchar_t* next = EndText(sep + 1);
        sep = next ? next - 1 : nullptr;
    }
}
