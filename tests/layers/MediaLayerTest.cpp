// The media layer with real player children: the stand-in player started by
// the launcher from each slot's token, doing what its item's script says.
#include <gtest/gtest.h>

#include <windows.h>
#include <process.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "ChildCommandLine.h"
#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "GdiHandles.h"
#include "HostGlobals.h"
#include "LaunchSupport.h"
#include "LayerBlockMapping.h"
#include "LayerMessages.h"
#include "LayerRules.h"
#include "OverlayText.h"
#include "StandInPlayer.h"
#include "ScreenCheck.h"
#include "StandInShell.h"
#include "StandInCaller.h"
#include "TextTableBuilder.h"
#include "TextTables.h"
#include "UiRecorder.h"
#include "HeapStore.h"
#include "MediaKind.h"
#include "StoreLock.h"
#include "cLibrary.h"
#include "cMediaLayer.h"

namespace {

constexpr DWORD kWaitMs = 20000;  // a cold launcher under a loaded Wine
constexpr int kW = 480, kH = 360;

bool WaitFor(const std::function<bool()>& done, DWORD ms = kWaitMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(5);
    }
    return true;
}

// The engine thread as a layer sees it: a thread with a queue that records
// every message posted to it.
class EngineThread {
public:
    EngineThread() {
        ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        unsigned id = 0;
        thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Body, this, 0, &id)));
        id_ = id;
        WaitForSingleObject(ready_.get(), 10000);
    }
    ~EngineThread() {
        PostThreadMessageW(id_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_.get(), 10000);
    }
    DWORD id() const { return id_; }
    int Count(UINT message) {
        AcquireSRWLockShared(&lock_);
        const int n = static_cast<int>(std::count_if(got_.begin(), got_.end(), [&](const MSG& m) {
            return m.message == message;
        }));
        ReleaseSRWLockShared(&lock_);
        return n;
    }
    bool WaitFor(UINT message, int count = 1, DWORD ms = kWaitMs) {
        return ::WaitFor([&] { return Count(message) >= count; }, ms);
    }

private:
    static unsigned __stdcall Body(void* p) {
        auto* self = static_cast<EngineThread*>(p);
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        SetEvent(self->ready_.get());
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            AcquireSRWLockExclusive(&self->lock_);
            self->got_.push_back(msg);
            ReleaseSRWLockExclusive(&self->lock_);
        }
        return 0;
    }
    UniqueHandle ready_, thread_;
    DWORD id_ = 0;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<MSG> got_;
};


struct LayerOptions {
    bool quick = false;
    bool chosen = true;   // a short fade-in
    bool held = false;
    float playTime = 0.0f;
    bool empty = false;   // a layer for no item
    bool still = false;   // a still image
    bool webVideo = false;
    uint8_t optionA = 0, optionB = 0;
};

