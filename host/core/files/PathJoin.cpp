#include "PathJoin.h"

#include <cwchar>

namespace pathjoin {

namespace {

bool EndsWithSeparator(const std::wstring& s) { return !s.empty() && (s.back() == L'\\' || s.back() == L'/'); }

}  // namespace

bool Join(std::wstring& out, const std::wstring& folder, const wchar_t* name, size_t maxChars) {
    const size_t nameChars = name ? wcsnlen(name, kMaxPathChars) : 0;
    if (folder.empty() || nameChars == 0) return false;
    const bool separator = !EndsWithSeparator(folder);
    if (maxChars > kMaxPathChars - 1) maxChars = kMaxPathChars - 1;
    if (folder.size() + (separator ? 1 : 0) + nameChars > maxChars) return false;
    out.reserve(folder.size() + 1 + nameChars);
    out.assign(folder);
    if (separator) out.push_back(L'\\');
    out.append(name, nameChars);
    return true;
}

bool SearchPattern(std::wstring& out, const std::wstring& folder) { return Join(out, folder, L"*"); }

}  // namespace pathjoin
