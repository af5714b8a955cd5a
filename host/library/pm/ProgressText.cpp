/*
 * Puts integers into a text template chosen at run time. FormatNumbers lets FindConversions locate
 * the integer conversions; if there are as many as numbers, each is formatted alone between the
 * copied stretches of text, otherwise the numbers are appended to the unchanged template. Append
 * does all the copying and truncates at the buffer's end.
 */
#include "ProgressText.h"

#include <cwchar>

namespace pmtext {

namespace {

constexpr size_t kMaxSpec = 12;

struct Conversion {
    size_t start, end;  // [start, end) of "%...d"
};

// The integer conversions of `text`, or -1 when it holds any other '%'.
int FindConversions(const wchar_t* text, Conversion* found, int capacity) {
    int n = 0;
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] != L'%') continue;
        size_t j = i + 1;
        while (text[j] == L'-' || text[j] == L'+' || text[j] == L' ' || text[j] == L'0') ++j;
        // A width of at most two digits keeps a formatted number within 99 characters, which fits
        // the 128 of the caller's buffer.
        for (int digits = 0; text[j] >= L'0' && text[j] <= L'9' && digits < 2; ++digits) ++j;
        if (text[j] != L'd' && text[j] != L'i') return -1;
        if (n == capacity || j + 1 - i > kMaxSpec) return -1;
        found[n++] = {i, j + 1};
        i = j;
    }
    return n;
}

// Needs outChars above zero and keeps one place for the terminator. It stops at a zero character,
// so callers may pass a length beyond the text's end.
void Append(wchar_t* out, size_t outChars, size_t& at, const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length && text[i] && at + 1 < outChars; ++i) out[at++] = text[i];
    out[at] = L'\0';
}

}  // namespace

void FormatNumbers(wchar_t* out, size_t outChars, const wchar_t* format, const int* numbers, int count) {
    if (!out || outChars == 0) return;
    out[0] = L'\0';
    if (!format) format = L"";
    size_t at = 0;
    Conversion c[4];
    if (count <= 4 && FindConversions(format, c, 4) == count) {
        size_t from = 0;
        for (int k = 0; k < count; ++k) {
            Append(out, outChars, at, format + from, c[k].start - from);
            // Only the conversion itself goes through the formatter, so its
            // result is bounded whatever the rest of the text holds.
            wchar_t spec[kMaxSpec + 1] = {};
            // The array is zero-filled and one longer than kMaxSpec, so the copy stays terminated.
            wcsncpy(spec, format + c[k].start, c[k].end - c[k].start);
            wchar_t digits[128] = {};
            swprintf(digits, 128, spec, numbers[k]);
            Append(out, outChars, at, digits, 128);
            from = c[k].end;
        }
        Append(out, outChars, at, format + from, static_cast<size_t>(-1));
        return;
    }
    // The template is copied literally here, percent signs included: "Copied %s" with 3 and 10
    // gives "Copied %s 3/10".
    Append(out, outChars, at, format, static_cast<size_t>(-1));
    for (int k = 0; k < count; ++k) {
        wchar_t digits[16];
        swprintf(digits, 16, k == 0 ? L" %d" : L"/%d", numbers[k]);
        Append(out, outChars, at, digits, 16);
    }
}

}  // namespace pmtext
