#include "ZipNames.h"

namespace zipname {

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameLetters(std::wstring_view a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Upper(a[i]) != b[i]) return false;
    return i == a.size() && !b[i];
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 (also with a superscript one, two or
// three): Windows opens the device for such a name in any folder.
bool IsDeviceName(std::wstring_view segment) {
    std::wstring_view base = segment.substr(0, segment.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    for (const wchar_t* d : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (SameLetters(base, d)) return true;
    if (base.size() != 4) return false;
    const std::wstring_view head = base.substr(0, 3);
    if (!SameLetters(head, L"COM") && !SameLetters(head, L"LPT")) return false;
    const wchar_t n = base[3];
    return (n >= L'0' && n <= L'9') || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3';
}

}  // namespace

bool SegmentAllowed(std::wstring_view segment) {
    if (segment.empty() || segment.find_first_not_of(L'.') == std::wstring_view::npos) return false;
    for (wchar_t c : segment) {
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
        case L'<': case L'>': case L':': case L'"': case L'|': case L'?': case L'*':
        case L'/': case L'\\':
        // Full-width dot, slash and backslash: a conversion to a narrow code
        // page makes them '.', '/' and '\'.
        case L'\uFF0E': case L'\uFF0F': case L'\uFF3C':
            return false;
        default: break;
        }
    }
    const wchar_t last = segment.back();
    if (last == L'.' || last == L' ') return false;
    return !IsDeviceName(segment);
}

Verdict Split(std::wstring_view name, std::vector<std::wstring>& segments) {
    segments.clear();
    while (!name.empty() && IsSeparator(name.back())) name.remove_suffix(1);
    if (name.empty() || IsSeparator(name[0])) return Verdict::kOutside;
    // Length and depth first, so a hostile name costs no more than its scan.
    if (name.size() > kMaxInnerChars) return Verdict::kTooLong;
    size_t levels = 1;
    for (wchar_t c : name)
        if (IsSeparator(c) && ++levels > kMaxLevels) return Verdict::kTooDeep;
    // A drive ("C:") anywhere would let a joined path leave the zip.
    if (name.find(L':') != std::wstring_view::npos) return Verdict::kOutside;
    Verdict verdict = Verdict::kKept;
    for (size_t from = 0;;) {
        size_t sep = from;
        while (sep < name.size() && !IsSeparator(name[sep])) ++sep;
        const std::wstring_view segment = name.substr(from, sep - from);
        if (segment.empty() || segment == L"." || segment == L"..") {
            segments.clear();
            return Verdict::kOutside;
        }
        if (verdict == Verdict::kKept && !SegmentAllowed(segment)) verdict = Verdict::kBadName;
        if (verdict == Verdict::kKept) segments.emplace_back(segment);
        if (sep == name.size()) break;
        from = sep + 1;
    }
    if (verdict != Verdict::kKept) segments.clear();
    return verdict;
}

}  // namespace zipname
