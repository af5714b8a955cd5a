// The playlist-list file (version 0x10001): a count record and one record
// per playlist with its number, in the order of the playlist list.
#pragma once

#include <cstdint>
#include <vector>

namespace listfile {

constexpr int32_t kMaxPlaylistNumber = 0x7FFFFFFF;

// Playlist numbers are 1 to 0x7FFFFFFF: the file names carry them as eight
// hexadecimal digits, and 0 or a negative number names no file.
constexpr bool ValidPlaylistNumber(int64_t n) { return n >= 1 && n <= kMaxPlaylistNumber; }

// True when the bytes are a whole list; `numbers` holds them then.
bool Parse(const uint8_t* data, size_t size, std::vector<int32_t>& numbers);

std::vector<uint8_t> Build(const std::vector<int32_t>& numbers);

}  // namespace listfile
