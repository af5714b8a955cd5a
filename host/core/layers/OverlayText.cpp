#include "OverlayText.h"

#include <cwchar>

#include "LayerBlock.h"

namespace overlay {

namespace {

constexpr wchar_t kFlags[] = L"-+ 0#";
constexpr int kMaxWidthDigits = 2;  // a wider field is no caption
constexpr size_t kMaxSpec = 7;      // "%", flags, width and the letter

// Where the one conversion of `text` lies: [start, end) covering "%...d".
struct Conversion {
    size_t start = 0, end = 0;
};

// Parses the conversion at text[at] == '%'; false when it is not an integer
// conversion of the accepted shape.
bool ParseConversion(const wchar_t* text, size_t at, Conversion& out) {
    size_t i = at + 1;
    while (text[i] && wcschr(kFlags, text[i])) ++i;
    int digits = 0;
    while (text[i] >= L'0' && text[i] <= L'9') {
        if (++digits > kMaxWidthDigits) return false;
        ++i;
    }
    if (text[i] != L'd' && text[i] != L'i') return false;
    if (i + 1 - at > kMaxSpec) return false;
    out = {at, i + 1};
    return true;
}

// The one integer conversion of `text`, or false.
bool FindSingleConversion(const wchar_t* text, Conversion& out) {
    if (!text) return false;
    bool found = false;
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] != L'%') continue;
        if (found || !ParseConversion(text, i, out)) return false;
        found = true;
        i = out.end - 1;
    }
    return found;
}

// Appends up to `n` units of `in` to out[at..], keeping room for the terminator.
void Append(wchar_t* out, size_t outChars, size_t& at, const wchar_t* in, size_t n) {
    for (size_t i = 0; i < n && in[i] && at + 1 < outChars; ++i) out[at++] = in[i];
    out[at] = L'\0';
}

}  // namespace

MessageText TextForStatus(int32_t status, uint8_t sourceForm) {
    switch (status) {
    case layerblock::kStatusMissingFile:
        return sourceForm == layerblock::kUrl ? MessageText::kUrlMissing : MessageText::kFileMissing;
    case layerblock::kStatusPlayerText: return MessageText::kPlayerText;
    case layerblock::kStatusPlayer41: return MessageText::kFailureC;
    case layerblock::kStatusPlayer42: return MessageText::kFailureD;
    case layerblock::kStatusNoItem: return MessageText::kNoItem;
    default: return MessageText::kKeep;
    }
}

const wchar_t* KeyOf(MessageText text) {
    switch (text) {
    case MessageText::kUrlMissing: return kKeyUrlMissing;
    case MessageText::kFileMissing: return kKeyFileMissing;
    case MessageText::kFailureC: return kKeyFailureC;
    case MessageText::kFailureD: return kKeyFailureD;
    case MessageText::kNoItem: return kKeyNoItem;
    default: return nullptr;
    }
}

bool IsSingleIntegerFormat(const wchar_t* text) {
    Conversion c;
    return FindSingleConversion(text, c);
}

void FormatWithNumber(wchar_t* out, size_t outChars, const wchar_t* text, int number) {
    if (!out || outChars == 0) return;
    out[0] = L'\0';
    if (!text) text = L"";
    size_t at = 0;
    Conversion c;
    if (FindSingleConversion(text, c)) {
        // Only the conversion itself goes through the formatter: its shape is
        // known, so the result is bounded whatever the rest of the text holds.
        wchar_t spec[kMaxSpec + 1] = {};
        wcsncpy(spec, text + c.start, c.end - c.start);
        wchar_t number_text[32];
        swprintf(number_text, 32, spec, number);
        Append(out, outChars, at, text, c.start);
        Append(out, outChars, at, number_text, 32);
        Append(out, outChars, at, text + c.end, static_cast<size_t>(-1));
        return;
    }
    wchar_t number_text[16];
    swprintf(number_text, 16, L" %d", number);
    Append(out, outChars, at, text, static_cast<size_t>(-1));
    Append(out, outChars, at, number_text, 16);
}

}  // namespace overlay
