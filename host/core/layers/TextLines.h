// Breaking an overlay's text into lines that fit its width, before it is
// drawn: GDI+ under Wine adds only the first line of a text to a path, so a
// long path (one word without spaces) would show as its first few glyphs.
// Platform-free: the width of a piece comes from the caller.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace overlay {

using TextWidth = std::function<float(const std::wstring&)>;

// At most `maxLines` lines of `text`, each no wider than `maxWidth`: a line
// breaks after a path separator ('\' or '/'), after a space (kept at the end
// of its line) or at a line feed; a piece wider than a line alone is cut
// where it stops fitting, one character a line at the least. Returns no
// line for an empty text.
std::vector<std::wstring> BreakLines(const std::wstring& text, float maxWidth, int maxLines, const TextWidth& width);

}  // namespace overlay
