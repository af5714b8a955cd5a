// The menus end to end (LibraryWindow.h): opened from the page's own
// controls, each level drawn from the records the native side builds, a
// change made with the mouse or the keyboard, the row's text following, the
// close; then the settings in the store and in the playlist's file, and with
// an engine playing, the layer taking them.
#include "LibraryWindow.h"

#include <fstream>
#include <iterator>
#include <map>

#include "ItemPlaylistFile.h"
#include "MenuLibrary.h"
#include "StandInPlayer.h"
#include "TreePlaylistFile.h"

namespace {

using nlohmann::json;

// The library gets the playlists of tb::AddMenuPlaylists, last; the
// stand-in player finds the online video's script in their side folder.
class MenuWindow : public LibraryWindow {
protected:
    void PrepareLibrary() override {
        std::string error;
        ASSERT_TRUE(tb::AddMenuPlaylists(library_, menu_, error)) << error;
        SetEnvironmentVariableW(tbplayer::kSideFolderVariable, menu_.sideFolder.c_str());
    }
    void TearDown() override {
        LibraryWindow::TearDown();
        SetEnvironmentVariableW(tbplayer::kSideFolderVariable, nullptr);
    }

    int32_t ViewGeneration() {
        const json v = Probe("return Page.viewGeneration;");
        return v.is_number_integer() ? v.get<int32_t>() : -1;
    }
    // Chooses playlist `number` of `type` in the page; back once the page
    // shows what the engine loaded.
    void Choose(int32_t number, uint8_t type) {
        // The page hears of a load it asked for: one of another playlist
        // first when this one is shown already.
        if (shared()->currentPlaylist == number) {
            const int32_t other = number == library().numbers[1] ? library().numbers[2] : library().numbers[1];
            ASSERT_NO_FATAL_FAILURE(Choose(other, PLT_ITEMS));
        }
        const int32_t generation = ViewGeneration();
        ASSERT_TRUE(Click(Row(number)));
        ASSERT_TRUE(Until([&] {
            return shared()->currentPlaylist == number && shared()->playlistLoaded > 0 &&
                   shared()->playlistHeader.type == type;
        })) << number;
        if (type != PLT_TREE) ASSERT_TRUE(Until([&] { return ViewGeneration() != generation; }));
    }
    bool MenuShown() { return Count("#menu") == 1 && Count("#menu.hidden") == 0; }
    // The ids of the rows the open level shows, in order; "i" after an
    // inactive one.
    std::string Rows() {
        const json v = Probe(
            "return Array.from(document.querySelectorAll('#menu .menu-row')).map(function (r) {"
            " return r.dataset.row + (r.classList.contains('inactive') ? 'i' : ''); }).join(',');");
        return v.is_string() ? v.get<std::string>() : "(none)";
    }
    static std::string RowSel(int32_t id) { return "#menu .menu-row[data-row='" + std::to_string(id) + "']"; }
    std::string Value(int32_t row) { return Text(RowSel(row) + " .menu-value"); }
    std::string Label(int32_t row) { return Text(RowSel(row) + " .menu-label"); }
    // The options of the open list level: "value=text" each.
    std::string Options() {
        const json v = Probe(
            "return Array.from(document.querySelectorAll('#menu .menu-option')).map(function (o) {"
            " return o.dataset.value + '=' + o.textContent + (o.getAttribute('aria-checked') === 'true' ? '*' : '');"
            " }).join('|');");
        return v.is_string() ? v.get<std::string>() : "(none)";
    }
    tb::MenuPlaylists menu_;

