// A report payload, raw-deflated through zlib when asked, then encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace report {

// Raw deflate (no header or trailer), level 9, memory level 9, into at most
// `capacity` bytes; empty unless the stream was finished whole.
std::vector<uint8_t> DeflateRaw(const uint8_t* data, size_t n, size_t capacity);

// zlib's compressBound for `n`.
size_t DeflateBound(size_t n);

// The encoded text, or empty when compression produced no finished stream
// (and then no report is sent).
std::string PackPayload(const uint8_t* data, size_t n, bool compress);

}  // namespace report
