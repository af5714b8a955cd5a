// cPM in this process behind a UI host over the stand-in UI engine, with
// this thread as the engine thread: start-up, WM_COPYDATA imports, jobs, the
// status poll, its script calls and the page's playlist list (the engine's
// notifications and the tree jobs are in PmMessagesTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "FailingAllocation.h"
#include "ImportSender.h"
#include "PathList.h"
#include "Handles.h"
#include "PmFixture.h"
#include "SharedOpener.h"
#include "TestSupport.h"

namespace {

// Another process that holds the store's write lock (as an engine loading a
// big playlist does) from its ready event until its release event.
TS_CHILD(store_lock_holder) {
    tb::SharedOpener store;
    if (!store.Open(args.at(0), 0)) return 2;
    UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, args.at(1).c_str()));
    UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, args.at(2).c_str()));
    if (!ready || !release) return 3;
    storelock::LockExclusive(store.shared());
    SetEvent(ready.get());
    const DWORD waited = WaitForSingleObject(release.get(), 120000);
    storelock::UnlockExclusive(store.shared());
    return waited == WAIT_OBJECT_0 ? 0 : 4;
}

using pmtest::PM;

TEST_F(PM, FirstStartMakesTheDemoPlaylistsSavesTheListAndSelectsTheFirst) {
    StartManager();
    const std::vector<int32_t> numbers = PlaylistNumbers();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(shared_->currentPlaylist, numbers[0]);
    EXPECT_EQ(CallsOf(page::kAddPlaylistRow).size(), 2u);
    EXPECT_EQ(GetFileAttributesW(engineLib_.playlistListPath()) != INVALID_FILE_ATTRIBUTES, true)
        << "the list file is saved at once";
    std::vector<MSG> select = TakeAll(MSG_ENG_SELECT_PLAYLIST);
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].wParam, static_cast<WPARAM>(numbers[0]));
    EXPECT_EQ(select[0].lParam, 0);
    EXPECT_EQ(pm_->listFilled(), 1);
}

TEST_F(PM, AnExistingListIsShownWithItsCurrentRowAndNoSelectionIsPosted) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_FOLDER);
    MakeCurrent(b, PLT_FOLDER, 0);
    StartManager();
    EXPECT_EQ(CallsOf(page::kAddPlaylistRow),
              (std::vector<std::string>{"nc_AddPlaylistRow(" + std::to_string(a) + ",1,\"A\")",
                                        "nc_AddPlaylistRow(" + std::to_string(b) + ",2,\"B\")"}));
    EXPECT_EQ(CallsOf(page::kSelectPlaylistRow), (std::vector<std::string>{"nc_SelectPlaylistRow(1)"}));
    EXPECT_EQ(CallsOf(page::kShowCurrentPlaylist), (std::vector<std::string>{"nc_ShowCurrentPlaylist(2,\"B\",0,0)"}));
    EXPECT_TRUE(TakeAll(MSG_ENG_SELECT_PLAYLIST).empty());
}

TEST_F(PM, BlackBackgroundPostsTheFirstSelectionOncePerParameterBlock) {
    instance()->mode = kHostBlackBackground;
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        StartManager();
        std::vector<MSG> select = TakeAll(MSG_ENG_SELECT_PLAYLIST);
        ASSERT_EQ(select.size(), start == 0 ? 1u : 0u);
        if (start == 0) {
            EXPECT_EQ(select[0].wParam, static_cast<WPARAM>(a));
            EXPECT_EQ(select[0].lParam, 1);
        }
        EXPECT_EQ(params().firstSelectionSent, 1);
        Destroy();
        NewCallerPage();
    }
}

