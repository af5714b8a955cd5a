// The current playlist's item list end to end (LibraryWindow.h): a list of
// 100,000 items scrolled from end to end with only the rows in view pulled,
// a click that plays its row's item, marks that reach the store, previous
// and next, and the playing row following the engine.
#include "LibraryWindow.h"

#include <algorithm>

#include "DemoLibrary.h"
#include "StoreLock.h"

namespace {

using nlohmann::json;

constexpr int kLongList = 100000;

// The items play in the stand-in player, each for an hour: the engine moves
// only when it is told to.
class ListWindow : public LibraryWindow {
protected:
    ListWindow() {
        longList_ = kLongList;
        players_ = true;
    }

    int32_t LongNumber() const { return library().numbers.back(); }

    // The long playlist chosen as a user does; the engine has loaded it and
    // the page shows it with its playing row.
    void OpenLongList() {
        // The status poll may show the new list's length before the page
        // hears of the load, whose view refresh then makes the rows anew:
        // the list is open once that refresh came.
        const json generation = Probe("return Page.viewGeneration;");
        ASSERT_TRUE(Click(Row(LongNumber())));
        ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == LongNumber() && shared()->playlistLoaded > 0; }));
        ASSERT_TRUE(Until([&] { return Probe("return Page.viewGeneration;") != generation; })) << "the view's refresh";
        ASSERT_TRUE(Until([&] { return Text("#current-count") == "100,000 items"; })) << Text("#current-count");
        ASSERT_TRUE(Until([&] { return shared()->currentItemId > 0 && CurrentRowId() == shared()->currentItemId; }))
            << "the playing row is marked: " << CurrentRowId() << " for " << shared()->currentItemId;
    }

    // The rows the page has as elements: their positions, ids and titles, and
    // what they show; scrolled first to row `to` when it is not negative (in
    // one go on the page's thread, so nothing the engine does comes between).
    struct ShownRow {
        int pos = -1;
        int32_t id = 0;
        std::string label;
        bool current = false, marked = false, pictured = false;
    };
    std::vector<ShownRow> Rows(int to = -1) {
        const std::string scroll =
            to < 0 ? std::string()
                   : "v.scrollTop = " + std::to_string(to) + " * Items.rowHeight; v.dispatchEvent(new Event('scroll'));";
        const json text = Probe(
            "var v = document.getElementById('items');" + scroll +
            "return JSON.stringify(Array.from(v.querySelectorAll('li')).map(function (li) {"
            "  return [Number(li.dataset.pos), Number(li.dataset.id), li.querySelector('.label').textContent,"
            "          li.classList.contains('current'), li.classList.contains('marked'),"
            "          !!li.querySelector('.thumb').style.backgroundImage]; }));");
        std::vector<ShownRow> out;
        if (!text.is_string()) return out;
        for (const json& r : json::parse(text.get<std::string>()))
            out.push_back({r[0].get<int>(), r[1].get<int32_t>(), r[2].get<std::string>(), r[3].get<bool>(),
                           r[4].get<bool>(), r[5].get<bool>()});
        std::sort(out.begin(), out.end(), [](const ShownRow& a, const ShownRow& b) { return a.pos < b.pos; });
        return out;
    }
    int32_t CurrentRowId() {
        const std::string id = Attr("#items li.current", "data-id");
        return id == "(none)" || id.empty() ? 0 : std::stoi(id);
    }
    int Calls(const json& counts, const char* name) { return counts.value(name, 0); }
    // The ids the store marks, read as the engine's side sees them.
    std::vector<int32_t> MarkedIds() {
        std::vector<int32_t> out;
        storelock::SharedGuard hold(shared());
        StoreList* list = &shared()->itemList;
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* it = opener_.store().GetItem(index);
            if (it->item.mark) out.push_back(it->id);
            index = it->next;
        }
        return out;
    }
};

