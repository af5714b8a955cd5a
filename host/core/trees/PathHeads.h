// Whether one path lies above another in the folder tree, as the tree's
// states and the page's path marks see it: a proper head of the longer
// path, unit for unit (case counts), that ends at a separator, either its
// own last unit (a drive root such as "C:\") or the longer path's next one.
#pragma once

#include <string_view>

namespace pathheads {

inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

inline bool IsAbove(std::wstring_view folder, std::wstring_view path) {
    if (folder.size() >= path.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return IsSeparator(path[folder.size()]) || (!folder.empty() && IsSeparator(folder.back()));
}

}  // namespace pathheads