    bool Key(const std::string& key, const std::string& selector = "#menu") {
        return Dispatch(selector, "keydown", nullptr, nullptr, {{"key", key}});
    }
    std::string Focused() {
        const json v = Probe(
            "var a = document.activeElement; return a ? (a.id || a.dataset.row || a.dataset.value || a.dataset.box"
            " || a.localName) : '';");
        return v.is_string() ? v.get<std::string>() : "(none)";
    }
    // The playlist's settings as its file holds them now.
    PlaylistSettings FileSettings(int32_t number) {
        std::ifstream in(cLibrary::DefaultPlaylistFilePath(number).c_str(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        itemfile::Playlist p;
        EXPECT_TRUE(itemfile::Parse(bytes.data(), bytes.size(), p)) << "the file reads back";
        return p.settings;
    }
};

TEST_F(MenuWindow, ThePlaylistMenuOfEachTypeShowsItsRowsWithTheirTexts) {
    struct Case {
        int32_t number;
        uint8_t type;
        const char* rows;
    } cases[] = {
        {library().numbers[0], PLT_ITEMS, "4,6,8,15,21,28"},
        {menu_.folder, PLT_FOLDER, "4,6,8,21,28"},
        {menu_.online, PLT_YOUTUBE, "4,6,18,17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Choose(c.number, c.type);
        ASSERT_TRUE(Click("#playlist-menu"));
        ASSERT_TRUE(MenuShown());
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Attr("#playlist-menu", "aria-expanded"), "true");
        EXPECT_EQ(Label(4), "Display");
        EXPECT_EQ(Value(4), "Fit") << "a general mode of 0 shows as the first";
        EXPECT_EQ(Label(6), "Playback speed");
        EXPECT_EQ(Value(6), "Normal");
        EXPECT_EQ(Text("#menu .menu-title"), Text("#current-name"));
        ASSERT_TRUE(Key("Escape"));
        EXPECT_FALSE(MenuShown());
        EXPECT_EQ(Focused(), "playlist-menu") << "the focus goes back to the button";
    }
    // The online list's own rows: its quality and the play time of its videos.
    Choose(menu_.online, PLT_YOUTUBE);
    ASSERT_TRUE(Click("#playlist-menu"));
    EXPECT_EQ(Label(18), "Video quality");
    EXPECT_EQ(Value(18), "Automatic");
    EXPECT_EQ(Value(17), "As the playlist");
    // A sub-menu row shows no value text (the placeholder).
    Choose(library().numbers[0], PLT_ITEMS);
    ASSERT_TRUE(Click("#playlist-menu"));
    EXPECT_EQ(Value(8), "");
    EXPECT_EQ(Attr(RowSel(8), "class").find("opens") != std::string::npos, true);
    ASSERT_TRUE(Click("#menu .menu-close"));
    EXPECT_FALSE(MenuShown());
    EXPECT_EQ(shared()->changeLock, 0);
}

// A choice with the mouse: the list of the row, the option, the row's new
// text; the settings in the store at once and in the file once saved.
TEST_F(MenuWindow, AChoiceLandsInThePlaylistsSettingsAndItsFileAndTheRowFollows) {
    const int32_t number = library().numbers[0];
    Choose(number, PLT_ITEMS);
    ASSERT_EQ(shared()->playlistSettings.defaultMode, 0);
    ASSERT_TRUE(Click("#playlist-menu"));
    ASSERT_TRUE(Click(RowSel(4)));
    EXPECT_EQ(Options(), "1=Fit*|2=Fill|3=Stretch") << "the list of the general mode, the current one checked";
    EXPECT_EQ(Count("#menu .menu-back.hidden"), 0) << "a level below the first goes back";
    ASSERT_TRUE(Click("#menu .menu-option[data-value='3']"));
    EXPECT_EQ(Rows(), "4,6,8,15,21,28") << "back at the first level";
    EXPECT_EQ(Value(4), "Stretch") << "the row shows the choice";
    EXPECT_EQ(shared()->playlistSettings.defaultMode, 3);
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; })) << "saved by the engine's timer round";
    EXPECT_EQ(FileSettings(number).defaultMode, 3);

