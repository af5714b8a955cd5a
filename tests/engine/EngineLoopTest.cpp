// The engine thread's loop driven as the UI side and the caller drive it:
// thread messages to engineThreadId, MSG_UI_* seen by a recorder window,
// events in the caller's log and the desktop-level window's pixels.
#include "EngineLoopFixture.h"

namespace {

using namespace engine_loop;

// ---- start-up ----

TEST_F(EngineLoop, StartUpShowsTheFirstDemoPlaylist) {
    StartEngine();
    EXPECT_GE(shared()->currentPlaylist, 0);
    // State 2 goes with a playlist that has items and 0 with an empty one, so the check holds
    // whatever the first demo playlist contains.
    EXPECT_EQ(shared()->playlistState, shared()->itemList.count > 0 ? 2 : 0);
    ASSERT_NE(host_->currentLayer, nullptr);
    EXPECT_EQ(host_->currentLayer->startLayer, 1);
    EXPECT_EQ(ui_.Count(MSG_UI_PLAYLIST_LOADED), 1);
    EXPECT_EQ(shared()->changeLock, 0);
    // The order the UI side relies on: thread id, then ready, then the first layer.
    std::vector<int> codes;
    // Keeps the engine's own codes in log order, since other parts write to the same log under
    // other tags.
    for (auto& r : log_.Decode())
        if (r.tag == engine::kLogTag) codes.push_back(r.code);
    // Gives the position of a code's first occurrence, or the list's size if it is absent. A
    // missing 154 or 167 therefore fails its "less than" check; 37 is present because StartEngine
    // has waited for it.
    auto at = [&](int code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
    EXPECT_LT(at(154), at(167));
    EXPECT_LT(at(167), at(37));
}

TEST_F(EngineLoop, SettingsComeFromTheFileAndGoBackWhenTheThreadEnds) {
    {
        // Written before the engine starts, into the data folder that its parameters name.
        cSettingsFile file;
        file.Load(data_.path().c_str());
        SettingsValues v;
        v.currentPlaylist = 12345;  // no such playlist: the first one is taken
        v.volume = 4321;
        v.viewOption = 3;
        v.lastFolder = L"C:\\some\\folder";
        file.WriteSettings(v);
        ASSERT_EQ(file.Save(), res::kOk);
    }
    StartEngine();
    EXPECT_EQ(shared()->volume, 4321);
    EXPECT_EQ(shared()->viewOption, 3);
    EXPECT_STREQ(shared()->lastFolder, L"C:\\some\\folder");
    EXPECT_NE(shared()->currentPlaylist, 12345);
    // One step up is 1000, so 4321 becomes the 5321 expected in the file below.
    Post(MSG_ENG_MENU_COMMAND, kMenuVolumeUp);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED));
    // Copied now because shared() goes through host_, which is gone after Destroy.
    const int32_t playlist = shared()->currentPlaylist;
    engine::Destroy(host_);
    // Cleared so that TearDown doesn't destroy the engine a second time.
    host_ = nullptr;
    // A fresh object, so the values come from the disk and not from what was set above.
    cSettingsFile file;
    file.Load(data_.path().c_str());
    SettingsValues v;
    file.ReadSettings(&v);
    EXPECT_EQ(v.volume, 5321);
    EXPECT_EQ(v.viewOption, 3);
    EXPECT_EQ(v.currentPlaylist, playlist);
    EXPECT_EQ(v.lastFolder, L"C:\\some\\folder");
}

// ---- the desktop-level window under the shell ----

TEST_F(EngineLoop, TheWindowSitsUnderTheShellShowingTheCapture) {
    // Has to come before StartEngine, since it puts the capture window and the parent into the
    // instance block that the engine is created with.
    WithShell();
    StartEngine();
    const HWND w = host_->sandwich.window();
    ASSERT_TRUE(IsWindow(w));
    EXPECT_EQ(GetAncestor(w, GA_PARENT), shell_.parent());
    // Allows fewer than 1% wrong pixels, 768 of 320 x 240, whereas ExpectBlack allows none.
    ExpectShowsPattern(w);
}

TEST_F(EngineLoop, BlackBackgroundModeShowsBlackAndNoLayer) {
    WithShell();
    StartEngine(kHostBlackBackground);
    EXPECT_EQ(host_->currentLayer, nullptr) << "nothing is shown until a playlist is selected";
    const HWND w = host_->sandwich.window();
    ASSERT_TRUE(IsWindow(w));
    ExpectBlack(w);
}