// WM_COPYDATA: the sender always gets 0; pairs become items only on an item
// playlist and only when the whole payload is well formed.
TEST_F(PM, CopyDataPairsBecomeItemsOfAnItemPlaylist) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 5);
    StartManager();
    struct Case {
        const char* what;
        uint8_t type;
        mutable std::vector<wchar_t> payload;
        int added;
        bool reported;
    } cases[] = {
        {"two pairs", PLT_ITEMS, tb::ImportPayload({{L"D:\\x.mp4", L"x"}, {L"D:\\y.mp4", L"y"}}), 2, true},
        {"empty text", PLT_ITEMS, {0}, 0, true},
        {"a field of 260 units", PLT_ITEMS, tb::ImportPayload({{std::wstring(260, L'p'), L"t"}}), 0, false},
        {"a folder playlist", PLT_FOLDER, tb::ImportPayload({{L"D:\\z.mp4", L"z"}}), 0, false},
        {"an empty path", PLT_ITEMS, tb::ImportPayload({{L"D:\\z.mp4", L"z"}, {L"", L"none"}}), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shared_->playlistHeader.type = c.type;
        const int32_t count0 = shared_->itemList.count, last0 = shared_->lastItemId;
        engine_.ClearCalls(pageWindow_);
        shared_->playlistDirty = 0;
        COPYDATASTRUCT cds = {7, static_cast<DWORD>(c.payload.size() * 2), const_cast<wchar_t*>(c.payload.data())};
        EXPECT_EQ(SendMessageW(ui_->hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
        EXPECT_EQ(shared_->itemList.count, count0 + c.added);
        EXPECT_EQ(shared_->lastItemId, last0 + c.added);
        EXPECT_EQ(CallsOf(page::kItemsAdded).size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(CallsOf(page::kItemsAdded)[0], "nc_ItemsAdded(" + std::to_string(c.added) + ")");
        }
        EXPECT_EQ(shared_->playlistDirty, c.added > 0 ? 1 : 0);
    }
    storelock::SharedGuard hold(shared_);
    for (int32_t id : {6, 7}) {
        int32_t index = -1;
        StoreItem* it = engineStore_.ListFind(&shared_->itemList, id, &index);
        ASSERT_NE(it, nullptr) << id;
        EXPECT_EQ(engineStore_.ListIndexOf(&shared_->itemList, id), id - 1);
        EXPECT_EQ(it->item.mediaKind[0], SRC_FILE);
        EXPECT_EQ(it->item.mediaKind[1], MEDIA_VIDEO);
        EXPECT_EQ(it->item.flags, 0x10);
        EXPECT_STREQ(engineStore_.GetString(it->text), id == 6 ? L"D:\\x.mp4" : L"D:\\y.mp4");
        EXPECT_STREQ(engineStore_.GetString(it->text2), id == 6 ? L"x" : L"y");
    }
}

TEST_F(PM, ItemsAddedToAnEmptyListAskTheEngineToPlayTheFirst) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    std::vector<wchar_t> payload = tb::ImportPayload({{L"D:\\x.mp4", L"x"}});
    COPYDATASTRUCT cds = {0, static_cast<DWORD>(payload.size() * 2), payload.data()};
    SendMessageW(ui_->hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(TakeAll(MSG_ENG_PLAY_FIRST).size(), 1u);
    EXPECT_EQ(shared_->playlistState, 2);
    SendMessageW(ui_->hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_TRUE(TakeAll(MSG_ENG_PLAY_FIRST).empty()) << "the list was no longer empty";
}

// Pairs go only into a loaded item playlist: after the engine deleted the
// current one (unloaded, none current) a sound pair adds nothing.
TEST_F(PM, NothingIsImportedWhileNoPlaylistIsLoaded) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    shared_->playlistState = 0;
    struct Case {
        const char* what;
        std::function<void()> before;
        int added;
    } cases[] = {
        {"the current playlist deleted by the engine",
         [&] {
             storelock::ExclusiveGuard hold(shared_);
             engineLib_.UnloadPlaylist();
             shared_->currentPlaylist = -1;
         },
         0},
        {"an item playlist whose load has not ended",
         [&] {
             shared_->currentPlaylist = b;
             shared_->playlistHeader.type = PLT_ITEMS;
         },
         0},
        {"an item playlist loaded", [&] { shared_->playlistLoaded = 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const int32_t count0 = shared_->itemList.count;
        const int32_t state0 = shared_->playlistState;
        engine_.ClearCalls(pageWindow_);
        DWORD_PTR answer = 5;
        ASSERT_TRUE(tb::SendImportPairs(ui_->hwnd, {{L"D:\\x.mp4", L"x"}}, &answer));
        EXPECT_EQ(answer, 0u);
        EXPECT_EQ(shared_->itemList.count, count0 + c.added);
        EXPECT_EQ(shared_->playlistState, c.added ? 2 : state0);
        EXPECT_EQ(CallsOf(page::kItemsAdded).size(), c.added ? 1u : 0u);
    }
}

// A big payload goes in by chunks with the write lock released between:
// a reader that tries all along gets in while the import is under way.
TEST_F(PM, ABigImportLetsReadersInBetweenItsChunks) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    const int total = static_cast<int>(pm::kImportPairsPerHold) * 20;
    std::vector<tb::ImportPair> pairs;
    for (int i = 0; i < total; ++i) pairs.push_back({L"D:\\v\\" + std::to_wstring(i) + L".mp4", L"t"});
    // The reader's holds are this process's: the watch is off while it reads.
    engine_.WatchLockWord(nullptr);
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    volatile LONG done = 0;
    std::vector<int32_t> seen;
    UniqueHandle reader(ts::StartThread([&] {
        WaitForSingleObject(go.get(), INFINITE);
        while (!InterlockedCompareExchange(&done, 0, 0)) {
            if (!storelock::TryLockShared(shared_)) continue;
            const int32_t n = shared_->itemList.count;
            storelock::UnlockShared(shared_);
            if (seen.empty() || seen.back() != n) seen.push_back(n);
            if (n == total) break;
        }
    }));
    SetEvent(go.get());
    EXPECT_TRUE(tb::SendImportPairs(ui_->hwnd, pairs));
    InterlockedExchange(&done, 1);
    ASSERT_EQ(WaitForSingleObject(reader.get(), 60000), WAIT_OBJECT_0);
    engine_.WatchLockWord(&shared_->storeLock);
    EXPECT_EQ(shared_->itemList.count, total);
    const int between = static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](int32_t n) { return n > 0 && n < total; }));
    EXPECT_GT(between, 0) << "no reader got in while the import ran";
    for (int32_t n : seen) EXPECT_EQ(n % static_cast<int32_t>(pm::kImportPairsPerHold), 0) << "only whole chunks: " << n;
    EXPECT_EQ(CallsOf(page::kItemsAdded), (std::vector<std::string>{"nc_ItemsAdded(" + std::to_string(total) + ")"}));
    EXPECT_EQ(shared_->lastItemId, total);
}

