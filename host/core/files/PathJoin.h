// Joining a folder path and a name into the buffers the folder walks use.
// Their bound is the longest path the system takes (32,767 characters), not
// MAX_PATH; a join that does not fit is refused, never cut, so a walk never
// goes on with a shorter path than the one it meant.
#pragma once

#include <cstddef>
#include <string>

namespace pathjoin {

constexpr size_t kMaxPathChars = 32767;  // with the terminator

// folder + '\' + name (no second separator when the folder ends with one).
// False, and `out` untouched, when the result would need more than
// kMaxPathChars - 1 characters or either part is empty.
bool Join(std::wstring& out, const std::wstring& folder, const wchar_t* name);

// The search pattern of a folder: folder + "\*", with the same bound.
bool SearchPattern(std::wstring& out, const std::wstring& folder);

}  // namespace pathjoin
