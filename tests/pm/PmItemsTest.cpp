// The current playlist's items as the page reaches them: rows pulled by
// position, the item to play, the marks and what the next item menu is for.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "ItemRows.h"
#include "PmFixture.h"
#include "StandInCaller.h"

namespace {

using pmtest::PM;

// The literal strings in the row test are UTF-8 bytes, while titles and paths go into the store as
// wide strings, so expected answers must be spelled in UTF-8.
std::vector<UIValue> Args(std::initializer_list<UIValue> values) { return std::vector<UIValue>(values); }
std::string Quoted(const char* utf8) { return std::string("\"") + utf8 + "\""; }

// One row for Refill: source and media become the two mediaKind bytes, path the item's text and
// title its text2. It has no id, as Refill numbers items by their place. The pointers are
// borrowed, so the strings must live until Refill has run.
struct NewItem {
    uint8_t source, media;
    const wchar_t* path;
    const wchar_t* title;
    uint8_t flags = 0;
    int32_t parentEntry = 0;
};

// Tests set up the store directly under its exclusive lock, then go through the script calls by
// way of Pmc, Pms and Call, and check the store, the log, the page's calls and the posted
// messages.
class PmItems : public PM {
protected:
    // An item playlist of these items, ids 1..n, current `current`.
    void StartWith(const std::vector<NewItem>& items, int32_t current = 1) {
        // The playlist is made current with no items of its own and filled by Refill before the
        // manager starts, so the start already finds the test's items and current id.
        playlist_ = AddPlaylist(L"A", PLT_ITEMS);
        MakeCurrent(playlist_, PLT_ITEMS, 0);
        Refill(items, current);
        StartManager();
        // Starting leaves a select message and page calls behind. They are dropped here so that a
        // test can compare whole lists of messages and calls with just what it caused.
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
        engine_.ClearCalls(pageWindow_);
        // The start marked the current item, as after every load.
        ClearMarks();
    }
    void ClearMarks() {
        storelock::ExclusiveGuard hold(shared_);
        for (int i = 0; i < shared_->itemList.count; ++i)
            if (StoreItem* it = engineStore_.ListAt(&shared_->itemList, i, nullptr)) it->item.mark = 0;
    }
    // The list's items replaced by these, as the engine would load them.
    void Refill(const std::vector<NewItem>& items, int32_t current = 1) {
        // The list is emptied, refilled and given its current item under one hold, so no other
        // thread that takes the lock can see it half built.
        storelock::ExclusiveGuard hold(shared_);
        engineLib_.ClearList(&shared_->itemList);
        int32_t id = 0;
        for (const NewItem& item : items) {
            int32_t index = -1;
            StoreItem* it = engineStore_.AllocItem(&index);
            // Ids restart at 1 on each refill, so the item at position p has id p + 1. Many
            // expectations below count on that.
            it->id = ++id;
            it->text = engineStore_.AddString(item.path);
            it->text2 = engineStore_.AddString(item.title);
            it->item.mediaKind[0] = item.source;
            it->item.mediaKind[1] = item.media;
            it->item.flags = item.flags;
            it->item.parentEntry = item.parentEntry;
            // Gives items recognisable settings: item 2 holds 32 to 47. The cast wraps, so item 16
            // starts again at 0 and long lists repeat the pattern every 16 items.
            for (int b = 0; b < 16; ++b) it->item.settings[b] = static_cast<uint8_t>(id * 16 + b);
            engineStore_.ListAppend(&shared_->itemList, it, index);
        }
        shared_->lastItemId = id;
        // Comes after the appends, when the list holds the item it names. With an empty list the
        // default of 1 names nothing, and the test of the empty list expects a current id of 0.
        engineLib_.SetCurrentItem(current);
    }
    static std::vector<NewItem> Videos(int count) {
        // Static because the returned items point into these strings after the function has
        // returned. A later call for more rows can move the strings, so use one result up before
        // asking for a longer one.
        static std::vector<std::wstring> names;
        while (static_cast<int>(names.size()) < count) names.push_back(L"#" + std::to_wstring(names.size()));
        std::vector<NewItem> items;
        for (int i = 0; i < count; ++i) items.push_back({SRC_FILE, MEDIA_VIDEO, L"C:\\v\\a.mp4", names[i].c_str()});
        return items;
    }
    // The caller's text tables, for the whole test.
    void Texts(const char* ini) {
        // Held by the fixture so that the tables outlive this function. The tests that need a text
        // call this before they start the manager.
        tables_.reset(new tb::CallerTextTables(ini, ""));
        tables_->InstallInto(instance());
    }
    void StartWithVideos(int count, int32_t current = 1) { StartWith(Videos(count), current); }
    // Adds marks to those already set and clears none. Each id must be in the list, as the found
    // item is used without a check. It takes the lock itself, so don't call it under a hold.
    void Mark(std::initializer_list<int32_t> ids) {
        storelock::ExclusiveGuard hold(shared_);
        for (int32_t id : ids) engineLib_.FindItem(id)->item.mark = 1;
    }
    // Counts the records so far, including those of earlier steps, so tests take the number before
    // a call and compare it afterwards.
    int Logged(int code) { return static_cast<int>(Records(pm::kLogSource, code).size()); }
    // The operations, as the tests below show them: 0 counts the marked items, 1 marks by id, 2
    // marks by position, 3 marks all or none, 4 clears the first mark, 5 begins or ends editing, 6
    // gives the first marked id.
    std::string Pmc(int op, int a = 0, int b = 0) {
        return Call("TIS_PMC", Args({uivalue::Int(op), uivalue::Int(a), uivalue::Int(b)}));
    }
    // Mode 0 takes an item id as its value, 1 and 2 go to the previous and next item, and 3 moves
    // by that many rows, negative for back.
    std::string Pms(int mode, int value) { return Call("TIS_PMS", Args({uivalue::Int(mode), uivalue::Int(value)})); }
    // The ids of the engine's go-to messages waiting for this thread.
    std::vector<WPARAM> GoTos() {
        std::vector<WPARAM> out;
        // The messages are taken off the queue, so a second call returns just what was posted
        // since the first.
        for (const MSG& m : TakeAll(MSG_ENG_GOTO_ITEM)) out.push_back(m.wParam);
        return out;
    }
    int32_t playlist_ = 0;
    std::unique_ptr<tb::CallerTextTables> tables_;
};

// ---- the view

// Each load: the current item marked, event 206, and a view of the next
// generation, which the page's thumbnail labels carry.
TEST_F(PmItems, ALoadMarksTheCurrentItemAndShowsTheViewOfANewGeneration) {
    StartWithVideos(4, 2);
    // The list grows from 4 items to 6 and the current id moves from 2 to 5 without the manager
    // being told, so the view has to come from the store as it is at the load.
    Refill(Videos(6), 5);
    shared_->viewOption = 3;
    shared_->viewState.pageValue1 = 1;
    const int before = Logged(206);
    for (int load = 1; load <= 2; ++load) {
        engine_.ClearCalls(pageWindow_);
        // SendMessageW returns once the window has handled the message, so the results can be
        // checked at once. The view call then carries 6 items, current id 5, option 3, page value
        // 1 and the generation, 2 on the first round and 3 on the second.
        SendMessageW(ui_->hwnd, MSG_UI_PLAYLIST_LOADED, 0, 0);
        EXPECT_EQ(Marked(), (std::vector<int32_t>{5}));
        EXPECT_EQ(Logged(206), before + load);
        // The start showed generation 1.
        EXPECT_EQ(CallsOf(page::kListView),
                  (std::vector<std::string>{std::string(page::kListView) + "(1,6,5,3,1," + std::to_string(1 + load) + ")"}));
    }
}

// ---- rows

TEST_F(PmItems, RowsCarryTheTitleTheClassWithTheMarkAndTheId) {
    StartWith({
        {SRC_FILE, MEDIA_VIDEO, L"C:\\v\\a.mp4", L"\u590F\u306E\u65C5"},
        {SRC_URL, MEDIA_WEB_LIST, L"https://video.invalid/playlist?list=1", L"list"},
        {SRC_FILE, MEDIA_IMAGE, L"C:\\v\\b.jpg", L"b"},
        {SRC_FILE, MEDIA_GIF, L"C:\\v\\c.gif", L"c"},
        {SRC_FILE, MEDIA_ANIMATION, L"C:\\v\\d.webp", L"d"},
        {SRC_URL, MEDIA_WEB_VIDEO, L"https://video.invalid/watch?v=1", L"w"},
        {SRC_URL, MEDIA_WEB_VIDEO_IN_LIST, L"https://video.invalid/watch?v=2&list=1", L"wl"},
        {SRC_FILE, MEDIA_AUDIO, L"C:\\v\\e.mp3", L"e"},
        {SRC_URL, MEDIA_VIDEO, L"https://files.invalid/f.mp4", L"f"},
        {SRC_FILE, 0, L"C:\\v\\g.txt", L"g"},
    });
    // A mark adds 256 to the class: the first row, a video of class 1, reads 257. The class
    // follows the media and not the source, as the video from a URL in row 8 is also class 1.
    Mark({1});
    // Both calls give the same three facts in opposite order. They differ where there is no row:
    // one answers undefined, the other a row with id -1, class 0 and an empty title.
    struct Case {
        int position;
        const char* row;  // "TIS_GetPLItem"
        const char* ti;   // "TIS_GetTI"
    } const cases[] = {
        {0, "[\"\xE5\xA4\x8F\xE3\x81\xAE\xE6\x97\x85\",257,1]", "[1,257,\"\xE5\xA4\x8F\xE3\x81\xAE\xE6\x97\x85\"]"},
        {1, "[\"list\",5,2]", "[2,5,\"list\"]"},
        {2, "[\"b\",2,3]", "[3,2,\"b\"]"},
        {3, "[\"c\",2,4]", "[4,2,\"c\"]"},
        {4, "[\"d\",2,5]", "[5,2,\"d\"]"},
        {5, "[\"w\",4,6]", "[6,4,\"w\"]"},
        {6, "[\"wl\",4,7]", "[7,4,\"wl\"]"},
        {7, "[\"e\",3,8]", "[8,3,\"e\"]"},
        {8, "[\"f\",1,9]", "[9,1,\"f\"]"},
        {9, "[\"g\",0,10]", "[10,0,\"g\"]"},
        {10, "undefined", "[-1,0,\"\"]"},
        {-1, "undefined", "[-1,0,\"\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const int before199 = Logged(199), before200 = Logged(200);
        EXPECT_EQ(Call("TIS_GetPLItem", Args({uivalue::Int(c.position)})), c.row);
        EXPECT_EQ(Logged(199), before199 + 1);
        // A position without a row logs event 200 on top of the 199 that each of these pulls logs.
        EXPECT_EQ(Logged(200), before200 + (std::string(c.row) == "undefined" ? 1 : 0));
        EXPECT_EQ(Call("TIS_GetTI", Args({uivalue::Int(c.position)})), c.ti);
        EXPECT_EQ(Logged(199), before199 + 1) << "the second pull records nothing";
    }
    // A position that is no integer counts as 1.
    EXPECT_EQ(Call("TIS_GetPLItem", Args({uivalue::Text(L"x")})), "[\"list\",5,2]");
    // Cutting 0.5 down to 0 would give the first row. The second row comes back, so a fraction is
    // treated like text.
    EXPECT_EQ(Call("TIS_GetTI", Args({uivalue::Float(0.5)})), "[2,5,\"list\"]");
}

// The page pulls its rows in order: each row costs a step along the chain,
// not a walk from the head, and what it gets is always the list's own
// order, also after the list changed between two pulls.
TEST_F(PmItems, RowsPulledInOrderWalkOnFromTheLastOne) {
    const int n = 3000;
    StartWithVideos(n);
    for (int p = 0; p < n; ++p)
        ASSERT_EQ(Call("TIS_GetTI", Args({uivalue::Int(p)})), "[" + std::to_string(p + 1) + ",1,\"#" + std::to_string(p) + "\"]");
    // The first row costs no step and each later one a single step, which makes 2,999 for 3,000
    // rows. Starting from the head, row p costs p steps, and 0 + 1 + ... + 2,999 is 4,498,500.
    EXPECT_EQ(pm_->rowSteps(), static_cast<uint64_t>(n - 1)) << "a walk from the head per row takes 4,498,500";
    // Another writer of this process moves row 10 to 2,000 (ends and count
    // stay); the row at 1,500 is now the next one's.
    {
        storelock::ExclusiveGuard hold(shared_);
        // Id 11 leaves position 10 and rows 11 to 2,000 each move up one, so position 1,499 now
        // holds id 1,501. A remembered place checked only against the list's ends and count would
        // still look valid and give the old row.
        const int32_t index = engineStore_.ListRemoveAt(&shared_->itemList, 10);
        engineStore_.ListInsertAt(&shared_->itemList, 2000, engineStore_.GetItem(index), index);
    }
    ASSERT_EQ(Call("TIS_GetTI", Args({uivalue::Int(1499)})), "[1501,1,\"#1500\"]");
    EXPECT_EQ(Call("TIS_GetTI", Args({uivalue::Int(1500)})), "[1502,1,\"#1501\"]");
    EXPECT_EQ(Call("TIS_GetTI", Args({uivalue::Int(2000)})), "[11,1,\"#10\"]");
    // A mark by position goes through the same place.
    Pmc(2, 2001, 1);
    // Position 2,001 lies behind the place where id 11 went in, so its item is back where it was
    // and still has id 2,002.
    EXPECT_EQ(Marked(), (std::vector<int32_t>{2002}));
}

// ---- the item to play

TEST_F(PmItems, PlayingAnItemByItsIdTellsTheEngineAndNothingElse) {
    StartWithVideos(5, 2);
    EXPECT_EQ(Pms(0, 4), "undefined");
    EXPECT_EQ(shared_->currentItemId, 4);
    EXPECT_EQ(shared_->previousItemId, 3);
    EXPECT_EQ(shared_->nextItemId, 5);
    EXPECT_EQ(GoTos(), (std::vector<WPARAM>{4}));
    // Playing by id differs here from the steps tested next, which do call the page themselves.
    EXPECT_TRUE(PageCalls().empty()) << "the page hears of it when the engine moves";
    EXPECT_EQ(Logged(202), 1);
    // An id the list does not hold changes nothing and tells nobody.
    EXPECT_EQ(Pms(0, 77), "undefined");
    EXPECT_EQ(shared_->currentItemId, 4);
    EXPECT_EQ(shared_->previousItemId, 3);
    EXPECT_EQ(shared_->nextItemId, 5);
    EXPECT_TRUE(GoTos().empty());
}

TEST_F(PmItems, StepsSelectMarkAndShowTheItemTheyGoTo) {
    struct Case {
        const char* what;
        int32_t current;
        int mode, value;
        int32_t goes;  // 0: nowhere
        int event;
    } const cases[] = {
        {"previous of the first is the last", 1, 1, 0, 5, 203},
        {"previous", 4, 1, 0, 3, 203},
        {"next of the last is the first", 5, 2, 0, 1, 204},
        {"next", 2, 2, 0, 3, 204},
        {"1,000 rows on is the last", 2, 3, 1000, 5, 0},
        {"1,000 rows back is the first", 4, 3, -1000, 1, 0},
        {"two rows on", 2, 3, 2, 4, 0},
        {"another mode", 2, 7, 0, 0, 0},
    };
    StartWithVideos(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Sets the starting item straight in the store, so a case does not depend on where the
            // one before it went.
            storelock::ExclusiveGuard hold(shared_);
            engineLib_.SetCurrentItem(c.current);
        }
        // These come on top of the mark left by the case before, so a step passes only if it
        // clears every mark except that of the item it goes to.
        Mark({1, 2, 3});
        engine_.ClearCalls(pageWindow_);
        const int before = c.event ? Logged(c.event) : 0;
        EXPECT_EQ(Pms(c.mode, c.value), "undefined");
        if (!c.goes) {
            EXPECT_EQ(shared_->currentItemId, c.current);
            EXPECT_TRUE(GoTos().empty());
            EXPECT_TRUE(PageCalls().empty());
            continue;
        }
        EXPECT_EQ(shared_->currentItemId, c.goes);
        EXPECT_EQ(Marked(), (std::vector<int32_t>{c.goes})) << "the one mark is on it";
        // The page gets both the id and the position, which is the id less one in this list: going
        // to item 5 gives "5,4,true".
        EXPECT_EQ(PageCalls(), (std::vector<std::string>{std::string(page::kListCurrent) + "(" +
                                                         std::to_string(c.goes) + "," + std::to_string(c.goes - 1) +
                                                         ",true)"}));
        EXPECT_EQ(GoTos(), (std::vector<WPARAM>{static_cast<WPARAM>(c.goes)}));
        if (c.event) EXPECT_EQ(Logged(c.event), before + 1);
    }
}

TEST_F(PmItems, NothingIsPlayedFromAnEmptyList) {
    StartWith({});
    for (int mode = 0; mode < 4; ++mode) EXPECT_EQ(Pms(mode, 1), "undefined") << mode;
    EXPECT_TRUE(GoTos().empty());
    EXPECT_TRUE(PageCalls().empty());
    EXPECT_EQ(shared_->currentItemId, 0);
}

// ---- marks

// A walk of the list waits for a writer of another thread: what it reads is
// the list as the writer left it, never one half-changed. The writer holds
// the lock a while before it changes the list, so a walk that did not wait
// would read the list from before.
TEST_F(PmItems, WalksOfTheListWaitForAWriter) {
    StartWithVideos(5, 1);
    std::string answer;
    // `change` runs on the writer's thread, `walk` on the test's own, and `check` after both are
    // done. The cases share one list, so the second one runs without item 4.
    struct Case {
        const char* what;
        std::function<void()> change;  // under the writer's hold
        std::function<void()> walk;
        std::function<void()> check;
    } const cases[] = {
        {"an item to play that the writer removes", [&] { engineLib_.RemoveItem(4); }, [&] { answer = Pms(0, 4); },
         [&] {
             EXPECT_TRUE(GoTos().empty());
             EXPECT_EQ(shared_->currentItemId, 1);
         }},
        {"marks the writer sets", [&] {
             // Marks are set by hand because the writer already holds the lock that Mark would
             // take.
             for (int32_t id : {2, 3, 5}) engineLib_.FindItem(id)->item.mark = 1;
         },
         [&] { answer = Pmc(0); }, [&] { EXPECT_EQ(answer, "3"); }},
    };
    // The writer's hold is one of this process: the watch of page calls
    // under a hold would count the call's own values.
    engine_.WatchLockWord(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UniqueHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread writer([&] {
            storelock::ExclusiveGuard hold(shared_);
            // Signalled only once the lock is held, so the walk cannot get in first. The sleep
            // then gives the walk time to reach the lock before the list changes.
            SetEvent(held.get());
            Sleep(300);
            c.change();
        });
        ASSERT_EQ(WaitForSingleObject(held.get(), 30000), WAIT_OBJECT_0);
        c.walk();
        // Joined before the check, so the writer is finished and the store can be read without a
        // lock.
        writer.join();
        c.check();
    }
    engine_.WatchLockWord(&shared_->storeLock);
}

// The cases build on each other: each starts with the marks the one before it left, so their order
// matters. Any value but 0 sets a mark, as the 7 shows, and operation 3 takes that value from `a`,
// not `b`.
TEST_F(PmItems, MarkOperations) {
    StartWithVideos(5, 3);
    struct Case {
        const char* what;
        int op, a, b;
        std::string answer;
        std::vector<int32_t> marked;  // after it
    } const cases[] = {
        {"nothing marked counts 0", 0, 0, 0, "0", {}},
        {"the item with id 4", 1, 4, 1, "0", {4}},
        {"the item at position 1", 2, 1, 7, "0", {2, 4}},
        {"no item at position 9", 2, 9, 1, "0", {2, 4}},
        {"count", 0, 0, 0, "2", {2, 4}},
        {"the first marked", 6, 0, 0, "2", {2, 4}},
        {"all", 3, 1, 0, "0", {1, 2, 3, 4, 5}},
        {"the first loses its mark", 4, 0, 0, "0", {2, 3, 4, 5}},
        {"then the first is the second", 6, 0, 0, "2", {2, 3, 4, 5}},
        {"the item with id 3 loses its", 1, 3, 0, "0", {2, 4, 5}},
        {"none", 3, 0, 0, "0", {}},
        {"no first to clear", 4, 0, 0, "-1", {}},
        {"no first marked", 6, 0, 0, "-1", {}},
        {"an unknown operation answers its number", 9, 1, 1, "9", {}},
        {"and so does a negative one", -2, 1, 1, "-2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Operations 0 to 6 log events 205 to 211, so marking by id logs 206, the same code as a
        // load. Unknown operations have no event to count.
        const int event = c.op >= 0 && c.op <= 6 ? 205 + c.op : 0;
        const int before = event ? Logged(event) : 0;
        EXPECT_EQ(Pmc(c.op, c.a, c.b), c.answer);
        EXPECT_EQ(Marked(), c.marked);
        if (event) EXPECT_EQ(Logged(event), before + 1);
    }
}

// The four ids are the next two and then the previous two, nearest first, wrapping at the ends:
// for item 5 of 5 they are 1, 2, 4, 3.
TEST_F(PmItems, TheEditingOperationKeepsTheNeighboursOfTheCurrentItem) {
    struct Case {
        const char* what;
        int count;
        int32_t current;
        std::vector<int32_t> neighbours;
    } const cases[] = {
        {"in the middle", 5, 3, {4, 5, 2, 1}},
        {"at the end they wrap", 5, 5, {1, 2, 4, 3}},
        {"at the start", 5, 1, {2, 3, 5, 4}},
        {"one item is its own neighbour", 1, 1, {1, 1, 1, 1}},
    };
    StartWithVideos(1);
    int ends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Refill(Videos(c.count), c.current);
        EXPECT_EQ(Pmc(5, 2), "0");
        EXPECT_TRUE(pm_->editing());
        EXPECT_EQ(shared_->editHold, 2);
        EXPECT_EQ(std::vector<int32_t>(pm_->neighbourIds(), pm_->neighbourIds() + 4), c.neighbours);
        // Ending the edit keeps them.
        {
            storelock::ExclusiveGuard hold(shared_);
            // Moves the current item before the edit ends. In the first case item 5 would have
            // neighbours 1, 2, 4, 3, so keeping 4, 5, 2, 1 proves that they are not worked out
            // again.
            engineLib_.SetCurrentItem(c.count);
        }
        EXPECT_EQ(Pmc(5, 0), "0");
        EXPECT_FALSE(pm_->editing());
        EXPECT_EQ(shared_->editHold, 0);
        EXPECT_EQ(std::vector<int32_t>(pm_->neighbourIds(), pm_->neighbourIds() + 4), c.neighbours);
        ends += 2;
        EXPECT_EQ(Logged(210), ends);
    }
}

// ---- what the next item menu is for

TEST_F(PmItems, OneMarkedItemIsTheMenusTargetWithItsSettingsAndName) {
    struct Case {
        const char* what;
        NewItem item;
        std::string answer;
        // The one kind flag this item must set. Together with the sum of 1 further down, this
        // shows that all the others stay 0.
        uint8_t menu::MenuTarget::*kind;
    } const cases[] = {
        {"a sample's title", {SRC_FILE, MEDIA_IMAGE, L"*1", L"Sample one"}, "[false,\"Sample one\"]",
         &menu::MenuTarget::hasImage},
        {"an item whose title is its source", {SRC_FILE, MEDIA_VIDEO, L"C:\\v\\a.mp4", L"D:\\src\\a.mp4", 0x10},
         "[false,\"D:\\src\\a.mp4\"]", &menu::MenuTarget::hasVideo},
        {"a video-service video's title", {SRC_URL, MEDIA_WEB_VIDEO, L"https://video.invalid/watch?v=1", L"Clip"},
         "[false,\"Clip\"]", &menu::MenuTarget::hasWebVideo},
        {"the path of an item of no entry", {SRC_FILE, MEDIA_AUDIO, L"C:\\m\\\u66F2.mp3", L"t"},
         "[false,\"C:\\m\\\xE6\x9B\xB2.mp3\"]", &menu::MenuTarget::hasAudio},
        {"a GIF", {SRC_FILE, MEDIA_GIF, L"C:\\m\\a.gif", L"g"}, "[false,\"C:\\m\\a.gif\"]",
         &menu::MenuTarget::hasAnimation},
    };
    StartWithVideos(1);
    int prepared = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The item under test comes second and is not the current one, so a preparation that took
        // the playing item instead of the marked one would fail.
        Refill({{SRC_FILE, MEDIA_VIDEO, L"C:\\v\\0.mp4", L"0"}, c.item});
        Mark({2});
        // Cleared in each round, so the 1 checked below was set by this preparation and not left
        // by the last.
        shared_->changeLock = 0;
        EXPECT_EQ(Call("TIS_PL_PrepareSelected"), c.answer);
        const menu::MenuTarget& t = pm_->menuTarget();
        EXPECT_EQ(t.multi, 0);
        EXPECT_EQ(t.targetId, 2);
        EXPECT_EQ(t.stateBytes[0], 32);
        EXPECT_EQ(t.stateBytes[15], 47) << "the item's 16 bytes";
        if (c.kind) EXPECT_EQ(t.*c.kind, 1);
        const int kinds = t.hasVideo + t.hasImage + t.hasAudio + t.hasWebVideo + t.hasAnimation + t.isFolder;
        EXPECT_EQ(kinds, 1);
        EXPECT_EQ(shared_->changeLock, 1);
        EXPECT_EQ(pm_->menuOrigin().ids, (std::vector<int32_t>{2}));
        EXPECT_EQ(pm_->menuOrigin().playlist, playlist_);
        EXPECT_EQ(Logged(232), ++prepared);
    }
}