// The import leaves the store's reserve of blocks to the rest of the
// system: where the pool would eat into it, it ends (logged) and nothing
// sets storeError.
TEST_F(PM, AnImportEndsWhereTheStoresReserveBegins) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    // Blocks the count claims but nobody made: the import must stop at the
    // count, before any allocation would look for them.
    const int32_t blocks = shared_->itemBlockCount;
    shared_->itemBlockCount = store::kMaxItemBlocks - pm::kImportReserveItemBlocks + 1;
    ASSERT_TRUE(tb::SendImportPairs(ui_->hwnd, {{L"D:\\x.mp4", L"x"}, {L"D:\\y.mp4", L"y"}}));
    shared_->itemBlockCount = blocks;
    EXPECT_EQ(shared_->itemList.count, 0);
    EXPECT_EQ(shared_->storeError, 0);
    bool logged = false;
    for (const tb::LogRecord& r : Records(pm::kLogSource, pm::kEvNote)) logged = logged || r.text == "cpd:full 0/2";
    EXPECT_TRUE(logged);
}

std::vector<UIValue> Args(std::initializer_list<UIValue> values) { return std::vector<UIValue>(values); }

TEST_F(PM, DispatcherCallsReadTheirArgumentsByKind) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 3);
    StartManager();
    TakeAll(MSG_ENG_SELECT_PLAYLIST);
    // Positions of items by id; a non-integer id asks for item 1.
    EXPECT_EQ(Call("TIS_GetIX", Args({uivalue::Int(3)})), "2");
    EXPECT_EQ(Call("TIS_GetIX", Args({uivalue::Text(L"x")})), "0");
    EXPECT_EQ(Call("TIS_GetIX", Args({uivalue::Int(9)})), "-1");
    // Commands: a non-integer is the pause toggle.
    struct Command {
        UIValue arg;
        WPARAM posted;
    } commands[] = {{uivalue::Int(3), 3}, {uivalue::Text(L"next"), 1}, {uivalue::Float(2.5), 1}};
    for (Command& c : commands) {
        EXPECT_EQ(Call("TIS_Command", Args({c.arg})), "undefined");
        std::vector<MSG> m = TakeAll(MSG_ENG_COMMAND);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].wParam, c.posted);
    }
    // Flags: false only for the integer 0 (a boolean false reads as 0).
    struct Flag {
        UIValue arg;
        int32_t lock;
    } flags[] = {{uivalue::Int(0), 0}, {uivalue::Int(5), 1}, {uivalue::Bool(false), 0}, {uivalue::Text(L"0"), 1}};
    for (Flag& f : flags) {
        shared_->changeLock = 7;
        Call("TIS_LockChange", Args({f.arg}));
        EXPECT_EQ(shared_->changeLock, f.lock);
    }
    // Seeks only while playing; the float's bits travel in wParam.
    shared_->playerStatus = 2;
    Call("TIS_OnSeek", Args({uivalue::Float(42.5)}));
    std::vector<MSG> seek = TakeAll(MSG_ENG_SEEK);
    ASSERT_EQ(seek.size(), 1u);
    EXPECT_EQ(seek[0].wParam, 0x422A0000u);
    shared_->playerStatus = 4;
    Call("TIS_OnSeek", Args({uivalue::Float(42.5)}));
    EXPECT_TRUE(TakeAll(MSG_ENG_SEEK).empty());
    // Shuffle off leaves the seed and the order's validity alone.
    shared_->viewState.shuffleSeed = 1234;
    shared_->shuffleValid = 1;
    Call("TIS_LPL_ChangeShuffle", Args({uivalue::Int(0)}));
    EXPECT_EQ(shared_->viewState.shuffle, 0);
    EXPECT_EQ(shared_->viewState.shuffleSeed, 1234);
    EXPECT_EQ(shared_->shuffleValid, 1);
    Call("TIS_LPL_ChangeShuffle", Args({uivalue::Int(1)}));
    EXPECT_EQ(shared_->viewState.shuffle, 1);
    EXPECT_EQ(shared_->shuffleValid, 0);
    // Selection: always false to the page, posted only for a playlist of the list.
    EXPECT_EQ(Call("TIS_LPL_OnChange", Args({uivalue::Int(a)})), "false");
    EXPECT_EQ(TakeAll(MSG_ENG_SELECT_PLAYLIST).size(), 1u);
    EXPECT_EQ(Call("TIS_LPL_OnChange", Args({uivalue::Int(a + 1000)})), "false");
    EXPECT_TRUE(TakeAll(MSG_ENG_SELECT_PLAYLIST).empty());
    // Texts: a key no table has is an empty text, not undefined.
    EXPECT_EQ(Call("TIS_GetS", Args({uivalue::Text(L"S"), uivalue::Text(L"NoSuchKey")})), "\"\"");
    // Wrong counts and other spellings are not the manager's.
    UIValue two[2] = {uivalue::Int(1), uivalue::Int(2)};
    cUIValue r;
    EXPECT_FALSE(pm_->OnScriptCall(nullptr, "TIS_GetPLItem", 2, two, r.get()));
    EXPECT_FALSE(pm_->OnScriptCall(nullptr, "TIS_getix", 1, two, r.get()));
    EXPECT_TRUE(pm_->OnScriptCall(nullptr, "TIS_GetIX", 1, two, r.get()));
    for (UIValue& v : two) uivalue::Clear(v);
}

