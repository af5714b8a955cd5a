// The video id in a link of the video service.
#pragma once

#include <string>

// Only this many leading characters of a link are searched: the standard
// library's matcher recurses once per character it takes, so an unbounded
// link could overflow the stack.
constexpr size_t kVideoIdSearchChars = 2048;

// The first capture of "(?:v|video_ids)=([-a-zA-Z0-9_]+)" in the link's
// first kVideoIdSearchChars characters; empty when none matches.
std::wstring ExtractVideoId(const wchar_t* link);
