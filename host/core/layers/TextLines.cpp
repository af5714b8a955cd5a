#include "TextLines.h"

namespace overlay {

namespace {

bool BreaksAfter(wchar_t c) { return c == L'\\' || c == L'/' || c == L' '; }

// The longest prefix of `piece` (one character at the least) that fits.
size_t FittingPrefix(const std::wstring& piece, float maxWidth, const TextWidth& width) {
    size_t fits = 1, tooLong = piece.size() + 1;
    while (tooLong - fits > 1) {
        const size_t mid = fits + (tooLong - fits) / 2;
        if (width(piece.substr(0, mid)) <= maxWidth) fits = mid;
        else tooLong = mid;
    }
    return fits;
}

}  // namespace

std::vector<std::wstring> BreakLines(const std::wstring& text, float maxWidth, int maxLines, const TextWidth& width) {
    std::vector<std::wstring> lines;
    std::wstring line;
    const auto full = [&] { return static_cast<int>(lines.size()) >= maxLines; };
    const auto end = [&] {
        if (!full()) lines.push_back(line);
        line.clear();
    };
    size_t at = 0;
    while (at < text.size() && !full()) {
        if (text[at] == L'\n' || text[at] == L'\r') {
            if (text[at] == L'\n') end();
            ++at;
            continue;
        }
        size_t stop = at;
        while (stop < text.size() && text[stop] != L'\n' && text[stop] != L'\r' && !BreaksAfter(text[stop])) ++stop;
        if (stop < text.size() && BreaksAfter(text[stop])) ++stop;
        std::wstring piece = text.substr(at, stop - at);
        at = stop;
        if (!line.empty() && width(line + piece) > maxWidth) end();
        // A piece wider than a whole line goes on in as many lines as it needs.
        while (!full() && line.empty() && piece.size() > 1 && width(piece) > maxWidth) {
            const size_t n = FittingPrefix(piece, maxWidth, width);
            line = piece.substr(0, n);
            piece.erase(0, n);
            end();
        }
        line += piece;
    }
    if (!line.empty()) end();
    return lines;
}

}  // namespace overlay
