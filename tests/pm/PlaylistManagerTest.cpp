// cPM in this process behind a UI host over the stand-in UI engine, with
// this thread as the engine thread: start-up, WM_COPYDATA imports, jobs, the
// status poll, its script calls and the page's playlist list (the engine's
// notifications and the tree jobs are in PmMessagesTest.cpp).
#include <gtest/gtest.h>

#include <cstring>

#include "ImportPairs.h"
#include "PathList.h"
#include "PmFixture.h"

namespace {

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
        {"two pairs", PLT_ITEMS, importpairs::Build({{L"D:\\x.mp4", L"x"}, {L"D:\\y.mp4", L"y"}}), 2, true},
        {"empty text", PLT_ITEMS, {0}, 0, true},
        {"a field of 260 units", PLT_ITEMS, importpairs::Build({{std::wstring(260, L'p'), L"t"}}), 0, false},
        {"a folder playlist", PLT_FOLDER, importpairs::Build({{L"D:\\z.mp4", L"z"}}), 0, false},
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
        if (c.reported) EXPECT_EQ(CallsOf(page::kItemsAdded)[0], "nc_ItemsAdded(" + std::to_string(c.added) + ")");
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
    std::vector<wchar_t> payload = importpairs::Build({{L"D:\\x.mp4", L"x"}});
    COPYDATASTRUCT cds = {0, static_cast<DWORD>(payload.size() * 2), payload.data()};
    SendMessageW(ui_->hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(TakeAll(MSG_ENG_PLAY_FIRST).size(), 1u);
    EXPECT_EQ(shared_->playlistState, 2);
    SendMessageW(ui_->hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_TRUE(TakeAll(MSG_ENG_PLAY_FIRST).empty()) << "the list was no longer empty";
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
    engine_.WatchLockWord(&shared_->storeLock);
    const std::string first = Call("TIS_LPL_OnEmpty");
    EXPECT_EQ(engine_.WatchedCalls(), 0);
    engine_.WatchLockWord(nullptr);
    const std::vector<int32_t> numbers = PlaylistNumbers();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(first, std::to_string(numbers[0]));
    EXPECT_EQ(CallsOf(page::kAddPlaylistRow).size(), 2u);
    EXPECT_EQ(CallsOf(page::kSelectPlaylistRow), (std::vector<std::string>{"nc_SelectPlaylistRow(0)"}));
    std::vector<MSG> select = TakeAll(MSG_ENG_SELECT_PLAYLIST);
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].wParam, static_cast<WPARAM>(numbers[0]));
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
