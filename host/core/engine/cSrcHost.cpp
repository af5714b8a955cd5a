#include "cSrcHost.h"

#include <objidl.h>  // PROPID, which the lean Windows headers leave out
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "EngineMessages.h"
#include "Atomics.h"
#include "Deadline.h"
#include "EngineSeams.h"
#include "FixedTexts.h"
#include "EventRecorder.h"
#include "HostGlobals.h"
#include "OwnModule.h"
#include "StoreLock.h"

namespace {

using atomics::Exchange;

constexpr int kEventAlreadyStarted = 363;
constexpr int kEventJoinTimedOut = 364;
constexpr DWORD kKeptThreadsGraceMs = 2000, kKeptThreadsPollMs = 20;

}  // namespace

MonitorBounds RebaseMonitors(MonitorBlock& block) {
    // The count is corrected in the block itself, so the loops here and later readers stay inside
    // the monitors array.
    block.monitorCount = std::clamp<int32_t>(block.monitorCount, 0, kMaxMonitors);
    int32_t left = engine::kNoBoundsStart, top = engine::kNoBoundsStart;
    int32_t right = -engine::kNoBoundsStart, bottom = -engine::kNoBoundsStart;
    for (int i = 0; i < block.monitorCount; ++i) {
        const MonitorEntry& m = block.monitors[i];
        left = std::min(left, m.left);
        top = std::min(top, m.top);
        right = std::max(right, m.right);
        bottom = std::max(bottom, m.bottom);
    }
    // Shifts the monitors so that their bounding box starts at 0,0. Two screens spanning -1920 to
    // 0 and 0 to 1920 become 0 to 1920 and 1920 to 3840, and the result keeps the original left of
    // -1920 with a width of 3840.
    for (int i = 0; i < block.monitorCount; ++i) {
        MonitorEntry& m = block.monitors[i];
        m.left -= left;
        m.right -= left;
        m.top -= top;
        m.bottom -= top;
    }
    return {left, top, right - left, bottom - top};
}

// ------------------------------------------------------------- base part

cSrcHostBase::cSrcHostBase(EngineParams* p) : params(p) {
    params->engineModule = OwnModule();
    instance = params->engineInstance;
    instanceIndex = params->instanceIndex;
    volumeSerial = seam::SystemVolumeSerial();
    srand(volumeSerial);
    // Spaces the instances' starting values 256 apart: instance 0 starts at 256, instance 1 at
    // 512.
    layerCounter = (instanceIndex + 1) * 256;
    HostMode = instance ? instance->mode : kHostWallpaper;
    LogEventFormat(ActiveEventLog, logTag, 27, "ix:%d", instanceIndex);
}

cSrcHostBase::~cSrcHostBase() {
    StopThread();  // only when the stop entry was bypassed
    LogEventFormat(ActiveEventLog, logTag, 30, "%d", instanceIndex);
}

void cSrcHostBase::ClearEngineAlive() {
    params->engineThreadId = 0;
    if (shared_) {
        Exchange(&shared_->engineReady, 0);
        __atomic_store_n(&shared_->engineThreadId, 0u, __ATOMIC_SEQ_CST);
    }
}

void cSrcHostBase::PublishStartFailure() {
    if (shared_) Exchange(&shared_->engineReady, shared::kEngineStartFailed);
}

void cSrcHostBase::Start() {
    LogEvent(logTag, 55, nullptr);
    // A running engine keeps its monitors and its library as they are.
    if (thread) {
        LogEvent(logTag, kEventAlreadyStarted, nullptr);
        return;
    }
    if (instance) seam::SetTextTables(instance->engineTextFallback, instance->engineTextCurrent);
    bounds = RebaseMonitors(params->monitorBlock);
    OpenLibrary();
    ready.Reset();
    if (StartThread())
        ready.WaitReady(thread);
    else
        PublishStartFailure();
    LogEvent(logTag, 56, nullptr);
}

uint32_t cSrcHostBase::Run() {
    LogEvent(logTag, 45, nullptr);
    params->engineThreadId = GetCurrentThreadId();
    settings = seam::LoadSettings(params->dataFolder);
    ready.SignalReady();
    MessageLoop();
    seam::SaveSettings(settings);
    settings = nullptr;
    ClearEngineAlive();
    // Must come after ClearEngineAlive, which sets engineReady to 0 and would wipe out the failure
    // mark.
    if (!reachedReady_) PublishStartFailure();
    LogEvent(logTag, 46, nullptr);
    return 0;
}

// ------------------------------------------------------------ the engine

cSrcHost::cSrcHost(EngineParams* p) : cSrcHostBase(p), sandwich(p) {
    loopWatch.Init();
    LogEventFormat(ActiveEventLog, logTag, 28, "ixx:%d", instanceIndex);
}