TEST_F(PM, TreeRebuildOnlyForAFolderTree) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 3);
    StartManager();
    shared_->treeKindMask = 1;
    Call("TIS_TreeRebuild", Args({uivalue::Int(5)}));
    EXPECT_EQ(shared_->treeKindMask, 1) << "an item playlist is no tree";
    EXPECT_EQ(shared_->itemList.count, 3);
    EXPECT_EQ(shared_->playlistDirty, 0);
}

TEST_F(PM, DeletingPlaylists) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    const int32_t c = AddPlaylist(L"C", PLT_ITEMS);
    MakeCurrent(b, PLT_ITEMS, 0);
    StartManager();
    TakeAll(MSG_ENG_PLAYLIST_DELETED);
    // Another playlist: gone from the list, nothing posted.
    Call("TIS_LPL_Delete", Args({uivalue::Int(0), uivalue::Int(c), uivalue::Int(0)}));
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{b, c}));
    EXPECT_TRUE(TakeAll(MSG_ENG_PLAYLIST_DELETED).empty());
    EXPECT_EQ(shared_->playlistListDirty, 1);
    // A position that is no integer, or past the end, changes nothing.
    log_.block()->scriptErrorSeen = 0;
    Call("TIS_LPL_Delete", Args({uivalue::Text(L"0"), uivalue::Int(c), uivalue::Int(0)}));
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{b, c}));
    EXPECT_EQ(log_.block()->scriptErrorSeen, 0);
    Call("TIS_LPL_Delete", Args({uivalue::Int(2), uivalue::Int(c), uivalue::Int(0)}));
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{b, c}));
    EXPECT_EQ(log_.block()->scriptErrorSeen, 1);
    // The current one: posted once, its replacement remembered and applied
    // at stop once the engine marked it none.
    Call("TIS_LPL_Delete", Args({uivalue::Int(0), uivalue::Int(c), uivalue::Int(0)}));
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{c}));
    EXPECT_EQ(TakeAll(MSG_ENG_PLAYLIST_DELETED).size(), 1u);
    EXPECT_EQ(pm_->replacementPlaylist(), c);
    shared_->currentPlaylist = -1;
    shared_->editHold = 1;
    Destroy();
    EXPECT_EQ(shared_->currentPlaylist, c);
    EXPECT_EQ(shared_->editHold, 0);
    (void)a;
}

