// Playlist selection, list changes, deletion, navigation and the layer
// notifications, as the UI side and the layers send them to the engine.
#include "EngineLoopFixture.h"
#include "StoreLock.h"

#include <fstream>
#include <iterator>

#include "Handles.h"
#include "PlaylistListFile.h"
#include "TestSupport.h"

namespace {

using namespace engine_loop;
using namespace store;

using lt_bytes = std::vector<uint8_t>;
lt_bytes ReadAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return lt_bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Base for the tests that talk to a running engine: they post messages to its thread, wait for its
// answers, then read the host and the shared block directly.
class EnginePlaylist : public EngineLoop {
protected:
    // The engine's side of the protocol, with layers that do nothing of their own.
    void StartEngine(int32_t mode = kHostWallpaper) { StartEngineAs<InertLayers>(mode); }
    // The cast is unchecked and holds only when the engine was started through StartEngine here.
    // Tests that start another host class must not call this.
    std::vector<MSG> Received(cMediaLayer* layer) { return static_cast<InertLayers*>(host_)->Received(layer); }
    // A failed ASSERT in here leaves only this helper, not the test that called it. The two items
    // and two playlists it asks for are what the tests index with [0] and [1].
    void StartWithItems() {
        StartEngine();
        ASSERT_GE(shared()->itemList.count, 2) << "the first demo playlist holds the samples";
        ASSERT_GE(Playlists().size(), 2u);
    }
};

TEST_F(EnginePlaylist, SelectingAnotherPlaylistLoadsItAndFadesTheOldLayerOut) {
    StartWithItems();
    // The pointer is kept across the switch because a replaced layer goes into the retired ring,
    // where its fade settings can still be read.
    cMediaLayer* old = host_->currentLayer;
    const int32_t second = Playlists()[1];
    Post(MSG_ENG_SELECT_PLAYLIST, second, 0);
    // The count is a total since the UI window began to listen. Start-up already sends one loaded
    // message, so the selection's own is the second.
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, 2));
    ASSERT_TRUE(WaitLogged(161));
    EXPECT_EQ(shared()->currentPlaylist, second);
    EXPECT_NE(host_->currentLayer, old);
    ASSERT_NE(host_->currentLayer, nullptr);
    EXPECT_EQ(old->fadeOutKind, 3);
    // The state follows from the content of the new list: 2 when it has items, 0 when it is empty.
    EXPECT_EQ(shared()->playlistState, shared()->itemList.count > 0 ? 2 : 0);
}

TEST_F(EnginePlaylist, ABackAndForthSelectionKeepsOneLayer) {
    StartWithItems();
    const auto lists = Playlists();
    Post(MSG_ENG_SELECT_PLAYLIST, lists[1], 1);  // a first selection over a live layer
    Post(MSG_ENG_SELECT_PLAYLIST, lists[0], 0);
    // One message from start-up and one for each selection, so neither selection may be skipped
    // although both are posted back to back.
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, 3));
    EXPECT_EQ(shared()->currentPlaylist, lists[0]);
    ASSERT_NE(host_->currentLayer, nullptr);
    // Two selections replace two layers: the one from start-up and the one the first selection
    // made. Empty places in the ring are null and are not counted.
    int fading = 0;
    for (cMediaLayer* r : host_->retired) fading += r != nullptr;
    EXPECT_EQ(fading, 2) << "each replaced layer went into the ring, none was dropped";
}

// Thread messages carry no sender, so any number may arrive.
struct StrayCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// EnginePlaylist is already a test fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class EngineStray : public EnginePlaylist, public testing::WithParamInterface<StrayCase> {};

