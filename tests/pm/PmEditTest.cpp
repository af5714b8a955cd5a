// The page's edits of the current playlist through the manager's script
// calls "TIS_PME" (links, removals, moves) and "TIS_Drop" (links and paths
// dropped onto the page), with the page functions they call and the engine
// messages they post.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FakePickerDialog.h"
#include "PathList.h"
#include "PmFixture.h"

namespace {

using pmtest::PM;
using pmtest::PumpUntil;

std::vector<UIValue> Args(std::initializer_list<UIValue> values) { return std::vector<UIValue>(values); }

class PmEdit : public PM {
protected:
    // Playlist "A" of `type` with `items` items (ids 1...), current, and the
    // manager started with the page's calls cleared.
    void Start(uint8_t type, int items) {
        playlist_ = AddPlaylist(L"A", type);
        MakeCurrent(playlist_, type, items);
        StartManager();
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
        engine_.ClearCalls(pageWindow_);
    }
    // The current list made anew: `type`, `items` items of ids 1..items.
    void Reset(uint8_t type, int items) {
        {
            storelock::ExclusiveGuard hold(shared_);
            engineLib_.ClearList(&shared_->itemList);
        }
        MakeCurrent(playlist_, type, items);
        engine_.ClearCalls(pageWindow_);
    }
    std::string Pme(int32_t operation, UIValue value) {
        return Call("TIS_PME", Args({uivalue::Int(operation), value}));
    }
    std::string Drop(int32_t mode, UIValue data) { return Call("TIS_Drop", Args({uivalue::Int(mode), data})); }
    // The drop's jobs hold the write lock on the manager's thread while this
    // thread pumps the status poll's page calls: holds of this process to
    // the lock watch, but no hazard (the job's thread never waits for this
    // one), so the watch is off while jobs may run.
    void JobsMayRun() { engine_.WatchLockWord(nullptr); }
    std::vector<int32_t> Ids() {
        std::vector<int32_t> out;
        storelock::SharedGuard hold(shared_);
        for (int i = 0; i < shared_->itemList.count; ++i)
            if (StoreItem* it = engineStore_.ListAt(&shared_->itemList, i, nullptr)) out.push_back(it->id);
        return out;
    }
    std::vector<std::wstring> Paths() {
        std::vector<std::wstring> out;
        storelock::SharedGuard hold(shared_);
        for (int i = 0; i < shared_->itemList.count; ++i)
            if (StoreItem* it = engineStore_.ListAt(&shared_->itemList, i, nullptr))
                out.push_back(engineStore_.GetString(it->text));
        return out;
    }
    void Mark(std::initializer_list<int32_t> ids) {
        storelock::ExclusiveGuard hold(shared_);
        for (int32_t id : ids) engineLib_.FindItem(id)->item.mark = 1;
    }
    int Logged(int code, const char* text = nullptr) {
        int n = 0;
        for (const tb::LogRecord& r : Records(pm::kLogSource, code)) n += !text || r.text == text;
        return n;
    }
    int32_t playlist_ = 0;
};

TEST_F(PmEdit, CheckingALinkTellsAVideoListFromOtherLinks) {
    Start(PLT_ITEMS, 0);
    struct Case {
        UIValue value;
        const char* answer;
    } cases[] = {
        {uivalue::Text(L"C:\\clips\\a.mp4"), "0"},
        {uivalue::Text(L"just words"), "0"},
        {uivalue::Int(5), "0"},
        {uivalue::Text(L"https://www.youtube.com/playlist?list=PL123"), "2"},
        {uivalue::Text(L"https://www.youtube.com/watch?v=abc"), "1"},
        {uivalue::Text(L"https://www.youtube.com/watch?v=abc&list=PL123"), "1"},
        {uivalue::Text(L"https://example.org/videos/clip.webm"), "1"},
    };
    for (Case& c : cases) EXPECT_EQ(Pme(1, c.value), c.answer) << engine_.RenderValue(c.value);
    EXPECT_EQ(Logged(214), 7);
    // An operation that is no integer is the check.
    EXPECT_EQ(Call("TIS_PME", Args({uivalue::Text(L"1"), uivalue::Text(L"https://example.org/a")})), "1");
    EXPECT_EQ(shared_->itemList.count, 0);
}

// A link becomes an item only on an item playlist, as seen under the lock;
// the page hears of it after the lock is released, and the engine is asked
// to play when the list was empty.
TEST_F(PmEdit, ALinkIsAddedOnlyToAnItemPlaylistAndReportedWithNoLockHeld) {
    const std::wstring link = L"https://example.org/media/my_clip.mp4";
    const std::wstring tooLong = L"https://example.org/" + std::wstring(2100, L'a') + L".mp4";
    struct Case {
        const char* what;
        uint8_t type;
        int items;
        bool viaDrop;
        std::wstring text;
        bool added;
    } cases[] = {
        {"empty item playlist", PLT_ITEMS, 0, false, link, true},
        {"item playlist with items", PLT_ITEMS, 3, false, link, true},
        {"dropped onto an empty item playlist", PLT_ITEMS, 0, true, link, true},
        {"dropped onto an item playlist with items", PLT_ITEMS, 2, true, link, true},
        {"folder playlist", PLT_FOLDER, 2, false, link, false},
        {"dropped onto a folder tree", PLT_TREE, 0, true, link, false},
        {"a link too long to keep", PLT_ITEMS, 0, false, tooLong, false},
        {"a dropped path, no link", PLT_ITEMS, 0, true, L"C:\\clips\\a.mp4", false},
    };
    Start(PLT_ITEMS, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(c.type, c.items);
        shared_->playlistState = c.items ? 2 : 0;
        shared_->playlistDirty = 0;
        engine_.WatchLockWord(&shared_->storeLock);
        const std::string answer =
            c.viaDrop ? Drop(0, uivalue::Text(c.text.c_str())) : Pme(2, uivalue::Text(c.text.c_str()));
        EXPECT_EQ(engine_.WatchedCalls(), 0) << "no page function under a store hold";
        EXPECT_EQ(answer, "undefined");
        EXPECT_EQ(shared_->itemList.count, c.items + (c.added ? 1 : 0));
        EXPECT_EQ(CallsOf(page::kItemsAdded), c.added ? std::vector<std::string>{"nc_ItemsAdded(1)"}
                                                      : std::vector<std::string>{});
        const bool playFirst = c.added && c.items == 0;
        EXPECT_EQ(TakeAll(MSG_ENG_PLAY_FIRST).size(), playFirst ? 1u : 0u);
        EXPECT_EQ(shared_->playlistState, playFirst ? 2 : c.items ? 2 : 0);
        EXPECT_EQ(shared_->playlistDirty, c.added ? 1 : 0);
        if (c.added) {
            EXPECT_EQ(Paths().back(), link);
            EXPECT_EQ(Ids().back(), c.items + 1);
        }
        EXPECT_EQ(shared_->storeLock, 0);
    }
    EXPECT_EQ(Logged(197), 4);
    EXPECT_EQ(Logged(215), 4);
}

TEST_F(PmEdit, RemovingOneItemAnswersTheItemThatTakesItsPlace) {
    Start(PLT_ITEMS, 4);
    struct Case {
        const char* what;
        UIValue id;
        const char* answer;
        std::vector<int32_t> left;
    } cases[] = {
        {"an id that is no integer", uivalue::Text(L"2"), "undefined", {1, 2, 3, 4}},
        {"a number with a fraction", uivalue::Float(2.0), "undefined", {1, 2, 3, 4}},
        {"an inner item", uivalue::Int(2), "3", {1, 3, 4}},
        {"the last item", uivalue::Int(4), "3", {1, 3}},
        {"an id the list does not have", uivalue::Int(99), "1", {1, 3}},
        {"the first item", uivalue::Int(1), "3", {3}},
        {"the only item", uivalue::Int(3), "0", {}},
        {"on the emptied list", uivalue::Int(3), "0", {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        shared_->playlistDirty = 0;
        shared_->shuffleValid = 1;
        EXPECT_EQ(Pme(4, c.id), c.answer);
        EXPECT_EQ(Ids(), c.left);
        const bool asked = std::string(c.answer) != "undefined";
        EXPECT_EQ(shared_->playlistDirty, asked ? 1 : 0);
        EXPECT_EQ(shared_->shuffleValid, asked ? 0 : 1);
    }
    EXPECT_EQ(Logged(216), 8);
    EXPECT_EQ(Logged(pm::kEvNote, "pme4!id"), 2);
    EXPECT_TRUE(CallsOf(page::kItemsAdded).empty());
    EXPECT_EQ(engine_.CallCount(pageWindow_), 0) << "removing calls no page function";
}

TEST_F(PmEdit, RemovingTheMarkedItemsAnswersTheCountLeft) {
    Start(PLT_ITEMS, 5);
    shared_->playlistDirty = 0;
    EXPECT_EQ(Pme(5, uivalue::Int(0)), "5") << "none marked";
    EXPECT_EQ(shared_->playlistDirty, 1) << "marked dirty all the same";
    Mark({1, 3, 5});
    shared_->shuffleValid = 1;
    EXPECT_EQ(Pme(5, uivalue::Empty()), "2");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(shared_->shuffleValid, 0);
    EXPECT_EQ(Logged(217), 2);
    EXPECT_EQ(engine_.CallCount(pageWindow_), 0);
}

TEST_F(PmEdit, MovingTheMarkedRowsAStep) {
    struct Case {
        const char* what;
        int items;
        std::initializer_list<int32_t> marked;
        UIValue direction;
        std::vector<int32_t> order;
        bool dirty;
    } cases[] = {
        {"up, the first two marked", 4, {1, 2}, uivalue::Int(-1), {1, 2, 3, 4}, true},
        {"down, rows 1 and 2 of four", 4, {2, 3}, uivalue::Int(1), {1, 4, 2, 3}, true},
        {"up, a block in the middle", 5, {3, 4}, uivalue::Int(-2), {1, 3, 4, 2, 5}, true},
        {"no integer goes down", 3, {1}, uivalue::Text(L"up"), {2, 1, 3}, true},
        {"one item", 1, {1}, uivalue::Int(1), {1}, false},
        {"no item", 0, {}, uivalue::Int(-1), {}, false},
    };
    Start(PLT_ITEMS, 0);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(PLT_ITEMS, c.items);
        Mark(c.marked);
        shared_->playlistDirty = 0;
        EXPECT_EQ(Pme(6, c.direction), "undefined");
        EXPECT_EQ(Ids(), c.order);
        EXPECT_EQ(shared_->playlistDirty, c.dirty ? 1 : 0);
        EXPECT_EQ(shared_->storeLock, 0) << "the lock is left free";
    }
}

TEST_F(PmEdit, OperationsOutsideTheTableAnswerUndefinedAndRecordNothing) {
    Start(PLT_ITEMS, 2);
    for (int32_t op : {3, 9, -1, 1000}) EXPECT_EQ(Pme(op, uivalue::Int(1)), "undefined") << op;
    for (int code = 213; code <= 220; ++code) EXPECT_EQ(Logged(code), 0) << code;
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2}));
}