TEST_F(PM, MovingPlaylistsKeepsEveryEntry) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    const int32_t c = AddPlaylist(L"C", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    struct Case {
        int position, direction;
        std::vector<int32_t> order;
    } cases[] = {
        {0, -1, {a, b, c}},  // the first up
        {2, 1, {a, b, c}},   // the last down
        {1, 1, {a, c, b}},   // the one before the last down: to the end
        {1, 0, {a, c, b}},   // no direction
        {5, 1, {a, c, b}},   // no such position
        {2, -1, {a, b, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.position);
        Call("TIS_LPL_Move", Args({uivalue::Int(k.position), uivalue::Int(k.direction)}));
        EXPECT_EQ(PlaylistNumbers(), k.order);
    }
}

TEST_F(PM, AnEmptiedListGetsTheDemoPlaylists) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    Call("TIS_LPL_Delete", Args({uivalue::Int(0), uivalue::Int(0), uivalue::Int(0)}));
    ASSERT_TRUE(PlaylistNumbers().empty());
    TakeAll(MSG_ENG_SELECT_PLAYLIST);
    engine_.ClearCalls(pageWindow_);
    // The rows reach the page only once the write lock is released: a page
    // that called back into a call that takes the lock would spin for ever.
    const std::string first = Call("TIS_LPL_OnEmpty");
    EXPECT_EQ(engine_.WatchedCalls(), 0);
    const std::vector<int32_t> numbers = PlaylistNumbers();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(first, std::to_string(numbers[0]));
    EXPECT_EQ(CallsOf(page::kAddPlaylistRow).size(), 2u);
    EXPECT_EQ(CallsOf(page::kSelectPlaylistRow), (std::vector<std::string>{"nc_SelectPlaylistRow(0)"}));
    std::vector<MSG> select = TakeAll(MSG_ENG_SELECT_PLAYLIST);
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].wParam, static_cast<WPARAM>(numbers[0]));
}

// The page's word that its list became empty acts only on a list that is
// empty under the lock: with two playlists nothing is made or sent.
TEST_F(PM, AListThatIsNotEmptyGetsNoDemoPlaylists) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    TakeAll(MSG_ENG_SELECT_PLAYLIST);
    engine_.ClearCalls(pageWindow_);
    EXPECT_EQ(Call("TIS_LPL_OnEmpty"), "undefined");
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(shared_->currentPlaylist, a);
    EXPECT_TRUE(CallsOf(page::kAddPlaylistRow).empty());
    EXPECT_TRUE(CallsOf(page::kSelectPlaylistRow).empty());
    EXPECT_TRUE(TakeAll(MSG_ENG_SELECT_PLAYLIST).empty());
}

// A deleted current playlist is replaced at stop only by a playlist of the
// list: a number the page made up leaves none current.
TEST_F(PM, TheReplacementAtStopMustNameAPlaylistOfTheList) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    const int32_t c = AddPlaylist(L"C", PLT_ITEMS);
    const int32_t d = AddPlaylist(L"D", PLT_ITEMS);
    struct Case {
        int32_t deleted, replacement, current;  // current: after the stop
    } const cases[] = {
        {a, 4242, -1},  // a number the page made up
        {b, a, -1},     // a playlist deleted before
        {c, d, d},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.deleted);
        MakeCurrent(k.deleted, PLT_ITEMS, 0);
        StartManager();
        const std::vector<int32_t> numbers = PlaylistNumbers();
        const int position = static_cast<int>(std::find(numbers.begin(), numbers.end(), k.deleted) - numbers.begin());
        TakeAll(MSG_ENG_PLAYLIST_DELETED);  // this thread's queue outlives the tests before
        Call("TIS_LPL_Delete", Args({uivalue::Int(position), uivalue::Int(k.replacement), uivalue::Int(0)}));
        ASSERT_EQ(TakeAll(MSG_ENG_PLAYLIST_DELETED).size(), 1u);
        shared_->currentPlaylist = -1;  // as the engine marks it
        Destroy();
        EXPECT_EQ(shared_->currentPlaylist, k.current);
        NewCallerPage();
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
    }
}

// "TIS_LPL_OnPreChange" makes the list busy until the engine loads the
// selection; a selection that selects nothing gives the state back.
TEST_F(PM, APreChangeWithoutAChangeGivesTheStateBack) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 2);
    StartManager();
    struct Case {
        const char* what;
        int32_t selected;
        int32_t state;  // after the change call
        size_t posted;
    } const cases[] = {
        {"a playlist of the list", b, 1, 1},
        {"no such playlist", b + 1000, 2, 0},
        {"no playlist number", -1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shared_->playlistState = 2;
        Call("TIS_LPL_OnPreChange");
        EXPECT_EQ(shared_->playlistState, 1);
        Call("TIS_LPL_OnChange", Args({uivalue::Int(c.selected)}));
        EXPECT_EQ(shared_->playlistState, c.state);
        EXPECT_EQ(TakeAll(MSG_ENG_SELECT_PLAYLIST).size(), c.posted);
    }
}

TEST_F(PM, StatusPoll) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 2);
    StartManager();
    // A promotion seen while the list has items reads as playing.
    shared_->uiSeenPlaylistState = 2;
    shared_->uiSeenPlayerStatus = 0;
    shared_->playlistState = 2;
    shared_->playerStatus = 3;
    pm_->OnStatusTimer();
    EXPECT_EQ(shared_->playerStatus, 2);
    EXPECT_EQ(shared_->uiSeenPlayerStatus, 2);
    // Busy: a text on every second tick while a job runs, none once it ended.
    shared_->playlistState = 1;
    shared_->progressCount = 4;
    shared_->progressPending = 9;
    engine_.ClearCalls(pageWindow_);
    for (int i = 0; i < 6; ++i) pm_->OnStatusTimer();
    EXPECT_EQ(CallsOf(page::kStatusText).size(), 3u) << "on ticks 1, 3 and 5";
    EXPECT_EQ(CallsOf(page::kStatus).size(), 1u) << "the four values changed once";
    shared_->playlistState = 2;
    pm_->OnStatusTimer();
    engine_.ClearCalls(pageWindow_);
    for (int i = 0; i < 4; ++i) pm_->OnStatusTimer();
    EXPECT_TRUE(CallsOf(page::kStatusText).empty());
}