TEST_P(EngineStray, AMessageNamingNothingChangesNothing) {
    StartWithItems();
    cMediaLayer* current = host_->currentLayer;
    const int32_t playlist = shared()->currentPlaylist;
    const int32_t item = shared()->currentItemId;
    // Start-up has already sent messages, so the counts are compared with their values from before
    // the post and not with zero.
    const int loaded = ui_.Count(MSG_UI_PLAYLIST_LOADED);
    const int moved = ui_.Count(MSG_UI_CURRENT_ITEM);
    Post(GetParam().message, GetParam().wParam, GetParam().lParam);
    Settle();
    EXPECT_EQ(host_->currentLayer, current);
    EXPECT_EQ(host_->nextLayer, nullptr);
    EXPECT_EQ(shared()->currentPlaylist, playlist);
    EXPECT_EQ(shared()->currentItemId, item);
    EXPECT_EQ(ui_.Count(MSG_UI_PLAYLIST_LOADED), loaded);
    EXPECT_EQ(ui_.Count(MSG_UI_CURRENT_ITEM), moved);
    // The layer pointer alone would not show a layer that stays current but was told to fade.
    EXPECT_EQ(current->fadeOutKind, cLayerBase::kNoFade);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineStray,
    testing::Values(StrayCase{"GoToAMissingItem", MSG_ENG_GOTO_ITEM, 999999, 0},
                    StrayCase{"GoToItemZero", MSG_ENG_GOTO_ITEM, 0, 0},
                    StrayCase{"SelectAMissingPlaylist", MSG_ENG_SELECT_PLAYLIST, 999999, 0},
                    StrayCase{"SelectANegativePlaylist", MSG_ENG_SELECT_PLAYLIST, static_cast<WPARAM>(-5), 1},
                    StrayCase{"Layer2FromAStranger", MSG_ENG_LAYER_2, 0, 77777},
                    StrayCase{"Layer3FromAStranger", MSG_ENG_LAYER_3, 0, 77777},
                    StrayCase{"Layer4FromAStranger", MSG_ENG_LAYER_4, 0, 77777},
                    StrayCase{"Layer5FromAStranger", MSG_ENG_LAYER_5, 0, 77777},
                    StrayCase{"Layer6FromAStranger", MSG_ENG_LAYER_6, 0, 77777},
                    StrayCase{"DeleteALivePlaylist", MSG_ENG_PLAYLIST_DELETED, 0, 0},
                    StrayCase{"UnknownCommand", MSG_ENG_COMMAND, 9, 0},
                    StrayCase{"UnknownMenuCommand", MSG_ENG_MENU_COMMAND, 44999, 0}),
    [](const auto& info) { return info.param.name; });

// Without quick mode a go-to replaces the current layer at once. The new layer is marked as
// chosen, and the old one fades with kind 3, as after a playlist selection.
TEST_F(EnginePlaylist, GoToAnItemMakesItsLayer) {
    StartWithItems();
    cMediaLayer* old = host_->currentLayer;
    const int32_t target = Items()[1];
    Post(MSG_ENG_GOTO_ITEM, target);
    Settle();
    ASSERT_NE(host_->currentLayer, old);
    EXPECT_EQ(host_->currentLayer->itemId, target);
    EXPECT_EQ(host_->currentLayer->chosen, 1);
    EXPECT_EQ(old->fadeOutKind, 3);
    EXPECT_EQ(host_->sandwich.covered, 1) << "media covers the desktop-level window";
}

TEST_F(EnginePlaylist, GoToInQuickModePreparesAChosenNextLayer) {
    StartWithItems();
    cMediaLayer* old = host_->currentLayer;
    Post(MSG_ENG_SET_QUICK, 1);
    const int32_t target = Items()[1];
    Post(MSG_ENG_GOTO_ITEM, target);
    Settle();
    EXPECT_EQ(host_->currentLayer, old) << "the current layer plays on until the chosen one is up";
    ASSERT_NE(host_->nextLayer, nullptr);
    // Taken before the notification, because the switch moves this layer out of nextLayer and into
    // currentLayer.
    cMediaLayer* chosen = host_->nextLayer;
    EXPECT_EQ(chosen->itemId, target);
    // The chosen layer reports under its own number, and only then does it take over. The old
    // layer gets fade kind 2 here, where an immediate replacement gives 3 and a promotion gives 1.
    Post(MSG_ENG_LAYER_4, 0, chosen->layerNumber);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    Settle();
    EXPECT_EQ(host_->currentLayer, chosen);
    EXPECT_EQ(old->fadeOutKind, 2);
    EXPECT_EQ(shared()->currentItemId, target);
    EXPECT_EQ(shared()->playerStatus, 3);
}

// What each message does while the engine rests in its dormant state
// (after a stop command): the navigation and list messages move the current
// item and bring media back, with a layer for that item; the others leave
// the engine resting.
struct DormantCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool resumes;
    int event;                       // what the dormant loop logs for it, 0 for nothing
    enum Item { kSame, kNext, kPrevious, kFirst } item;
    UINT toUi;                       // what it tells the UI side, 0 for nothing
};

class EngineDormant : public EnginePlaylist, public testing::WithParamInterface<DormantCase> {};