// Two folders, a zipped folder with its extension in upper case and a text
// file give two sorted folders, one zipped folder and one file. A folder is
// told by the disk (whatever its name; a path that cannot be read is none),
// a zipped folder by its name; texts too long and elements that are no text
// are left out.
TEST_F(PmEdit, DroppedPathsAreSortedByKindAndNameAndBadElementsLeftOut) {
    Start(PLT_ITEMS, 0);
    const std::wstring base = dir_.path();
    for (const wchar_t* f : {L"\\Winter", L"\\autumn"}) CreateDirectoryW((base + f).c_str(), nullptr);
    std::ofstream((base + L"\\Photos.ZIP").c_str()) << "z";
    std::ofstream((base + L"\\notes.txt").c_str()) << "t";
    CreateDirectoryW((base + L"\\old.ZIP").c_str(), nullptr);
    const std::wstring longest(32766, L'n');
    UIValue drop = Array({uivalue::Text((base + L"\\Winter").c_str()), uivalue::Int(7),
                          uivalue::Text((base + L"\\notes.txt").c_str()), uivalue::Text((base + L"\\Photos.ZIP").c_str()),
                          uivalue::Text(std::wstring(32767, L'x').c_str()), uivalue::Bool(true),
                          uivalue::Text(longest.c_str()), uivalue::Text((base + L"\\autumn").c_str()),
                          uivalue::Text((base + L"\\old.ZIP").c_str()), uivalue::Text((base + L"\\gone").c_str()),
                          uivalue::Text((base + L"\\missing.Zip").c_str()),
                          uivalue::Text((base + L"\\gone.zip.txt").c_str())});
    DroppedPaths kinds = pm_->ParseDroppedPaths(drop);
    uivalue::Clear(drop);
    auto texts = [](const PathList* l) {
        std::vector<std::wstring> out;
        for (const PathNode* n = l ? l->first : nullptr; n; n = n->next) out.push_back(n->text);
        return out;
    };
    EXPECT_EQ(texts(kinds.folders),
              (std::vector<std::wstring>{base + L"\\autumn", base + L"\\old.ZIP", base + L"\\Winter"}));
    EXPECT_EQ(texts(kinds.zips), (std::vector<std::wstring>{base + L"\\missing.Zip", base + L"\\Photos.ZIP"}));
    EXPECT_EQ(texts(kinds.files), (std::vector<std::wstring>{base + L"\\gone", base + L"\\gone.zip.txt",
                                                            base + L"\\notes.txt", longest}))
        << "32,766 units are a path still";
    EXPECT_EQ(Logged(pm::kEvNote, "drop!3"), 1);

    // Anything but an array gives nothing.
    for (UIValue v : {uivalue::Text((base + L"\\Winter").c_str()), uivalue::Int(1), uivalue::Empty()}) {
        DroppedPaths none = pm_->ParseDroppedPaths(v);
        EXPECT_TRUE(none.empty());
        uivalue::Clear(v);
    }
}