TEST_F(EngineLoop, AShellRestartIsRecoveredWithinOneTimerRound) {
    WithShell();
    StartEngine();
    const HWND before = host_->sandwich.window();
    // The start-up has already logged a layer, so the last wait looks for a rise over this count
    // and not for a first entry.
    const int layersBefore = Logged(167);
    const HWND parent = shell_.RestartParent();
    // Publishes the new parent in the instance block, the place WithShell put the old one.
    instance_.block()->desktopParent = parent;
    ASSERT_TRUE(WaitLogged(144, 1, cSandwich::kLogTag));
    ASSERT_TRUE(WaitFor([&] {
        // Read anew on each round, because the engine thread replaces the window while this thread
        // polls.
        const HWND w = host_->sandwich.window();
        return w && w != before && IsWindow(w) && GetAncestor(w, GA_PARENT) == parent;
    }));
    // The engine's own timer round finds the lost window and restarts it:
    // nothing here calls Restart.
    ASSERT_TRUE(WaitFor([&] { return Logged(167) > layersBefore; })) << "a new layer for the current item";
}

// ---- volume ----

struct VolumeCase {
    const char* name;
    int32_t start;
    int command;
    int32_t volume;
    // The volume as the layer gets it: volume / 10000, or 0 while muted.
    float layerVolume;
};

class EngineVolume : public EngineLoop, public testing::WithParamInterface<VolumeCase> {};

TEST_P(EngineVolume, MenuCommandStepsTheVolume) {
    StartEngine();
    // Set once the engine runs, since the start-up takes the volume from the settings file.
    shared()->volume = GetParam().start;
    Post(MSG_ENG_MENU_COMMAND, GetParam().command);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED));
    EXPECT_EQ(shared()->volume, GetParam().volume);
    ASSERT_NE(host_->currentLayer, nullptr);
    // Read without a further wait, so the test relies on the layer's block being up to date by the
    // time the UI side hears of the change.
    EXPECT_FLOAT_EQ(host_->currentLayer->block()->volume, GetParam().layerVolume);
}

// The volume runs from 0 to 10000 in steps of 1000, and muting adds 100000 so that the old value
// survives. Muting 7000 gives 107000; volume up then takes the offset off and adds a step, 107000
// - 100000 + 1000 = 8000, or 0.8 for the layer. A step that would leave the range stops at its
// end, as 500 down gives 0. Only the low 16 bits of the command count.
INSTANTIATE_TEST_SUITE_P(Cases, EngineVolume,
                         testing::Values(VolumeCase{"UpAtTheTopStays", 10000, kMenuVolumeUp, 10000, 1.0f},
                                         VolumeCase{"DownBelowAStepGivesZero", 500, kMenuVolumeDown, 0, 0.0f},
                                         VolumeCase{"MuteAddsTheOffset", 7000, kMenuMute, 107000, 0.0f},
                                         VolumeCase{"UpWhileMutedUnmutesFirst", 107000, kMenuVolumeUp, 8000, 0.8f},
                                         VolumeCase{"MuteAgainUnmutes", 107000, kMenuMute, 7000, 0.7f},
                                         VolumeCase{"HighBitsOfTheIdAreIgnored", 3000, 0x10000 | kMenuVolumeDown,
                                                    2000, 0.2f}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EngineLoop, KeysBecomeVolumeAndNavigationCommands) {
    StartEngine();
    shared()->volume = 5000;
    Post(MSG_ENG_KEY, VK_UP);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED, 1));
    EXPECT_EQ(shared()->volume, 6000);
    Post(MSG_ENG_KEY, VK_DOWN);
    Post(MSG_ENG_KEY, VK_DOWN);
    // The recorder's counts add up over the test: one change from the key up and two from the keys
    // down, 6000 - 2000 = 4000.
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED, 3));
    EXPECT_EQ(shared()->volume, 4000);
    Post(MSG_ENG_KEY, 'A');  // other keys: nothing
    Post(MSG_ENG_KEY, VK_RIGHT);
    ASSERT_TRUE(WaitLogged(178));
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    Post(MSG_ENG_KEY, VK_LEFT);
    ASSERT_TRUE(WaitLogged(177));
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM, 2));
    // 'A' was queued before VK_RIGHT, so it has been handled by now, and a count still at 3 shows
    // that it changed no volume.
    EXPECT_EQ(ui_.Count(MSG_UI_VOLUME_CHANGED), 3);
}