TEST_P(EngineDormant, AMessageWhileDormantMovesTheItemOrLeavesTheEngineResting) {
    const DormantCase& c = GetParam();
    StartWithItems();
    const std::vector<int32_t> items = Items();
    Post(MSG_ENG_COMMAND, kEngCommandNext);  // off the first item
    Settle();
    ASSERT_NE(shared()->currentItemId, items[0]);
    const int32_t current = shared()->currentItemId, next = shared()->nextItemId,
                  previous = shared()->previousItemId;
    Post(MSG_ENG_COMMAND, kEngCommandStop);
    ASSERT_TRUE(WaitLogged(156));
    ASSERT_TRUE(WaitLogged(37, 2)) << "the dormant loop runs";
    const int left = Logged(38), resumed = Logged(157), layers = Logged(167), events = Logged(c.event),
              markers = Logged(159);
    ui_.Clear();
    Post(c.message, c.wParam);
    // A marker the dormant loop logs without waking: had the message woken
    // the engine, its loop would have ended (38) before the marker is seen.
    Post(MSG_ENG_GOTO_ITEM, 999999);
    if (c.resumes) {
        ASSERT_TRUE(WaitLogged(157, resumed + 1)) << "it stayed dormant";
        ASSERT_TRUE(WaitFor([&] { return Logged(167) > layers; }));
        Settle();
        const int32_t expected = c.item == DormantCase::kNext       ? next
                                 : c.item == DormantCase::kPrevious ? previous
                                 : c.item == DormantCase::kFirst    ? items[0]
                                                                    : current;
        EXPECT_EQ(shared()->currentItemId, expected);
        ASSERT_NE(host_->currentLayer, nullptr);
        EXPECT_EQ(host_->currentLayer->itemId, expected);
    } else {
        ASSERT_TRUE(WaitLogged(159, markers + 1));
        EXPECT_EQ(Logged(38), left) << "the dormant loop ended";
        EXPECT_EQ(Logged(157), resumed);
        EXPECT_EQ(shared()->currentItemId, current);
    }
    if (c.event) {
        EXPECT_EQ(Logged(c.event), events + 1);
    }
    if (c.toUi) {
        EXPECT_TRUE(ui_.WaitFor(c.toUi));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, EngineDormant,
    testing::Values(
        DormantCase{"Next", MSG_ENG_COMMAND, kEngCommandNext, true, 178, DormantCase::kNext, MSG_UI_CURRENT_ITEM},
        DormantCase{"Previous", MSG_ENG_COMMAND, kEngCommandPrevious, true, 177, DormantCase::kPrevious,
                    MSG_UI_CURRENT_ITEM},
        DormantCase{"PauseToggle", MSG_ENG_COMMAND, kEngCommandPause, true, 175, DormantCase::kSame, 0},
        // The demo items are samples, whose stored "*N" is never the path played:
        // the changed list starts again at its first item.
        DormantCase{"ListChanged", MSG_ENG_LIST_CHANGED, 0, true, 162, DormantCase::kFirst, MSG_UI_PLAYLIST_LOADED},
        DormantCase{"PlayFirst", MSG_ENG_PLAY_FIRST, 0, true, 166, DormantCase::kFirst, MSG_UI_CURRENT_ITEM},
        DormantCase{"ShutdownZero", MSG_ENG_SHUTDOWN, 0, true, 181, DormantCase::kSame, 0},
        DormantCase{"DeleteOfALivePlaylist", MSG_ENG_PLAYLIST_DELETED, 0, false, 165, DormantCase::kSame, 0},
        DormantCase{"QuickMode", MSG_ENG_SET_QUICK, 1, false, 0, DormantCase::kSame, 0},
        DormantCase{"AnotherShutdown", MSG_ENG_SHUTDOWN, 2, false, 0, DormantCase::kSame, 0},
        DormantCase{"UnknownCommand", MSG_ENG_COMMAND, 9, false, 0, DormantCase::kSame, 0}),
    [](const auto& info) { return info.param.name; });

// Quick mode set while dormant is the mode of the layer the engine wakes with.
TEST_F(EnginePlaylist, QuickModeSetWhileDormantIsTheWakingLayersMode) {
    StartWithItems();
    Post(MSG_ENG_COMMAND, kEngCommandStop);
    ASSERT_TRUE(WaitLogged(156));
    Post(MSG_ENG_SET_QUICK, 1);
    Post(MSG_ENG_COMMAND, kEngCommandPause);
    ASSERT_TRUE(WaitLogged(157));
    Settle();
    EXPECT_EQ(instance_.block()->quickStart, 1);
    ASSERT_NE(host_->currentLayer, nullptr);
    EXPECT_EQ(host_->currentLayer->quick, 1);
}

// The caller's stop while dormant ends the thread: the settings and the view
// state are saved on the way out.
TEST_F(EnginePlaylist, TheStopWhileDormantEndsTheThreadAndSavesTheSettings) {
    StartWithItems();
    Post(MSG_ENG_COMMAND, kEngCommandStop);
    ASSERT_TRUE(WaitLogged(156));
    shared()->volume = 4321;
    engine::Destroy(host_);
    host_ = nullptr;
    EXPECT_EQ(Logged(155), 1) << "the own window is closed once, after the dormant loop";
    cSettingsFile file;
    file.Load(data_.path().c_str());
    SettingsValues v;
    file.ReadSettings(&v);
    EXPECT_EQ(v.volume, 4321);
}

TEST_F(EnginePlaylist, PlayFirstStartsAtTheFirstItem) {
    StartWithItems();
    // Moves off the first item so that MSG_ENG_PLAY_FIRST has something to change.
    Post(MSG_ENG_GOTO_ITEM, Items()[1]);
    Post(MSG_ENG_PLAY_FIRST);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    const auto got = ui_.Messages();
    // Looks for the earliest current-item message. It must already name the first item, so the
    // go-to posted before must not announce its own target.
    const auto it = std::find_if(got.begin(), got.end(), [](auto& m) { return m.message == MSG_UI_CURRENT_ITEM; });
    EXPECT_EQ(static_cast<int32_t>(it->wParam), Items()[0]);
    EXPECT_EQ(host_->currentLayer->itemId, Items()[0]);
    EXPECT_EQ(shared()->currentItemId, Items()[0]);
}

TEST_F(EnginePlaylist, NextAndPreviousMoveAndTellTheUi) {
    StartWithItems();
    const auto items = Items();
    Post(MSG_ENG_COMMAND, kEngCommandNext);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    EXPECT_EQ(shared()->currentItemId, items[1]);
    EXPECT_EQ(host_->currentLayer->itemId, items[1]);
    Post(MSG_ENG_MENU_COMMAND, kMenuPrevious);  // through the menu command
    // Waits for a total of two, since the message from the first move is still counted. A wait for
    // one would return at once and read the state before the move back.
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM, 2));
    EXPECT_EQ(shared()->currentItemId, items[0]);
    EXPECT_EQ(static_cast<int32_t>(ui_.Messages().back().wParam), items[0]);
}