// From the top to the end and back into the middle: each place shows the
// rows the file holds there (titles from the test bed that wrote it), and
// the page pulls and asks thumbnails only for what it shows.
TEST_F(ListWindow, AHundredThousandRowsScrollWithOnlyTheRowsInViewPulled) {
    OpenLongList();
    ScriptCalls(true);
    const int places[] = {0, 1234, 50000, 99990, kLongList - 1, 77777, 3};
    for (int place : places) {
        SCOPED_TRACE(place);
        const std::vector<ShownRow> rows = Rows(place);
        ASSERT_FALSE(rows.empty());
        EXPECT_LE(rows.size(), 40u) << "only the rows in view are elements";
        bool seen = false;
        for (const ShownRow& r : rows) {
            EXPECT_EQ(r.id, r.pos + 1);
            EXPECT_EQ(r.label, Utf8(tb::LongPlaylistTitle(r.pos))) << r.pos;
            seen = seen || r.pos == place;
        }
        EXPECT_TRUE(seen) << "row " << place << " is shown";
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].pos, rows[i - 1].pos + 1);
    }
    const json counts = ScriptCalls();
    const int pulls = Calls(counts, "TIS_GetPLItem"), asked = Calls(counts, "TIS_RequestThumb");
    EXPECT_GT(pulls, 0);
    EXPECT_LE(pulls, 7 * 40) << counts.dump();
    EXPECT_LE(asked, pulls) << counts.dump();
    // The online videos' thumbnails arrive for the rows in view (the
    // shell's thumbnails of the local pictures are missing under Wine).
    std::vector<ShownRow> rows = Rows(30);
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ShownRow& r) { return tb::LongPlaylistOnline(r.pos); }));
    ASSERT_TRUE(Until([&] {
        rows = Rows();
        return std::all_of(rows.begin(), rows.end(),
                           [](const ShownRow& r) { return !tb::LongPlaylistOnline(r.pos) || r.pictured; });
    })) << "thumbnails of the rows in view";
    const json after = NativeCounts();
    EXPECT_EQ(after.value("threadViolations", -1), 0) << after.dump();
    EXPECT_EQ(after.value("watchedCalls", -1), 0) << after.dump();
}

// A click in the middle of the list plays that row's item; the engine's
// moves (next, previous) move the page's mark and keep it in view; a row
// the keyboard is on plays with Enter.
TEST_F(ListWindow, AClickPlaysItsRowAndTheMarkFollowsTheEngine) {
    OpenLongList();
    Rows(50000);
    ASSERT_TRUE(Click("#items li[data-pos='50002']"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == 50003; })) << shared()->currentItemId;
    ASSERT_TRUE(Until([&] { return CurrentRowId() == 50003; })) << CurrentRowId();
    EXPECT_EQ(MarkedIds(), (std::vector<int32_t>{50003})) << "the playing item is the one marked";

    ASSERT_TRUE(Click("#ctl-next"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == 50004; })) << shared()->currentItemId;
    ASSERT_TRUE(Until([&] { return CurrentRowId() == 50004; }));
    ASSERT_TRUE(Click("#ctl-previous"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == 50003; })) << shared()->currentItemId;
    ASSERT_TRUE(Until([&] { return CurrentRowId() == 50003; }));

    // The engine goes far away: the page follows with its view.
    ASSERT_TRUE(Dispatch("#items", "keydown", nullptr, nullptr, {{"key", "End"}}));
    ASSERT_TRUE(Dispatch("#items", "keydown", nullptr, nullptr, {{"key", "Enter"}}));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == kLongList; })) << shared()->currentItemId;
    ASSERT_TRUE(Click("#ctl-next"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == 1; })) << "next of the last is the first";
    ASSERT_TRUE(Until([&] { return CurrentRowId() == 1; }));
    const std::vector<ShownRow> rows = Rows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ShownRow& r) { return r.pos == 0 && r.current; }))
        << "the first row is in view";
    // The page's own steps: previous of the first is the last.
    ASSERT_TRUE(Dispatch("#items", "keydown", nullptr, nullptr, {{"key", "ArrowLeft"}, {"ctrlKey", true}}));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == kLongList; })) << shared()->currentItemId;
    ASSERT_TRUE(Until([&] { return CurrentRowId() == kLongList; }));
}

