// The engine's layers with real player children: playlists of stand-in
// items play through layers whose players are orvnview processes started
// from the engine's own tokens; next, previous, quick-mode promotion, failing,
// hanging and dying players; and the engine's side of the layer protocol
// where it must not wait under the store lock.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "EngineLoopFixture.h"
#include "LaunchSupport.h"
#include "LayerBlock.h"
#include "LayerBlockMapping.h"
#include "ResourceCounts.h"
#include "StandInPlayer.h"
#include "StoreLock.h"

namespace {

using namespace engine_loop;

constexpr DWORD kLongWait = 60000;  // a cold launcher per item, under a loaded Wine

int LiveChildren() { return tb::LiveChildProcesses(L"orvnview.exe"); }

class EngineWithPlayers : public EngineLoop {
protected:
    void SetUp() override {
        EngineLoop::SetUp();
        ASSERT_TRUE(lt::InstallProducts());
        SetEnvironmentVariableW(tbplayer::kLogVariable, logName_.c_str());
        SetEnvironmentVariableW(tbplayer::kSideFolderVariable, items_.path().c_str());
        strcpy(params().ChildModuleName, tbplayer::kModuleName);
    }
    void TearDown() override {
        EngineLoop::TearDown();
        // Every player ends with its layer.
        EXPECT_TRUE(WaitFor([] { return LiveChildren() == 0; }, kLongWait)) << LiveChildren() << " left";
        SetEnvironmentVariableW(tbplayer::kLogVariable, nullptr);
        SetEnvironmentVariableW(tbplayer::kSideFolderVariable, nullptr);
    }

    // Replaces the current playlist's items with one stand-in item per
    // script (ids 1...), each with its own play time (0: the playlist's),
    // and lets the engine go to the first. Short clips play for their play
    // time, so that is what ends an item.
    void Play(const std::vector<std::string>& scripts, uint32_t playSeconds = 0) {
        paths_.clear();
        for (size_t i = 0; i < scripts.size(); ++i) {
            paths_.push_back(items_.File((L"item" + std::to_wstring(i + 1) + L".tbp").c_str()));
            std::ofstream(paths_.back().c_str(), std::ios::binary) << scripts[i];
        }
        {
            storelock::ExclusiveGuard lock(shared());
            host_->library.ClearList(&shared()->itemList);
            shared()->playlistHeader.type = PLT_ITEMS;
            for (size_t i = 0; i < paths_.size(); ++i) {
                StoreItem* item = AddItem(static_cast<int32_t>(i + 1), paths_[i].c_str());
                memcpy(&item->item.settings[8], &playSeconds, sizeof playSeconds);
            }
            shared()->lastItemId = static_cast<int32_t>(paths_.size());
        }
        ui_.Clear();
        Post(MSG_ENG_LIST_CHANGED);
        ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED));
    }
    StoreItem* AddItem(int32_t id, const wchar_t* path, uint8_t source = SRC_FILE, uint8_t media = MEDIA_VIDEO) {
        int32_t index;
        StoreItem* r = host_->store.AllocItem(&index);
        r->id = id;
        r->text = host_->store.AddString(path);
        r->text2 = -1;
        r->item.mediaKind[0] = source;
        r->item.mediaKind[1] = media;
        host_->store.ListAppend(&shared()->itemList, r, index);
        return r;
    }

    // Player events, in order.
    std::vector<tb::LogRecord> PlayerEvents(int code) {
        std::vector<tb::LogRecord> out;
        for (auto& r : log_.Decode())
            if (r.tag == tbplayer::kLogTag && r.code == code) out.push_back(r);
        return out;
    }
    // How many players came up for item `n` (1-based).
    int StartedFor(size_t n) {
        int count = 0;
        const std::string path(paths_[n - 1].begin(), paths_[n - 1].end());
        for (auto& r : PlayerEvents(tbplayer::kStarted)) count += r.text.find(path) != std::string::npos;
        return count;
    }
    bool WaitUp(int count) {
        return WaitFor([&] { return static_cast<int>(PlayerEvents(tbplayer::kUp).size()) >= count; }, kLongWait);
    }
    int LayerLogged(int code, const std::string& text = "") {
        int n = 0;
        for (auto& r : log_.Decode())
            n += r.tag == layer::kLogTag && r.code == code && (text.empty() || r.text == text);
        return n;
    }

    ts::TempDir items_;
    std::vector<std::wstring> paths_;
};

