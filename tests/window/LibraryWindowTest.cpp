// The library window end to end (LibraryWindow.h): user actions on the
// page's own scripts reach the native side, the store and the engine, and
// what the engine does comes back to the page.
#include "LibraryWindow.h"

#include <algorithm>

#include "LayerMessages.h"
#include "StandInPlayer.h"

namespace {

using Window = LibraryWindow;

// Names are stored wide and the page gives UTF-8, so they are compared through Utf8. Rows are
// looked up by playlist number, not position; the nth-child check below covers the order for the
// first row.
TEST_F(Window, ShowsEveryPlaylistOfTheLibraryWithTheCurrentOneChosen) {
    const tb::DemoLibrary& lib = library();
    for (size_t i = 0; i < lib.numbers.size(); ++i) {
        EXPECT_EQ(Attr(Row(lib.numbers[i]), "title"), Utf8(lib.names[i])) << i;
    }
    EXPECT_EQ(Attr("#playlists li:nth-child(1)", "data-number"), std::to_string(lib.numbers[0]));
    // The current playlist's name may reach the page later than the rows SetUp waited for, so this
    // one is polled.
    ASSERT_TRUE(Until([&] { return Text("#current-name") == "Demonstration"; })) << Text("#current-name");
    EXPECT_EQ(Count("#playlists li.selected"), 1);
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(lib.numbers[0]));
}

}  // namespace

namespace {

TEST_F(Window, AClickOnAPlaylistHasTheEngineLoadItAndThePageShowsIt) {
    const int32_t target = library().numbers[1];
    ASSERT_TRUE(Click(Row(target)));
    // Read without waiting: Click returns once the page's script calls were answered, so the
    // choice must already show. The engine's load and the name that follows it come later and need
    // Until.
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(target));
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == target && shared()->playlistLoaded > 0; }));
    const std::string name = Utf8(library().names[1]);
    ASSERT_TRUE(Until([&] { return Text("#current-name") == name; })) << Text("#current-name");
    EXPECT_EQ(Count("#list-hint.hidden"), 1) << "no hint to choose a playlist once one is chosen";
}

TEST_F(Window, TheKeyboardChoosesAndMovesAPlaylist) {
    const int32_t target = library().numbers[2];
    // The two nullptrs skip Dispatch's value and data, so the braces land in init, the event's own
    // properties such as key and altKey.
    ASSERT_TRUE(Dispatch(Row(target), "keydown", nullptr, nullptr, {{"key", "Enter"}}));
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == target; }));
    ASSERT_TRUE(Dispatch(Row(target), "keydown", nullptr, nullptr, {{"key", "ArrowUp"}, {"altKey", true}}));
    std::vector<int32_t> order = library().numbers;
    // Alt with ArrowUp moves the row one place: from {a, b, c, d} with c as target, the order
    // becomes {a, c, b, d}.
    std::swap(order[1], order[2]);
    EXPECT_EQ(Numbers(), order);
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(target));
}

TEST_F(Window, AMoveKeepsTheCurrentPlaylistByItsNumberAndReachesTheListFile) {
    const int32_t current = library().numbers[0];
    std::vector<int32_t> order = Numbers();
    // Fixes the starting order, so the swap and the return to library().numbers below are measured
    // against a known state.
    ASSERT_EQ(order, library().numbers);
    ASSERT_TRUE(Click(Row(current) + " .down"));
    std::swap(order[0], order[1]);
    EXPECT_EQ(Numbers(), order);
    // nth-child counts from 1, so the second child is order[1], where the swap put the moved
    // playlist.
    EXPECT_EQ(Attr("#playlists li:nth-child(2)", "data-number"), std::to_string(current));
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(current));
    EXPECT_EQ(shared()->currentPlaylist, current) << "a move selects nothing";
    // ListFile answers after the engine's timer round saved the file; a file it cannot read gives
    // {-1}, which fails here too.
    EXPECT_EQ(ListFile(), order) << "the playlist-list file has the new order";
    // Up again past the top changes nothing.
    ASSERT_TRUE(Click(Row(current) + " .up"));
    // The click before brought the row back to index 0, so this one has no row above to change
    // places with and the order must stay as it is.
    ASSERT_TRUE(Click(Row(current) + " .up"));
    EXPECT_EQ(Numbers(), library().numbers);
}

