// The engine's main named shared block ("mzkbm"): the store's bookkeeping and
// lock word, the settings values, the two sides' handles and flags, the list
// heads and the current playlist's records. The engine side creates it, the
// UI side opens it by name, so every offset is fixed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Abi.h"
#include "PlayerReport.h"
#include "PlaylistRecords.h"
#include "StoreRecords.h"

namespace shared {
constexpr int kBlockSize = 66688;
// Bytes the creator clears on every construction; the rest keeps its values
// when a second engine opens an existing block.
constexpr int kClearedOnCreate = 65536;
constexpr int kLastFolderChars = 32767;
constexpr int kStatusTextChars = 128;
constexpr int kLockHolders = 4;
// engineReady: 1 once the engine thread is ready; this value when the engine
// will not get there, so a waiting UI side gives up.
constexpr int32_t kEngineStartFailed = -1;
}  // namespace shared

#pragma pack(push, 1)

// A process that takes the store lock: its id in the low half and the low
// half of its creation time in the high half, so a reused process id is not
// taken for the holder; 0 when free. Read and written whole (8 bytes,
// aligned), with compare-exchange.
struct StoreLockHolder {
    volatile int64_t process;
};

struct EngineSharedBlock {
    volatile int32_t storeLock;        // bit 0 writer, reader counts by holder (StoreLock.h)
    volatile int32_t reopenFlag;       // a side added a pool block
    volatile int32_t changeLock;       // non-zero: the playing layer stays on its item
    volatile int32_t editHold;         // the same, set by the page's edits
    volatile int32_t storeError;       // a block could not be mapped; never cleared
    int32_t linkBlockCount;
    int32_t itemBlockCount;
    int32_t stringBlockCount;
    int32_t currentPlaylist;           // -1 after it was deleted
    int32_t volume;                    // 0-10,000; above 10,000 muted (level = value - 100,000)
    int32_t viewOption;
    wchar_t lastFolder[shared::kLastFolderChars];
    uint8_t reserved65578[2];
    HMODULE engineModule;
    HMODULE uiModule;
    volatile uint32_t engineThreadId;  // target of every MSG_ENG_* message
    HWND uiWindow;                     // target of every MSG_UI_* message
    volatile int32_t playlistLoaded;
    volatile int32_t engineReady;      // the engine thread's message window exists
    volatile int32_t shuffleValid;
    StoreLockHolder lockHolders[shared::kLockHolders];  // who holds storeLock, so a dead holder can be undone
    uint8_t reserved65640[8];
    StoreList playlistList;
    uint8_t playlistListDirty;
    uint8_t reserved65661;
    PlaylistHeader playlistHeader;
    uint8_t reserved66186[2];
    ViewState viewState;
    PlaylistSettings playlistSettings;
    StoreList entryList;
    StoreList itemList;
    StoreList rootFolderList;
    StoreList treeNodeList;
    StoreList treeFileList;
    StoreList folderStateList;
    int32_t lastEntryId;
    int32_t lastItemId;
    int32_t currentItemId;
    int32_t previousItemId;
    int32_t nextItemId;
    int32_t treeKindMask;              // bit 0 videos, bit 1 stills/GIFs/animations, bit 2 audio
    int32_t shufflePosition;
    uint8_t playlistDirty;
    PlayerReport playerReport;         // from the current LayerBlock when its player reported
    volatile int32_t playerStatus;
    int32_t startedLayer;
    float playTime;
    float playProgress;
    int32_t uiSeenPlayerStatus;
    int32_t loadingValue;
    volatile int32_t playlistState;    // 0 no items, 1 loading, 2 items present
    int32_t uiSeenPlaylistState;
    volatile int32_t progressPending;
    volatile int32_t progressCount;
    wchar_t statusText[shared::kStatusTextChars];
};

#pragma pack(pop)