Result cSrcHost::Construct() {
    archive281 = seam::OpenArchive(params->engineModule, fixed::kArchivePrimary);
    params->engineObject = this;
    const wchar_t* name = instance ? instance->instanceName : L"";
    wchar_t bounded[sizeof instance->instanceName / sizeof(wchar_t) + 1] = {};
    wcsncpy(bounded, name, sizeof instance->instanceName / sizeof(wchar_t));
    EngineSharedBlock* block = store.Create(bounded, instanceIndex);
    if (!block) {
        // Nothing may keep a pointer to an object that is about to go.
        params->engineObject = nullptr;
        return res::kFail;
    }
    shared_ = block;
    params->sharedBlock = block;
    block->engineModule = params->engineModule;
    ClearEngineAlive();  // a block another engine left may still say "ready"

    Gdiplus::GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) != Gdiplus::Ok) gdiplusToken = 0;
    LogEventFormat(ActiveEventLog, logTag, 29, "ix:%d", instanceIndex);
    return res::kOk;
}

cSrcHost::~cSrcHost() {
    LogEventFormat(ActiveEventLog, logTag, 31, "ix:%d", instanceIndex);
    if (gdiplusToken) Gdiplus::GdiplusShutdown(gdiplusToken);
    gdiplusToken = 0;
    store.Destroy();
    shared_ = nullptr;
    if (archive281) seam::DeleteArchive(archive281);
    archive281 = nullptr;
    LogEventFormat(ActiveEventLog, logTag, 32, "ix:%d", instanceIndex);
    seam::ReleaseLibraryTexts(*this);
}

bool cSrcHost::ThreadsEnded() {
    // A kept thread that was only waiting for a hung window gets a moment.
    const Deadline deadline(kKeptThreadsGraceMs);
    for (;;) {
        if (sandwich.ThreadsEnded() && KeptLayersEnded()) return true;
        if (deadline.Expired()) return false;
        Sleep(kKeptThreadsPollMs);
    }
}

// ------------------------------------------------------- table entries

namespace engine {

cSrcHost* Create(EventLog* log, EngineParams* params) {
    // Set before the object is made, because its constructors already write to the log.
    ActiveEventLog = log;
    ProcessRole = 2;
    if (!params) return nullptr;
    auto* host = new cSrcHost(params);
    // Creating the shared block can fail, and a constructor has no result to return, so that work
    // sits in Construct. On failure the object is deleted and the caller gets null.
    if (res::Failed(host->Construct())) {
        delete host;
        params->engineObject = nullptr;
        params->sharedBlock = nullptr;
        return nullptr;
    }
    return host;
}

DWORD destroyJoinMs = kDestroyJoinMs;

void Destroy(cSrcHost* host) {
    if (!host) return;
    LogEvent(host->logTag, 57, nullptr);
    host->stopFlag = 1;
    EngineParams* params = host->params;
    if (host->thread && !host->StopThread(destroyJoinMs)) {
        // A thread that does not end still uses the object: it is left
        // behind, with its blocks, rather than hanging the caller.
        LogEventFormat(ActiveEventLog, host->logTag, kEventJoinTimedOut, "%d", host->instanceIndex);
    } else if (!host->ThreadsEnded()) {
        // The same for a thread a bounded stop had to leave running (a
        // layer's, an overlay's, the desktop-level window's): it may still
        // paint with GDI+ and use the store's blocks.
        LogEventFormat(ActiveEventLog, host->logTag, kEventJoinTimedOut, "%d kept", host->instanceIndex);
    } else {
        host->ReleaseLibrary();
        delete host;
    }
    // The caller must not take the pointers of a destroyed engine for live ones.
    params->sharedBlock = nullptr;
    params->engineObject = nullptr;
}

void Start(cSrcHost* host) {
    if (host) host->Start();
}

void SetTextTables(cSrcHost* host, void* fallback, void* current) {
    // The new tables are in place before the refresh is posted, so the engine thread finds them
    // when it handles the message. They are set even without a host.
    seam::SetTextTables(fallback, current);
    if (host) host->RefreshTexts();
}

Result RunOnce(EventLog* log, EngineParams* params) {
    cSrcHost* host = Create(log, params);
    if (!host) return res::kFail;
    // Start is not called, so no engine thread exists and the refresh runs on the caller's thread.
    // The result tells whether the engine could be created, not how the refresh went.
    host->RefreshLibrary();
    Destroy(host);
    return res::kOk;
}

}  // namespace engine

// ------------------------------------------------ library and texts

void cSrcHost::OpenLibrary() {
    LogEvent(logTag, 40, nullptr);
    {
        storelock::ExclusiveGuard lock(shared_);
        seam::OpenLibrary(*this);
    }
    LogEvent(logTag, 41, nullptr);
}

void cSrcHost::RefreshLibrary() {
    LogEvent(logTag, 153, nullptr);
    if (instance) seam::SetTextTables(instance->engineTextFallback, instance->engineTextCurrent);
    storelock::ExclusiveGuard lock(shared_);
    seam::RefreshLibrary(*this);
}

void cSrcHost::ReleaseLibrary() {
    seam::ReleaseShuffle(*this);
    if (shared_) Exchange(&shared_->shuffleValid, 0);
}

void cSrcHost::RefreshTexts() {
    // The caller's thread: only the engine thread may reach currentLayer.
    const DWORD engineThread = shared_ ? __atomic_load_n(&shared_->engineThreadId, __ATOMIC_SEQ_CST) : 0;
    // An id of 0 means that no engine thread is announced, either not yet or no longer, and then
    // nothing is posted.
    if (engineThread) PostThreadMessageW(engineThread, MSG_ENG_REFRESH_TEXTS, 0, 0);
}
