// The caller's two parameter blocks: EngineParams (one per create call) and
// InstanceBlock (one per wallpaper instance, shared between the caller's
// processes). Both cross to the outside caller, so every offset is fixed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Abi.h"
#include "ThumbSlot.h"

struct EngineSharedBlock;
struct InstanceBlock;

#pragma pack(push, 1)

struct MonitorEntry {
    int32_t left, top, right, bottom;  // virtual-screen pixels; rebased by Start
    int32_t extra;                     // passed through to the players
};
ORVN_SIZE_IS(MonitorEntry, 20);

// Copied unchanged into every LayerBlock.
struct MonitorBlock {
    uint8_t reserved0[12];
    int32_t monitorCount;              // at most 32
    MonitorEntry monitors[32];
    uint8_t reserved656[4];
    int32_t previewScale;              // black-background mode: applied to the largest height
    uint8_t reserved664[40];
};
ORVN_FIELD_AT(MonitorBlock, monitorCount, 12);
ORVN_FIELD_AT(MonitorBlock, monitors, 16);
ORVN_FIELD_AT(MonitorBlock, previewScale, 660);
ORVN_SIZE_IS(MonitorBlock, 704);

constexpr int kMaxMonitors = 32;

struct EngineParams {
    uint8_t reserved0;
    uint8_t countUsage;
    uint8_t indexedInstance;
    uint8_t scriptFlag;
    uint8_t shortFades;
    uint8_t playerOptionA;
    uint8_t playerOptionB;
    uint8_t legacyImportDone;
    EngineSharedBlock* sharedBlock;    // written by the engine create
    int32_t instanceIndex;
    uint8_t reserved16[4];
    HMODULE engineModule;              // written by the engine create
    HMODULE uiModule;                  // written by the UI create
    uint8_t reserved28[4];
    void* engineObject;                // the cSrcHost
    uint32_t engineThreadId;
    uint8_t reserved40[4];
    HWND uiWindow;                     // the UI side's message window
    char scriptCallerName[12];         // narrow CSS selector, at most 11 characters
    uint8_t reserved60[20];
    wchar_t pageId[6];
    wchar_t pageEid[8];
    char ChildModuleName[21];          // player module base name; empty: the default
    uint8_t reserved129[533];
    wchar_t dataFolder[260];
    uint8_t reserved1182[546];
    MonitorBlock monitorBlock;
    InstanceBlock* engineInstance;     // the InstanceBlock as the engine side maps it
    InstanceBlock* uiInstance;         // ... and as the UI side maps it
    uint8_t firstSelectionSent;
};

ORVN_FIELD_AT(EngineParams, countUsage, 1);
ORVN_FIELD_AT(EngineParams, indexedInstance, 2);
ORVN_FIELD_AT(EngineParams, scriptFlag, 3);
ORVN_FIELD_AT(EngineParams, shortFades, 4);
ORVN_FIELD_AT(EngineParams, playerOptionA, 5);
ORVN_FIELD_AT(EngineParams, playerOptionB, 6);
ORVN_FIELD_AT(EngineParams, legacyImportDone, 7);
ORVN_FIELD_AT(EngineParams, sharedBlock, 8);
ORVN_FIELD_AT(EngineParams, instanceIndex, 12);
ORVN_FIELD_AT(EngineParams, engineModule, 20);
ORVN_FIELD_AT(EngineParams, uiModule, 24);
ORVN_FIELD_AT(EngineParams, engineObject, 32);
ORVN_FIELD_AT(EngineParams, engineThreadId, 36);
ORVN_FIELD_AT(EngineParams, uiWindow, 44);
ORVN_FIELD_AT(EngineParams, scriptCallerName, 48);
ORVN_FIELD_AT(EngineParams, pageId, 80);
ORVN_FIELD_AT(EngineParams, pageEid, 92);
ORVN_FIELD_AT(EngineParams, ChildModuleName, 108);
ORVN_FIELD_AT(EngineParams, dataFolder, 662);
ORVN_FIELD_AT(EngineParams, monitorBlock, 1728);
ORVN_FIELD_AT(EngineParams, monitorBlock.monitorCount, 1740);
ORVN_FIELD_AT(EngineParams, monitorBlock.monitors, 1744);
ORVN_FIELD_AT(EngineParams, monitorBlock.previewScale, 2388);
ORVN_FIELD_AT(EngineParams, engineInstance, 2432);
ORVN_FIELD_AT(EngineParams, uiInstance, 2436);
ORVN_FIELD_AT(EngineParams, firstSelectionSent, 2440);
ORVN_SIZE_IS(EngineParams, 2441);

// HostMode values.
enum : int32_t { kHostWallpaper = 0, kHostFullScreen = 1, kHostBlackBackground = 2 };

struct InstanceBlock {
    int32_t mode;                      // HostMode
    wchar_t instanceName[64];          // appended to every shared-memory name
    wchar_t cacheFolder[260];
    wchar_t thumbFolder[260];
    int32_t layerValue;
    uint8_t quickStart;
    uint8_t stopRequest;               // non-zero: the engine loop ends at its next round
    uint8_t reserved1178[2];
    HWND callerWindow;
    HWND pageWindow;
    HWND captureWindow;
    uint8_t reserved1192[4];
    HWND desktopParent;                // 0: the desktop-level window is a tool popup
    // The caller's text tables: SimpleIni documents (CSimpleIniCaseW).
    void* engineTextFallback;
    void* engineTextCurrent;
    void* uiTextFallback;
    void* uiTextCurrent;
    uint8_t reserved1216[8];
    volatile uint32_t usageSeconds;    // added to atomically
    uint8_t playerOptionBDone;
    uint8_t playerOptionADone;
    uint8_t playerNoticeDone;
    uint8_t reserved1231;
    ThumbSlot thumbSlots[thumbslot::kCount];
};

ORVN_FIELD_AT(InstanceBlock, mode, 0);
ORVN_FIELD_AT(InstanceBlock, instanceName, 4);
ORVN_FIELD_AT(InstanceBlock, cacheFolder, 132);
ORVN_FIELD_AT(InstanceBlock, thumbFolder, 652);
ORVN_FIELD_AT(InstanceBlock, layerValue, 1172);
ORVN_FIELD_AT(InstanceBlock, quickStart, 1176);
ORVN_FIELD_AT(InstanceBlock, stopRequest, 1177);
ORVN_FIELD_AT(InstanceBlock, callerWindow, 1180);
ORVN_FIELD_AT(InstanceBlock, pageWindow, 1184);
ORVN_FIELD_AT(InstanceBlock, captureWindow, 1188);
ORVN_FIELD_AT(InstanceBlock, desktopParent, 1196);
ORVN_FIELD_AT(InstanceBlock, engineTextFallback, 1200);
ORVN_FIELD_AT(InstanceBlock, engineTextCurrent, 1204);
ORVN_FIELD_AT(InstanceBlock, uiTextFallback, 1208);
ORVN_FIELD_AT(InstanceBlock, uiTextCurrent, 1212);
ORVN_FIELD_AT(InstanceBlock, usageSeconds, 1224);
ORVN_FIELD_AT(InstanceBlock, playerOptionBDone, 1228);
ORVN_FIELD_AT(InstanceBlock, playerOptionADone, 1229);
ORVN_FIELD_AT(InstanceBlock, playerNoticeDone, 1230);
ORVN_FIELD_AT(InstanceBlock, thumbSlots, 1232);
ORVN_SIZE_IS(InstanceBlock, 51536);

#pragma pack(pop)