class MediaLayers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lt::InstallProducts());
        ASSERT_TRUE(gdiplus_.started());
        logName_ = ts::UniqueName(L"log");
        ASSERT_TRUE(log_.Create(logName_));
        SetEnvironmentVariableW(tbplayer::kLogVariable, logName_.c_str());
        ActiveEventLog = log_.log();
        ProcessRole = 2;
        ASSERT_TRUE(shell_.Start(RECT{0, 0, kW, kH}));
        ASSERT_TRUE(ui_.Start());
        UseShared(shared_.get());
        params_->monitorBlock.monitorCount = 1;
        params_->monitorBlock.monitors[0] = {0, 0, kW, kH, 0};
        wcscpy(instance_->instanceName, ts::UniqueName(L"ml").c_str());
        savedFallback_ = TextTableFallback;
        savedCurrent_ = TextTableCurrent;
        TextTableFallback = tables_.fallback.get();
        TextTableCurrent = tables_.current.get();
        savedFade_ = ExitFadeSeconds;
    }
    void TearDown() override {
        // A layer kept for a thread that still runs (a bound ran out on a busy
        // machine) still paints: GDI+ and the shell go only once it is freed.
        for (cMediaLayer* layer : layers_)
            EXPECT_TRUE(WaitFor([&] { return cMediaLayer::Free(layer, 1000); }, 120000)) << "a layer never ended";
        layers_.clear();
        TextTableFallback = savedFallback_;
        TextTableCurrent = savedCurrent_;
        ExitFadeSeconds = savedFade_;
        ui_.Stop();
        shell_.Stop();
        SetEnvironmentVariableW(tbplayer::kLogVariable, nullptr);
        ForceReleaseRingLock(log_.log());
        ActiveEventLog = nullptr;
    }

    // The engine's shared block the layers see.
    void UseShared(EngineSharedBlock* block) {
        sb_ = block;
        sb_->engineModule = GetModuleHandleW(nullptr);
        sb_->engineThreadId = engine_.id();
        sb_->uiWindow = ui_.window();
        sb_->volume = 10000;
        if (sb_->itemList.count < 5) sb_->itemList.count = 5;  // more than one item: the layer moves on by itself
    }
    // A layer for an item whose script is `script`, its thread started.
    cMediaLayer* Make(const std::string& script, const LayerOptions& o = {}, cStoreCore* store = nullptr,
                      cLibrary* library = nullptr, int32_t itemId = 0) {
        auto* layer = new cMediaLayer();
        layer->store = store;
        layer->library = library;
        layer->itemId = itemId;
        layer->playlistNumber = sb_->currentPlaylist;
        layers_.push_back(layer);
        layer->layerNumber = ++counter_;
        layer->params = params_.get();
        layer->instance = instance_.get();
        layer->shared = sb_;
        layer->quick = o.quick;
        layer->chosen = o.chosen;
        layer->startLayer = 0;
        layer->playTime = o.playTime;
        layer->empty = o.empty;
        const std::wstring item = dir_.File((L"item" + std::to_wstring(counter_) + L".mp4").c_str());
        std::ofstream(item.c_str(), std::ios::binary) << script;
        layer->sourceText.Assign(item.c_str());
        EXPECT_EQ(layer->mapping.Create(LayerBlockName(0, layer->layerNumber, instance_->instanceName)), res::kOk);
        LayerBlock* b = layer->view = layer->mapping.block();
        memcpy(b, &params_->monitorBlock, sizeof(MonitorBlock));
        b->desktopWindow = shell_.parent();
        b->desktopWidth = kW;
        b->desktopHeight = kH;
        b->layerNumber = layer->layerNumber;
        b->held = o.held;
        b->still = o.still;
        b->webVideo = o.webVideo;
        b->optionA = o.optionA;
        b->optionB = o.optionB;
        if (o.webVideo) b->sourceForm = layerblock::kUrl;
        wcscpy(b->itemPath, item.c_str());
        for (int i = 0; i < layerblock::kSlots; ++i) {
            ChildSlot& c = layer->children[i];
            EXPECT_EQ(BuildChildCommandLine(c.commandLine, c.token, kLaunchChild, kRoleChild, 0,
                                            layerblock::BlockNumber(layer->layerNumber, i), 0,
                                            instance_->instanceName, tbplayer::kModuleName),
                      res::kOk);
        }
        EXPECT_TRUE(layer->StartThread());
        return layer;
    }
    // Waits for the layer's thread to end (a hang shows as a failure).
    static bool Ended(cMediaLayer* layer, DWORD ms = kWaitMs) {
        return WaitForSingleObject(layer->thread, ms) == WAIT_OBJECT_0;
    }
    int Logged(int tag, int code) {
        int n = 0;
        for (auto& r : log_.Decode()) n += r.tag == tag && r.code == code;
        return n;
    }
    std::vector<std::string> Texts(int tag, int code) {
        std::vector<std::string> out;
        for (auto& r : log_.Decode())
            if (r.tag == tag && r.code == code) out.push_back(r.text);
        return out;
    }
    // The stand-in player's process for a slot, found through the layer.
    static DWORD ChildExitCode(HANDLE process) {
        DWORD code = 0xDEAD;
        if (WaitForSingleObject(process, kWaitMs) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
        return code;
    }

    GdiplusSession gdiplus_;
    ts::TempDir dir_;
    tb::CallerLog log_;
    std::wstring logName_;
    tb::StandInShell shell_;
    tb::UiRecorder ui_;
    EngineThread engine_;
    tb::TextTables tables_;
    std::unique_ptr<EngineSharedBlock> shared_{new EngineSharedBlock()};
    EngineSharedBlock* sb_ = nullptr;
    std::unique_ptr<EngineParams> params_{new EngineParams()};
    std::unique_ptr<InstanceBlock> instance_{new InstanceBlock()};
    std::vector<cMediaLayer*> layers_;
    uint32_t counter_ = 0x200;
    CSimpleIniCaseW* savedFallback_ = nullptr;
    CSimpleIniCaseW* savedCurrent_ = nullptr;
    double savedFade_ = 1.0;
};

TEST_F(MediaLayers, PlaysFadesInAndEndsItsChildWhenRetired) {
    cMediaLayer* layer = Make("up\nduration 60\n");
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_1)) << "full opacity is reported";
    EXPECT_EQ(layer->state, cLayerBase::kPlaying);
    EXPECT_FLOAT_EQ(layer->view->level[0], 1.0f);
    EXPECT_EQ(sb_->startedLayer, static_cast<int32_t>(layer->layerNumber));
    EXPECT_EQ(sb_->playerStatus, 2);
    EXPECT_FLOAT_EQ(sb_->playTime, 60.0f);
    HANDLE child = layer->children[0].process.get();
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), child, GetCurrentProcess(), &copy, SYNCHRONIZE |
                                PROCESS_QUERY_INFORMATION, FALSE, 0));
    UniqueHandle process(copy);

    layer->RequestFadeOut(layerrules::kRetiredAll);
    ASSERT_TRUE(Ended(layer));
    // Told to stop, it ends by itself or, on a machine too busy for one
    // 100 ms wait, is ended: either way it is gone with the layer.
    const DWORD code = ChildExitCode(process.get());
    EXPECT_TRUE(code == 0u || code == layer::kKilledExitCode) << code;
    EXPECT_EQ(Logged(15, 70), code == 0u ? 0 : 1);
    EXPECT_EQ(layer->children[0].process.get(), nullptr);
    EXPECT_EQ(layer->children[0].threadId, 0u) << "a reaped slot names no thread";
}

