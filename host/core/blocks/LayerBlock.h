// The named block each media layer shares with its player children: what to
// play and how (written by the engine), windows, progress and failures
// (written by the players). It crosses processes, so every offset is fixed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Abi.h"
#include "EngineParams.h"

namespace layerblock {
constexpr uint32_t kSize = 0xFFF8;
constexpr int kSlots = 4;
constexpr int kItemPathChars = 31000;
constexpr int kTitleChars = 256;
constexpr int kErrorTextChars = 512;
constexpr int kLabelChars = 32;
constexpr int kCacheFolderChars = 260;

// status values
constexpr int32_t kStatusNoItem = -2;
constexpr int32_t kStatusFileMissing = static_cast<int32_t>(0x80040810);
constexpr int32_t kStatusPlayerText = static_cast<int32_t>(0x80040819);
constexpr int32_t kStatusFailureC = static_cast<int32_t>(0x80040841);
constexpr int32_t kStatusFailureD = static_cast<int32_t>(0x80040842);

// childState values
constexpr uint8_t kChildEmpty = 0, kChildStarted = 1, kChildFadedOut = 3, kChildFinished = 4;
// sourceForm values
constexpr uint8_t kSourcePath = 0, kSourceSlashPath = 1, kSourceUrl = 2, kSourceSecondText = 3;
}  // namespace layerblock

#pragma pack(push, 1)

struct LayerBlock {
    HWND desktopWindow;
    int32_t desktopWidth;
    int32_t desktopHeight;
    int32_t monitorCount;
    MonitorEntry monitors[kMaxMonitors];
    uint32_t hostMode;
    uint8_t paramsTail[44];
    uint32_t layerNumber;
    uint32_t instanceIndex;
    HWND layerWindow;
    int32_t layerValue;
    float volume;
    float level[layerblock::kSlots];
    uint8_t held;
    uint8_t timed;
    uint8_t hold;
    uint8_t reserved743;
    uint8_t restartReason;
    uint8_t sampleNumber;
    uint8_t optionA;
    uint8_t optionB;
    uint8_t reserved748;
    volatile uint8_t stopRequest[layerblock::kSlots];
    volatile uint8_t childState[layerblock::kSlots];
    volatile int8_t loadProgress;
    uint8_t reserved758[16];
    uint16_t usageKeyHigh;
    uint16_t usageKeyLow;
    uint8_t reserved778[2];
    uint32_t startPosition;
    uint8_t itemModes[4];
    uint8_t modeByte;
    uint8_t animModeByte;
    uint8_t option;
    uint8_t still;
    uint8_t webVideo;
    uint8_t reserved793;
    uint8_t sourceForm;
    uint8_t mediaKind;
    int32_t videoHeight;
    uint8_t playerInfo0;
    uint8_t playerInfo1;
    uint8_t reserved802[18];
    HWND displayWindow[layerblock::kSlots];
    HWND controlWindow[layerblock::kSlots];
    volatile int32_t status;
    uint32_t resumeMark;
    float duration;
    float position;
    uint8_t playerInfo2;
    uint8_t playerInfo3;
    uint8_t playerInfo4;
    uint8_t reserved871;
    int32_t playedHeight;
    int32_t minHeight;
    int32_t maxHeight;
    wchar_t itemPath[layerblock::kItemPathChars];
    wchar_t reportedTitle[layerblock::kTitleChars];
    wchar_t errorText[layerblock::kErrorTextChars];
    wchar_t label[layerblock::kLabelChars];
    uint8_t reserved64484[520];
    wchar_t cacheFolder[layerblock::kCacheFolderChars];
    uint8_t reserved65524[4];
};

#pragma pack(pop)

ORVN_FIELD_AT(LayerBlock, desktopWidth, 4);
ORVN_FIELD_AT(LayerBlock, monitorCount, 12);
ORVN_FIELD_AT(LayerBlock, monitors, 16);
ORVN_FIELD_AT(LayerBlock, hostMode, 656);
ORVN_FIELD_AT(LayerBlock, layerNumber, 704);
ORVN_FIELD_AT(LayerBlock, layerWindow, 712);
ORVN_FIELD_AT(LayerBlock, volume, 720);
ORVN_FIELD_AT(LayerBlock, level, 724);
ORVN_FIELD_AT(LayerBlock, held, 740);
ORVN_FIELD_AT(LayerBlock, restartReason, 744);
ORVN_FIELD_AT(LayerBlock, optionB, 747);
ORVN_FIELD_AT(LayerBlock, stopRequest, 749);
ORVN_FIELD_AT(LayerBlock, childState, 753);
ORVN_FIELD_AT(LayerBlock, loadProgress, 757);
ORVN_FIELD_AT(LayerBlock, usageKeyHigh, 774);
ORVN_FIELD_AT(LayerBlock, usageKeyLow, 776);
ORVN_FIELD_AT(LayerBlock, startPosition, 780);
ORVN_FIELD_AT(LayerBlock, itemModes, 784);
ORVN_FIELD_AT(LayerBlock, webVideo, 792);
ORVN_FIELD_AT(LayerBlock, sourceForm, 794);
ORVN_FIELD_AT(LayerBlock, videoHeight, 796);
ORVN_FIELD_AT(LayerBlock, playerInfo0, 800);
ORVN_FIELD_AT(LayerBlock, displayWindow, 820);
ORVN_FIELD_AT(LayerBlock, controlWindow, 836);
ORVN_FIELD_AT(LayerBlock, status, 852);
ORVN_FIELD_AT(LayerBlock, resumeMark, 856);
ORVN_FIELD_AT(LayerBlock, duration, 860);
ORVN_FIELD_AT(LayerBlock, position, 864);
ORVN_FIELD_AT(LayerBlock, playerInfo2, 868);
ORVN_FIELD_AT(LayerBlock, playedHeight, 872);
ORVN_FIELD_AT(LayerBlock, maxHeight, 880);
ORVN_FIELD_AT(LayerBlock, itemPath, 884);
ORVN_FIELD_AT(LayerBlock, reportedTitle, 62884);
ORVN_FIELD_AT(LayerBlock, errorText, 63396);
ORVN_FIELD_AT(LayerBlock, label, 64420);
ORVN_FIELD_AT(LayerBlock, cacheFolder, 65004);
ORVN_SIZE_IS(LayerBlock, 0xFFF8);
