// The video qualities an item or a playlist can ask for: the key stored in
// the high four bits of a quality byte, its video height and its label.
#pragma once

#include <cstdint>

namespace itemdata {

struct QualityRow {
    uint8_t key;
    int32_t height;
    const wchar_t* label;
};

constexpr int kQualityRows = 8;
// Tallest first; the menus list them in this order.
inline constexpr QualityRow kQualityTable[kQualityRows] = {
    {128, 4320, L"8k"},   {112, 2160, L"4k"},   {96, 1440, L"1440p"}, {80, 1080, L"1080p"},
    {64, 720, L"720p"},   {48, 480, L"480p"},   {32, 360, L"360p"},   {16, 240, L"240p"},
};

}  // namespace itemdata
