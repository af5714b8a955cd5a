// The view file (version 0x10002): one ViewState record and the path of the
// item that was playing, kept per playlist so a restart resumes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PlaylistRecords.h"

namespace viewfile {

// True when the bytes hold a view state and a non-empty path; on false
// both outputs are cleared.
bool Parse(const uint8_t* data, size_t size, ViewState& view, std::wstring& path);

// The file for `view` and `path`; the path's unit count goes into the
// record's savedPathLength, in `view` as well as in the bytes.
std::vector<uint8_t> Build(ViewState& view, const wchar_t* path, int pathLength);

}  // namespace viewfile