TEST_F(EngineWithPlayers, APlaylistPlaysThroughLayersWhosePlayersAreRealLauncherChildren) {
    StartEngine();
    Play({"up\nduration 2.5\n", "up\nduration 2.5\n", "up\nduration 2.5\n"}, 3);
    // Item 1 (chosen by the list change), then 2 and 3 as each fades out.
    ASSERT_TRUE(WaitFor([&] { return shared()->currentItemId == 3 && StartedFor(3) > 0; }, 3 * kLongWait));
    EXPECT_GE(StartedFor(1), 1);
    EXPECT_GE(StartedFor(2), 1);
    EXPECT_GE(ui_.Count(MSG_UI_CURRENT_ITEM), 2);
    // The players were started from the engine's tokens: role, instance,
    // mode, block kind, then the layer number + slot and the module.
    int decoded = 0;
    for (auto& r : log_.Decode())
        if (r.tag == 15 && r.code == 6) {
            EXPECT_EQ(r.text.rfind("5|0|5|0|", 0), 0u) << r.text;
            EXPECT_NE(r.text.find("|tbplayer"), std::string::npos) << r.text;
            ++decoded;
        }
    EXPECT_GE(decoded, 3);
    EXPECT_GE(LiveChildren(), 1);
    EXPECT_NE(shared()->playerStatus, 6) << "no message: the players play";
}

TEST_F(EngineWithPlayers, NextAndPreviousGoToTheirItemsAndEndTheOldPlayers) {
    StartEngine();
    Play({"up\nduration 300", "up\nduration 300", "up\nduration 300"});
    ASSERT_TRUE(WaitUp(1));
    Post(MSG_ENG_COMMAND, kEngCommandNext);
    ASSERT_TRUE(WaitFor([&] { return StartedFor(2) > 0; }, kLongWait));
    EXPECT_EQ(shared()->currentItemId, 2);
    ASSERT_TRUE(WaitFor([&] { return !PlayerEvents(tbplayer::kLeaving).empty(); }, kLongWait))
        << "item 1's player was told to end";
    Post(MSG_ENG_COMMAND, kEngCommandPrevious);
    ASSERT_TRUE(WaitFor([&] { return StartedFor(1) >= 2; }, kLongWait));
    EXPECT_EQ(shared()->currentItemId, 1);
    ASSERT_TRUE(WaitFor([&] { return LiveChildren() == 1; }, kLongWait)) << "only the playing item's player";
}

TEST_F(EngineWithPlayers, QuickModePromotesThePreparedLayerWhenTheCurrentOneEnds) {
    StartEngine();
    Post(MSG_ENG_SET_QUICK, 1);
    Play({"up\nduration 5", "up\nduration 5"}, 6);
    // The chosen first item is promoted at once; then the prepared second
    // one, held until the first item ends.
    ASSERT_TRUE(WaitFor([&] { return shared()->currentItemId == 2 && shared()->playerStatus == 3; }, 2 * kLongWait));
    EXPECT_EQ(host_->nextLayer, nullptr);
    EXPECT_GE(StartedFor(2), 1);
}

struct FailCase {
    const char* name;
    const char* script;
    std::string logged;  // the layer's event 174 text after its number
};

class EngineFailingPlayer : public EngineWithPlayers, public testing::WithParamInterface<FailCase> {};