TEST_F(Window, DeletingAsksFirstThenTheReplacementBecomesCurrent) {
    const int32_t current = library().numbers[0], replacement = library().numbers[1];
    // The engine must have the doomed playlist loaded first, so that the test covers deleting the
    // one in use.
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == current && shared()->playlistLoaded > 0; }));
    ASSERT_TRUE(Click(Row(current) + " .del"));
    // The class hidden carries the dialog's state: 0 matches of #confirm.hidden mean it is open, 1
    // means it is closed.
    EXPECT_EQ(Count("#confirm.hidden"), 0) << "a confirmation shows";
    EXPECT_NE(Text("#confirm-text").find("Demonstration"), std::string::npos);
    EXPECT_EQ(Numbers(), library().numbers) << "nothing is deleted before the answer";
    // Keeping it changes nothing.
    ASSERT_TRUE(Click("#confirm-no"));
    EXPECT_EQ(Count("#confirm.hidden"), 1);
    EXPECT_EQ(Numbers(), library().numbers);

    ASSERT_TRUE(Click(Row(current) + " .del"));
    ASSERT_TRUE(Click("#confirm-yes"));
    // The expected list without its first entry. Both iterators are valid together because
    // library() returns a reference to the one member, not a copy.
    std::vector<int32_t> rest(library().numbers.begin() + 1, library().numbers.end());
    EXPECT_EQ(Numbers(), rest);
    EXPECT_EQ(Count(Row(current)), 0);
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(replacement));
    // The page selects the replacement at once, while the engine takes it up later.
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == replacement && shared()->playlistLoaded > 0; }));
    const std::string name = Utf8(library().names[1]);
    ASSERT_TRUE(Until([&] { return Text("#current-name") == name; })) << Text("#current-name");
    EXPECT_EQ(GetFileAttributesW(cLibrary::DefaultPlaylistFilePath(current).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the playlist's file is gone";
}

TEST_F(Window, ShuffleAndTheTransportButtonsReachTheEngine) {
    // Without a current item, first below could be read as 0 and the wait after next would end on
    // the first item loaded, not on a move.
    ASSERT_TRUE(Until([&] { return shared()->playlistLoaded > 0 && shared()->currentItemId > 0; }));
    ASSERT_EQ(shared()->viewState.shuffle, 0);
    ASSERT_TRUE(Click("#shuffle"));
    EXPECT_EQ(Prop("#shuffle", "checked"), "true");
    // The store is read straight after the click: the script call that writes it was answered
    // before Click returned.
    EXPECT_EQ(shared()->viewState.shuffle, 1);
    ASSERT_TRUE(Click("#shuffle"));
    EXPECT_EQ(shared()->viewState.shuffle, 0);

    // Shuffle is back at 0 here, so previous can be expected to return to this very item.
    const int32_t first = shared()->currentItemId;
    ASSERT_TRUE(Click("#ctl-next"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId != first; })) << "next moves the engine on";
    const int32_t second = shared()->currentItemId;
    ASSERT_TRUE(Click("#ctl-previous"));
    // Waits for leaving the second item, and the check after it tells where the engine went; a
    // wrong item thus fails with both ids shown.
    ASSERT_TRUE(Until([&] { return shared()->currentItemId != second; }));
    EXPECT_EQ(shared()->currentItemId, first);
}

TEST_F(Window, ThePageCallsNothingWhileThePageProcessHoldsTheStoreLockAndAllOnItsThread) {
    // Starts at 1 because the first playlist is already current. The clicks follow one another
    // without waiting for the loads between them; the wait below is for the last one.
    for (size_t i = 1; i < library().numbers.size(); ++i) ASSERT_TRUE(Click(Row(library().numbers[i])));
    // The engine names the playlist before the UI side hears of the load:
    // the counts are read once the page shows it (the load's page calls,
    // its view refresh among them, have been made by then).
    const std::string last = Utf8(library().names.back());
    ASSERT_TRUE(Until([&] {
        return shared()->currentPlaylist == library().numbers.back() && Text("#current-name") == last;
    })) << Text("#current-name");
    ASSERT_TRUE(Click(Row(library().numbers.back()) + " .up"));
    const nlohmann::json counts = NativeCounts();
    // The default of -1 makes a missing counter fail instead of passing as 0.
    EXPECT_EQ(counts.value("threadViolations", -1), 0) << counts.dump();
    EXPECT_EQ(counts.value("watchedCalls", -1), 0) << counts.dump();
}

}  // namespace

namespace {

TEST_F(Window, ThePageAsTheNativeSideFilledItIsSavedForItsPicture) {
    // The playlist with the Japanese name is the current one.
    const int32_t japanese = library().numbers[1];
    ASSERT_TRUE(Click(Row(japanese)));
    const std::string name = Utf8(library().names[1]);
    ASSERT_TRUE(Until([&] { return Text("#current-name") == name; }));
    const nlohmann::json document = Request({{"op", "serialize"}});
    ASSERT_TRUE(document.is_string());
    const std::string html = document.get<std::string>();
    // The tag is sought without its closing bracket, so a script element with attributes is found
    // too.
    EXPECT_EQ(html.find("<script"), std::string::npos) << "it shows the same without its scripts";
    EXPECT_NE(html.find("#playlists .name"), std::string::npos) << "the page's own styles are in it";
    for (const std::wstring& n : library().names) EXPECT_NE(html.find(Utf8(n)), std::string::npos) << Utf8(n);
    // The checks on the content above do not end the test, so the document is still written for a
    // look when one of them fails.
    ASSERT_TRUE(SaveDocument(html, L"ORVN_LIVE_DOCUMENT", L"library-live.html"));
}

}  // namespace