// Marks by Ctrl and a click, by Space, all and none: the store's mark bytes
// follow, and the page counts them.
TEST_F(ListWindow, MarksReachTheStoreAndArePulledBack) {
    OpenLongList();
    const int32_t playing = shared()->currentItemId;
    Rows(60000);
    ASSERT_TRUE(Dispatch("#items li[data-pos='60001']", "click", nullptr, nullptr, {{"ctrlKey", true}}));
    ASSERT_TRUE(Dispatch("#items li[data-pos='60003']", "click", nullptr, nullptr, {{"ctrlKey", true}}));
    ASSERT_TRUE(Dispatch("#items", "keydown", nullptr, nullptr, {{"key", "ArrowDown"}}));
    ASSERT_TRUE(Dispatch("#items", "keydown", nullptr, nullptr, {{"key", " "}}));
    std::vector<int32_t> expected = {60002, 60004, 60005};
    if (playing < 60002) expected.insert(expected.begin(), playing);
    EXPECT_EQ(MarkedIds(), expected);
    EXPECT_EQ(shared()->currentItemId, playing) << "a mark plays nothing";
    EXPECT_EQ(Text("#current-marked"), std::to_string(expected.size()) + " marked");
    // Away and back: the rows come back with their marks from the store.
    Rows(10);
    std::vector<ShownRow> rows = Rows(60000);
    for (const ShownRow& r : rows)
        EXPECT_EQ(r.marked, std::count(expected.begin(), expected.end(), r.id) == 1) << r.pos;
    ASSERT_TRUE(Dispatch("#items", "keydown", nullptr, nullptr, {{"key", "Escape"}}));
    EXPECT_TRUE(MarkedIds().empty());
    rows = Rows();
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const ShownRow& r) { return r.marked; }));
    EXPECT_EQ(Text("#current-marked"), "");
}

// The long list as a user leaves it: in its middle, a row playing, two
// more marked, the online videos' thumbnails bound; saved for its picture
// (library-live-list.png).
TEST_F(ListWindow, TheLongListAsThePageShowsItIsSavedForItsPicture) {
    OpenLongList();
    Rows(49995);
    ASSERT_TRUE(Click("#items li[data-pos='50000']"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == 50001; }));
    for (const char* row : {"#items li[data-pos='50002']", "#items li[data-pos='50004']"})
        ASSERT_TRUE(Dispatch(row, "click", nullptr, nullptr, {{"ctrlKey", true}}));
    ASSERT_TRUE(Until([&] {
        const std::vector<ShownRow> rows = Rows();
        return std::all_of(rows.begin(), rows.end(),
                           [](const ShownRow& r) { return !tb::LongPlaylistOnline(r.pos) || r.pictured; });
    })) << "thumbnails of the rows in view";
    EXPECT_EQ(MarkedIds(), (std::vector<int32_t>{50001, 50003, 50005}));
    const json document = Request({{"op", "serialize"}});
    ASSERT_TRUE(document.is_string());
    const std::string html = document.get<std::string>();
    ASSERT_TRUE(SaveDocument(html, L"ORVN_LIVE_LIST_DOCUMENT", L"library-live-list.html"));
    EXPECT_NE(html.find("100,000 items"), std::string::npos);
    EXPECT_NE(html.find(Utf8(tb::LongPlaylistTitle(50000))), std::string::npos);
    EXPECT_NE(html.find("data-scroll-top"), std::string::npos) << "the list's place goes with it";
}

class PlayingListWindow : public LibraryWindow {
protected:
    PlayingListWindow() { players_ = true; }
};

// The demonstration's items play in the stand-in player and the engine
// moves on by itself: the page's playing row follows each move.
TEST_F(PlayingListWindow, TheEnginesOwnMovesMoveThePlayingRow) {
    ASSERT_TRUE(Until([&] { return shared()->playlistLoaded > 0 && shared()->currentItemId > 0; }));
    std::vector<int32_t> seen;
    for (int moves = 0; moves < 2; ++moves) {
        const int32_t from = shared()->currentItemId;
        ASSERT_TRUE(Until([&] { return shared()->currentItemId != from; })) << "the engine moves on from " << from;
        const int32_t to = shared()->currentItemId;
        ASSERT_TRUE(Until([&] {
            const std::string id = Attr("#items li.current", "data-id");
            return id == std::to_string(shared()->currentItemId);
        })) << "the page marks " << to << ": " << Attr("#items li.current", "data-id");
        EXPECT_EQ(Count("#items li.current"), 1);
        seen.push_back(to);
    }
    EXPECT_NE(seen[0], seen[1]);
}

}  // namespace