TEST_P(EngineFailingPlayer, AFailureShowsAMessageInsteadOfMedia) {
    StartEngine();
    Play({GetParam().script});
    ASSERT_TRUE(WaitFor([&] { return host_->currentLayer && host_->currentLayer->HasMessage(); }, kLongWait));
    ASSERT_TRUE(WaitFor([&] { return shared()->playerStatus == 6; }));
    char expected[64];
    snprintf(expected, sizeof expected, "u%x %s", host_->currentLayer->layerNumber, GetParam().logged.c_str());
    EXPECT_EQ(LayerLogged(174, expected), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, EngineFailingPlayer,
    testing::Values(FailCase{"WithText", "status 80040819 No decoder", "80040819"},
                    FailCase{"Known41", "status 80040841", "80040841"},
                    FailCase{"Known42", "status 80040842", "80040842"},
                    FailCase{"Other", "status 80004005", "80004005"}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineWithPlayers, AHungPlayerIsTerminatedWhenItsLayerEnds) {
    StartEngine();
    Play({"up\nduration 300\nhang", "up\nduration 300"});
    ASSERT_TRUE(WaitUp(1));
    Post(MSG_ENG_COMMAND, kEngCommandNext);
    ASSERT_TRUE(WaitFor([&] { return LayerLogged(70) >= 1; }, kLongWait)) << "terminated";
    ASSERT_TRUE(WaitUp(2));
    ASSERT_TRUE(WaitFor([&] { return LiveChildren() == 1; }, kLongWait));
    Settle();  // the engine still answers
}

TEST_F(EngineWithPlayers, APlayerThatDiesBeforeReportingEndsInAFailure) {
    StartEngine();
    Play({"die"});
    ASSERT_TRUE(WaitFor([&] { return host_->currentLayer && host_->currentLayer->HasMessage(); }, kLongWait));
    EXPECT_EQ(host_->currentLayer->block()->status, layer::kStatusPlayerGone);
    EXPECT_EQ(PlayerEvents(tbplayer::kUp).size(), 0u);
    Settle();
}

// The engine re-reads a web video's settings: the new height is played by
// the next slot, started by the layer thread, not by the engine.
TEST_F(EngineWithPlayers, ANewVideoHeightRestartsOnTheNextSlotFromTheLayerThread) {
    StartEngine();
    std::ofstream(items_.File(L"tbweb.tbp").c_str(), std::ios::binary) << "up\nheights 240 1080 0\nduration 300\n";
    {
        storelock::ExclusiveGuard lock(shared());
        host_->library.ClearList(&shared()->itemList);
        shared()->playlistHeader.type = PLT_ITEMS;
        StoreItem* item = AddItem(1, L"https://www.youtube.com/watch?v=tbweb", SRC_URL, MEDIA_WEB_VIDEO);
        item->item.settings[4] = 0x50;  // 1080p
    }
    Post(MSG_ENG_LIST_CHANGED);
    ASSERT_TRUE(WaitUp(1));
    cMediaLayer* layer = host_->currentLayer;
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(WaitFor([&] { return layer->IsReady(); }));
    ASSERT_EQ(layer->block()->playedHeight, 1080);
    {
        storelock::ExclusiveGuard lock(shared());
        host_->library.FindItem(1)->item.settings[4] = 0x20;  // 360p: within 240..1080, not the 480 played
    }
    Post(MSG_ENG_ITEM_SETTINGS);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_SETTINGS_APPLIED, 1, kLongWait));
    ASSERT_TRUE(WaitUp(2)) << "slot 1 came up";
    EXPECT_EQ(layer->block()->videoHeight, 360);
    EXPECT_EQ(layer->block()->restartReason, layerblock::kNewHeight);
    EXPECT_EQ(layer->currentChild, 1);
    // Every child start (event 67) came from the layer's own thread: the
    // thread slot of its start event 45.
    int layerSlot = -1, starts = 0;
    char started[16];
    snprintf(started, sizeof started, "u%x", layer->layerNumber);
    for (auto& r : log_.Decode()) {
        if (r.tag != layer::kLogTag) continue;
        if (r.code == 45 && r.text == started) layerSlot = r.slot;
        if (r.code == 67 && layerSlot >= 0) {
            EXPECT_EQ(r.slot, layerSlot);
            ++starts;
        }
    }
    EXPECT_GE(starts, 2);
    // The same height again restarts nothing.
    Post(MSG_ENG_ITEM_SETTINGS);
    Settle();
    EXPECT_EQ(ui_.Count(MSG_UI_SETTINGS_APPLIED), 1);
}