// A job appends its items and then reports them; a status poll between the
// two already counts them. Whatever came between, the last length the page
// was told (a status sets it, an items-added report adds to it) is the
// store's.
TEST_F(PM, AStatusPolledBeforeAnAddsReportLeavesThePageAtTheStoresLength) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 3);
    StartManager();
    shared_->uiSeenPlaylistState = 2;
    shared_->playlistState = 2;
    shared_->uiSeenPlayerStatus = 1;
    shared_->playerStatus = 2;
    pm_->OnStatusTimer();
    {
        // The job's part: three items at the end, under the write hold.
        storelock::ExclusiveGuard hold(shared_);
        for (int32_t id = 4; id <= 6; ++id) {
            int32_t index = -1;
            StoreItem* it = engineStore_.AllocItem(&index);
            ASSERT_NE(it, nullptr);
            it->id = id;
            it->text = engineStore_.AddString(L"C:\\v\\b.mp4");
            engineStore_.ListAppend(&shared_->itemList, it, index);
        }
        shared_->lastItemId = 6;
    }
    shared_->playerStatus = 4;  // the poll sends a status now
    pm_->OnStatusTimer();
    ASSERT_EQ(CallsOf(page::kStatus).back(), "nc_Status(4,2,1,6)");
    SendMessageW(ui_->hwnd, MSG_UI_ITEMS_ADDED, 3, 3);
    int pageCount = -1;
    for (const std::string& c : PageCalls()) {
        int s = 0, l = 0, t = 0, n = 0;
        if (sscanf(c.c_str(), "nc_Status(%d,%d,%d,%d)", &s, &l, &t, &n) == 4) pageCount = n;
        else if (sscanf(c.c_str(), "nc_ItemsAdded(%d)", &n) == 1) pageCount += n;
    }
    EXPECT_EQ(pageCount, 6);
}

// A job keeps its lists; one that meets another playlist than it was made
// for changes nothing.
TEST_F(PM, AJobForAnotherPlaylistChangesNothing) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    PathList* files = new PathList;
    PathListAppend(files, new PathNode(L"D:\\x.mp4"));
    // Made for A, run when B has become current: the thread takes the lock
    // only after the switch, which this thread holds it for.
    std::unique_ptr<cPM::Job> job = pm_->MakeJob(pm::MSG_PM_ADD_PICKED, nullptr, nullptr, files, 1);
    {
        storelock::ExclusiveGuard hold(shared_);
        ASSERT_TRUE(pm_->PostJob(std::move(job)));
        shared_->currentPlaylist = b;
    }
    // Then one made for B: both are done once the second reports.
    PathList* more = new PathList;
    PathListAppend(more, new PathNode(L"D:\\y.mp4"));
    ASSERT_TRUE(pm_->PostJob(pm_->MakeJob(pm::MSG_PM_ADD_PICKED, nullptr, nullptr, more, 1)));
    MSG m;
    const DWORD deadline = GetTickCount() + 30000;
    bool reported = false;
    while (!reported && GetTickCount() < deadline) {
        if (PeekMessageW(&m, ui_->hwnd, MSG_UI_ITEMS_ADDED, MSG_UI_ITEMS_ADDED, PM_REMOVE)) {
            reported = true;
            EXPECT_EQ(m.lParam, 1) << "only B's job added its item";
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
        }
    }
    ASSERT_TRUE(reported);
    EXPECT_EQ(shared_->itemList.count, 1);
}

// A script call of the page that runs out of memory, at each of its
// allocations in turn: it answers, logged, and the store lock is free
// again; no exception reaches the UI engine.
TEST_F(PM, AScriptCallThatRunsOutOfMemoryAnswersAndLetsGoOfTheStore) {
    StartManager();
    int failed = 0;
    for (long nth = 1; nth <= 60; ++nth) {
        {
            // The call acts only on a list that is empty.
            storelock::ExclusiveGuard hold(shared_);
            engineLib_.ClearPlaylistList();
        }
        UIValue result = uivalue::Empty();
        bool answered = false, hit = false;
        {
            ts::FailingAllocation fail(GetCurrentThreadId(), nth);
            answered = pm_->OnScriptCall(nullptr, "TIS_LPL_OnEmpty", 0, nullptr, &result);
            hit = fail.hit();
        }
        uivalue::Clear(result);
        EXPECT_TRUE(answered) << nth;
        ASSERT_TRUE(storelock::TryLockExclusive(shared_)) << nth;
        storelock::UnlockExclusive(shared_);
        if (!hit) break;
        ++failed;
    }
    EXPECT_GT(failed, 5);
    bool logged = false;
    for (const auto& r : log_.Decode()) logged = logged || (r.tag == pm::kLogSource && r.code == 103 && r.text == "memory");
    EXPECT_TRUE(logged);
}