    // The play time of pictures, in the pictures' sub-menu.
    ASSERT_TRUE(Click(RowSel(21)));
    EXPECT_EQ(Rows(), "22,23");
    EXPECT_EQ(Value(23), "10 seconds") << "the demonstration's 5 s shows as the first time at least as long";
    ASSERT_TRUE(Click(RowSel(23)));
    ASSERT_TRUE(Click("#menu .menu-option[data-value='900']"));
    EXPECT_EQ(Value(23), "a quarter of an hour");
    EXPECT_EQ(shared()->playlistSettings.imagePlayTime, 900u);
    ASSERT_TRUE(Click("#menu .menu-close"));
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; }));
    EXPECT_EQ(FileSettings(number).imagePlayTime, 900u);
    EXPECT_EQ(FileSettings(number).defaultMode, 3);
}

// The keyboard alone: open, move, open a level, check a box, go back, and
// the timed switch that turns two rows of the video sub-menu inactive.
TEST_F(MenuWindow, TheKeyboardReachesEveryLevelAndInactiveRowsFollowTheTimedSwitch) {
    Choose(library().numbers[0], PLT_ITEMS);
    ASSERT_TRUE(Click("#playlist-menu"));
    EXPECT_EQ(Focused(), "4") << "the first row takes the focus";
    ASSERT_TRUE(Key("ArrowUp"));
    EXPECT_EQ(Focused(), "28") << "up from the first goes round to the last";
    ASSERT_TRUE(Key("ArrowUp"));
    ASSERT_TRUE(Key("Enter"));
    EXPECT_EQ(Rows(), "22,23") << "the pictures' sub-menu";
    const uint8_t before = shared()->playlistSettings.imageMode;
    const bool filled = (before & 0x10) != 0;
    EXPECT_EQ(Attr("#menu .menu-check[data-box='24']", "aria-checked"), filled ? "true" : "false");
    ASSERT_TRUE(Key("End"));
    EXPECT_EQ(Focused(), "24");
    ASSERT_TRUE(Key(" "));
    EXPECT_EQ(Attr("#menu .menu-check[data-box='24']", "aria-checked"), filled ? "false" : "true");
    EXPECT_EQ(shared()->playlistSettings.imageMode, static_cast<uint8_t>(before ^ 0x10));
    ASSERT_TRUE(Key("ArrowLeft"));
    EXPECT_EQ(Rows(), "4,6,8,15,21,28");
    EXPECT_EQ(Focused(), "21") << "back on the row the level was opened from";

    // The video sub-menu: timed off makes mode and play time inactive.
    ASSERT_TRUE(Click(RowSel(8)));
    EXPECT_EQ(Rows(), "9,10,11");
    ASSERT_TRUE(Click(RowSel(11)));
    ASSERT_TRUE(Click("#menu .menu-option[data-value='2']"));
    EXPECT_EQ(Rows(), "9i,10i,11");
    EXPECT_EQ(Attr(RowSel(9), "aria-disabled"), "true");
    EXPECT_EQ(shared()->playlistSettings.videoMode & 0xC0, 0x80);
    ASSERT_TRUE(Click(RowSel(9)));
    EXPECT_EQ(Rows(), "9i,10i,11") << "an inactive row opens nothing";
    ASSERT_TRUE(Key("Escape"));
    // Opened again, the native side builds them inactive itself.
    ASSERT_TRUE(Click("#playlist-menu"));
    ASSERT_TRUE(Click(RowSel(8)));
    EXPECT_EQ(Rows(), "9i,10i,11");
    ASSERT_TRUE(Click(RowSel(11)));
    ASSERT_TRUE(Click("#menu .menu-option[data-value='1']"));
    EXPECT_EQ(Rows(), "9,10,11");
    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(shared()->changeLock, 0);
    const json counts = NativeCounts();
    EXPECT_EQ(counts.value("watchedCalls", -1), 0) << "no page call under a store hold";
    EXPECT_EQ(counts.value("threadViolations", -1), 0);
}