// What the UI side and the caller send about the playing item reaches its
// player: seek, a new layer value (still items), the display poke, the
// volume, and changed still-image settings.
TEST_F(EngineWithPlayers, PlayControlsReachThePlayerOfTheCurrentItem) {
    StartEngine();
    paths_ = {items_.File(L"still.tbp")};
    std::ofstream(paths_[0].c_str(), std::ios::binary) << "up\nduration 300\n";
    {
        storelock::ExclusiveGuard lock(shared());
        host_->library.ClearList(&shared()->itemList);
        shared()->playlistHeader.type = PLT_ITEMS;
        AddItem(1, paths_[0].c_str(), SRC_FILE, MEDIA_IMAGE);
    }
    Post(MSG_ENG_LIST_CHANGED);
    ASSERT_TRUE(WaitUp(1));
    cMediaLayer* layer = host_->currentLayer;
    ASSERT_TRUE(WaitFor([&] { return layer->IsReady() && layer->ControlWindow(); }));
    auto received = [&](UINT message) {
        std::vector<std::string> texts;
        for (auto& r : PlayerEvents(tbplayer::ReceivedCode(message))) texts.push_back(r.text);
        return texts;
    };
    Post(MSG_ENG_SEEK, 0x3F800000);
    Post(MSG_ENG_SET_LAYER_VALUE, 42);
    Post(MSG_ENG_PLAYER_POKE);
    shared()->volume = 2500;
    Post(MSG_ENG_VOLUME);
    {
        storelock::ExclusiveGuard lock(shared());
        host_->library.FindItem(1)->item.settings[0] = 5;  // a still-image mode of its own
    }
    Post(MSG_ENG_ITEM_SETTINGS);
    ASSERT_TRUE(WaitFor([&] { return !received(MSG_PLAYER_SETTINGS).empty(); }, kLongWait));
    EXPECT_EQ(received(MSG_PLAYER_SEEK), std::vector<std::string>({"0 1065353216"}));
    EXPECT_EQ(received(MSG_PLAYER_VALUE).size(), 1u);
    EXPECT_EQ(received(MSG_PLAYER_DISPLAY_POKE).size(), 1u);
    EXPECT_EQ(layer->block()->layerValue, 42);
    EXPECT_FLOAT_EQ(layer->block()->volume, 0.25f);
    EXPECT_EQ(layer->block()->itemModes[2], 5);
    EXPECT_EQ(ui_.Count(MSG_UI_SETTINGS_APPLIED), 0) << "no child restarted for a still image";
}

// A player that holds the event ring's lock, dead or hung: the engine and
// its layers keep logging and answering, and the hung one is terminated
// when its item changes.
struct LockCase {
    const char* name;
    const char* script;
    bool terminated;
};

class EngineLockedLog : public EngineWithPlayers, public testing::WithParamInterface<LockCase> {};