TEST_F(EnginePlaylist, DeletingThePlaylistLeavesNothingToPlay) {
    StartWithItems();
    cMediaLayer* old = host_->currentLayer;
    {
        // The UI side takes the playlist out of the list, then tells the engine.
        storelock::ExclusiveGuard lock(shared());
        const int32_t gone = host_->store.ListRemove(&shared()->playlistList, shared()->currentPlaylist);
        ASSERT_GE(gone, 0);
        host_->store.FreeItem(gone);
    }
    Post(MSG_ENG_PLAYLIST_DELETED);
    Settle();
    EXPECT_EQ(shared()->currentPlaylist, -1);
    EXPECT_EQ(shared()->playerStatus, 6);
    EXPECT_EQ(shared()->playlistState, 0);
    EXPECT_EQ(host_->currentLayer, nullptr);
    EXPECT_EQ(old->fadeOutKind, 3);
    // Nothing to go to now; a selection brings a playlist back.
    Post(MSG_ENG_GOTO_ITEM, old->itemId);
    Settle();
    EXPECT_EQ(host_->currentLayer, nullptr);
    Post(MSG_ENG_SELECT_PLAYLIST, Playlists()[0], 1);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, 2));
    Settle();
    EXPECT_EQ(shared()->currentPlaylist, Playlists()[0]);
    EXPECT_NE(host_->currentLayer, nullptr);
}

TEST_F(EnginePlaylist, AChangedListKeepsTheLayerWhileItsItemStays) {
    StartWithItems();
    cMediaLayer* layer = host_->currentLayer;
    {
        // A sample's item path is its reference, not the path that plays:
        // the item is made to carry the playing path, as a file item does.
        storelock::ExclusiveGuard lock(shared());
        StoreItem* item = host_->library.FindItem(shared()->currentItemId);
        ASSERT_NE(item, nullptr);
        item->text = host_->store.AddString(host_->library.currentItemText());
    }
    shared()->changeLock = 1;
    shared()->shuffleValid = 1;
    Post(MSG_ENG_LIST_CHANGED);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, 2));
    Settle();
    EXPECT_EQ(host_->currentLayer, layer);
    EXPECT_EQ(shared()->changeLock, 0);
    EXPECT_EQ(shared()->shuffleValid, 0);
}

TEST_F(EnginePlaylist, AChangedListWithoutTheItemGoesToTheFirst) {
    StartWithItems();
    Post(MSG_ENG_GOTO_ITEM, Items()[1]);
    Settle();
    cMediaLayer* layer = host_->currentLayer;
    {
        storelock::ExclusiveGuard lock(shared());
        host_->store.ListRemove(&shared()->itemList, Items()[1]);
    }
    Post(MSG_ENG_LIST_CHANGED);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, 2));
    Settle();
    EXPECT_NE(host_->currentLayer, layer);
    EXPECT_EQ(shared()->currentItemId, Items()[0]);
    EXPECT_EQ(host_->currentLayer->itemId, Items()[0]);
}

// Item records in use over every item block of the store.
int ItemsInUse(cSrcHost* host) {
    int used = 0;
    for (int b = 0; b < host->shared()->itemBlockCount; ++b) {
        const StoreItem* first = host->store.GetItem(ItemIndex(b, 0));
        const auto* block = reinterpret_cast<const ItemBlock*>(first);
        used += block->handedOut - block->freeCount;
    }
    return used;
}