// A window message whose handling runs out of memory, at each of its
// allocations in turn (the playlist's name is long enough to be one):
// nothing leaves the window procedure, and the store lock is free again.
TEST_F(PM, AWindowMessageThatRunsOutOfMemoryLetsGoOfTheStore) {
    const int32_t a = AddPlaylist(L"A playlist whose name is too long to be kept in place", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 2);
    StartManager();
    struct Case {
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {{MSG_UI_IMPORT_TITLE, static_cast<WPARAM>(a)}, {MSG_UI_PLAYLIST_LOADED, 0}};
    for (const Case& k : cases) {
        int failed = 0;
        for (long nth = 1; nth <= 60; ++nth) {
            bool threw = false, hit = false;
            {
                ts::FailingAllocation fail(GetCurrentThreadId(), nth);
                try {
                    pm_->OnWindowMessage(k.message, k.wParam, 0);
                } catch (...) {
                    threw = true;
                }
                hit = fail.hit();
            }
            EXPECT_FALSE(threw) << k.message << " " << nth;
            ASSERT_TRUE(storelock::TryLockExclusive(shared_)) << k.message << " " << nth;
            storelock::UnlockExclusive(shared_);
            if (!hit) break;
            ++failed;
        }
        EXPECT_GT(failed, 0) << k.message;
    }
    bool logged = false;
    for (const auto& r : log_.Decode()) logged = logged || (r.tag == pm::kLogSource && r.code == 103 && r.text == "memory");
    EXPECT_TRUE(logged);
}

// A job that runs out of memory while it holds the store lock (here in the
// title of a picked file with a 20,000-character name) ends as a logged
// failure: the lock is free again, the thread lives on and runs the next
// job.
TEST_F(PM, AJobThatRunsOutOfMemoryLetsGoOfTheStoreAndTheThreadLivesOn) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    PathList* files = new PathList;
    PathListAppend(files, new PathNode(L"D:\\" + std::wstring(20000, L'n') + L".mp4"));
    {
        ts::FailingAllocation fail(pm_->threadId, 1, 32 * 1024);
        ASSERT_TRUE(pm_->PostJob(pm_->MakeJob(pm::MSG_PM_ADD_PICKED, nullptr, nullptr, files, 1)));
        for (int i = 0; i < 30000 && !fail.hit(); ++i) Sleep(1);
        ASSERT_TRUE(fail.hit());
    }
    PathList* more = new PathList;
    PathListAppend(more, new PathNode(L"D:\\y.mp4"));
    ASSERT_TRUE(pm_->PostJob(pm_->MakeJob(pm::MSG_PM_ADD_PICKED, nullptr, nullptr, more, 1)));
    MSG m;
    bool reported = false;
    for (const DWORD deadline = GetTickCount() + 30000; !reported && GetTickCount() < deadline;) {
        if (PeekMessageW(&m, ui_->hwnd, MSG_UI_ITEMS_ADDED, MSG_UI_ITEMS_ADDED, PM_REMOVE)) {
            reported = true;
            EXPECT_EQ(m.lParam, 1);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
        }
    }
    ASSERT_TRUE(reported) << "the thread runs jobs after the failed one";
    ASSERT_TRUE(storelock::TryLockExclusive(shared_));
    storelock::UnlockExclusive(shared_);
    bool logged = false;
    for (const auto& r : log_.Decode()) logged = logged || (r.tag == pm::kLogSource && r.code == 103 && r.text == "memory");
    EXPECT_TRUE(logged);
    EXPECT_EQ(shared_->itemList.count, 1);
}