TEST_P(EngineLockedLog, APlayerHoldingTheRingLockHoldsUpNothing) {
    StartEngine();
    Play({GetParam().script, "up\nduration 300"});
    ASSERT_TRUE(WaitFor([&] { return log_.block()->ringLock != 0 || !PlayerEvents(tbplayer::kUp).empty(); },
                        kLongWait));
    Post(MSG_ENG_COMMAND, kEngCommandNext);
    ASSERT_TRUE(WaitFor([&] { return StartedFor(2) > 0; }, kLongWait));
    Settle();
    if (GetParam().terminated) EXPECT_GE(LayerLogged(70), 1);
    EXPECT_EQ(shared()->currentItemId, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineLockedLog,
                         testing::Values(LockCase{"DiesHoldingIt", "lockdie", false},
                                         LockCase{"HangsHoldingIt", "up\nlockhang", true}),
                         [](const auto& info) { return info.param.name; });

// The saved item starts again at the next start, before its playlist is
// loaded; once it is, what the player reports goes to the loaded item.
TEST_F(EngineWithPlayers, AResumedItemTakesTheTitleItsPlayerReports) {
    StartEngine();
    Play({"up\nduration 300\nwait 2500\ntitle Resumed Title\n"});
    ASSERT_TRUE(WaitUp(1));
    shared()->playlistDirty = 1;  // the stand-in items go into the playlist file
    Settle();
    engine::Destroy(host_);
    host_ = nullptr;
    ASSERT_TRUE(WaitFor([] { return LiveChildren() == 0; }, kLongWait));

    ui_.Clear();
    StartEngine();
    ASSERT_NE(host_->currentLayer, nullptr);
    EXPECT_EQ(host_->currentLayer->resume, 1);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_ITEM_TITLE, 1, kLongWait));
    storelock::SharedGuard lock(shared());
    StoreItem* item = host_->library.FindItem(1);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(host_->store.GetString(item->text2), L"Resumed Title");
}

// ---- the engine's bounds ----

struct RefusedCase {
    const char* name;
    int32_t index;
    const wchar_t* instanceName;  // null: the fixture's; else its start
    const char* why;
};

class EngineRefusedLayer : public EngineLoop, public testing::WithParamInterface<RefusedCase> {};

// The child rebuilds its block's name from its token, which carries the
// index in one byte and the name's low bytes only.
TEST_P(EngineRefusedLayer, AnInstanceTheTokenCannotCarryGetsNoLayer) {
    params().instanceIndex = GetParam().index;
    // A name of this run's own, so no other engine shares its blocks.
    if (GetParam().instanceName)
        wcscpy(instance_.block()->instanceName, (GetParam().instanceName + ts::UniqueName(L"")).substr(0, 63).c_str());
    StartEngine();
    EXPECT_EQ(host_->currentLayer, nullptr);
    int refused = 0;
    for (auto& r : log_.Decode()) refused += r.tag == engine::kLogTag && r.code == 170 && r.text == GetParam().why;
    EXPECT_GE(refused, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineRefusedLayer,
                         testing::Values(RefusedCase{"IndexAbove255", 300, nullptr, "idx!"},
                                         RefusedCase{"NameBeyondLatin1", 0, L"i\u0416", "name!"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EngineWithPlayers, APathThatDoesNotFitIsNotCutAndStartsNoPlayer) {
    StartEngine();
    const std::wstring longPath = L"C:\\" + std::wstring(31100, L'p') + L".tbp";
    {
        storelock::ExclusiveGuard lock(shared());
        host_->library.ClearList(&shared()->itemList);
        shared()->playlistHeader.type = PLT_ITEMS;
        AddItem(1, longPath.c_str());
    }
    ui_.Clear();
    Post(MSG_ENG_LIST_CHANGED);
    // The engine's own hand-off: the list change is answered once the item's
    // layer exists, and the started layer's number names its block, which a
    // player would open the same way. The engine's members stay the engine's.
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED));
    ASSERT_TRUE(WaitFor([&] {
        for (auto& r : log_.Decode())
            if (r.tag == engine::kLogTag && r.code == 170 && r.text == "path!") return true;
        return false;
    }, kLongWait)) << "the path was not refused";
    LayerBlockMapping block;
    const uint32_t number = static_cast<uint32_t>(shared()->startedLayer);
    ASSERT_EQ(block.Open(LayerBlockName(params().instanceIndex, number, instance_.block()->instanceName)), res::kOk);
    EXPECT_EQ(block.block()->status, layerblock::kStatusMissingFile);
    ASSERT_TRUE(WaitFor([&] { return block.block()->displayWindow[0] != nullptr; }, kLongWait))
        << "the item's own layer shows no message";
    EXPECT_TRUE(PlayerEvents(tbplayer::kStarted).empty());
    EXPECT_EQ(LiveChildren(), 0);
}

}  // namespace
