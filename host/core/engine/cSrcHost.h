// The wallpaper engine: one object per engine create call. It owns the main
// shared block and the creator side of the store, the engine thread and its
// message window; Start brings the thread up behind its ready hand-shake,
// the stop entry quits and joins it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "EngineParams.h"
#include "EventLogFormat.h"
#include "EngineSharedBlock.h"
#include "ReadyHandshake.h"
#include "Result.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cLibrary.h"
#include "cSandwich.h"
#include "cStopwatch.h"
#include "cStore.h"

class cMediaLayer;
class cResourceArchive;
struct StoreItem;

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
    // hand-shake; returns once the thread has loaded its settings. Refused
    // (logged) while the thread runs.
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
    void* settings = nullptr;          // owned by the engine thread while it runs
    EngineParams* params = nullptr;
    InstanceBlock* instance = nullptr;

protected:
    // Clears what tells a UI side that an engine thread is alive.
    void ClearEngineAlive();
    // A UI side waiting for engineReady learns that this engine will not
    // get there (its thread did not start, or ended before it was ready).
    void PublishStartFailure();
    EngineSharedBlock* shared_ = nullptr;
    bool reachedReady_ = false;         // engineReady was set by this engine's thread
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
    uint8_t quick = 0;                 // every new layer is created with it
    cSandwich sandwich;

    // Settings document <-> shared block (engine thread).
    void ReadSettings();
    void WriteSettings();

    // Layer operations (cSrcHostLayers.cpp), engine thread, store lock held
    // by the caller where they read the store.
    cMediaLayer* CreateItemLayer(StoreItem* item, int32_t position, bool held, bool quickMode, bool chosen,
                                 bool startLayer);
    cMediaLayer* CreateEmptyLayer(bool quickMode, bool startLayer, bool held = false);
    cMediaLayer* CreateResumeLayer(bool quickMode);
    void RetireLayer(cMediaLayer* layer);
    // Retire a slot's layer at once, or with a fade of `kind`; the slot is cleared.
    void RetireNow(cMediaLayer*& slot);
    void RetireFading(cMediaLayer*& slot, int32_t kind);
    void RetireAll();
    void PromoteNext(bool immediate);
    void GoToItem(int32_t itemId, bool quickMode);
    void DestroyRetiredLayers();
    // Destroys the layers pushed out of the ring; only with the store lock
    // free (their threads take it).
    void DestroyEvicted();
    // Destroys and frees a layer, or keeps it (leaked) when its thread, or
    // an overlay thread it had to leave, did not end within `waitMs` (at
    // most the layer's own bound).
    void FreeLayer(cMediaLayer* layer, DWORD waitMs = INFINITE);
    // Frees the kept layers whose threads have ended by now; true when none
    // is left.
    bool KeptLayersEnded();
    // No thread of the engine's runs any longer (its own, the desktop-level
    // window's, a kept layer's or overlay's): the object may go.
    bool ThreadsEnded();
    void PostToUi(UINT message, WPARAM wParam);
    // currentItemId and its neighbours in itemList.
    void Publish(int32_t itemId);
    // The id of the first item, 0 when the list is empty.
    int32_t FirstId();
    StoreItem* FindListItem(int32_t itemId);
    // The item of itemList whose path is `path`; null for an empty path.
    StoreItem* FindItemByPath(const wchar_t* path);
    void ClearHandshake() { nextReady = currentEnded = 0; }
    // Starts a new layer's thread. Virtual so the engine's own protocol can
    // be tested with layers that only take their messages.
    virtual bool StartLayerThread(cMediaLayer* layer);

    // The timer round (true: leave the loop) and the list-changed handler
    // (running: the current layer may be replaced); engine thread, or a
    // benchmark's thread while no engine thread runs.
    bool TimerRound();
    void ListChanged(bool running);

protected:
    // A new, empty layer object. Virtual so a test can stand in a layer of
    // its own.
    virtual cMediaLayer* NewLayer();
    // The library's load of the current playlist; res::kCancelled ends the
    // engine thread. Virtual so a test can stand in for a cancelled load.
    virtual Result LoadCurrentPlaylist();

private:
    // The steps every create operation shares (cSrcHostLayers.cpp).
    cMediaLayer* BeginLayer(int code, bool quickMode, bool chosen, bool startLayer);
    void FillCommon(cMediaLayer* layer, int32_t position, bool held);
    void FillOptions(cMediaLayer* layer);
    void BuildCommandLines(cMediaLayer* layer);
    void Announce(cMediaLayer* layer);
    cMediaLayer* StartLayer(cMediaLayer* layer);
    const wchar_t* InstanceName() const;
    std::vector<cMediaLayer*> evicted_;  // out of the ring, not yet destroyed
    std::vector<cMediaLayer*> leaked_;   // threads that outlived their bound

    // The loop's parts (cSrcHostLoop.cpp).
    enum class Exit { kEnd, kDormant };
    bool StartUp();
    WPARAM RunningLoop();
    // True when the message ends the running loop.
    bool Handle(const MSG& msg);
    Exit LeaveRunningLoop(WPARAM w);
    bool DormantLoop();
    bool HandleDormant(const MSG& msg, bool* resume);
    void Resume();
    void FinalTeardown();
    void CloseOwnWindow();
    // Saves a dirty playlist and playlist list under the shared lock, only
    // while storeError is clear.
    void SaveDirty();
    void SelectPlaylist(int32_t number, bool first);
    void PlaylistDeleted(bool running);
    void NewShuffleSeed();
    int32_t ResumeChoice(bool restored);
    void VolumeStep(int command);
    void ApplyVolume();
    // The one exit after a cancelled library load (store lock held
    // exclusively, released here): layers and the desktop-level window go
    // (with its fade-out, and the current layer's, as the place asks), the
    // settings and the playlist list are saved, the thread ends.
    enum class CancelExit { kFadeWithCurrent, kFade, kStop, kDormant };
    void EndAfterCancel(CancelExit how);
    // Saves a loaded playlist and its view state, runs `between`, then
    // unloads (store lock held exclusively).
    void SaveAndUnloadPlaylist(const std::function<void()>& between);
    bool PlaylistExists(int32_t number);
    void SetQuick(bool on);
    bool cancelled_ = false;           // a library load was cancelled: the thread ends
    bool LayerNamed(LPARAM number, cMediaLayer* layer) const;
};

// The engine table's entries, also callable in-process.
namespace engine {
// How long Destroy waits for the engine thread (its exit fades take a few
// seconds); a thread still running then is left behind, logged. Tests may
// shorten it.
constexpr DWORD kDestroyJoinMs = 60000;
extern DWORD destroyJoinMs;
Result RunOnce(EventLog* log, EngineParams* params);
cSrcHost* Create(EventLog* log, EngineParams* params);
void Destroy(cSrcHost* host);
void Start(cSrcHost* host);
void SetTextTables(cSrcHost* host, void* fallback, void* current);
}  // namespace engine
