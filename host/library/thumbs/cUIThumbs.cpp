// The service thread, its passes and the reset.
#include "cUIThumbs.h"

#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "GdiHandles.h"
#include "HostGlobals.h"
#include "ShellThumbnail.h"
#include "SrwGuard.h"
#include "StoreThumbItems.h"

using namespace thumbsvc;

// The service uses its item source and shell provider through the plain pointers items_ and
// shell_, while the own members keep the default objects alive. The wake event is auto-reset: one
// signal ends one wait.
cUIThumbs::cUIThumbs(EngineParams* p, InstanceBlock* inst, cLibrary* lib, cStoreCore* st, EngineSharedBlock* sh,
                     HWND notify)
    : params(p), instance(inst), store(st), library(lib), shared(sh), notifyWindow(notify) {
    ownItems_ = std::make_unique<StoreThumbItems>(lib, st, sh);
    items_ = ownItems_.get();
    ownShell_ = thumbs::MakeShellThumbnailCache();
    shell_ = ownShell_.get();
    wake_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

cUIThumbs::~cUIThumbs() = default;

// Blocks until Run signals ready. Run sets running_ before that signal, so a request made straight
// after a successful Start does not find the service stopped.
bool cUIThumbs::Start() {
    if (!StartThread()) return false;
    return ready_.WaitReady(thread);
}

void cUIThumbs::Stop() { StopThread(); }

void cUIThumbs::SetLaunchSite(const ChildLaunchSite& site) {
    site_ = site;
    hasSite_ = true;
}

// Only the pointers are stored, so both blobs must stay valid for as long as the service may
// decode from them. The lock makes each pointer change together with its size.
void cUIThumbs::SetBlobs(const uint8_t* a, uint32_t aSize, const uint8_t* b, uint32_t bSize) {
    SrwExclusive hold(queueLock);
    blobA_ = a;
    blobASize_ = aSize;
    blobB_ = b;
    blobBSize_ = bSize;
}

int32_t cUIThumbs::LogClock() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const EventLogBlock* b = ActiveEventLog ? ActiveEventLog->block : nullptr;
    int64_t base = 0, frequency = 0;
    if (b) {
        base = b->baseCounter;
        frequency = b->counterFrequency;
    }
    if (frequency <= 0) {
        // No caller's clock: the counter's own, from its zero.
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        base = 0;
        frequency = f.QuadPart;
    }
    // The cast drops the fraction: 35,000,000 counts past the base at 10,000,000 per second are
    // 3.5, returned as 3.
    return static_cast<int32_t>(static_cast<double>(now.QuadPart - base) / static_cast<double>(frequency));
}

// The service thread's whole life: create the window, report ready, loop, then tear down. A pass
// handles at most one message, starts at most one worker and moves fetches along; it waits only
// when none of the work steps reported activity.
uint32_t cUIThumbs::Run() {
    LogEvent(logSource, 45, nullptr);
    HMODULE module = shared && shared->uiModule ? shared->uiModule : GetModuleHandleW(nullptr);
    cBaseWindow::Create(module);
    // Running before ready: the starter may request at once, and a request
    // made while not running is never queued.
    InterlockedExchange(&running_, 1);
    ready_.SignalReady();
    // A UI side in a process of its own has no GDI+ from the engine side.
    GdiplusSession gdiplus;

    helperMode_ = HostMode == kHostBlackBackground ? kHelperModeBlack : 0;
    {
        SrwExclusive hold(queueLock);
        for (PendingFetch& p : pending_) p = PendingFetch();
    }
    startTime_ = LogClock();
    LogEvent(logSource, 37, nullptr);

    MSG msg;
    bool quit = PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_QUIT;
    while (!quit) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        bool active = StartOneWorker();
        // The call stands left of || so that it runs even when active is already true; the other
        // way round, a started worker would skip this step.
        active = HandOutFetch() || active;
        active = CollectFetches() || active;
        WatchHelper();
        if (!active) {
            // Idle: wait for a message, a finished worker or new work, at
            // most one idle period.
            HANDLE wake = wake_.get();
            // Without a wake event the handle count is 0, and messages or the timeout end the
            // wait.
            MsgWaitForMultipleObjects(wake ? 1 : 0, &wake, FALSE, kIdleSleepMs, QS_ALLINPUT);
            const int32_t now = LogClock();
            ExpireDeadlines(now);
            if (now - startTime_ > expiryStart_) ExpireIdle(now);
        }
    }

    LogEvent(logSource, 38, nullptr);
    // Cleared before Reset so that requests are refused while the queues are emptied. The window
    // is destroyed on this thread because Windows lets only the creating thread do it.
    InterlockedExchange(&running_, 0);
    Reset();
    EndWorkers();
    GiveBackAnswered();
    helperProcess_.reset();
    DestroyWindow(hwnd);
    hwnd = nullptr;
    UnregisterClassW(className, module);
    LogEvent(logSource, 46, nullptr);
    return 0;
}

