// The inner names of a zip file that may become items: a name is split into
// its folder segments, and refused when it would climb out of the zip, when
// a segment is one Windows cannot hold as a file or folder name (or maps to
// a separator or a dot when a player converts it to another code page), or
// when its item path could never be kept in the playlist store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "StoreRecords.h"

namespace zipname {

// More folder levels than any real archive has; a name deeper than this is
// refused before anything is built for it.
constexpr size_t kMaxLevels = 256;
// The longest inner name whose item path ('\' and the name) the store holds.
constexpr size_t kMaxInnerChars = static_cast<size_t>(store::kMaxStringLength) - 1;

enum class Verdict {
    kKept,
    kOutside,    // empty, a leading separator, a drive, "." or ".." segments
    kBadName,    // a segment no file or folder on Windows can have
    kTooLong,    // the item path would not fit the store
    kTooDeep,    // more than kMaxLevels levels
};

// Whether one segment (no separators) can be a file or folder name: not
// only dots, no control characters, none of <>:"|?*, no trailing dot or
// space, no reserved device name (with or without an extension, any case),
// no full-width dot, slash or backslash.
bool SegmentAllowed(std::wstring_view segment);

// Splits `name` ('/' or '\' separated; a trailing separator, a folder entry,
// is cut) into `segments` when it is kept; `segments` is empty otherwise.
Verdict Split(std::wstring_view name, std::vector<std::wstring>& segments);

}  // namespace zipname