// ---- pause, quick, values ----

TEST_F(EngineLoop, PauseAndQuickReachTheCurrentLayer) {
    StartEngine();
    // Kept for the comparison at the end: these commands must act on the running layer and not
    // replace it.
    cMediaLayer* layer = host_->currentLayer;
    ASSERT_NE(layer, nullptr);
    Post(MSG_ENG_SET_PAUSE, 1);
    Post(MSG_ENG_SET_PAUSE, 0);
    Post(MSG_ENG_COMMAND, kEngCommandPause);
    // Any nonzero value would do; 7 shows that it is stored as the flag 1.
    Post(MSG_ENG_SET_QUICK, 7);
    Post(MSG_ENG_SET_LAYER_VALUE, 42);
    // Covers the engine thread only. The layer acts on a thread of its own, so its pause and quick
    // states are polled for further down.
    Settle();
    EXPECT_EQ(Logged(182), 1);
    EXPECT_EQ(Logged(183), 1);
    EXPECT_EQ(instance_.block()->quickStart, 1);
    EXPECT_EQ(instance_.block()->layerValue, 42);
    EXPECT_EQ(layer->block()->layerValue, 42);
    // Pause, resume, toggle: paused at the end. (The player status it wrote
    // may be overwritten meanwhile by its own message coming up.)
    ASSERT_TRUE(WaitFor([&] { return layer->paused == 1; }, 20000));
    // The quick flag reaches a layer that is fading in or playing.
    ASSERT_TRUE(WaitFor([&] { return layer->state == cLayerBase::kPlaying; }, 20000));
    // Sent again now that the layer is playing, as the earlier one may have come before it could
    // take the flag.
    Post(MSG_ENG_SET_QUICK, 1);
    ASSERT_TRUE(WaitFor([&] { return layer->quick == 1; }));
    EXPECT_EQ(host_->currentLayer, layer) << "none of these changes the layer";
}

TEST_F(EngineLoop, SeekAndPokeWithoutAPlayerChangeNothing) {
    StartEngine();
    cMediaLayer* layer = host_->currentLayer;
    Post(MSG_ENG_SEEK, 0x3F800000);
    Post(MSG_ENG_PLAYER_POKE);
    Post(MSG_ENG_ITEM_SETTINGS);
    Post(MSG_ENG_SHUTDOWN, 0);  // mode 0: nothing
    // The checks below expect that nothing happened, which means something only once the engine
    // has worked through the messages above.
    Settle();
    EXPECT_EQ(host_->currentLayer, layer);
    EXPECT_EQ(ui_.Count(MSG_UI_SETTINGS_APPLIED), 0);
    EXPECT_EQ(Logged(180), 0);
    EXPECT_EQ(Logged(38), 0) << "the loop still runs";
}

// ---- shutdown, fade and the dormant state ----

struct FadeCase {
    const char* name;
    WPARAM mode;
    double seconds;
};

class EngineShutdown : public EngineLoop, public testing::WithParamInterface<FadeCase> {};