// A new title for the first item of the current playlist, as an edit.
void RetitleFirstItem(cSrcHost* host, const wchar_t* title) {
    storelock::ExclusiveGuard lock(host->shared());
    StoreItem* item = host->store.ListAt(&host->shared()->itemList, 0, nullptr);
    ASSERT_NE(item, nullptr);
    if (item->text2 >= 0) host->store.FreeString(item->text2);
    item->text2 = host->store.AddString(title);
    host->shared()->playlistDirty = 1;
}

std::wstring FirstItemTitle(cSrcHost* host) {
    storelock::SharedGuard lock(host->shared());
    StoreItem* item = host->store.ListAt(&host->shared()->itemList, 0, nullptr);
    const wchar_t* t = item ? host->store.GetString(item->text2) : nullptr;
    return t ? t : L"";
}

// Any process may post a first selection: each one saves and unloads what
// is loaded, so the pools stay flat and an unsaved edit is kept.
TEST_F(EnginePlaylist, FirstSelectionsKeepThePoolsFlatAndAnEditSurvives) {
    StartWithItems();
    const auto lists = Playlists();
    const int32_t edited = shared()->currentPlaylist;
    RetitleFirstItem(host_, L"edited title");
    int loaded = ui_.Count(MSG_UI_PLAYLIST_LOADED);
    int baseline = -1;
    for (int round = 0; round < 100; ++round) {
        const int32_t target = round % 2 == 0 ? lists[1] : edited;
        Post(MSG_ENG_SELECT_PLAYLIST, static_cast<WPARAM>(target), 1);
        ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, ++loaded, 10000)) << round;
        Settle();
        if (round == 1) baseline = ItemsInUse(host_);
    }
    EXPECT_EQ(shared()->currentPlaylist, edited);
    EXPECT_EQ(ItemsInUse(host_), baseline) << "records of unloaded playlists stayed in use";
    EXPECT_EQ(FirstItemTitle(host_), L"edited title");
    EXPECT_EQ(shared()->storeError, 0);
}

// No timer round runs while dormant: a selection there saves first.
TEST_F(EnginePlaylist, ADormantSelectionSavesTheOldPlaylist) {
    StartWithItems();
    const auto lists = Playlists();
    const int32_t edited = shared()->currentPlaylist;
    Post(MSG_ENG_COMMAND, kEngCommandStop);
    ASSERT_TRUE(WaitLogged(156, 1, engine::kLogTag, 10000));
    RetitleFirstItem(host_, L"edited while dormant");
    const int loaded = ui_.Count(MSG_UI_PLAYLIST_LOADED);
    Post(MSG_ENG_SELECT_PLAYLIST, static_cast<WPARAM>(lists[1]), 0);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, loaded + 1));
    ASSERT_TRUE(WaitLogged(157)) << "the selection resumes";
    Post(MSG_ENG_SELECT_PLAYLIST, static_cast<WPARAM>(edited), 0);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, loaded + 2));
    Settle();
    EXPECT_EQ(FirstItemTitle(host_), L"edited while dormant");
}

// ---- layer notifications ----

class EngineLayers : public EnginePlaylist {
protected:
    // Quick mode with a prepared next layer, asked for by the current one.
    void Prepare() {
        // The ASSERTs here and below end only Prepare, so a test that calls it runs on after a
        // failure, possibly with a null next_.
        StartWithItems();
        Post(MSG_ENG_SET_QUICK, 1);
        current_ = host_->currentLayer;
        // The current layer asks for a successor under its own number. The engine answers by
        // making nextLayer for the shared nextItemId and holding it, so it is ready but does not
        // start by itself.
        Post(MSG_ENG_LAYER_5, 0, current_->layerNumber);
        Settle();
        next_ = host_->nextLayer;
        ASSERT_NE(next_, nullptr);
        ASSERT_EQ(next_->block()->held, 1);
        EXPECT_EQ(next_->itemId, shared()->nextItemId);
    }
    // The roles as they were when Prepare ran. After a promotion current_ is the fading layer and
    // next_ is the host's current one.
    cMediaLayer* current_ = nullptr;
    cMediaLayer* next_ = nullptr;
};

// Selects which of the two conditions for a promotion arrives first.
struct PromotionCase {
    const char* name;
    bool readyFirst;
};

class EnginePromotion : public EngineLayers, public testing::WithParamInterface<PromotionCase> {};

