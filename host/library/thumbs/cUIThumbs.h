// The thumbnail service: one entry per requested item id, pictures decoded
// on up to 64 worker threads, missing preview files fetched by a helper
// child through the 32 ThumbSlot records of the caller's InstanceBlock, and
// MSG_UI_THUMB_READY posted to the UI side's window for each finished one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ChildCommandLine.h"
#include "Handles.h"
#include "ReadyHandshake.h"
#include "ThumbEntry.h"
#include "ThumbSlot.h"
#include "ThumbSources.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"

class cLibrary;
class cStoreCore;
struct EngineParams;
struct EngineSharedBlock;
struct InstanceBlock;

namespace thumbsvc {
constexpr int kLogSource = 24;
constexpr int kHelperLogSource = 27;
constexpr int kWorkers = 64;
constexpr int kShellSize = 256;
constexpr int kIdleSleepMs = 17;
constexpr int kExpiryStartSeconds = 10;  // the service's age before pixels expire
constexpr int kExpirySeconds = 20;       // unused this long, pixels are dropped
// A fetch the helper has not answered after this long releases its entry
// (the slot stays the helper's until it answers or ends).
constexpr int kFetchDeadlineSeconds = 60;
constexpr uint8_t kHelperModeBlack = 4;

// Run-state byte of the helper (EventLogBlock offset 324).
constexpr uint8_t kHelperIdle = 0;
constexpr uint8_t kHelperStarting = 1;
constexpr uint8_t kHelperRunning = 2;
constexpr uint8_t kHelperEnded = 4;

// Events of source 24 beyond the loop's and the reset's.
constexpr int kEvFetchAbandoned = 338;   // the helper ended with this slot's request pending
constexpr int kEvFetchDeadline = 339;    // a fetch outlived its deadline; its entry is free again
constexpr int kEvDecodeNoMemory = 340;   // a decode ran out of memory
constexpr int kEvHelperStartFailed = 92; // source 27
}  // namespace thumbsvc

class cUIThumbs : public cBaseThread, public cBaseWindow {
public:
    cUIThumbs(EngineParams* params, InstanceBlock* instance, cLibrary* library, cStoreCore* store,
              EngineSharedBlock* shared, HWND notifyWindow);
    ~cUIThumbs() override;

    // Starts the service thread and waits for its ready hand-shake; false
    // when the thread could not start.
    bool Start();
    // WM_QUIT to the thread and a wait without a time-out.
    void Stop();

    uint32_t Run() override;

    // True when the entry's thumbnail is ready now.
    bool RequestThumb(int32_t id, const wchar_t* title);
    // Empties both queues, retires the pending fetches, waits until no
    // worker runs and frees every entry.
    void Reset();

    // The read access of the page binding: under queueLock (while running)
    // and the entry's lock (while ready), `use` sees the pixels, size and
    // title; lastUse becomes now. False when nothing was there to see.
    bool WithReadyPicture(int32_t id, const std::function<void(const uint8_t*, int, int, const wchar_t*)>& use);

    // The two WebP images of the resource archive (not owned).
    void SetBlobs(const uint8_t* a, uint32_t aSize, const uint8_t* b, uint32_t bSize);

    // Seams: tests and the UI side give their own.
    void SetItemSource(ThumbItemSource* source) { items_ = source; }
    void SetShellThumbnails(ShellThumbnails* shell) { shell_ = shell; }
    void SetLaunchSite(const ChildLaunchSite& site);
    void SetFetchDeadline(int seconds) { fetchDeadline_ = seconds; }
    // The service's age before pixels expire and the idle time that drops them.
    void SetExpiry(int startSeconds, int idleSeconds) {
        expiryStart_ = startSeconds;
        expiryIdle_ = idleSeconds;
    }
    using WorkerStarter = HANDLE (*)(unsigned(__stdcall*)(void*), void*);
    void SetWorkerStarter(WorkerStarter start) { startWorker_ = start; }
    // Where a reset and the hand-out of work meet: a test holds one side at
    // such a point while the other runs. Called with no lock held.
    enum class Stage {
        kResetWaited,            // the reset saw no busy worker and goes on to free
        kResetSawBusyWorker,     // the reset found a busy worker and waits again
        kEntryHandedToWorker,    // an entry left the queue for a worker, not yet woken
    };
    using StageHook = void (*)(void* context, Stage stage);
    void SetStageHook(StageHook hook, void* context) {
        stageContext_ = context;
        stageHook_ = hook;
    }

