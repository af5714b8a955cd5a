// Joining a folder path and a name into the buffers the folder walks use.
// Their bound is the longest path the system takes (32,767 characters), not
// MAX_PATH; a join that does not fit is refused, never cut, so a walk never
// goes on with a shorter path than the one it meant.
#pragma once

#include <cstddef>
#include <string>

namespace pathjoin {

constexpr size_t kMaxPathChars = 32767;  // with the terminator
// The longest text the playlist store holds (its string blocks' text area
// less the terminator): a walk that keeps its paths in the store joins no
// longer path, since one it could not store would be lost or kept empty.
constexpr size_t kMaxStoredChars = 31739;

// folder + '\' + name (no second separator when the folder ends with one).
// False, and `out` untouched, when the result would need more than
// `maxChars` characters (kMaxPathChars - 1 unless given) or either part is
// empty.
bool Join(std::wstring& out, const std::wstring& folder, const wchar_t* name,
          size_t maxChars = kMaxPathChars - 1);

// The search pattern of a folder: folder + "\*", with the same bound.
bool SearchPattern(std::wstring& out, const std::wstring& folder);

}  // namespace pathjoin