TEST_F(PmItems, SeveralMarkedItemsAreOneTargetWithTheirCountAndKinds) {
    Texts("[S]\nSel_Items=%d items chosen\n");
    StartWith({{SRC_FILE, MEDIA_VIDEO, L"C:\\v\\a.mp4", L"a"},
               {SRC_FILE, MEDIA_IMAGE, L"C:\\v\\b.jpg", L"b"},
               {SRC_FILE, MEDIA_AUDIO, L"C:\\v\\c.mp3", L"c"},
               {SRC_FILE, MEDIA_VIDEO, L"C:\\v\\d.mp4", L"d"}});
    Mark({2, 3, 4});
    EXPECT_EQ(Call("TIS_PL_PrepareSelected"), "[true,\"3 items chosen\"]");
    const menu::MenuTarget& t = pm_->menuTarget();
    EXPECT_EQ(t.multi, 1);
    EXPECT_EQ(t.targetId, 2) << "the first marked";
    for (int v : t.pendingValues) EXPECT_EQ(v, -1);
    EXPECT_EQ(t.stateBytes[0], 0) << "no one item's settings";
    // One each for the video, the image and the audio item. The unmarked first item adds nothing.
    EXPECT_EQ(t.hasVideo + t.hasImage + t.hasAudio, 3);
    EXPECT_EQ(t.hasWebVideo + t.hasAnimation + t.isFolder, 0);
    EXPECT_EQ(pm_->menuOrigin().ids, (std::vector<int32_t>{2, 3, 4}));
}