// Dropped files and folders on an item playlist go to the own thread as a
// job with every media kind and come back as items; on any other type
// nothing is posted.
TEST_F(PmEdit, PathsDroppedOnAnItemPlaylistBecomeItems) {
    const std::wstring folder = dir_.File(L"clips");
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* f : {L"\\b.mp4", L"\\a.jpg", L"\\c.mp3", L"\\readme.txt"})
        std::ofstream((folder + f).c_str()) << "x";
    Start(PLT_ITEMS, 1);
    JobsMayRun();
    const std::string answer = Drop(2, Array({uivalue::Text(folder.c_str()), uivalue::Text(L"D:\\far\\x.mkv"),
                                              uivalue::Text(L"D:\\far\\list.txt")}));
    EXPECT_EQ(answer, "true");
    ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kItemsAdded).empty(); }));
    EXPECT_EQ(CallsOf(page::kItemsAdded), (std::vector<std::string>{"nc_ItemsAdded(4)"}));
    const std::vector<std::wstring> paths = Paths();
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths.back(), L"D:\\far\\x.mkv");
    EXPECT_EQ(shared_->entryList.count, 1) << "the folder is an entry of the playlist";
    EXPECT_TRUE(TakeAll(MSG_ENG_PLAY_FIRST).empty()) << "the list had an item";

    // Nothing is posted for a list with no path, a text that is no list, or
    // a playlist of another type: the next drop's job, run after any job
    // posted before it, is the second job that began.
    EXPECT_EQ(Drop(2, Array({uivalue::Int(3), uivalue::Bool(true)})), "undefined");
    EXPECT_EQ(Drop(2, uivalue::Text(L"D:\\far\\y.mkv")), "undefined");
    shared_->playlistHeader.type = PLT_FOLDER;
    EXPECT_EQ(Drop(2, Array({uivalue::Text(L"D:\\far\\z.mkv")})), "undefined");
    shared_->playlistHeader.type = PLT_ITEMS;
    EXPECT_EQ(Drop(2, Array({uivalue::Text(L"D:\\far\\w.mkv")})), "true");
    ASSERT_TRUE(PumpUntil([&] { return CallsOf(page::kItemsAdded).size() == 2; }));
    EXPECT_EQ(CallsOf(page::kItemsAdded)[1], "nc_ItemsAdded(1)");
    EXPECT_EQ(Logged(149), 2);
    EXPECT_EQ(Paths().back(), L"D:\\far\\w.mkv");
    EXPECT_EQ(Logged(197), 5);
}

