// The YouTube list file (version 0x10005): header and settings records and
// the list's URL. The items are fetched anew on every load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Abi.h"
#include "PlaylistRecords.h"

#pragma pack(push, 1)
struct UrlRecord {
    uint16_t pathUnits;                // N of the URL text that follows
    uint8_t reserved[6];
};
ORVN_SIZE_IS(UrlRecord, 8);
#pragma pack(pop)

namespace youtubefile {

constexpr int kMaxUrlUnits = 261;      // a URL of up to 259 characters
constexpr int kMaxUrlChars = 259;

// A URL the reader takes back: a list made with a longer one would be
// rejected on every load.
inline bool UrlFits(const wchar_t* url) {
    int n = 0;
    while (url && url[n] && n <= kMaxUrlChars) ++n;
    return n <= kMaxUrlChars;
}

struct List {
    PlaylistHeader header = {};
    PlaylistSettings settings = {};
    std::wstring url;
};

bool Parse(const uint8_t* data, size_t size, List& out);
std::vector<uint8_t> Build(const PlaylistHeader& header, const PlaylistSettings& settings, const wchar_t* url,
                           int urlLength);

}  // namespace youtubefile