namespace {

class PlayingWindow : public LibraryWindow {
protected:
    // Set in the constructor because gtest runs it before SetUp, which opens the window and needs
    // the choice by then.
    PlayingWindow() { players_ = true; }
};

// The page's progress and seek speak the native side's percent: the bar
// follows the player, and a seek to the middle reaches the player as 50.0.
TEST_F(PlayingWindow, ProgressAndSeekUseTheNativeScale) {
    ASSERT_TRUE(Until([&] { return shared()->playerStatus == 2; })) << "an item plays";
    // Prop may give "(none)", on which std::stod would throw, so that is ruled out first.
    ASSERT_TRUE(Until([&] {
        const std::string v = Prop("#progress", "value");
        return v != "(none)" && std::stod(v) > 1.0;
    })) << "the bar moves past one percent: " << Prop("#progress", "value") << " of " << Prop("#progress", "max");
    EXPECT_EQ(Prop("#progress", "max"), "100");
    // Both read at once: the poll moves them every 100 ms.
    const nlohmann::json both = Probe(
        "return JSON.stringify([Number(document.getElementById('progress').value),"
        " Number(document.getElementById('seek').value)]);");
    // The script returns its pair as JSON text, so the answer is a string holding something like
    // "[1.5,1.5]" and is parsed a second time.
    ASSERT_TRUE(both.is_string()) << both.dump();
    const nlohmann::json values = nlohmann::json::parse(both.get<std::string>());
    EXPECT_NEAR(values[1].get<double>(), values[0].get<double>(), 0.05) << "the seek slider follows playback";
    // The item may have ended since the first wait, so a playing one is awaited again before the
    // seek.
    ASSERT_TRUE(Until([&] { return shared()->playerStatus == 2; }));
    ASSERT_TRUE(Dispatch("#seek", "change", 50));
    // 50.0 as a 32-bit float, as the player gets it.
    const std::string seekText = " 1112014848";
    // 50.0 is 1.5625 times 2 to the 5th, bits 0x42480000, in decimal 1112014848. The leading space
    // makes it match as a whole last field. The size is compared first, as the subtraction would
    // wrap on a shorter text. The log is decoded anew in each round because the message arrives
    // later.
    ASSERT_TRUE(Until([&] {
        for (const tb::LogRecord& r : log_.Decode())
            if (r.code == tbplayer::ReceivedCode(MSG_PLAYER_SEEK) && r.hasText &&
                r.text.size() >= seekText.size() &&
                r.text.compare(r.text.size() - seekText.size(), seekText.size(), seekText) == 0)
                return true;
        return false;
    })) << "the player was told to seek to 50 percent";
}

}  // namespace

namespace {

// The page's own field for an online list: the address is only checked
// first, and nothing is added when the native side does not take it.
TEST_F(Window, AnOnlineListIsCheckedBeforeItIsAdded) {
    ASSERT_TRUE(Click("#add-online"));
    EXPECT_EQ(Count("#online-form.hidden"), 0) << "the field shows";
    // The .invalid top-level domain is reserved and never resolves, so the address cannot lead to
    // a real list.
    ASSERT_TRUE(Dispatch("#online-link", "input", "https://video.invalid/watch?v=1"));
    ASSERT_TRUE(Dispatch("#online-form", "submit"));
    EXPECT_NE(Text("#online-error"), "") << "the page says why nothing was added";
    // The form stays open after the refusal, and the playlists are as before; cancel is what
    // closes it.
    EXPECT_EQ(Count("#online-form.hidden"), 0);
    EXPECT_EQ(Numbers(), library().numbers);
    ASSERT_TRUE(Click("#online-cancel"));
    EXPECT_EQ(Count("#online-form.hidden"), 1);
}

}  // namespace

namespace {

// Deleting every playlist: after the last, the native side makes the
// demonstration playlists, whose rows the page shows with the first chosen.
TEST_F(Window, DeletingTheLastPlaylistBringsTheDemonstrationPlaylists) {
    // Goes through the numbers the library started with, not the live list, so playlists made
    // after the last deletion are not deleted in turn.
    for (int32_t number : library().numbers) {
        ASSERT_TRUE(Click(Row(number) + " .del"));
        ASSERT_TRUE(Click("#confirm-yes"));
    }
    const std::vector<int32_t> made = Numbers();
    ASSERT_FALSE(made.empty());
    // The new playlists take none of the old numbers, so a row or selection left over from a
    // deleted one cannot pass for a new one below.
    for (int32_t old : library().numbers) EXPECT_EQ(std::count(made.begin(), made.end(), old), 0);
    EXPECT_EQ(Count("#playlists li"), static_cast<int>(made.size()));
    EXPECT_EQ(Attr("#playlists li:nth-child(1)", "data-number"), std::to_string(made[0]));
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(made[0]));
    EXPECT_EQ(Count("#lists-empty.hidden"), 1);
    // The page's selection was checked at once; the engine takes up the new playlist later.
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == made[0]; })) << "the engine plays the first";
}

}  // namespace