// A hanging player ignores WM_QUIT and its stop request: the layer's end
// waits its bound, terminates it (exit code 15) and goes on.
TEST_F(MediaLayers, AHangingPlayerIsTerminatedAtTheEnd) {
    cMediaLayer* layer = Make("up\nhang\n");
    ASSERT_TRUE(WaitFor([&] { return layer->state != cLayerBase::kWaiting; }));
    UniqueHandle process;
    {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), layer->children[0].process.get(), GetCurrentProcess(), &copy,
                        SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, 0);
        process.reset(copy);
    }
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
    EXPECT_EQ(ChildExitCode(process.get()), layer::kKilledExitCode);
    EXPECT_EQ(Texts(15, 70), std::vector<std::string>{"u201"});
}

struct FailureCase {
    const char* name;
    const char* script;
    const wchar_t* text;  // what the message overlay shows
    int overlaySlot;      // 0 when the player never came up, else the next slot
};

class MediaLayerFailures : public MediaLayers, public testing::WithParamInterface<FailureCase> {};

// Each way a player fails ends in the message overlay, which the layer fades
// in like a player's window; playerStatus 6 says a message is shown. A
// player that reported its failure is told to stop, and its slot stays its
// own: the message takes the next one.
TEST_P(MediaLayerFailures, EndInTheMessageOverlay) {
    const FailureCase& c = GetParam();
    cMediaLayer* layer = Make(c.script);
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; })) << "the overlay is shown";
    ASSERT_TRUE(layer->HasMessage());
    EXPECT_STREQ(layer->messageOverlay->shownText(), c.text);
    EXPECT_EQ(sb_->playerStatus, 6);
    EXPECT_EQ(layer->currentChild, c.overlaySlot);
    EXPECT_EQ(layer->view->displayWindow[c.overlaySlot], layer->messageOverlay->hwnd);
    if (c.overlaySlot != 0) {
        EXPECT_NE(layer->view->displayWindow[0], layer->messageOverlay->hwnd) << "the player's slot was taken";
        EXPECT_TRUE(WaitFor([&] { return Logged(tbplayer::kLogTag, tbplayer::kStopRequest) +
                                             Logged(tbplayer::kLogTag, tbplayer::kQuit) > 0; }))
            << "the failed player is told to stop";
    }
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, MediaLayerFailures,
    testing::Values(FailureCase{"OwnText", "up\nstatus 80040819 No codec here", L"No codec here", 1},
                    FailureCase{"CannotDecode", "up\nstatus 80040841", L"This file cannot be decoded", 1},
                    FailureCase{"CannotOpen", "status 80040842", L"This file cannot be opened", 1},
                    FailureCase{"Unknown", "status 80040999", overlay::kFallbackText, 1},
                    // Dies before it reports: the frame tick finds the process gone.
                    FailureCase{"DiesUnreported", "die\nup\n", overlay::kFallbackText, 0},
                    // Dies holding the event ring's lock: writers find its holder
                    // ended and take it over, so the layer still logs and moves on.
                    FailureCase{"DiesHoldingTheRingLock", "lockdie\n", overlay::kFallbackText, 0}),
    [](const auto& info) { return info.param.name; });

// A player that dies while its untimed item plays (its position no longer
// moves): the next tick finds it gone, the failure's message comes up in a
// slot of its own, and after the message's play time the layer moves on to
// the next item, as after a failed start.
TEST_F(MediaLayers, APlayerThatDiesWhilePlayingEndsInTheFailureAndTheNextItem) {
    cMediaLayer* layer = Make("up\nduration 600\nwait 300\ndie\n");
    ASSERT_TRUE(WaitFor([&] { return Logged(15, layer::kEvChildGone) == 1; })) << "the dead player is noticed";
    ASSERT_TRUE(WaitFor([&] { return layer->HasMessage() && layer->state == cLayerBase::kPlaying; }));
    EXPECT_EQ(layer->view->status, layer::kStatusPlayerGone);
    EXPECT_EQ(sb_->playerStatus, 6);
    EXPECT_EQ(layer->currentChild, 1) << "the player's slot stays the player's";
    EXPECT_EQ(layer->view->displayWindow[1], layer->messageOverlay->hwnd);
    EXPECT_EQ(layer->children[0].process.get(), nullptr) << "the dead player is reaped";
    // The message's 15 s and the 2 s fade, with a bound against a hang.
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_2, 1, 60000)) << "the layer never moved on";
    ASSERT_TRUE(Ended(layer));
}

