// The current playlist's three records. They sit in EngineSharedBlock and,
// framed, in the playlist and view-state files, so their layout is fixed.
#pragma once

#include <cstdint>

#include "Abi.h"

// Playlist types (PlaylistHeader.type, playlist-list records).
enum : uint8_t { PLT_ITEMS = 1, PLT_FOLDER = 2, PLT_ZIP = 3, PLT_TREE = 4, PLT_YOUTUBE = 10 };

#pragma pack(push, 1)

struct PlaylistHeader {
    wchar_t name[261];                 // zero-terminated
    uint8_t type;                      // PLT_*
    uint8_t reserved;
};
ORVN_FIELD_AT(PlaylistHeader, name, 0);
ORVN_FIELD_AT(PlaylistHeader, type, 522);
ORVN_SIZE_IS(PlaylistHeader, 524);

struct PlaylistSettings {
    uint8_t defaultMode;               // bits 0-2
    uint8_t videoMode;                 // bits 0-2 (0: defaultMode); bits 6-7 a menu setting
    uint8_t imageMode;                 // bits 0-2 (0: defaultMode); bit 4 option bit
    uint8_t animationMode;             // bits 0-2 (0: defaultMode); bit 4 option bit
    uint8_t secondSetting;             // default of an item's second setting byte
    uint8_t animationSecondSetting;    // the same for GIF and animation items
    uint8_t reserved6[2];
    uint8_t qualityKey;                // high nibble
    uint8_t reserved9[3];
    uint32_t videoPlayTime;            // seconds; 0 = 300
    uint32_t imagePlayTime;
    uint32_t animationPlayTime;
    uint32_t webVideoPlayTime;
    uint8_t reserved28[4];
};
ORVN_FIELD_AT(PlaylistSettings, secondSetting, 4);
ORVN_FIELD_AT(PlaylistSettings, animationSecondSetting, 5);
ORVN_FIELD_AT(PlaylistSettings, qualityKey, 8);
ORVN_FIELD_AT(PlaylistSettings, videoPlayTime, 12);
ORVN_FIELD_AT(PlaylistSettings, imagePlayTime, 16);
ORVN_FIELD_AT(PlaylistSettings, animationPlayTime, 20);
ORVN_FIELD_AT(PlaylistSettings, webVideoPlayTime, 24);
ORVN_SIZE_IS(PlaylistSettings, 32);

struct ViewState {
    int32_t currentItemId;             // the item that was playing
    int32_t playPosition;              // handed back to a resumed layer
    float playTime;                    // seconds, as the layer used it
    uint8_t mediaKind[4];              // MediaKind of that item
    uint8_t layerSettings[16];         // ItemModes first
    uint16_t savedPathLength;          // units of the text after the record in the view file
    uint8_t sampleNumber;              // sample number + 1, else 0
    uint8_t timed;                     // flag handed back to the resumed layer
    uint8_t reserved36[3];
    uint8_t shuffle;                   // non-zero: shuffle on
    int32_t shuffleSeed;
    int32_t pageValue1;                // saved by the library page
    int32_t pageValue2;
};
ORVN_FIELD_AT(ViewState, playPosition, 4);
ORVN_FIELD_AT(ViewState, playTime, 8);
ORVN_FIELD_AT(ViewState, mediaKind, 12);
ORVN_FIELD_AT(ViewState, layerSettings, 16);
ORVN_FIELD_AT(ViewState, savedPathLength, 32);
ORVN_FIELD_AT(ViewState, sampleNumber, 34);
ORVN_FIELD_AT(ViewState, timed, 35);
ORVN_FIELD_AT(ViewState, shuffle, 39);
ORVN_FIELD_AT(ViewState, shuffleSeed, 40);
ORVN_FIELD_AT(ViewState, pageValue1, 44);
ORVN_FIELD_AT(ViewState, pageValue2, 48);
ORVN_SIZE_IS(ViewState, 52);

#pragma pack(pop)