// A menu opened before another playlist was chosen closes, and writes
// nothing into the playlist shown now.
TEST_F(MenuWindow, ChoosingAnotherPlaylistClosesTheMenuAndChangesNothingInIt) {
    Choose(library().numbers[0], PLT_ITEMS);
    ASSERT_TRUE(Click("#playlist-menu"));
    ASSERT_TRUE(Click(RowSel(4)));
    // The page's own list is still there when the engine switches.
    ASSERT_TRUE(Click(Row(menu_.folder)));
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == menu_.folder && shared()->playlistLoaded > 0; }));
    ASSERT_TRUE(Until([&] { return !MenuShown(); })) << "the menu closed with the switch";
    EXPECT_EQ(shared()->playlistSettings.defaultMode, 0);
    // What the page might still send for the old menu is refused.
    EXPECT_EQ(Probe("return Bridge.call('TIS_Menu_OnList', 5, 1, 2, 'Fill');"), nullptr);
    EXPECT_EQ(shared()->playlistSettings.defaultMode, 0);
}

// The menus of items, opened from their rows: each kind's first level, a
// change that lands in the item's bytes and the playlist's file, several
// items' values applied at the close.
TEST_F(MenuWindow, TheMenuOfAnItemOrOfSeveralOpensFromTheirRowsAndTheChangesReachTheFile) {
    const int32_t number = menu_.kinds;
    Choose(number, PLT_ITEMS);
    auto row = [](int32_t id) { return "#items li[data-id='" + std::to_string(id) + "']"; };
    ASSERT_TRUE(Until([&] { return Count(row(tb::kKindPicture3)) == 1; })) << "the rows are there";
    struct Case {
        int32_t id;
        const char* rows;
    } cases[] = {
        {tb::kKindPicture, "38,44"}, {tb::kKindClip, "38,40,50"}, {tb::kKindGif, "38,44,52,54"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(Dispatch(row(c.id), "contextmenu"));
        ASSERT_TRUE(MenuShown());
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Attr(row(c.id), "aria-selected"), "true") << "the row is the one marked";
        EXPECT_EQ(Text("#menu .menu-title"), Utf8(library().mediaFolder) + "\\" + Text(row(c.id) + " .label"));
        EXPECT_EQ(shared()->changeLock, 1) << "the playing layer stays while the menu is open";
        ASSERT_TRUE(Key("Escape"));
        EXPECT_EQ(shared()->changeLock, 0);
    }
    // The picture's turn-and-flip control, and the clip's check-box row.
    ASSERT_TRUE(Dispatch(row(tb::kKindPicture), "contextmenu"));
    EXPECT_EQ(Count("#menu .menu-turnflip[data-control='46']"), 1);
    ASSERT_TRUE(Click("#menu .menu-turn[data-turn='3']"));
    ASSERT_TRUE(Click("#menu .menu-flip[data-flip='0']"));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(Dispatch(row(tb::kKindClip), "contextmenu"));
    EXPECT_EQ(Count("#menu .menu-mark"), 1);
    ASSERT_TRUE(Click("#menu .menu-check[data-box='47']"));
    // The GIF's mode through its list, by keyboard.
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(Dispatch(row(tb::kKindGif), "keydown", nullptr, nullptr, {{"key", "ContextMenu"}}));
    ASSERT_TRUE(MenuShown()) << "the context-menu key opens it for the row the keyboard is on";
    ASSERT_TRUE(Key("Enter"));
    EXPECT_EQ(Options(), "0=As the playlist*|1=Fit|2=Fill|3=Stretch");
    ASSERT_TRUE(Key("ArrowDown"));
    ASSERT_TRUE(Key("ArrowDown"));
    ASSERT_TRUE(Key("Enter"));
    EXPECT_EQ(Value(38), "Fill");
    ASSERT_TRUE(Key("Escape"));

    // Two pictures marked, the menu of both: a turn chosen, applied at the close.
    ASSERT_TRUE(Click(row(tb::kKindPicture2)));
    ASSERT_TRUE(Dispatch(row(tb::kKindPicture3), "click", nullptr, nullptr, {{"ctrlKey", true}}));
    ASSERT_TRUE(Dispatch(row(tb::kKindPicture3), "contextmenu"));
    EXPECT_EQ(Rows(), "58,64,68,70,72");
    EXPECT_EQ(Value(68), "Various");
    ASSERT_TRUE(Click(RowSel(68)));
    ASSERT_TRUE(Click("#menu .menu-option[data-value='18']"));
    EXPECT_EQ(Value(68), "180\u00B0");
    ASSERT_TRUE(Key("Escape"));

    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; })) << "saved by the engine's timer round";
    std::ifstream in(cLibrary::DefaultPlaylistFilePath(number).c_str(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(bytes.data(), bytes.size(), p));
    ASSERT_EQ(p.items.size(), 5u);
    EXPECT_EQ(p.items[tb::kKindPicture - 1].settings[1], 0x07) << "-90 degrees and the first flip";
    EXPECT_EQ(p.items[tb::kKindClip - 1].settings[2] & 3, shared()->playlistSettings.videoMode & 0xC0 ? 0 : 1)
        << "timed, beside a playlist on auto and a clip not known to be short";
    EXPECT_EQ(p.items[tb::kKindGif - 1].settings[0] & 7, 2);
    EXPECT_EQ(p.items[tb::kKindPicture2 - 1].settings[1] & 3, 2);
    EXPECT_EQ(p.items[tb::kKindPicture3 - 1].settings[1] & 3, 2);
    EXPECT_EQ(p.items[tb::kKindPicture - 1].settings[0], 0) << "nothing else written";
    const json counts = NativeCounts();
    EXPECT_EQ(counts.value("watchedCalls", -1), 0) << counts.dump();
}