// A promotion needs both the next layer's ready message, MSG_ENG_LAYER_3, and the current layer's
// ended message, MSG_ENG_LAYER_6. One of them alone, even sent twice, must leave both layers in
// place and tell the UI nothing.
TEST_P(EnginePromotion, ReadyAndEndedInEitherOrderPromoteOnce) {
    Prepare();
    const UINT first = GetParam().readyFirst ? MSG_ENG_LAYER_3 : MSG_ENG_LAYER_6;
    const UINT second = GetParam().readyFirst ? MSG_ENG_LAYER_6 : MSG_ENG_LAYER_3;
    // Ready must carry the next layer's number and ended the current layer's. With readyFirst
    // true, the first post is MSG_ENG_LAYER_3 from next_ and the second MSG_ENG_LAYER_6 from
    // current_.
    auto number = [&](UINT m) { return m == MSG_ENG_LAYER_3 ? next_->layerNumber : current_->layerNumber; };
    Post(first, 0, number(first));
    Post(first, 0, number(first));  // a repeat before the promotion changes nothing
    Settle();
    EXPECT_EQ(host_->currentLayer, current_);
    EXPECT_EQ(host_->nextLayer, next_);
    EXPECT_EQ(ui_.Count(MSG_UI_CURRENT_ITEM), 0);
    // Read before the second message, because the promotion empties nextLayer and this item
    // becomes the current one.
    const int32_t expected = host_->nextLayerItemId;
    Post(second, 0, number(second));
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    // The number now belongs to a layer in its new role: a late ended comes from the retired layer
    // and a late ready from the one already current. Neither may advance the playlist a second
    // time.
    Post(second, 0, number(second));  // late: the roles have changed
    Settle();
    EXPECT_EQ(ui_.Count(MSG_UI_CURRENT_ITEM), 1);
    EXPECT_EQ(host_->currentLayer, next_);
    EXPECT_EQ(host_->nextLayer, nullptr);
    EXPECT_EQ(current_->fadeOutKind, 1);
    EXPECT_EQ(shared()->currentItemId, expected);
    EXPECT_EQ(shared()->playerStatus, 3);
    // Prepare left the layer held, so becoming current is not enough for it to play. The message
    // may reach the layer after the UI's, hence the polling.
    ASSERT_TRUE(WaitFor([&] {
        for (auto& m : Received(next_))
            if (m.message == MSG_LAYER_RESUME) return true;
        return false;
    })) << "the held layer is told to start";
}

INSTANTIATE_TEST_SUITE_P(Orders, EnginePromotion,
                         testing::Values(PromotionCase{"ReadyThenEnded", true}, PromotionCase{"EndedThenReady", false}),
                         [](const auto& info) { return info.param.name; });

// The next item is missing when the current layer asks for its successor
// (here: no current id to step from): the engine prepares an empty layer
// instead, held like any prepared layer so that it is promoted once ready
// and the current one has ended, and it leaves the current item's state
// alone until then.
TEST_F(EngineLayers, AMissingNextItemGivesAHeldEmptyLayerThatIsPromoted) {
    StartWithItems();
    Post(MSG_ENG_SET_QUICK, 1);
    current_ = host_->currentLayer;
    ASSERT_NE(current_, nullptr);
    Settle();
    const int32_t status = shared()->playerStatus;
    const int32_t viewItem = shared()->viewState.currentItemId;
    ASSERT_NE(viewItem, 0);
    int32_t id = 0;
    {
        storelock::ExclusiveGuard lock(shared());
        id = shared()->currentItemId;
        shared()->currentItemId = 0;
    }
    Post(MSG_ENG_LAYER_5, 0, current_->layerNumber);
    Settle();
    {
        storelock::ExclusiveGuard lock(shared());
        shared()->currentItemId = id;
    }
    next_ = host_->nextLayer;
    ASSERT_NE(next_, nullptr);
    EXPECT_EQ(next_->empty, 1);
    EXPECT_EQ(next_->block()->held, 1) << "not held, it would fade in at once and never report ready";
    EXPECT_EQ(shared()->playerStatus, status) << "the current item's status was taken";
    EXPECT_EQ(shared()->viewState.currentItemId, viewItem) << "the current item's view state was cleared";

    Post(MSG_ENG_LAYER_3, 0, next_->layerNumber);
    Post(MSG_ENG_LAYER_6, 0, current_->layerNumber);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    Settle();
    EXPECT_EQ(host_->currentLayer, next_);
    EXPECT_EQ(host_->nextLayer, nullptr);
    EXPECT_EQ(shared()->playerStatus, 6) << "a message instead of media";
}

// No next layer was prepared here, so the engine makes one for the next item when the end is
// reported. The old layer is told to stop now.
TEST_F(EngineLayers, AnEndedLayerWithoutSuccessorGivesTheNextItem) {
    StartWithItems();
    cMediaLayer* old = host_->currentLayer;
    // Saved before the post, since the shared next item moves on as soon as this one becomes
    // current.
    const int32_t expected = shared()->nextItemId;
    Post(MSG_ENG_LAYER_2, 0, old->layerNumber);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    Settle();
    ASSERT_NE(host_->currentLayer, old);
    EXPECT_EQ(host_->currentLayer->itemId, expected);
    EXPECT_EQ(shared()->currentItemId, expected);
    EXPECT_EQ(old->stopNow, 1);
    EXPECT_EQ(old->periodMs, 2);
}

