// The per-layer named shared block between a media layer and its player
// children. The engine thread creates and fills it, the layer thread and up
// to four player processes share it without a lock; each field has one
// writer (H: the engine library, P: the player) except `status` and
// `childState`. The player module outside this system uses the same bytes,
// so every offset is fixed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Abi.h"
#include "EngineParams.h"

namespace layerblock {
constexpr int kSize = 0xFFF8;                 // 65,528, not 65,536
constexpr int kItemPathUnits = 31000;         // with the terminator
constexpr int kTitleUnits = 256;
constexpr int kErrorTextUnits = 512;
constexpr int kLabelUnits = 32;
constexpr int kCacheFolderUnits = 260;
constexpr int kSampleCaptionUnits = 260;
constexpr int kSlots = 4;
constexpr int kNameChars = 260;

// childState values.
enum : uint8_t { kChildEmpty = 0, kChildStarted = 1, kChildFadedOut = 3, kChildFinished = 4 };
// restartReason values.
enum : uint8_t { kFirstStart = 0, kNewHeight = 1, kPreviousFinished = 2 };
// sourceForm values.
enum : uint8_t { kPlainPath = 0, kSlashPath = 1, kUrl = 2, kSecondText = 3 };

// status values the engine library sets, and the player failures the message
// overlay knows by name.
constexpr int32_t kStatusNoItem = -2;
constexpr int32_t kStatusMissingFile = static_cast<int32_t>(0x80040810);
constexpr int32_t kStatusPlayerText = static_cast<int32_t>(0x80040819);  // shows errorText
constexpr int32_t kStatusPlayer41 = static_cast<int32_t>(0x80040841);
constexpr int32_t kStatusPlayer42 = static_cast<int32_t>(0x80040842);

// Slot s of layer n: the token's block number.
constexpr uint32_t BlockNumber(uint32_t layerNumber, int slot) {
    return layerNumber + static_cast<uint32_t>(slot) * 0x10000000u;
}
constexpr uint32_t LayerOf(uint32_t blockNumber) { return blockNumber & 0x0FFFFFFFu; }
constexpr int SlotOf(uint32_t blockNumber) { return static_cast<int>((blockNumber >> 28) & 3u); }
}  // namespace layerblock

#pragma pack(push, 1)

struct LayerBlock {
    // The 704-byte block copied from EngineParams, with its first fields
    // overwritten for this layer.
    HWND desktopWindow;                // H: parent of the player's windows
    int32_t desktopWidth;              // H
    int32_t desktopHeight;             // H
    int32_t monitorCount;              // H
    MonitorEntry monitors[32];         // H: relative to the desktop-level window
    uint32_t hostMode;                 // H
    uint8_t paramsTail[44];            // H: the rest of the copy, unchanged
    uint32_t layerNumber;              // H
    uint32_t instanceIndex;            // H: item layers only
    HWND layerWindow;                  // H: target of MSG_LAYER_*
    volatile int32_t layerValue;       // H
    volatile float volume;             // H: 0.0 to 1.0
    volatile float level[layerblock::kSlots];  // H: fade level per slot
    uint8_t held;                      // H: prepared next layer, waits for MSG_LAYER_RESUME
    uint8_t timed;                     // H: ends after its play time
    uint8_t hold;                      // H: stays on its item
    uint8_t reserved743;
    uint8_t restartReason;             // H
    uint8_t sampleNumber;              // H: sample number + 1, else 0
    uint8_t optionA;                   // H
    uint8_t optionB;                   // H
    uint8_t reserved748;
    volatile uint8_t stopRequest[layerblock::kSlots];  // H: atomic
    volatile uint8_t childState[layerblock::kSlots];   // H, P: atomic
    volatile int8_t loadProgress;      // P (H clears)
    uint8_t reserved758[16];
    uint16_t usageKeyHigh;             // P
    uint16_t usageKeyLow;              // P
    uint8_t reserved778[2];
    uint32_t startPosition;            // H: 0 or an earlier resumeMark
    uint8_t itemModes[4];              // H: ItemModes
    uint8_t modeByte;                  // H
    uint8_t animModeByte;              // H
    uint8_t option;                    // H
    uint8_t still;                     // H
    uint8_t webVideo;                  // H
    uint8_t reserved793;
    uint8_t sourceForm;                // H: layerblock::kPlainPath ...
    uint8_t mediaKind;                 // H: MediaKind media byte
    int32_t videoHeight;               // H
    uint8_t playerInfo0;               // P
    uint8_t playerInfo1;               // P
    uint8_t reserved802[18];
    volatile HWND displayWindow[layerblock::kSlots];   // P (the message overlay writes its own)
    volatile HWND controlWindow[layerblock::kSlots];   // P: receives MSG_PLAYER_*
    volatile int32_t status;           // H, P
    volatile uint32_t resumeMark;      // P
    volatile float duration;           // P: seconds
    volatile float position;           // P: seconds
    uint8_t playerInfo2;               // P
    uint8_t playerInfo3;               // P
    uint8_t playerInfo4;               // P
    uint8_t reserved871;
    int32_t playedHeight;              // P
    int32_t minHeight;                 // P
    int32_t maxHeight;                 // P
    wchar_t itemPath[layerblock::kItemPathUnits];      // H
    wchar_t reportedTitle[layerblock::kTitleUnits];    // P
    wchar_t errorText[layerblock::kErrorTextUnits];    // P: for kStatusPlayerText
    wchar_t label[layerblock::kLabelUnits];            // H
    uint8_t reserved64484[520];
    wchar_t cacheFolder[layerblock::kCacheFolderUnits];  // H
    uint8_t reserved65524[4];
};