ThumbEntry* cUIThumbs::FindEntry(int32_t id) {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// The caller must keep others off the entry: ExpireIdle holds its lock, and Reset holds queueLock
// with no worker busy.
void cUIThumbs::FreeEntryData(ThumbEntry* e) {
    e->fileData.reset();
    e->pixels.reset();
    e->width = e->height = 0;
    InterlockedExchange(&e->ready, 0);
}

// Frees the pixels of entries unused for longer than expiryIdle_ but keeps the entries themselves.
// Locks are taken queueLock first, then the entry's, as in WithReadyPicture; the opposite order
// could deadlock.
void cUIThumbs::ExpireIdle(int32_t now) {
    SrwExclusive hold(queueLock);
    for (auto& owned : entries_) {
        ThumbEntry* e = owned.get();
        if (InterlockedCompareExchange(&e->ready, 0, 0) <= 0) continue;
        SrwExclusive entryHold(e->lock);
        // Checked again under the lock, since the first look was made without it. With expiryIdle_
        // at 60 and a last use at 100, the entry stays at 160 and is freed at 161.
        if (e->ready > 0 && e->busy <= 0 && now - e->lastUse > expiryIdle_) FreeEntryData(e);
    }
}

void cUIThumbs::Reset() {
    LogEvent(logSource, 19, nullptr);
    {
        SrwExclusive hold(queueLock);
        fetchQueue_.clear();
        decodeQueue_.clear();
        InterlockedExchange(&fetchWaiting_, 0);
        // The helper may still answer these slots; their entries are gone.
        for (PendingFetch& p : pending_) p.entry = nullptr;
    }
    LogEvent(logSource, 329, nullptr);
    for (;;) {
        if (BusyWorkers() == 0) break;
        AtStage(Stage::kResetSawBusyWorker);
        Sleep(kIdleSleepMs);
    }
    Sleep(kIdleSleepMs);
    LogEvent(logSource, 330, nullptr);
    AtStage(Stage::kResetWaited);
    // A request made during the wait may have queued an entry and a worker
    // may have taken it: free only under a hold that sees empty queues and
    // no busy worker, since no worker can start without that hold.
    for (;;) {
        {
            SrwExclusive hold(queueLock);
            fetchQueue_.clear();
            decodeQueue_.clear();
            InterlockedExchange(&fetchWaiting_, 0);
            for (PendingFetch& p : pending_) p.entry = nullptr;
            if (BusyWorkers() == 0) {
                for (auto& owned : entries_) FreeEntryData(owned.get());
                entries_.clear();
                byId_.clear();
                break;
            }
        }
        AtStage(Stage::kResetSawBusyWorker);
        Sleep(kIdleSleepMs);
    }
    LogEvent(logSource, 20, nullptr);
}

// The callback runs under queueLock and the entry's lock, so it should be short and must not call
// a method that takes queueLock, such as EntryCount. The pixel pointer is good only during the
// callback.
bool cUIThumbs::WithReadyPicture(int32_t id,
                                 const std::function<void(const uint8_t*, int, int, const wchar_t*)>& use) {
    SrwExclusive hold(queueLock);
    if (!running()) return false;
    ThumbEntry* e = FindEntry(id);
    if (!e) return false;
    SrwExclusive entryHold(e->lock);
    if (InterlockedCompareExchange(&e->ready, 0, 0) <= 0) return false;
    use(e->pixels.get(), e->width, e->height, e->title);
    // Showing a picture counts as use and restarts its idle time.
    e->lastUse = LogClock();
    return true;
}

int cUIThumbs::EntryCount() {
    SrwExclusive hold(queueLock);
    return static_cast<int>(entries_.size());
}

bool cUIThumbs::EntryState(int32_t id, LONG* ready, LONG* busy) {
    SrwExclusive hold(queueLock);
    ThumbEntry* e = FindEntry(id);
    if (!e) return false;
    *ready = InterlockedCompareExchange(&e->ready, 0, 0);
    *busy = InterlockedCompareExchange(&e->busy, 0, 0);
    return true;
}

// Slots whose entry Reset has dropped are not counted, even while they are still held.
int cUIThumbs::PendingFetches() {
    SrwExclusive hold(queueLock);
    int n = 0;
    for (const PendingFetch& p : pending_)
        if (p.held && p.entry) ++n;
    return n;
}

// Takes no lock, so the count can be out of date at once; Reset relies on a 0 only while holding
// queueLock. Exchanging 0 for 0 reads the flag atomically without changing it.
int cUIThumbs::BusyWorkers() {
    int n = 0;
    for (WorkerRecord& w : workers_)
        if (InterlockedCompareExchange(&w.busy, 0, 0) > 0) ++n;
    return n;
}

bool cUIThumbs::StartOneWorker() {
    WorkerRecord* record = nullptr;
    for (WorkerRecord& w : workers_) {
        if (InterlockedCompareExchange(&w.busy, 0, 0) <= 0) {
            record = &w;
            break;
        }
    }
    if (!record) return false;
    ThumbEntry* e = nullptr;
    {
        // The record is taken in the same hold as the pop, so a reset that
        // emptied the queues and counts busy workers never misses it.
        SrwExclusive hold(queueLock);
        if (decodeQueue_.empty()) return false;
        e = decodeQueue_.back();
        decodeQueue_.pop_back();
        record->owner = this;
        record->entry = e;
        InterlockedExchange(&record->busy, 1);
    }
    AtStage(Stage::kEntryHandedToWorker);
    if (!record->thread) {
        record->go.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (record->go)
            record->thread.reset(startWorker_ ? startWorker_(&cUIThumbs::ThumbWorker, record)
                                              : basethread::Start(&cUIThumbs::ThumbWorker, record));
        if (!record->thread) {
            record->go.reset();
            InterlockedExchange(&e->busy, 0);
            InterlockedExchange(&record->busy, 0);
            return true;
        }
    }
    SetEvent(record->go.get());
    return true;
}