// A folder-tree playlist: the menu of its root folder and of a file in it,
// opened from their nodes; the choices go into the saved folder states of
// the playlist's file.
TEST_F(MenuWindow, TheMenusOfTreeNodesWriteTheirSavedStates) {
    ASSERT_TRUE(Click(Row(menu_.tree)));
    ASSERT_TRUE(Until([&] {
        return shared()->currentPlaylist == menu_.tree && shared()->playlistLoaded > 0 && Count("#tree > lf") == 1;
    })) << "the tree's root is shown";
    ASSERT_TRUE(Dispatch("#tree > lf > .row", "contextmenu"));
    ASSERT_TRUE(MenuShown());
    EXPECT_EQ(Rows(), "38,40,44") << "a folder's menu: its own settings";
    EXPECT_EQ(Text("#menu .menu-title"), Utf8(library().mediaFolder) + "\\");
    ASSERT_TRUE(Click(RowSel(44)));
    ASSERT_TRUE(Click("#menu .menu-option[data-value='600']"));
    EXPECT_EQ(Value(44), "10 minutes");
    ASSERT_TRUE(Key("Escape"));
    // A picture in it, by keyboard from its node.
    ASSERT_TRUE(Click("#tree > lf > .row"));
    const json green = Probe(
        "for (const n of document.querySelectorAll('#tree li')) if (n.title === 'green.png')"
        "  return '#tree li[i=\"' + n.getAttribute('i') + '\"]'; return '';");
    ASSERT_TRUE(green.is_string() && !green.get<std::string>().empty()) << green.dump();
    ASSERT_TRUE(Dispatch(green.get<std::string>(), "keydown", nullptr, nullptr, {{"key", "F10"}, {"shiftKey", true}}));
    ASSERT_TRUE(MenuShown()) << "Shift+F10 on a node opens its menu";
    EXPECT_EQ(Rows(), "38,44");
    ASSERT_TRUE(Click("#menu .menu-turn[data-turn='1']"));
    ASSERT_TRUE(Key("Escape"));

    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; })) << "saved by the engine's timer round";
    std::ifstream in(cLibrary::DefaultPlaylistFilePath(menu_.tree).c_str(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    treefile::TreeView file;
    ASSERT_TRUE(treefile::Parse(bytes.data(), bytes.size(), file));
    std::map<std::wstring, std::vector<uint8_t>> states;
    for (const treefile::StateView& st : file.states)
        states[rec::ToString(st.path)] = std::vector<uint8_t>(st.state, st.state + 16);
    ASSERT_EQ(states.count(library().mediaFolder), 1u) << "the folder's saved state";
    uint32_t seconds = 0;
    memcpy(&seconds, states[library().mediaFolder].data() + 8, 4);
    EXPECT_EQ(seconds, 600u);
    const std::wstring picture = library().mediaFolder + L"\\green.png";
    ASSERT_EQ(states.count(picture), 1u) << "the picture's saved state";
    EXPECT_EQ(states[picture][1], 1) << "a quarter turn";
    EXPECT_EQ(shared()->changeLock, 0);
}

// The page with a menu open, as the native side and the page's scripts
// left it, for its picture (library-live-menu.png).
TEST_F(MenuWindow, ThePageWithAMenuOpenIsSavedForItsPicture) {
    Choose(menu_.kinds, PLT_ITEMS);
    const std::string clip = "#items li[data-id='" + std::to_string(tb::kKindClip) + "']";
    ASSERT_TRUE(Until([&] { return Count(clip) == 1; }));
    ASSERT_TRUE(Dispatch(clip, "contextmenu"));
    ASSERT_EQ(Rows(), "38,40,50");
    const json document = Request({{"op", "serialize"}});
    ASSERT_TRUE(document.is_string());
    const std::string html = document.get<std::string>();
    EXPECT_NE(html.find("id=\"menu\""), std::string::npos);
    EXPECT_NE(html.find(".menu-row"), std::string::npos) << "the menu's own styles are in it";
    EXPECT_TRUE(SaveDocument(html, L"ORVN_LIVE_MENU_DOCUMENT", L"library-live-menu.html"));
}

class PlayingMenuWindow : public MenuWindow {
protected:
    PlayingMenuWindow() { players_ = true; }
};

// The quality of an online video's playlist, changed in its menu while the
// video plays: the layer restarts it at the new height and the page hears
// that the settings were applied.
TEST_F(PlayingMenuWindow, AQualityChosenWhileAnOnlineVideoPlaysIsTakenByTheLayer) {
    Choose(menu_.webVideo, PLT_ITEMS);
    ASSERT_TRUE(Until([&] { return shared()->playerStatus == 2 && shared()->playerReport.maxHeight == 1080; }))
        << "the online video plays, offering 240 to 1080 lines";
    const int32_t played = shared()->playerReport.playedHeight;
    // Players started for the video: one more once the layer restarts it.
    auto started = [&] {
        int n = 0;
        for (const tb::LogRecord& r : log_.Decode())
            n += r.tag == tbplayer::kLogTag && r.code == tbplayer::kStarted && r.text.find("tbmenu") != std::string::npos;
        return n;
    };
    const int before = started();
    ASSERT_GE(before, 1);
    const int32_t want = played == 240 ? 480 : 240;
    const int32_t key = want == 240 ? 16 : 48;
    ASSERT_TRUE(Click("#playlist-menu"));
    ASSERT_TRUE(Click(RowSel(15)));
    EXPECT_EQ(Rows(), "17,18");
    ASSERT_TRUE(Click(RowSel(18)));
    ASSERT_TRUE(Click("#menu .menu-option[data-value='" + std::to_string(key) + "']"));
    EXPECT_EQ(Value(18), want == 240 ? "240p" : "480p");
    EXPECT_EQ(shared()->playlistSettings.qualityKey, key);
    ASSERT_TRUE(Until([&] { return Probe("return Menu.applied;") == 1; })) << "MSG_UI_SETTINGS_APPLIED came back";
    EXPECT_EQ(Count("#menu .menu-note.hidden"), 0) << "the open menu says so";
    ASSERT_TRUE(Until([&] { return started() > before; })) << "the layer started the video again at the new height";
}

}  // namespace