// A translated text with anything but one integer conversion is no format:
// the number follows it.
TEST_F(PmItems, ASeveralItemsTextThatIsNoFormatGetsTheNumberAfterIt) {
    // As a format, %s would take the number for a pointer and %n would write through one. The text
    // must therefore come out as it stands, with the count after it.
    Texts("[S]\nSel_Items=%s chosen %n\n");
    StartWithVideos(3);
    Mark({1, 2, 3});
    EXPECT_EQ(Call("TIS_PL_PrepareSelected"), "[true,\"%s chosen %n 3\"]");
}

// Whenever a preparation finds nothing, the menu has no target: not the
// item of the preparation before it.
TEST_F(PmItems, APreparationThatFindsNothingLeavesNoTarget) {
    StartWithVideos(3);
    Mark({2});
    ASSERT_EQ(Call("TIS_PL_PrepareSelected"), "[false,\"C:\\v\\a.mp4\"]");
    ASSERT_EQ(pm_->menuTarget().targetId, 2);
    Pmc(3, 0);
    // The first preparation set this to 1. It is cleared so that the check below shows whether the
    // empty preparation sets it again.
    shared_->changeLock = 0;
    EXPECT_EQ(Call("TIS_PL_PrepareSelected"), "undefined");
    // Ids start at 1, so 0 can stand for no target.
    EXPECT_EQ(pm_->menuTarget().targetId, 0);
    EXPECT_TRUE(pm_->menuOrigin().ids.empty());
    EXPECT_EQ(shared_->changeLock, 0) << "no menu holds the playing item";
    // The same with an empty list.
    Mark({3});
    ASSERT_EQ(Call("TIS_PL_PrepareSelected"), "[false,\"C:\\v\\a.mp4\"]");
    {
        // The hold ends with this block, before the script call that has to read the list.
        storelock::ExclusiveGuard hold(shared_);
        while (shared_->itemList.count > 0) engineLib_.RemoveItem(engineLib_.FirstItemId());
    }
    EXPECT_EQ(Call("TIS_PL_PrepareSelected"), "undefined");
    EXPECT_EQ(pm_->menuTarget().targetId, 0);
}

}  // namespace