#pragma pack(pop)

ORVN_FIELD_AT(LayerBlock, desktopWindow, 0);
ORVN_FIELD_AT(LayerBlock, desktopWidth, 4);
ORVN_FIELD_AT(LayerBlock, desktopHeight, 8);
ORVN_FIELD_AT(LayerBlock, monitorCount, 12);
ORVN_FIELD_AT(LayerBlock, monitors, 16);
ORVN_FIELD_AT(LayerBlock, hostMode, 656);
ORVN_FIELD_AT(LayerBlock, paramsTail, 660);
ORVN_FIELD_AT(LayerBlock, layerNumber, 704);
ORVN_FIELD_AT(LayerBlock, instanceIndex, 708);
ORVN_FIELD_AT(LayerBlock, layerWindow, 712);
ORVN_FIELD_AT(LayerBlock, layerValue, 716);
ORVN_FIELD_AT(LayerBlock, volume, 720);
ORVN_FIELD_AT(LayerBlock, level, 724);
ORVN_FIELD_AT(LayerBlock, held, 740);
ORVN_FIELD_AT(LayerBlock, timed, 741);
ORVN_FIELD_AT(LayerBlock, hold, 742);
ORVN_FIELD_AT(LayerBlock, restartReason, 744);
ORVN_FIELD_AT(LayerBlock, sampleNumber, 745);
ORVN_FIELD_AT(LayerBlock, optionA, 746);
ORVN_FIELD_AT(LayerBlock, optionB, 747);
ORVN_FIELD_AT(LayerBlock, stopRequest, 749);
ORVN_FIELD_AT(LayerBlock, childState, 753);
ORVN_FIELD_AT(LayerBlock, loadProgress, 757);
ORVN_FIELD_AT(LayerBlock, usageKeyHigh, 774);
ORVN_FIELD_AT(LayerBlock, usageKeyLow, 776);
ORVN_FIELD_AT(LayerBlock, startPosition, 780);
ORVN_FIELD_AT(LayerBlock, itemModes, 784);
ORVN_FIELD_AT(LayerBlock, modeByte, 788);
ORVN_FIELD_AT(LayerBlock, animModeByte, 789);
ORVN_FIELD_AT(LayerBlock, option, 790);
ORVN_FIELD_AT(LayerBlock, still, 791);
ORVN_FIELD_AT(LayerBlock, webVideo, 792);
ORVN_FIELD_AT(LayerBlock, sourceForm, 794);
ORVN_FIELD_AT(LayerBlock, mediaKind, 795);
ORVN_FIELD_AT(LayerBlock, videoHeight, 796);
ORVN_FIELD_AT(LayerBlock, playerInfo0, 800);
ORVN_FIELD_AT(LayerBlock, playerInfo1, 801);
ORVN_FIELD_AT(LayerBlock, displayWindow, 820);
ORVN_FIELD_AT(LayerBlock, controlWindow, 836);
ORVN_FIELD_AT(LayerBlock, status, 852);
ORVN_FIELD_AT(LayerBlock, resumeMark, 856);
ORVN_FIELD_AT(LayerBlock, duration, 860);
ORVN_FIELD_AT(LayerBlock, position, 864);
ORVN_FIELD_AT(LayerBlock, playerInfo2, 868);
ORVN_FIELD_AT(LayerBlock, playerInfo3, 869);
ORVN_FIELD_AT(LayerBlock, playerInfo4, 870);
ORVN_FIELD_AT(LayerBlock, playedHeight, 872);
ORVN_FIELD_AT(LayerBlock, minHeight, 876);
ORVN_FIELD_AT(LayerBlock, maxHeight, 880);
ORVN_FIELD_AT(LayerBlock, itemPath, 884);
ORVN_FIELD_AT(LayerBlock, reportedTitle, 62884);
ORVN_FIELD_AT(LayerBlock, errorText, 63396);
ORVN_FIELD_AT(LayerBlock, label, 64420);
ORVN_FIELD_AT(LayerBlock, cacheFolder, 65004);
ORVN_SIZE_IS(LayerBlock, layerblock::kSize);
// The copied EngineParams block ends where the layer's own fields begin.
static_assert(sizeof(MonitorBlock) == offsetof(LayerBlock, layerNumber), "the copy is 704 bytes");

namespace layerblock {
// stopRequest and childState: written with an atomic exchange, read with a
// compare-exchange of the same value (a full-barrier read), on both sides.
inline void SetByte(volatile uint8_t* byte, uint8_t value) { __atomic_exchange_n(byte, value, __ATOMIC_SEQ_CST); }
inline uint8_t ReadByte(volatile uint8_t* byte) {
    uint8_t expected = 0;
    __atomic_compare_exchange_n(byte, &expected, expected, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}
}  // namespace layerblock