TEST_F(EngineLayers, AFadingLayerCoversTheWindow) {
    WithShell();
    StartEngine();
    // Shows that start-up alone does not cover the window, so the 1 read below comes from the
    // layer's message.
    EXPECT_EQ(host_->sandwich.covered, 0);
    Post(MSG_ENG_LAYER_1, 1, host_->currentLayer->layerNumber);
    Settle();
    EXPECT_EQ(host_->sandwich.covered, 1);
    const HWND w = host_->sandwich.window();
    ExpectBlack(w);  // from now on
}

// ---- start-up without a playlist, and cancelled loads ----

class NoPlaylistsHost : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    void OpenLibrary() override {
        cSrcHost::OpenLibrary();
        storelock::ExclusiveGuard lock(shared());
        library.ClearPlaylistList();
    }
};

// Start-up must still finish: it makes a layer marked empty, sets the current playlist to -1 and
// sends the loaded message once, so a waiting UI is not left hanging.
TEST_F(EnginePlaylist, AnEmptyPlaylistListStartsWithNothingToPlay) {
    StartEngineAs<NoPlaylistsHost>();
    EXPECT_EQ(shared()->playlistList.count, 0);
    EXPECT_EQ(shared()->currentPlaylist, -1);
    ASSERT_NE(host_->currentLayer, nullptr);
    EXPECT_EQ(host_->currentLayer->empty, 1);
    EXPECT_EQ(shared()->playerStatus, 6);
    EXPECT_EQ(shared()->playlistState, 0);
    EXPECT_EQ(ui_.Count(MSG_UI_PLAYLIST_LOADED), 1);
}

// A host whose playlist load reports cancellation after a chosen number of real loads, which makes
// a cancelled load repeatable without timing.
class CancellingHost : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    // Must be set before the engine thread starts, because that thread reads and lowers it without
    // a lock.
    int loadsBeforeCancel = 0;

protected:
    Result LoadCurrentPlaylist() override {
        // The test uses the value from before the decrement. With 1, the first call loads and
        // leaves 0, and the second is cancelled; with the default 0, the first call is cancelled
        // already.
        if (loadsBeforeCancel-- > 0) return cSrcHost::LoadCurrentPlaylist();
        return res::kCancelled;
    }
};

class EngineCancel : public EnginePlaylist {
protected:
    // The thread ended and took its window, class and ready flag along.
    void ExpectEngineGone() {
        // Code 46 is the engine thread's last record, so the checks below run after its clean-up
        // and do not race with it.
        ASSERT_TRUE(WaitLogged(46));
        EXPECT_EQ(Logged(155), 1);
        EXPECT_EQ(shared()->engineReady, 0);
        EXPECT_EQ(shared()->playerStatus, 0);
        EXPECT_EQ(host_->hwnd, nullptr);
        WNDCLASSEXW wc = {sizeof wc};
        // The lookup fails only if the class has been unregistered, and a class cannot be
        // unregistered while one of its windows exists.
        EXPECT_FALSE(GetClassInfoExW(params().engineModule, host_->className, &wc));
        EXPECT_FALSE(IsWindow(host_->sandwich.window()));
    }
};

TEST_F(EngineCancel, ACancelledLoadAtStartUpLeavesNoWindowClassOrReadyFlag) {
    WithShell();
    ASSERT_NE(MakeEngineAs<CancellingHost>(), nullptr);
    // The thread is started directly here, so the UI window is entered by hand. That gives the
    // count of 0 below its meaning: a loaded message would have had somewhere to go.
    shared()->uiWindow = ui_.window();
    engine::Start(host_);
    ExpectEngineGone();
    EXPECT_EQ(ui_.Count(MSG_UI_PLAYLIST_LOADED), 0);
}