// A layer for no item prepared as the next one: its message comes up held,
// it reports ready like a held player and fades in only when resumed.
TEST_F(MediaLayers, AHeldEmptyLayerReportsReadyAndWaitsToBeResumed) {
    LayerOptions o;
    o.empty = true;
    o.held = true;
    o.quick = true;
    cMediaLayer* layer = Make("", o);
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_3)) << "never reported ready: it would never be promoted";
    EXPECT_EQ(layer->state, cLayerBase::kHeld);
    EXPECT_EQ(layer->view->status, layerblock::kStatusNoItem);
    EXPECT_EQ(Logged(15, 67), 0) << "no player for no item";
    PostThreadMessageW(layer->threadId, MSG_LAYER_RESUME, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }));
    // The report is posted from the layer's thread: it may arrive after the state turned.
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_1)) << "full opacity is reported";
    EXPECT_EQ(engine_.Count(MSG_ENG_LAYER_1), 1) << "once";
}

TEST_F(MediaLayers, AStartThatFailsEndsInTheMessageOverlay) {
    auto* layer = new cMediaLayer();
    layers_.push_back(layer);
    layer->layerNumber = ++counter_;
    layer->params = params_.get();
    layer->instance = instance_.get();
    layer->shared = sb_;
    layer->chosen = 1;
    ASSERT_EQ(layer->mapping.Create(LayerBlockName(0, layer->layerNumber, instance_->instanceName)), res::kOk);
    LayerBlock* b = layer->view = layer->mapping.block();
    memcpy(b, &params_->monitorBlock, sizeof(MonitorBlock));
    b->desktopWindow = shell_.parent();
    b->desktopWidth = kW;
    b->desktopHeight = kH;
    const std::wstring item = dir_.File(L"present.mp4");
    std::ofstream(item.c_str()) << "up\n";
    wcscpy(b->itemPath, item.c_str());
    wcscpy(layer->children[0].commandLine, L"\"C:\\nowhere\\orvnview.exe\" x");  // cannot be started
    ASSERT_TRUE(layer->StartThread());
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }));
    EXPECT_TRUE(layer->HasMessage());
    EXPECT_EQ(b->status, layer::kStatusPlayerGone);
    EXPECT_EQ(Texts(15, 67), (std::vector<std::string>{"", "FAIL!"}));
}

// The player's lock is taken and it hangs: the layer's own records wait a
// bounded while and are dropped, never written inside the live hold; after
// the kill at the end both of the log's locks are free and the layer's last
// records are written again.
TEST_F(MediaLayers, APlayerHangingOnTheRingLockIsEndedAndTheLockFreed) {
    cMediaLayer* layer = Make("lockhang\n");
    ASSERT_TRUE(WaitFor([&] { return log_.block()->ringLock == 1; }));
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
    EXPECT_EQ(log_.block()->ringLock, 0);
    EXPECT_EQ(log_.block()->journalLock, 0);
    EXPECT_EQ(Logged(15, 46), 1) << "the layer's last record is written";
}

// The message overlay's window cannot go while the parent's thread hangs:
// the layer still ends in time, leaving the overlay's thread running, and
// the layer with its block is kept (not released) until that thread ends.
TEST_F(MediaLayers, AnOverlayHeldUpByAHungParentKeepsTheLayerAndItsBlock) {
    cMediaLayer* layer = Make("status 80040841\n");
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying && layer->HasMessage(); }));
    ASSERT_TRUE(shell_.Hang());
    layer->RequestStop();
    const bool ended = Ended(layer);
    const bool hung = shell_.Hung();
    const bool released = ended && layer->Destroy(0);
    LayerBlock* const view = layer->view;
    shell_.Unhang();
    ASSERT_TRUE(ended) << "the layer's thread waited with the hung parent";
    EXPECT_TRUE(hung);
    EXPECT_FALSE(released) << "released while its overlay's thread still ran";
    EXPECT_NE(view, nullptr) << "the block the overlay reads was unmapped";
    EXPECT_TRUE(WaitFor([&] { return layer->Destroy(0); })) << "released once the overlay has ended";
    EXPECT_EQ(layer->view, nullptr);
}

// A retired layer stays retired: a child report after the fade-out was asked
// for does not bring it back (it fades out and ends), and the child is told
// to stop.
TEST_F(MediaLayers, AChildReportAfterRetirementDoesNotBringTheLayerBack) {
    cMediaLayer* layer = Make("up\nduration 60\n");
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }));
    ExitFadeSeconds = 1.0;
    layer->RequestFadeOut(layerrules::kPromotedNow);
    PostMessageW(layer->view->layerWindow, MSG_LAYER_CHILD_3, 0, layer->currentChild);
    PostMessageW(layer->view->layerWindow, MSG_LAYER_WINDOW_READY, 0, 0);
    PostMessageW(layer->view->layerWindow, MSG_LAYER_CHILD_DONE, 0, 0);
    ASSERT_TRUE(Ended(layer)) << "it still ends after its fade";
    EXPECT_EQ(Logged(15, 67), 1) << "no second child was started";
}