// Dropped folders on a folder tree become its root folders; files and zipped
// folders are let go, and other playlist types take nothing.
TEST_F(PmEdit, FoldersDroppedOnAFolderTreeBecomeRootFolders) {
    const std::wstring folder = dir_.File(L"tree");
    CreateDirectoryW(folder.c_str(), nullptr);
    std::ofstream((folder + L"\\a.mp4").c_str()) << "x";
    Start(PLT_TREE, 0);
    JobsMayRun();
    EXPECT_EQ(Drop(3, Array({uivalue::Text(L"D:\\x.mp4"), uivalue::Text(L"D:\\y.zip")})), "undefined")
        << "only files";
    EXPECT_EQ(Drop(3, Array({uivalue::Text(folder.c_str()), uivalue::Text(L"D:\\x.mp4")})), "true");
    std::vector<MSG> posted;
    ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kTreeChanged).empty(); }, &posted));
    EXPECT_EQ(shared_->rootFolderList.count, 1);
    {
        storelock::SharedGuard hold(shared_);
        StoreItem* root = engineStore_.ListAt(&shared_->rootFolderList, 0, nullptr);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(std::wstring(engineStore_.GetString(root->text)), folder);
    }
    EXPECT_EQ(Logged(151), 1) << "the drop of files posted no job";
    // An item playlist takes no root folders: the next tree drop's job is
    // the second that began.
    shared_->playlistHeader.type = PLT_ITEMS;
    EXPECT_EQ(Drop(3, Array({uivalue::Text(folder.c_str())})), "undefined");
    shared_->playlistHeader.type = PLT_TREE;
    engine_.ClearCalls(pageWindow_);
    EXPECT_EQ(Drop(3, Array({uivalue::Text(folder.c_str())})), "true");
    ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kTreeChanged).empty(); }, &posted));
    EXPECT_EQ(Logged(151), 2);
    EXPECT_EQ(shared_->rootFolderList.count, 2);
}

