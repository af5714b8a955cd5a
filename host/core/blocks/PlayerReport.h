// What the current layer's player last reported, as the media layer copies it
// from its LayerBlock into EngineSharedBlock: five bytes, then three heights.
// The library page reads the offered height range from here, so the layout
// is fixed.
#pragma once

#include <cstdint>

#include "Abi.h"

#pragma pack(push, 1)
struct PlayerReport {
    uint8_t playerInfo0;
    uint8_t playerInfo1;
    uint8_t playerInfo3;
    uint8_t playerInfo4;
    uint8_t playerInfo2;
    uint8_t reserved5[2];
    int32_t playedHeight;              // the video height being played
    int32_t minHeight;                 // lowest height the playing video offers
    int32_t maxHeight;                 // highest; 0 to 0 while none was offered
};
#pragma pack(pop)
ORVN_FIELD_AT(PlayerReport, playerInfo2, 4);
ORVN_FIELD_AT(PlayerReport, playedHeight, 7);
ORVN_FIELD_AT(PlayerReport, minHeight, 11);
ORVN_FIELD_AT(PlayerReport, maxHeight, 15);
ORVN_SIZE_IS(PlayerReport, 19);
