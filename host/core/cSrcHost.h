// The wallpaper engine: one object per engine create call. It owns the main
// shared block and the creator side of the store, the engine thread and its
// message window; Start brings the thread up behind its ready hand-shake,
// the stop entry quits and joins it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "EngineParams.h"
#include "EventLogFormat.h"
#include "EngineSharedBlock.h"
#include "ReadyHandshake.h"
#include "Result.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cLibrary.h"
#include "cStopwatch.h"
#include "cStore.h"

class cMediaLayer;
class cResourceArchive;

namespace engine {
constexpr int kLogTag = 13;
constexpr int kRetiredLayers = 32;
constexpr int32_t kNoBoundsStart = 300000;  // the bounding box's start before any monitor
}  // namespace engine

// Left, top, width and height of the box around every monitor.
struct MonitorBounds {
    int32_t left, top, width, height;
};

// Clamps monitorCount to 0..32 (a larger count does not fit the block),
// computes the bounding box and rebases every entry to it.
MonitorBounds RebaseMonitors(MonitorBlock& block);

class cSrcHostBase : public cBaseWindow, public cBaseThread {
public:
    explicit cSrcHostBase(EngineParams* params);
    ~cSrcHostBase() override;

    // Monitor rebasing, the library, the engine thread and its ready
    // hand-shake; returns once the thread has loaded its settings.
    void Start();

    // The engine thread.
    uint32_t Run() override;

    virtual void OpenLibrary() = 0;
    virtual void ReleaseLibrary() = 0;
    virtual void MessageLoop() = 0;
    virtual void RefreshTexts() = 0;
    virtual void RefreshLibrary() = 0;

    int logTag = engine::kLogTag;
    int instanceIndex = -1;
    uint32_t volumeSerial = 0;
    ReadyHandshake ready;
    int32_t layerCounter = 0;
    MonitorBounds bounds = {};
    volatile uint8_t stopFlag = 0;
    volatile uint8_t shutdownRequested = 0;
    volatile uint8_t resumeRequested = 0;
    wchar_t settingsPath[261] = {};
    void* settings = nullptr;          // owned by the engine thread while it runs
    EngineParams* params = nullptr;
    InstanceBlock* instance = nullptr;

protected:
    // Clears what tells a UI side that an engine thread is alive.
    void ClearEngineAlive();
    EngineSharedBlock* shared_ = nullptr;
};

class cSrcHost : public cSrcHostBase {
public:
    explicit cSrcHost(EngineParams* params);
    ~cSrcHost() override;

    // The rest of construction: the archive, the main block and the first
    // block of each pool, GDI+. Fails when the main block cannot be had;
    // the object must then be deleted.
    Result Construct();

    void OpenLibrary() override;
    void ReleaseLibrary() override;
    void MessageLoop() override;
    void RefreshTexts() override;
    void RefreshLibrary() override;

    EngineSharedBlock* shared() const { return shared_; }

    cStore store;
    cLibrary library;
    ULONG_PTR gdiplusToken = 0;
    cStopwatch loopWatch;
    cResourceArchive* archive281 = nullptr;
    int32_t nextLayerItemId = 0;
    cMediaLayer* currentLayer = nullptr;
    cMediaLayer* nextLayer = nullptr;
    cMediaLayer* retired[engine::kRetiredLayers] = {};
    int retireIndex = 0;
    uint8_t paused = 0;
    uint8_t nextReady = 0;
    uint8_t currentEnded = 0;
};

// The engine table's entries, also callable in-process.
namespace engine {
Result RunOnce(EventLog* log, EngineParams* params);
cSrcHost* Create(EventLog* log, EngineParams* params);
void Destroy(cSrcHost* host);
void Start(cSrcHost* host);
void SetTextTables(cSrcHost* host, void* fallback, void* current);
}  // namespace engine