// A stop during a load keeps what was chosen since the start: the
// settings and the playlist list are saved on that exit too.
TEST_F(EngineCancel, ACancelledSelectionKeepsTheSettingsAndTheList) {
    WithShell();
    CancellingHost* made = MakeEngineAs<CancellingHost>();
    ASSERT_NE(made, nullptr);
    made->loadsBeforeCancel = 1;
    Begin();
    const int32_t volume = shared()->volume;
    Post(MSG_ENG_MENU_COMMAND, kMenuVolumeDown);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED));
    auto lists = Playlists();
    ASSERT_GE(lists.size(), 2u);
    {
        // The UI side moved the first playlist to the end.
        storelock::ExclusiveGuard lock(shared());
        const int32_t moved = host_->store.ListRemoveAt(&shared()->playlistList, 0);
        host_->store.ListAppend(&shared()->playlistList, host_->store.GetItem(moved), moved);
        shared()->playlistListDirty = 1;
    }
    Post(MSG_ENG_SELECT_PLAYLIST, lists[1], 0);
    ExpectEngineGone();
    cSettingsFile file;
    file.Load(data_.path().c_str());
    SettingsValues v;
    file.ReadSettings(&v);
    EXPECT_EQ(v.volume, volume > 1000 ? volume - 1000 : 0);
    EXPECT_EQ(v.currentPlaylist, lists[1]);
    const lt_bytes list = ReadAll(data_.File(L"playlists.opl"));
    std::vector<int32_t> numbers;
    ASSERT_TRUE(listfile::Parse(list.data(), list.size(), numbers));
    std::rotate(lists.begin(), lists.begin() + 1, lists.end());
    EXPECT_EQ(numbers, lists);
}

// The message window refuses to be made (its WM_CREATE fails, which leaves
// no last error): the failure is published, not taken for success.
class NoWindowHost : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CREATE) return -1;
        return cSrcHost::WndProc(hwnd, message, wParam, lParam);
    }
};

TEST_F(EngineCancel, AMessageWindowThatCannotBeMadeEndsTheThreadAndSaysSo) {
    WithShell();
    ASSERT_NE(MakeEngineAs<NoWindowHost>(), nullptr);
    shared()->uiWindow = ui_.window();
    engine::Start(host_);
    ASSERT_TRUE(WaitLogged(46));
    EXPECT_EQ(Logged(362), 1) << "the failure is logged for the UI side";
    EXPECT_EQ(shared()->engineReady, shared::kEngineStartFailed) << "never ready, and a UI side learns it";
    EXPECT_EQ(shared()->engineThreadId, 0u);
    WNDCLASSEXW wc = {sizeof wc};
    EXPECT_FALSE(GetClassInfoExW(params().engineModule, host_->className, &wc)) << "its class is unregistered";
    EXPECT_FALSE(IsWindow(host_->sandwich.window()));
    EXPECT_EQ(ui_.Count(MSG_UI_PLAYLIST_LOADED), 0);
}

// A second Start on a running engine changes nothing.
TEST_F(EnginePlaylist, ASecondStartIsRefused) {
    StartWithItems();
    const auto lists = Playlists();
    const int32_t item = shared()->currentItemId;
    engine::Start(host_);
    Settle();
    EXPECT_EQ(Logged(363), 1);
    EXPECT_EQ(Logged(40), 1) << "the library was opened once";
    EXPECT_EQ(Playlists(), lists);
    EXPECT_EQ(shared()->currentItemId, item);
}

// An engine thread that does not end within the bound is left behind and
// logged; Destroy returns.
class HangingHost : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    HANDLE release = nullptr;

protected:
    Result LoadCurrentPlaylist() override {
        WaitForSingleObject(release, INFINITE);
        return cSrcHost::LoadCurrentPlaylist();
    }
};

TEST_F(EngineCancel, DestroyOfAHungEngineThreadReturns) {
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HangingHost* made = MakeEngineAs<HangingHost>();
    ASSERT_NE(made, nullptr);
    made->release = release.get();
    shared()->uiWindow = ui_.window();
    engine::Start(host_);
    ASSERT_TRUE(WaitLogged(154)) << "the thread is in its start-up";
    const DWORD saved = engine::destroyJoinMs;
    engine::destroyJoinMs = 200;
    UniqueHandle destroyer(ts::StartThread([&] { engine::Destroy(made); }));
    const DWORD waited = WaitForSingleObject(destroyer.get(), 30000);
    engine::destroyJoinMs = saved;
    host_ = nullptr;  // left behind on purpose
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "Destroy waits for a hung thread for ever";
    EXPECT_EQ(Logged(364), 1);
    EXPECT_EQ(params().engineObject, nullptr);
    // The left-behind thread stays parked until the process ends: the
    // fixture it would go on to use goes with this test.
    release.release();
}

TEST_F(EngineCancel, ACancelledSelectionEndsTheThreadCleanly) {
    WithShell();
    CancellingHost* made = MakeEngineAs<CancellingHost>();
    ASSERT_NE(made, nullptr);
    // Lets the load at start-up pass, so that the selection's load is the one cancelled.
    made->loadsBeforeCancel = 1;
    Begin();
    Post(MSG_ENG_SELECT_PLAYLIST, Playlists()[1], 0);
    ExpectEngineGone();
    // The selection happens over a live layer, so the thread has layers to dispose of on its way
    // out. An entry left in the ring would point to a layer with no thread to finish it.
    for (cMediaLayer* r : host_->retired) EXPECT_EQ(r, nullptr) << "the retired layers are gone";
}

}  // namespace