ORVN_FIELD_AT(EngineSharedBlock, storeLock, 0);
ORVN_FIELD_AT(EngineSharedBlock, reopenFlag, 4);
ORVN_FIELD_AT(EngineSharedBlock, changeLock, 8);
ORVN_FIELD_AT(EngineSharedBlock, editHold, 12);
ORVN_FIELD_AT(EngineSharedBlock, storeError, 16);
ORVN_FIELD_AT(EngineSharedBlock, linkBlockCount, 20);
ORVN_FIELD_AT(EngineSharedBlock, itemBlockCount, 24);
ORVN_FIELD_AT(EngineSharedBlock, stringBlockCount, 28);
ORVN_FIELD_AT(EngineSharedBlock, currentPlaylist, 32);
ORVN_FIELD_AT(EngineSharedBlock, volume, 36);
ORVN_FIELD_AT(EngineSharedBlock, viewOption, 40);
ORVN_FIELD_AT(EngineSharedBlock, lastFolder, 44);
ORVN_FIELD_AT(EngineSharedBlock, reserved65578, 65578);
ORVN_FIELD_AT(EngineSharedBlock, engineModule, 65580);
ORVN_FIELD_AT(EngineSharedBlock, uiModule, 65584);
ORVN_FIELD_AT(EngineSharedBlock, engineThreadId, 65588);
ORVN_FIELD_AT(EngineSharedBlock, uiWindow, 65592);
ORVN_FIELD_AT(EngineSharedBlock, playlistLoaded, 65596);
ORVN_FIELD_AT(EngineSharedBlock, engineReady, 65600);
ORVN_FIELD_AT(EngineSharedBlock, shuffleValid, 65604);
ORVN_FIELD_AT(EngineSharedBlock, lockHolders, 65608);
ORVN_FIELD_AT(EngineSharedBlock, reserved65640, 65640);
ORVN_FIELD_AT(EngineSharedBlock, playlistList, 65648);
ORVN_FIELD_AT(EngineSharedBlock, playlistListDirty, 65660);
ORVN_FIELD_AT(EngineSharedBlock, playlistHeader, 65662);
ORVN_FIELD_AT(EngineSharedBlock, playlistHeader.type, 66184);
ORVN_FIELD_AT(EngineSharedBlock, viewState, 66188);
ORVN_FIELD_AT(EngineSharedBlock, viewState.playPosition, 66192);
ORVN_FIELD_AT(EngineSharedBlock, viewState.playTime, 66196);
ORVN_FIELD_AT(EngineSharedBlock, viewState.mediaKind, 66200);
ORVN_FIELD_AT(EngineSharedBlock, viewState.layerSettings, 66204);
ORVN_FIELD_AT(EngineSharedBlock, viewState.savedPathLength, 66220);
ORVN_FIELD_AT(EngineSharedBlock, viewState.shuffle, 66227);
ORVN_FIELD_AT(EngineSharedBlock, viewState.shuffleSeed, 66228);
ORVN_FIELD_AT(EngineSharedBlock, playlistSettings, 66240);
ORVN_FIELD_AT(EngineSharedBlock, entryList, 66272);
ORVN_FIELD_AT(EngineSharedBlock, itemList, 66284);
ORVN_FIELD_AT(EngineSharedBlock, itemList.count, 66292);
ORVN_FIELD_AT(EngineSharedBlock, rootFolderList, 66296);
ORVN_FIELD_AT(EngineSharedBlock, treeNodeList, 66308);
ORVN_FIELD_AT(EngineSharedBlock, treeFileList, 66320);
ORVN_FIELD_AT(EngineSharedBlock, folderStateList, 66332);
ORVN_FIELD_AT(EngineSharedBlock, lastEntryId, 66344);
ORVN_FIELD_AT(EngineSharedBlock, lastItemId, 66348);
ORVN_FIELD_AT(EngineSharedBlock, currentItemId, 66352);
ORVN_FIELD_AT(EngineSharedBlock, previousItemId, 66356);
ORVN_FIELD_AT(EngineSharedBlock, nextItemId, 66360);
ORVN_FIELD_AT(EngineSharedBlock, treeKindMask, 66364);
ORVN_FIELD_AT(EngineSharedBlock, shufflePosition, 66368);
ORVN_FIELD_AT(EngineSharedBlock, playlistDirty, 66372);
ORVN_FIELD_AT(EngineSharedBlock, playerReport, 66373);
ORVN_FIELD_AT(EngineSharedBlock, playerReport.playedHeight, 66380);
ORVN_FIELD_AT(EngineSharedBlock, playerReport.minHeight, 66384);
ORVN_FIELD_AT(EngineSharedBlock, playerReport.maxHeight, 66388);
ORVN_FIELD_AT(EngineSharedBlock, playerStatus, 66392);
ORVN_FIELD_AT(EngineSharedBlock, startedLayer, 66396);
ORVN_FIELD_AT(EngineSharedBlock, playTime, 66400);
ORVN_FIELD_AT(EngineSharedBlock, playProgress, 66404);
ORVN_FIELD_AT(EngineSharedBlock, uiSeenPlayerStatus, 66408);
ORVN_FIELD_AT(EngineSharedBlock, loadingValue, 66412);
ORVN_FIELD_AT(EngineSharedBlock, playlistState, 66416);
ORVN_FIELD_AT(EngineSharedBlock, uiSeenPlaylistState, 66420);
ORVN_FIELD_AT(EngineSharedBlock, progressPending, 66424);
ORVN_FIELD_AT(EngineSharedBlock, progressCount, 66428);
ORVN_FIELD_AT(EngineSharedBlock, statusText, 66432);
ORVN_SIZE_IS(StoreLockHolder, 8);
ORVN_SIZE_IS(EngineSharedBlock, 66688);

// Every list head of the block, so a new block can start them all empty.
constexpr StoreList EngineSharedBlock::* kSharedLists[] = {
    &EngineSharedBlock::playlistList,   &EngineSharedBlock::entryList,
    &EngineSharedBlock::itemList,       &EngineSharedBlock::rootFolderList,
    &EngineSharedBlock::treeNodeList,   &EngineSharedBlock::treeFileList,
    &EngineSharedBlock::folderStateList,
};