// Each finished child hands over to the next slot, 0 -> 1 -> 2 -> 3 -> 0;
// the layer cross-fades each time.
TEST_F(MediaLayers, FinishedChildrenMoveThroughTheSlots) {
    cMediaLayer* layer = Make("up\nduration 60\nwait 300\nend\n");
    ASSERT_TRUE(WaitFor([&] { return Logged(tbplayer::kLogTag, tbplayer::kStarted) >= 6; }));
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
    std::vector<char> slots;
    for (const std::string& t : Texts(tbplayer::kLogTag, tbplayer::kStarted)) slots.push_back(t[0]);
    ASSERT_GE(slots.size(), 6u);
    EXPECT_EQ(std::string(slots.begin(), slots.begin() + 6), "012301");
    // A finished child that keeps running is ended with the layer, not left behind.
    for (const ChildSlot& c : layer->children) EXPECT_EQ(c.process.get(), nullptr);
}

// In quick mode the layer asks for its successor once when less than 4 s
// remain and reports its end once when none remain; it never fades itself.
TEST_F(MediaLayers, QuickModeAsksOnceForASuccessorAndReportsTheEndOnce) {
    LayerOptions quick;
    quick.quick = true;
    cMediaLayer* layer = Make("up\nduration 1.5\n", quick);
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_6));
    // A few more frame ticks.
    const uint32_t ticks = layer->frameTicks;
    ASSERT_TRUE(WaitFor([&] { return layer->frameTicks > ticks + 5; }));
    EXPECT_EQ(engine_.Count(MSG_ENG_LAYER_5), 1);
    EXPECT_EQ(engine_.Count(MSG_ENG_LAYER_6), 1);
    EXPECT_EQ(engine_.Count(MSG_ENG_LAYER_2), 0);
    EXPECT_EQ(layer->state, cLayerBase::kPlaying);
}

// Without quick mode the layer fades itself out when less than 2 s remain
// and then asks the engine for the next item.
TEST_F(MediaLayers, NormalModeFadesOutAtTheEndAndAsksForTheNextItem) {
    cMediaLayer* layer = Make("up\nduration 2.5\n");
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_2));
    ASSERT_TRUE(Ended(layer));
    EXPECT_EQ(sb_->playerStatus, 5);
    EXPECT_EQ(layer->fadeOutKind, layerrules::kOwnEnd);
}

// A layer whose fade-in is cut short continues from the level reached.
TEST_F(MediaLayers, FadeOutDuringTheFadeInStartsFromTheLevelReached) {
    LayerOptions slow;
    slow.chosen = false;  // a 2 s fade-in
    cMediaLayer* layer = Make("up\nduration 60\n", slow);
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kFadingIn && layer->view->level[0] > 0.2f; }));
    layer->RequestFadeOut(layerrules::kEndWallpaper);  // follows the level only
    float highest = 0.0f;
    ASSERT_TRUE(WaitFor([&] {
        if (layer->state == cLayerBase::kFadingOut) highest = std::max(highest, static_cast<float>(layer->view->level[0]));
        return WaitForSingleObject(layer->thread, 0) == WAIT_OBJECT_0;
    }));
    EXPECT_LT(highest, 0.95f) << "never back to full";
}

// A pause freezes the play clock, so a timed item ends later by the paused time.
TEST_F(MediaLayers, PausedTimeDoesNotCountTowardsATimedItem) {
    LayerOptions timed;
    timed.playTime = 3.0f;
    cMediaLayer* layer = Make("up\n", timed);
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }));
    PostThreadMessageW(layer->threadId, MSG_LAYER_SET_PAUSE, 1, 0);
    ASSERT_TRUE(WaitFor([&] { return layer->paused == 1; }));
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    Sleep(2500);
    EXPECT_EQ(engine_.Count(MSG_ENG_LAYER_2), 0);
    EXPECT_EQ(layer->state, cLayerBase::kPlaying) << "no fade-out while paused";
    PostThreadMessageW(layer->threadId, MSG_LAYER_SET_PAUSE, 0, 0);
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_2));
    QueryPerformanceCounter(&b);
    EXPECT_GE(static_cast<double>(b.QuadPart - a.QuadPart) / f.QuadPart, 2.5 + 1.0)
        << "ended at least the paused time late";
}