TEST_P(EngineShutdown, FadesOutInStepsThenRestsUntilResumed) {
    WithShell();
    StartEngine();
    // Written by the sampler alone and read here only after that thread has ended, so it needs no
    // lock.
    std::vector<int> alphas;
    std::atomic<bool> sampling{true};
    UniqueHandle sampler(ts::StartThread([&] {
        while (sampling) {
            const HWND fade = host_->sandwich.fadeWindow();
            BYTE alpha = 0;
            DWORD flags = 0;
            // Skips a window that has no alpha set yet, and stores a value only when it differs
            // from the last, so the list holds the steps of the fade and not one entry per poll.
            if (fade && GetLayeredWindowAttributes(fade, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
                (alphas.empty() || alphas.back() != alpha))
                alphas.push_back(alpha);
            Sleep(1);
        }
    }));
    Post(MSG_ENG_SHUTDOWN, GetParam().mode);
    // EXPECT and not ASSERT, because an early return would leave the sampler running on local
    // variables that no longer exist.
    EXPECT_TRUE(WaitLogged(156, 1, engine::kLogTag, 10000)) << "the dormant state";
    sampling = false;
    WaitForSingleObject(sampler.get(), INFINITE);
    EXPECT_EQ(Logged(180), 1);
    EXPECT_DOUBLE_EQ(ExitFadeSeconds, GetParam().seconds);
    EXPECT_DOUBLE_EQ(host_->sandwich.fadeSeconds, GetParam().seconds);
    ASSERT_FALSE(alphas.empty());
    // Neighbouring entries differ, so a sorted list of three or more means at least three rising
    // opacities and not one jump to black.
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
    EXPECT_GE(alphas.size(), 3u) << "the opacity rises in steps";
    EXPECT_EQ(shared()->playerStatus, 0);
    EXPECT_EQ(host_->currentLayer, nullptr);
    EXPECT_FALSE(IsWindow(host_->sandwich.window()));

    const int32_t item = shared()->currentItemId;
    // In the dormant state the pause command wakes the engine instead of pausing a layer.
    Post(MSG_ENG_COMMAND, kEngCommandPause);
    ASSERT_TRUE(WaitLogged(157));
    // The second 37 belongs to the resume; the first was logged at start-up.
    ASSERT_TRUE(WaitLogged(37, 2));
    ASSERT_TRUE(WaitFor([&] { return IsWindow(host_->sandwich.window()); }));
    ASSERT_NE(host_->currentLayer, nullptr);
    EXPECT_EQ(host_->currentLayer->itemId, item);
}

// The short fade is 0.3 as a float widened to double. A plain 0.3 would differ from the eighth
// decimal on and fail EXPECT_DOUBLE_EQ.
INSTANTIATE_TEST_SUITE_P(Modes, EngineShutdown,
                         testing::Values(FadeCase{"ShortFade", 1, 0.30000001192092896}, FadeCase{"NormalFade", 2, 1.0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EngineLoop, StopCommandRestsAndGoToInTheDormantStateOnlyMovesTheItem) {
    StartEngine();
    // With a single item there would be no other item to go to.
    if (shared()->itemList.count < 2) GTEST_SKIP() << "the first demo playlist has fewer than two items";
    Post(MSG_ENG_COMMAND, kEngCommandStop);
    ASSERT_TRUE(WaitLogged(156, 1, engine::kLogTag, 10000));
    const int32_t target = shared()->nextItemId;
    // Lets the wait below tell a layer started by the wake-up from those logged before.
    const int layers = Logged(167);
    Post(MSG_ENG_GOTO_ITEM, 999999);  // names nothing: still dormant
    Post(MSG_ENG_GOTO_ITEM, target);
    ASSERT_TRUE(WaitLogged(157));
    // Both requests are logged, also the one that names no item, but only the one with a real item
    // leads to a wake-up.
    EXPECT_EQ(Logged(159), 2);
    EXPECT_EQ(shared()->currentItemId, target);
    ASSERT_TRUE(WaitFor([&] { return Logged(167) > layers; }));
    ASSERT_NE(host_->currentLayer, nullptr);
    EXPECT_EQ(host_->currentLayer->itemId, target);
}

// An engine thread that ends before it gets ready, as when its start-up
// fails: a UI side waiting for engineReady must learn that it will not come.
class FailingStartUp : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    // Returns at once, so the thread runs to its end without ever reporting ready.
    void MessageLoop() override {}
};

TEST_F(EngineLoop, AThreadThatEndsBeforeReadyPublishesAStartFailure) {
    // Only makes the engine, because StartEngineAs would go on to wait for a first playlist that
    // this engine never loads.
    ASSERT_NE(MakeEngineAs<FailingStartUp>(), nullptr);
    engine::Start(host_);
    ASSERT_TRUE(WaitLogged(46));
    // Must be in place before 46 is logged, since nothing waits in between. The engine object
    // still exists here, so its block can be read.
    EXPECT_EQ(shared()->engineReady, shared::kEngineStartFailed);
}

TEST_F(EngineLoop, ShutdownTenEndsTheThreadWithoutFade) {
    StartEngine();
    Post(MSG_ENG_SHUTDOWN, kShutdownEndThread);
    ASSERT_TRUE(WaitLogged(46));
    // The thread has ended, so neither the dormant state nor a fade can still follow and the zero
    // counts are final.
    EXPECT_EQ(Logged(156), 0);
    EXPECT_EQ(Logged(323, cSandwich::kLogTag), 0) << "no fade";
    EXPECT_EQ(Logged(155), 1);
    // Back to 0 after a normal end, unlike the failure value left by a thread that never got
    // ready.
    EXPECT_EQ(shared()->engineReady, 0);
}

struct DirtyCase {
    const char* name;
    bool storeError;
};

class EngineDirtyExit : public EngineLoop, public testing::WithParamInterface<DirtyCase> {};

TEST_P(EngineDirtyExit, TheDormantExitSavesADirtyPlaylistListOnlyWithoutStoreError) {
    StartEngine();
    tb::SharedOpener ui;  // keeps the block readable after the engine went
    ASSERT_NE(ui.Open(instanceName_, 0), nullptr);
    Post(MSG_ENG_SHUTDOWN, 2);
    ASSERT_TRUE(WaitLogged(156, 1, engine::kLogTag, 10000));
    // No timer round runs while dormant: only the exit can save.
    shared()->playlistListDirty = 1;
    // Set while the engine is dormant, so the exit in Destroy is the first to see both flags.
    if (GetParam().storeError) shared()->storeError = 1;
    engine::Destroy(host_);
    host_ = nullptr;
    // The flag is the evidence: a save clears it to 0, while a store error holds the save back and
    // leaves it at 1.
    EXPECT_EQ(ui.shared()->playlistListDirty, GetParam().storeError ? 1 : 0);
    ui.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineDirtyExit,
                         testing::Values(DirtyCase{"Clear", false}, DirtyCase{"StoreError", true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

using namespace engine_loop;

// The caller's way in: host.dll's table, the window under the shell's
// parent from real pixels, and the settings file written at the end.
TEST_F(EngineLoop, ThroughTheEngineTableTheWindowShowsTheShellAndShutdownSavesSettings) {
    WithShell();
    PrefixLibrary prefixLibrary;
    tb::HostLibrary dll;
    ASSERT_TRUE(dll.Load());
    const EngineTable* table = dll.engine();
    cSrcHost* engine = table->Create(log_.log(), &params());
    ASSERT_NE(engine, nullptr);
    // Taken from the parameters, where Create has left it. This engine is not stored in host_, so
    // the fixture's shared() and Post can't be used, and the test has to destroy the engine
    // itself.
    EngineSharedBlock* block = params().sharedBlock;
    // Set before Start, so that the engine's first messages already have a window to go to.
    block->uiWindow = ui_.window();
    table->Start(engine);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED));
    ASSERT_TRUE(WaitLogged(37));
    const HWND w = engine->sandwich.window();
    ASSERT_TRUE(IsWindow(w));
    EXPECT_EQ(GetAncestor(w, GA_PARENT), shell_.parent());
    ExpectShowsPattern(w);

    // One step down from here is 2500 - 1000 = 1500, the value expected in the file at the end.
    block->volume = 2500;
    ASSERT_TRUE(PostThreadMessageW(block->engineThreadId, MSG_ENG_MENU_COMMAND, kMenuVolumeDown, 0));
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED));
    table->Destroy(engine);
    // Destroy has to take the desktop-level window with it, not just end the thread.
    EXPECT_FALSE(IsWindow(w));
    cSettingsFile file;
    file.Load(data_.path().c_str());
    SettingsValues v;
    file.ReadSettings(&v);
    EXPECT_EQ(v.volume, 1500);
}

// Every wait of the engine thread is bounded, so a shell that stops
// answering cannot hold the caller's stop. The threads those waits had to
// leave (their windows cannot go while the shell hangs) still use the engine
// object: it is left, with its blocks, and they end once the shell answers.
TEST_F(EngineLoop, AHungShellDoesNotHangTheStop) {
    WithShell();
    StartEngine();
    ASSERT_TRUE(shell_.Hang());
    cSrcHost* const kept = host_;
    engine::Destroy(host_);
    host_ = nullptr;
    // The shell hangs until released (or for two minutes): the stop ended first.
    EXPECT_TRUE(shell_.Hung()) << "the stop waited for the shell";
    const bool freed = Logged(30) > 0;
    bool logged = false;
    for (auto& r : log_.Decode()) logged |= r.tag == engine::kLogTag && r.code == 364 && r.text == "0 kept";
    shell_.Unhang();
    ASSERT_FALSE(freed) << "the engine object was freed under threads that still run";
    EXPECT_TRUE(logged);
    // Once the shell answers the kept threads end; the object can go then
    // (this test's log and folders go after it).
    ASSERT_TRUE(WaitFor([&] { return kept->ThreadsEnded(); }, 60000));
    kept->ReleaseLibrary();
    delete kept;
}

}  // namespace
