// Playlist selection, list changes, deletion, navigation and the layer
// notifications, as the UI side and the layers send them to the engine.
#include "EngineLoopFixture.h"
#include "StoreLock.h"

namespace {

using namespace engine_loop;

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

// The layer notifications carry the sender's number in lParam, and 77777 belongs to no layer. The
// negative playlist is widened to WPARAM, so its low 32 bits still read as -5.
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

// Deletion leaves no current layer at all, unlike a start without playlists, which still makes an
// empty one. The old layer remains readable through the saved pointer because it has been retired.
TEST_F(EnginePlaylist, DeletingThePlaylistLeavesNothingToPlay) {
    StartWithItems();
    cMediaLayer* old = host_->currentLayer;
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
    // Playlists() still has entries here, as the message clears the current playlist and not the
    // list of playlists.
    Post(MSG_ENG_SELECT_PLAYLIST, Playlists()[0], 1);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, 2));
    Settle();
    EXPECT_EQ(shared()->currentPlaylist, Playlists()[0]);
    EXPECT_NE(host_->currentLayer, nullptr);
}

// A reload must not restart what is playing. The layer stays when the reloaded list still holds
// the item with the path that plays, which is why the item's text is adjusted first.
TEST_F(EnginePlaylist, AChangedListKeepsTheLayerWhileItsItemStays) {
    StartWithItems();
    cMediaLayer* layer = host_->currentLayer;
    {
        // A sample's item path is its reference, not the path that plays:
        // the item is made to carry the playing path, as a file item does.
        storelock::ExclusiveGuard lock(&shared()->storeLock);
        StoreItem* item = host_->library.FindItem(shared()->currentItemId);
        ASSERT_NE(item, nullptr);
        item->text = host_->store.AddString(host_->library.currentItemText());
    }
    // Both flags are set by hand, so the zeros checked at the end show that the engine cleared
    // them while it handled the message.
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
    // Makes the second item current, so that removing it takes away the item that is playing while
    // the first remains to fall back on.
    Post(MSG_ENG_GOTO_ITEM, Items()[1]);
    Settle();
    cMediaLayer* layer = host_->currentLayer;
    {
        storelock::ExclusiveGuard lock(&shared()->storeLock);
        host_->store.ListRemove(&shared()->itemList, Items()[1]);
    }
    Post(MSG_ENG_LIST_CHANGED);
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED, 2));
    Settle();
    EXPECT_NE(host_->currentLayer, layer);
    // Items() is read again after the removal, so this is the first entry of the shortened list.
    EXPECT_EQ(shared()->currentItemId, Items()[0]);
    EXPECT_EQ(host_->currentLayer->itemId, Items()[0]);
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
    // The base class fills the list first, and the lock is taken only after it returns. The engine
    // then carries on as if the library had no playlists.
    void OpenLibrary() override {
        cSrcHost::OpenLibrary();
        storelock::ExclusiveGuard lock(&shared()->storeLock);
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