    // Observers for tests and diagnostics, taken under queueLock.
    int EntryCount();
    bool EntryState(int32_t id, LONG* ready, LONG* busy);
    int PendingFetches();
    int BusyWorkers();
    bool running() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&running_), 0, 0) > 0; }

    static unsigned __stdcall ThumbWorker(void* record);

    // The log clock: whole seconds since the event log's base counter.
    static int32_t LogClock();

private:
    // A worker thread lives on between decodes, waiting on `go`: starting
    // a thread per decode costs more than the decode of a small picture.
    struct WorkerRecord {
        cUIThumbs* owner = nullptr;
        ThumbEntry* entry = nullptr;
        volatile LONG busy = 0;
        UniqueHandle thread;
        UniqueHandle go;
    };
    // One per ThumbSlot: the slot is ours while `held`; `entry` null means
    // the request was retired (a reset or a deadline) but the helper may
    // still be writing its file.
    struct PendingFetch {
        bool held = false;
        ThumbEntry* entry = nullptr;
        int32_t since = 0;
    };

    ThumbEntry* FindEntry(int32_t id);
    void QueueEntry(ThumbEntry* e);           // under queueLock
    void Classify(ThumbEntry* e, const ThumbItem& item);
    void FreeEntryData(ThumbEntry* e);
    std::wstring ThumbFile(const ThumbEntry* e) const;
    uint32_t ThumbFileSize(const ThumbEntry* e) const;

    bool StartOneWorker();
    bool HandOutFetch();
    bool CollectFetches();
    void WatchHelper();
    void ExpireIdle(int32_t now);
    void ExpireDeadlines(int32_t now);
    void GiveBackAnswered();
    void ReleasePendingLocked(int slot);      // entry free again, slot given back
    Result StartThumbHelper();

    void Decode(WorkerRecord* record);
    void EndWorkers();
    bool DecodeEntry(ThumbEntry* e, thumbs::Picture* picture);
    bool ReadThumbFile(ThumbEntry* e, size_t* size);
    uint8_t& HelperState();

public:
    int logSource = thumbsvc::kLogSource;
    EngineParams* params = nullptr;
    InstanceBlock* instance = nullptr;
    cStoreCore* store = nullptr;
    cLibrary* library = nullptr;
    EngineSharedBlock* shared = nullptr;
    SRWLOCK queueLock = SRWLOCK_INIT;
    HWND notifyWindow = nullptr;

private:
    volatile LONG running_ = 0;
    volatile LONG workersEnd_ = 0;
    volatile LONG fetchWaiting_ = 0;          // fetchQueue_'s size, read without the lock
    UniqueHandle wake_;                       // a worker finished or work was queued
    ReadyHandshake ready_;
    std::vector<ThumbEntry*> fetchQueue_;     // stacks: the last request goes first
    std::vector<ThumbEntry*> decodeQueue_;
    std::vector<std::unique_ptr<ThumbEntry>> entries_;   // creation order
    std::unordered_map<int32_t, ThumbEntry*> byId_;      // beside the list, so lookups are not linear
    WorkerRecord workers_[thumbsvc::kWorkers];
    PendingFetch pending_[thumbslot::kCount];
    const uint8_t* blobA_ = nullptr;
    uint32_t blobASize_ = 0;
    const uint8_t* blobB_ = nullptr;
    uint32_t blobBSize_ = 0;
    uint8_t helperMode_ = 0;
    uint8_t ownHelperState_ = 0;              // when there is no caller's log
    UniqueHandle helperProcess_;              // the helper this service started
    bool hasSite_ = false;
    ChildLaunchSite site_;
    int32_t startTime_ = 0;
    int fetchDeadline_ = thumbsvc::kFetchDeadlineSeconds;
    int expiryStart_ = thumbsvc::kExpiryStartSeconds;
    int expiryIdle_ = thumbsvc::kExpirySeconds;
    ThumbItemSource* items_ = nullptr;
    std::unique_ptr<ThumbItemSource> ownItems_;
    ShellThumbnails* shell_ = nullptr;
    std::unique_ptr<ShellThumbnails> ownShell_;
    WorkerStarter startWorker_ = nullptr;
    StageHook stageHook_ = nullptr;
    void* stageContext_ = nullptr;
    void AtStage(Stage stage) {
        if (stageHook_) stageHook_(stageContext_, stage);
    }
};