// The pick through the editing call: the dialog for an item playlist, its
// pick added by the own thread; no dialog, and false, for a folder playlist.
TEST_F(PmEdit, APickThroughTheEditingCallAddsWhatTheDialogPicked) {
    const std::wstring clip = dir_.File(L"\u5915\u65e5.mp4");
    std::ofstream(clip.c_str()) << "x";
    Start(PLT_ITEMS, 2);
    JobsMayRun();
    fake::Script script;
    script.steps = {fake::Select({fake::Path(clip)}), fake::Click()};
    {
        fake::Installed installed(&script);
        EXPECT_EQ(Pme(0, uivalue::Empty()), "true");
    }
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(script.shownOver, pageWindow_);
    ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kItemsAdded).empty(); }));
    EXPECT_EQ(CallsOf(page::kItemsAdded), (std::vector<std::string>{"nc_ItemsAdded(1)"}));
    EXPECT_EQ(Paths().back(), clip);
    EXPECT_EQ(Logged(213), 1);

    shared_->playlistHeader.type = PLT_FOLDER;
    fake::Script none;
    {
        fake::Installed installed(&none);
        EXPECT_EQ(Pme(0, uivalue::Empty()), "false");
    }
    EXPECT_EQ(none.created, 0) << "no dialog for a folder playlist";
    EXPECT_EQ(Logged(213), 2);
}

// Selecting an item: the one asked for, or the first when the list has no
// such item (a value that is no integer asks for item 1). It becomes the
// current item and is marked under the read hold; the engine goes to it
// while a player runs; the page marks its row once the hold is released.
TEST_F(PmEdit, SelectingAnItemMakesItCurrentMarkedAndShown) {
    struct Case {
        const char* what;
        int items;
        UIValue value;
        int32_t playerStatus;
        int32_t chosen;  // 0: none (an empty list)
    } cases[] = {
        {"an item of the list, playing", 5, uivalue::Int(4), 2, 4},
        {"an item of the list, nothing playing", 5, uivalue::Int(2), 0, 2},
        {"an id the list does not have", 5, uivalue::Int(42), 2, 1},
        {"no integer", 5, uivalue::Text(L"4"), 2, 1},
        {"the last item, paused", 5, uivalue::Int(5), 4, 5},
        {"an empty list, nothing playing", 0, uivalue::Int(3), 0, 0},
    };
    Start(PLT_ITEMS, 0);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(PLT_ITEMS, c.items);
        shared_->playerStatus = c.playerStatus;
        shared_->playlistState = c.items ? 2 : 1;
        TakeAll(MSG_ENG_GOTO_ITEM);
        engine_.WatchLockWord(&shared_->storeLock);
        EXPECT_EQ(Pme(7, c.value), "undefined");
        EXPECT_EQ(engine_.WatchedCalls(), 0) << "no page function under a store hold";
        EXPECT_EQ(shared_->currentItemId, c.chosen);
        EXPECT_EQ(Marked(), c.chosen ? std::vector<int32_t>{c.chosen} : std::vector<int32_t>{});
        const std::vector<MSG> goTos = TakeAll(MSG_ENG_GOTO_ITEM);
        if (c.playerStatus != 0) {
            ASSERT_EQ(goTos.size(), 1u);
            EXPECT_EQ(goTos[0].wParam, static_cast<WPARAM>(c.chosen));
        } else {
            EXPECT_TRUE(goTos.empty());
        }
        EXPECT_EQ(shared_->playlistState, c.items ? 2 : 0) << "an empty list says so";
        EXPECT_EQ(PageCalls(), c.chosen ? std::vector<std::string>{std::string(page::kListCurrent) + "(" +
                                                                   std::to_string(c.chosen) + "," +
                                                                   std::to_string(c.chosen - 1) + ",true)"}
                                        : std::vector<std::string>{});
        EXPECT_EQ(shared_->storeLock, 0);
    }
    EXPECT_EQ(Logged(219), 6);
}