// A handler that waits for the store lock gives up when the layer is told
// to stop: a layer being destroyed never spins on a lock held elsewhere.
TEST_F(MediaLayers, AStopEndsALayerWaitingForTheStoreLock) {
    sb_->storeLock = storelock::kWriter;  // held by the other side for good
    cMediaLayer* layer = Make("up\nduration 60\ntitle Held up\n");
    ASSERT_TRUE(WaitFor([&] { return layer->state != cLayerBase::kWaiting; }));
    // The title handler now waits: the frame ticks stop.
    uint32_t seen = layer->frameTicks;
    ASSERT_TRUE(WaitFor([&] {
        const uint32_t now = layer->frameTicks;
        const bool still = now == seen;
        seen = now;
        Sleep(300);
        return still && layer->frameTicks == now;
    }));
    layer->RequestStop();
    EXPECT_TRUE(Ended(layer));
    sb_->storeLock = 0;
}

// A second failure report replaces the message overlay: one window remains,
// with the newer text.
TEST_F(MediaLayers, ASecondFailureReplacesTheMessageOverlay) {
    cMediaLayer* layer = Make("status 80040841\n");
    // The overlay is the layer thread's: it is read once the layer has
    // taken the overlay's window (171), after which it leaves it alone.
    ASSERT_TRUE(WaitFor([&] { return Logged(15, 171) == 1; }));
    const int slot = layer->messageOverlay->slot;
    // A second report, as a player still running would send it.
    layer->view->status = static_cast<int32_t>(0x80040842);
    PostMessageW(layer->view->layerWindow, MSG_LAYER_STATUS, 0x80040842, 0);
    ASSERT_TRUE(WaitFor([&] { return Logged(15, 171) == 2; })) << "no second overlay came up";
    ASSERT_TRUE(WaitFor([&] { return Logged(0, 46) == 1; })) << "the first overlay's thread ended";
    cLayerMsg* second = layer->messageOverlay.get();
    ASSERT_TRUE(second->ready.WaitReady(second->thread));
    EXPECT_STREQ(second->shownText(), L"This file cannot be opened");
    EXPECT_EQ(second->slot, slot) << "the second message takes the first one's slot";
    EXPECT_EQ(tb::ChildWindowCount(shell_.parent()), 1) << "one overlay window";
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
}

// An item slow to start gets the loading overlay after the loading delay;
// once the player is up the overlay fades out and the layer drops it.
TEST_F(MediaLayers, ASlowItemShowsTheLoadingOverlayUntilItIsUp) {
    cMediaLayer* layer = Make("wait 6500\nup\nduration 60\n");
    ASSERT_TRUE(WaitFor([&] { return params_->scriptFlag == 1; })) << "the loading overlay runs";
    EXPECT_EQ(layer->state, cLayerBase::kWaiting);
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }));
    ASSERT_TRUE(WaitFor([&] { return params_->scriptFlag == 0; })) << "dropped once faded out";
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
}

// The player's report lands where the library page reads it: five bytes at
// 66373, then the played, lowest and highest heights at 66380, 66384 and
// 66388 of the shared block (read here by offset, not through the struct).
TEST_F(MediaLayers, ThePlayersReportLandsAtItsFixedOffsets) {
    memset(reinterpret_cast<uint8_t*>(sb_) + 66373, 0xEE, 19);
    Make("info0 11\ninfo1 12\ninfo2 13\ninfo3 14\ninfo4 15\nheights 240 1440 720\nup\nduration 60\n");
    ASSERT_TRUE(engine_.WaitFor(MSG_ENG_LAYER_1)) << "the report was handled";
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(sb_);
    const uint8_t infos[5] = {11, 12, 14, 15, 13};  // info0, info1, info3, info4, info2
    for (int i = 0; i < 5; ++i) EXPECT_EQ(raw[66373 + i], infos[i]) << "byte " << 66373 + i;
    struct Height {
        int offset;
        int32_t value;
    };
    for (const Height& h : {Height{66380, 720}, Height{66384, 240}, Height{66388, 1440}}) {
        int32_t value = 0;
        memcpy(&value, raw + h.offset, sizeof value);
        EXPECT_EQ(value, h.value) << "offset " << h.offset;
    }
}

struct ItemUpdateCase {
    const char* name;
    bool samePlaylist;
    bool sameLoad;
    bool held;  // a prepared next layer is not the started one
    const char* title;
    bool titleStored;
    bool kindStored;
};

// Layers over a store of the test's own whose current list holds one item.
class MediaLayersWithItem : public MediaLayers {
protected:
    static constexpr int32_t kItem = 7;
    // The item, of `media`, at `path`; `attached` gives the library the store
    // (for the item data), `loaded` marks the playlist as loaded.
    StoreItem* AddItem(uint8_t media, const wchar_t* path, bool attached, bool loaded) {
        if (attached) library_.Attach(&store_, params_.get(), instance_.get(), dir_.path().c_str());
        EngineSharedBlock* b = store_.block();
        b->currentPlaylist = 3;
        b->playlistLoaded = loaded;
        int32_t index = -1;
        StoreItem* item = store_.AllocItem(&index);
        if (!item) return nullptr;
        item->id = kItem;
        item->text = store_.AddString(path);
        item->item.mediaKind[0] = SRC_FILE;
        item->item.mediaKind[1] = media;
        store_.ListAppend(&b->itemList, item, index);
        UseShared(b);
        return item;
    }
    void TearDown() override {
        MediaLayers::TearDown();
        library_.ReleaseTexts();
    }
    HeapStore store_;
    cLibrary library_;
};