// Closing or reloading the page while a job waits for the store lock that
// another process holds: the stop word ends the wait, the job changes
// nothing, and the manager goes once its thread has ended (the lock is
// given back only after that, as a long load would).
TEST_F(PM, ClosingOrReloadingWhileAJobWaitsForTheLockEndsTheJob) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "close");
        MakeCurrent(a, PLT_ITEMS, 0);
        StartManager();
        const std::wstring readyName = ts::UniqueName(L"ready"), releaseName = ts::UniqueName(L"release");
        UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
        UniqueHandle holder(ts::StartChild("store_lock_holder", {instanceName_, readyName, releaseName}));
        ASSERT_TRUE(holder);
        HANDLE waits[2] = {ready.get(), holder.get()};
        ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0);
        // The hold ends once the old manager's thread stop is logged.
        const size_t stops = Records(pm::kLogSource, 317).size();
        UniqueHandle releaser(ts::StartThread([&] {
            for (int i = 0; i < 120000 && Records(pm::kLogSource, 317).size() == stops; ++i) Sleep(1);
            SetEvent(release.get());
        }));
        PathList* files = new PathList;
        PathListAppend(files, new PathNode(L"D:\\x.mp4"));
        ASSERT_TRUE(pm_->PostJob(pm_->MakeJob(pm::MSG_PM_ADD_PICKED, nullptr, nullptr, files, 1)));
        if (reload) {
            Call("TIS_OnFrameReady");
        } else {
            Destroy();
        }
        ASSERT_EQ(WaitForSingleObject(releaser.get(), 150000), WAIT_OBJECT_0);
        ASSERT_EQ(WaitForSingleObject(holder.get(), 60000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(holder.get(), &code);
        EXPECT_EQ(code, 0u);
        const std::vector<tb::LogRecord> stopped = Records(pm::kLogSource, 317);
        ASSERT_GT(stopped.size(), stops);
        EXPECT_EQ(stopped[stops].text, "") << "the thread ended within its bound";
        EXPECT_EQ(shared_->itemList.count, 0) << "the job added nothing";
        bool toldStop = false;
        for (const tb::LogRecord& r : Records(pm::kLogSource, pm::kEvJobStale))
            toldStop = toldStop || r.text == "stop " + std::to_string(a) + "/1";
        EXPECT_TRUE(toldStop);
        if (reload) Destroy();
        NewCallerPage();
    }
}

// A manager whose thread is still running when its stop bound ends is left
// alive with the UI host's store (logged), never deleted under its thread,
// and the page is not called while that thread may hold the store lock; the
// thread then ends by itself. The job is a long pick of files, which no
// stop word ends; a bound of 0 stands for a thread hung in a file system call.
TEST_F(PM, AManagerWhoseThreadOutlivesItsStopIsLeftAlive) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    StartManager();
    const int kFiles = 50000;
    PathList* files = new PathList;
    for (int i = 0; i < kFiles; ++i) PathListAppend(files, new PathNode(L"D:\\v\\" + std::to_wstring(i) + L".mp4"));
    ASSERT_TRUE(pm_->PostJob(pm_->MakeJob(pm::MSG_PM_ADD_PICKED, nullptr, nullptr, files, 1)));
    // Stopped once the job holds the lock (a hang bound only).
    for (int i = 0; i < 60000 && !(__atomic_load_n(&shared_->storeLock, __ATOMIC_SEQ_CST) & 1); ++i) Sleep(1);
    ASSERT_TRUE(__atomic_load_n(&shared_->storeLock, __ATOMIC_SEQ_CST) & 1);
    cPM* left = pm_;
    left->SetThreadStopBound(0);
    engine_.ClearCalls(pageWindow_);
    // The job's hold is this process's: the UI host's own element releases
    // at its end count in the watch; what must not happen is a page call.
    engine_.WatchLockWord(nullptr);
    Destroy();
    bool hung = false;
    for (const tb::LogRecord& r : Records(pm::kLogSource, 317)) hung = hung || r.text == "hung";
    EXPECT_TRUE(hung);
    EXPECT_EQ(Records(17, uihost::kEventManagerLeft).size(), 2u) << "the manager, then the UI host";
    EXPECT_TRUE(Records(17, 30).empty()) << "the UI host stays, with its store";
    EXPECT_TRUE(PageCalls().empty()) << "no view value, no closing call";
    // The thread ends by itself, in a manager that is still there.
    ASSERT_NE(left->thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(left->thread, 120000), WAIT_OBJECT_0);
    EXPECT_EQ(shared_->itemList.count, kFiles);
    engine_.WatchLockWord(&shared_->storeLock);
}

}  // namespace

namespace {

// At stop the page's view value is taken only when the page is there and
// answers an integer; otherwise the stored value stays.
TEST_F(PM, TheViewValueIsTakenAtStopOnlyFromAPageThatAnswersAnInteger) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 0);
    struct Case {
        const char* what;
        UIValue answer;
        uint8_t uiState;
        int32_t expected;
    } cases[] = {
        {"an integer", uivalue::Int(7), 0, 7},
        {"a text", uivalue::Text(L"7"), 0, 3},
        {"no value", uivalue::Empty(), 0, 3},
        {"a page going away", uivalue::Int(9), 3, 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartManager();
        engine_.DefineAnswer(pageWindow_, page::kViewValue, c.answer);
        uivalue::Clear(c.answer);
        shared_->viewState.pageValue1 = 3;
        log_.block()->uiState = c.uiState;
        Destroy();
        log_.block()->uiState = 0;
        EXPECT_EQ(shared_->viewState.pageValue1, c.expected);
        NewCallerPage();
    }
}

}  // namespace