// After a removal the selection goes to the first of the neighbours the
// editing operation kept (after the current item, after that, before it,
// before that) that is still in the list, else to the first item; an
// emptied list selects nothing.
TEST_F(PmEdit, SelectingAfterARemovalTakesTheFirstNeighbourLeft) {
    struct Case {
        const char* what;
        std::initializer_list<int32_t> removed;
        int32_t chosen;
    } cases[] = {
        {"the current item removed: the one after it", {3}, 4},
        {"the current item and its successors removed: the one before it", {3, 4, 5}, 2},
        {"all but the one before it", {3, 4, 5, 2}, 1},
        {"all four neighbours gone: the first item", {1, 2, 3, 4, 5}, 6},
        {"the neighbours left, the current one kept", {4, 5}, 2},
        {"everything removed", {1, 2, 3, 4, 5, 6}, 0},
    };
    Start(PLT_ITEMS, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(PLT_ITEMS, 6);
        {
            storelock::ExclusiveGuard hold(shared_);
            engineLib_.SetCurrentItem(3);
        }
        shared_->playerStatus = 2;
        ASSERT_EQ(Call("TIS_PMC", Args({uivalue::Int(5), uivalue::Int(1), uivalue::Int(0)})), "0");
        ASSERT_EQ(std::vector<int32_t>(pm_->neighbourIds(), pm_->neighbourIds() + 4),
                  (std::vector<int32_t>{4, 5, 2, 1}));
        Mark(c.removed);
        Pme(5, uivalue::Int(0));
        TakeAll(MSG_ENG_GOTO_ITEM);
        engine_.ClearCalls(pageWindow_);
        engine_.WatchLockWord(&shared_->storeLock);
        EXPECT_EQ(Pme(8, uivalue::Int(77)), "undefined") << "the value is not looked at";
        EXPECT_EQ(engine_.WatchedCalls(), 0);
        EXPECT_EQ(shared_->currentItemId, c.chosen);
        EXPECT_EQ(Marked(), c.chosen ? std::vector<int32_t>{c.chosen} : std::vector<int32_t>{});
        const std::vector<MSG> goTos = TakeAll(MSG_ENG_GOTO_ITEM);
        ASSERT_EQ(goTos.size(), 1u) << "a player runs: the engine is told";
        EXPECT_EQ(goTos[0].wParam, static_cast<WPARAM>(c.chosen));
        const std::vector<int32_t> ids = Ids();
        const auto at = std::find(ids.begin(), ids.end(), c.chosen);
        EXPECT_EQ(CallsOf(page::kListCurrent),
                  c.chosen ? std::vector<std::string>{std::string(page::kListCurrent) + "(" + std::to_string(c.chosen) +
                                                      "," + std::to_string(at - ids.begin()) + ",true)"}
                           : std::vector<std::string>{});
        Call("TIS_PMC", Args({uivalue::Int(5), uivalue::Int(0), uivalue::Int(0)}));
    }
    EXPECT_EQ(Logged(220), 6);
    // With nothing playing, an emptied list is told empty and the engine is
    // not asked to go anywhere.
    Reset(PLT_ITEMS, 1);
    shared_->playerStatus = 0;
    shared_->playlistState = 2;
    Mark({1});
    Pme(5, uivalue::Int(0));
    EXPECT_EQ(Pme(8, uivalue::Int(0)), "undefined");
    EXPECT_TRUE(TakeAll(MSG_ENG_GOTO_ITEM).empty());
    EXPECT_EQ(shared_->playlistState, 0);
}

}  // namespace