class MediaLayerItemUpdates : public MediaLayersWithItem, public testing::WithParamInterface<ItemUpdateCase> {
protected:
    void SetUp() override {
        MediaLayers::SetUp();
        StoreItem* item = AddItem(MEDIA_VIDEO, L"C:\\clip.mp4", false, false);
        ASSERT_NE(item, nullptr);
        item->text2 = store_.AddString(L"Old title");
    }
};

// Title and kind reports reach the item only from the started layer of the
// playlist the layer was made for, and only with a text.
TEST_P(MediaLayerItemUpdates, GoOnlyToTheLayersOwnItem) {
    const ItemUpdateCase& c = GetParam();
    LayerOptions o;
    o.held = c.held;
    // The "end" after the reports starts slot 1, so the reports were handled.
    cMediaLayer* layer =
        Make(std::string("up\nduration 60\ntitle ") + c.title + "\nkind 2\nend\n", o, &store_, &library_, kItem);
    if (!c.samePlaylist) layer->playlistNumber = 4;
    if (!c.sameLoad) layer->loadGeneration = library_.loadGeneration() + 1;
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string& t : Texts(tbplayer::kLogTag, tbplayer::kStarted))
            if (t[0] == '1') return true;
        return false;
    }));
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
    StoreItem* item = store_.ListFind(&store_.block()->itemList, kItem, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(store_.GetString(item->text2), c.titleStored ? L"Hello" : L"Old title");
    EXPECT_EQ(item->item.mediaKind[1], c.kindStored ? MEDIA_IMAGE : MEDIA_VIDEO);
    EXPECT_EQ(ui_.Count(MSG_UI_ITEM_TITLE), c.titleStored ? 1 : 0);
    EXPECT_EQ(ui_.Count(MSG_UI_ITEM_KIND), c.kindStored ? 1 : 0);
    EXPECT_EQ(store_.block()->playlistDirty, c.titleStored || c.kindStored ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaLayerItemUpdates,
    testing::Values(ItemUpdateCase{"OwnItem", true, true, false, "Hello", true, true},
                    ItemUpdateCase{"AnotherPlaylist", false, true, false, "Hello", false, false},
                    ItemUpdateCase{"TheSameNumberLoadedAgain", true, false, false, "Hello", false, false},
                    ItemUpdateCase{"NotTheStartedLayer", true, true, true, "Hello", false, false},
                    ItemUpdateCase{"EmptyTitle", true, true, false, "", false, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

struct RefreshCase {
    const char* name;
    uint8_t media;
    const char* script;   // what the item's player does
    int field;            // what changes: 0 the item's mode byte, 1 its second mode byte, 2 its own play time
    uint32_t value;
    // What the layer and the view state hold afterwards.
    uint8_t imageMode, option, modeByte;
    float playTime;
    int settingsMessages;  // MSG_PLAYER_SETTINGS the player receives
};

class MediaLayerRefresh : public MediaLayersWithItem, public testing::WithParamInterface<RefreshCase> {
protected:
    void SetUp() override {
        MediaLayers::SetUp();
        ASSERT_NE(AddItem(GetParam().media, L"C:\\clip", true, true), nullptr);
    }
};

// Settings changed while the item plays reach its layer and the view state;
// a still image's player is told; a message shown instead of the item keeps
// its own 15 s, whatever the item's play time becomes.
TEST_P(MediaLayerRefresh, ChangedSettingsReachThePlayingLayer) {
    const RefreshCase& c = GetParam();
    LayerOptions o;
    o.still = c.media == MEDIA_IMAGE;
    o.playTime = 300.0f;
    cMediaLayer* layer = Make(c.script, o, &store_, &library_, kItem);
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }));
    const float before = layer->playTime;
    bool restarted = true;
    {
        storelock::ExclusiveGuard lock(store_.block());
        StoreItem* item = store_.ListFind(&store_.block()->itemList, kItem, nullptr);
        ASSERT_NE(item, nullptr);
        if (c.field == 0) item->item.settings[0] = static_cast<uint8_t>(c.value);
        if (c.field == 1) item->item.settings[1] = static_cast<uint8_t>(c.value);
        if (c.field == 2) memcpy(&item->item.settings[8], &c.value, sizeof c.value);
        restarted = layer->RefreshSettings();
    }
    EXPECT_FALSE(restarted) << "no child restarts for these";
    const LayerBlock* b = layer->view;
    const ViewState& v = store_.block()->viewState;
    EXPECT_EQ(b->itemModes[2], c.imageMode);
    EXPECT_EQ(v.layerSettings[2], c.imageMode);
    EXPECT_EQ(b->option, c.option);
    EXPECT_EQ(v.layerSettings[6], c.option);
    EXPECT_EQ(b->modeByte, c.modeByte);
    EXPECT_EQ(v.layerSettings[4], c.modeByte);
    EXPECT_FLOAT_EQ(layer->playTime, c.playTime);
    EXPECT_FLOAT_EQ(v.playTime, c.playTime == before ? 0.0f : c.playTime) << "written back only when changed";
    const int code = tbplayer::ReceivedCode(MSG_PLAYER_SETTINGS);
    if (c.settingsMessages) {
        ASSERT_TRUE(WaitFor([&] { return Logged(tbplayer::kLogTag, code) >= c.settingsMessages; }));
    }
    layer->RequestStop();
    ASSERT_TRUE(Ended(layer));
    EXPECT_EQ(Logged(tbplayer::kLogTag, code), c.settingsMessages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaLayerRefresh,
    testing::Values(
        // Mode 3 with the option on (0x20): all modes but the animations' 3.
        RefreshCase{"ImageModeAndOption", MEDIA_IMAGE, "up\nduration 60\n", 0, 0x23, 3, 1, 0, 300.0f, 1},
        RefreshCase{"ImageSecondModeByte", MEDIA_IMAGE, "up\nduration 60\n", 1, 4, 0, 0, 4, 300.0f, 1},
        RefreshCase{"VideoSecondModeByte", MEDIA_VIDEO, "up\nduration 60\n", 1, 4, 0, 0, 4, 300.0f, 0},
        RefreshCase{"VideoPlayTime", MEDIA_VIDEO, "up\nduration 60\n", 2, 42, 0, 0, 0, 42.0f, 0},
        RefreshCase{"PlayTimeUnderAMessage", MEDIA_VIDEO, "status 80040841\n", 2, 42, 0, 0, 0, 15.0f, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

struct OptionCase {
    const char* name;
    bool webVideo;
    uint8_t optionA, optionB;
    uint8_t info2, info3, info4;  // what the player reports
    int event;                    // 326, 327, 328 or 0
    uint8_t optionAAfter, optionBAfter;
};

class MediaLayerOptions : public MediaLayers, public testing::WithParamInterface<OptionCase> {};

// When its player is up, a web video's layer looks at what the player
// offers: an option offered and not refused is taken once for the instance
// (its flag set, the layer's option cleared, an event logged); the player's
// report goes to the shared block in its order.
TEST_P(MediaLayerOptions, AnOfferedOptionIsTakenOnceForTheInstance) {
    const OptionCase& c = GetParam();
    LayerOptions o;
    o.webVideo = c.webVideo;
    o.optionA = c.optionA;
    o.optionB = c.optionB;
    char script[128];
    snprintf(script, sizeof script,
             "info0 1\ninfo1 2\ninfo2 %d\ninfo3 %d\ninfo4 %d\nheights 240 1080 720\nup\nduration 60\n", c.info2,
             c.info3, c.info4);
    cMediaLayer* layer = Make(script, o);
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }));
    const PlayerReport& report = sb_->playerReport;
    EXPECT_EQ(report.playerInfo0, 1);
    EXPECT_EQ(report.playerInfo1, 2);
    EXPECT_EQ(report.playerInfo2, c.info2);
    EXPECT_EQ(report.playerInfo3, c.info3);
    EXPECT_EQ(report.playerInfo4, c.info4);
    EXPECT_EQ(report.playedHeight, 720);
    EXPECT_EQ(report.minHeight, 240);
    EXPECT_EQ(report.maxHeight, 1080);
    for (int event : {326, 327, 328}) EXPECT_EQ(Logged(15, event), event == c.event ? 1 : 0) << event;
    EXPECT_EQ(instance_->playerNoticeDone, c.event == 326 ? 1 : 0);
    EXPECT_EQ(instance_->playerOptionADone, c.event == 327 ? 1 : 0);
    EXPECT_EQ(instance_->playerOptionBDone, c.event == 328 ? 1 : 0);
    EXPECT_EQ(layer->view->optionA, c.optionAAfter);
    EXPECT_EQ(layer->view->optionB, c.optionBAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaLayerOptions,
    testing::Values(OptionCase{"OptionBOffered", true, 1, 1, 0, 1, 1, 328, 1, 0},
                    OptionCase{"OptionBNotOffered", true, 0, 1, 0, 1, 0, 0, 0, 1},
                    OptionCase{"OptionAOffered", true, 1, 0, 0, 1, 0, 327, 0, 0},
                    OptionCase{"OptionARefused", true, 1, 0, 1, 1, 0, 0, 1, 0},
                    OptionCase{"NoOptionNoRefusal", true, 0, 0, 0, 0, 0, 326, 0, 0},
                    OptionCase{"NoOptionRefused", true, 0, 0, 1, 0, 0, 0, 0, 0},
                    OptionCase{"NoWebVideo", false, 1, 1, 0, 1, 1, 0, 1, 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
