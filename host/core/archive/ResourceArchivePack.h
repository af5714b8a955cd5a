// Builds a resource archive from named entries: the inverse of the reader.
// Platform-free; the build machine's packer and the tests both use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchivePackEntry {
    std::string name;           // narrow, 1 to 255 bytes, matched exactly
    std::vector<uint8_t> data;
    bool compress = true;       // kept compressed only when that is smaller
};

// The archive's bytes, or empty with `error` set when the entries do not fit
// the format (names, entry count, name area or an entry's length too large).
std::vector<uint8_t> PackArchive(const std::vector<ArchivePackEntry>& entries, std::string* error);
