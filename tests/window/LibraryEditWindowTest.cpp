// Editing the current playlist end to end (LibraryWindow.h): the edit and
// drop calls made from inside the page's own document, through its bridge,
// reach the UI side in the page process, which changes the store the engine
// here keeps and saves; texts and arrays travel as the page gives them.
// Then as a user edits: the edit bar (the scripted file dialog, the page's
// link field, moves and removals), its keys, and drops of real paths and
// links onto the current list and the playlist list, with the items playing
// in the stand-in player; checked in the store, the playlist files, the
// engine's current item and what the page shows.
#include "LibraryWindow.h"

#include <algorithm>

#include "DemoLibrary.h"
#include "ItemPlaylistFile.h"
#include "StoreLock.h"
#include "ZipMaker.h"
#include "cRecordFile.h"

namespace {

using nlohmann::json;
using Window = LibraryWindow;

// A call through the page's bridge, from inside its document.
std::string BridgeCall(const std::string& name, const std::string& args) {
    return "return Bridge.call('" + name + "', " + args + ");";
}

TEST_F(Window, LinksAndPathsDroppedInThePageBecomeItemsTheEngineSaves) {
    const int32_t current = library().numbers[0];
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == current && shared()->playlistLoaded > 0; }));
    ASSERT_EQ(shared()->playlistHeader.type, PLT_ITEMS);
    const int32_t count0 = shared()->itemList.count;

    EXPECT_EQ(Probe(BridgeCall("TIS_PME", "1, 'https://www.youtube.com/playlist?list=PL1'")), 2);
    EXPECT_EQ(Probe(BridgeCall("TIS_PME", "1, 'C:\\\\clips\\\\a.mp4'")), 0);

    // A dropped link, then an array of dropped paths the page hands over.
    EXPECT_EQ(Probe(BridgeCall("TIS_Drop", "0, 'https://example.org/media/new_clip.mp4'")), nullptr);
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == count0 + 1; }));
    EXPECT_EQ(Probe(BridgeCall("TIS_Drop", "2, ['D:\\\\far\\\\dropped.mkv', 7, 'D:\\\\far\\\\notes.txt']")), true);
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == count0 + 2; })) << shared()->itemList.count;
    std::vector<std::wstring> paths;
    int32_t linkId = 0;
    {
        storelock::SharedGuard hold(shared());
        StoreList* list = &shared()->itemList;
        int32_t at = list->first;
        for (int n = list->count; at >= 0 && n > 0; --n) {
            StoreItem* it = opener_.store().GetItem(at);
            paths.push_back(opener_.store().GetString(it->text));
            if (paths.back() == L"https://example.org/media/new_clip.mp4") linkId = it->id;
            at = it->next;
        }
    }
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[paths.size() - 2], L"https://example.org/media/new_clip.mp4");
    EXPECT_EQ(paths.back(), L"D:\\far\\dropped.mkv");
    ASSERT_GT(linkId, 0);
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; })) << "saved by the engine's timer round";

    // Removing the link answers the item now in its place: the dropped file.
    const nlohmann::json next = Probe(BridgeCall("TIS_PME", "4, " + std::to_string(linkId)));
    ASSERT_TRUE(next.is_number_integer()) << next.dump();
    EXPECT_EQ(shared()->itemList.count, count0 + 1);
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0; }));
}

constexpr int kAddButton = 601;  // the picker's own "Add"

class EditWindow : public LibraryWindow {
protected:
    EditWindow() { players_ = true; }

    struct Item {
        int32_t id = 0;
        std::wstring path, title;
        bool marked = false;
    };
    std::vector<Item> StoreItems() {
        std::vector<Item> out;
        cStore& store = opener_.store();
        storelock::SharedGuard hold(shared());
        StoreList* list = &shared()->itemList;
        int32_t at = list->first;
        for (int n = list->count; at >= 0 && n > 0; --n) {
            StoreItem* it = store.GetItem(at);
            const wchar_t* path = store.GetString(it->text);
            const wchar_t* title = store.GetString(it->text2);
            out.push_back({it->id, path ? path : L"", title ? title : L"", it->item.mark != 0});
            at = it->next;
        }
        return out;
    }
    std::vector<int32_t> Ids() {
        std::vector<int32_t> out;
        for (const Item& it : StoreItems()) out.push_back(it.id);
        return out;
    }
    std::vector<int32_t> MarkedIds() {
        std::vector<int32_t> out;
        for (const Item& it : StoreItems())
            if (it.marked) out.push_back(it.id);
        return out;
    }
    // The ids of the page's rows, in row order.
    std::vector<int32_t> ShownIds() {
        const json text = Probe(
            "return JSON.stringify(Array.from(document.querySelectorAll('#items li'))"
            ".sort(function (a, b) { return a.dataset.pos - b.dataset.pos; })"
            ".map(function (li) { return Number(li.dataset.id); }));");
        std::vector<int32_t> out;
        if (text.is_string())
            for (const json& id : json::parse(text.get<std::string>())) out.push_back(id.get<int32_t>());
        return out;
    }
    int32_t CurrentRowId() {
        const std::string id = Attr("#items li.current", "data-id");
        return id == "(none)" || id.empty() ? 0 : std::stoi(id);
    }
    // The item paths of playlist `number`'s file, once the engine saved it.
    std::vector<std::wstring> SavedPaths(int32_t number) {
        EXPECT_TRUE(Until([&] { return shared()->playlistDirty == 0; })) << "saved by the engine's timer round";
        std::vector<uint8_t> bytes;
        itemfile::Playlist file;
        if (!cRecordFile::ReadAll(cLibrary::DefaultPlaylistFilePath(number).c_str(), bytes) ||
            !itemfile::Parse(bytes.data(), bytes.size(), file))
            return {L"(unreadable)"};
        std::vector<std::wstring> out;
        for (const auto& it : file.items) out.push_back(it.path);
        return out;
    }
    std::vector<std::wstring> StorePaths() {
        std::vector<std::wstring> out;
        for (const Item& it : StoreItems()) out.push_back(it.path);
        return out;
    }
    // A new item playlist through the page's button: chosen, loaded, empty.
    int32_t NewItemPlaylist() {
        const std::vector<int32_t> before = Numbers();
        EXPECT_TRUE(Click("#add-items"));
        const std::vector<int32_t> after = Numbers();
        if (after.size() != before.size() + 1) {
            ADD_FAILURE() << "no playlist added";
            return 0;
        }
        const int32_t number = after.back();
        // The bar was there for the playlist before: the new one is shown
        // once its own view came (the item list is then the new playlist's).
        EXPECT_TRUE(Until([&] {
            return shared()->currentPlaylist == number && shared()->playlistLoaded > 0 &&
                   Probe("return Items.playlist;") == number && Count("#edit-bar.hidden") == 0;
        })) << "the engine loads it and the page offers its edit bar";
        return number;
    }
    // Files of the media folder: pictures, and clips the stand-in player
    // plays for an hour.
    std::wstring Picture(const std::wstring& name, uint32_t rgb) {
        const std::wstring path = media_.path() + L"\\" + name;
        EXPECT_TRUE(tb::WriteColourPng(path, 64, 36, rgb)) << Utf8(path);
        return path;
    }
    std::wstring Clip(const std::wstring& name) {
        const std::wstring path = media_.path() + L"\\" + name;
        UniqueHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        const char script[] = "duration 3600\nup\n";
        DWORD n = 0;
        EXPECT_TRUE(h && WriteFile(h.get(), script, sizeof script - 1, &n, nullptr));
        return path;
    }
    static json Paths(const std::vector<std::wstring>& paths) {
        json out = json::array();
        for (const std::wstring& p : paths) out.push_back(Utf8(p));
        return {{"paths", out}};
    }
    static json Links(const std::vector<std::string>& links) { return {{"links", links}}; }
    // A drop (or a drag over) at `selector`; whether the page took it
    // (prevented the default).
    bool Drop(const std::string& selector, const json& data, const char* type = "drop") {
        const json r = Request({{"op", "dispatch"}, {"sel", selector}, {"type", type}, {"data", data},
                                {"init", json::object()}});
        return r.is_object() && r.value("prevented", false);
    }
    bool Key(const char* key, bool alt = false, bool ctrl = false) {
        return Dispatch("#items", "keydown", nullptr, nullptr, {{"key", key}, {"altKey", alt}, {"ctrlKey", ctrl}});
    }
    // No page call under a hold since the last WatchAgain, all on the page's
    // thread.
    void ExpectNoHazard() {
        const json counts = NativeCounts();
        EXPECT_EQ(counts.value("watchedCalls", -1), 0) << "no page call under a store hold: " << counts.dump();
        EXPECT_EQ(counts.value("threadViolations", -1), 0) << counts.dump();
    }

    ts::TempDir media_;
};

// Items come through the edit bar's pick (the scripted dialog), its link
// field and drops of real paths and links onto the list, with Japanese
// names among them: each reaches the store and the playlist's file, the
// engine plays the first once the empty list has one, and the page shows
// every row.
TEST_F(EditWindow, ThePickTheLinkFieldAndDropsAddItemsTheEnginePlaysAndSaves) {
    const std::wstring sea = Picture(L"\u6d77\u8fba\u306e\u671d.png", 0x3080c0);
    const std::wstring night = Clip(L"\u591c\u306e\u8857 clip.mp4");
    const std::wstring forest = Clip(L"forest walk.mp4");
    const std::wstring notes = media_.path() + L"\\notes.txt";
    { UniqueHandle h(CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }
    const std::wstring album = media_.path() + L"\\\u5199\u771f";
    ASSERT_TRUE(CreateDirectoryW(album.c_str(), nullptr));
    const std::wstring a = Picture(L"\u5199\u771f\\one.png", 0xc04030), b = Picture(L"\u5199\u771f\\two.png", 0x40c030);
    const int32_t number = NewItemPlaylist();
    ASSERT_GT(number, 0);
    EXPECT_EQ(Prop("#edit-remove", "disabled"), "true") << "nothing to remove in an empty list";

    // The pick: the dialog over the page window, its two files added; the
    // list was empty, so the engine plays the first.
    Pick({{"folder", Utf8(media_.path())},
          {"steps", {{{"select", {Utf8(sea), Utf8(night)}}}, {{"change", true}}, {{"click", kAddButton}}}}});
    ASSERT_TRUE(Click("#edit-pick"));
    const json seen = Picked();
    EXPECT_EQ(seen["created"], 1);
    EXPECT_EQ(seen["shownOver"], static_cast<int64_t>(reinterpret_cast<uintptr_t>(instance_.block()->pageWindow)));
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == 2; })) << shared()->itemList.count;
    std::vector<std::wstring> paths = StorePaths();
    std::sort(paths.begin(), paths.end());
    std::vector<std::wstring> picked = {sea, night};
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(paths, picked);
    const int32_t first = Ids().at(0);
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == first && shared()->playerStatus == 2; }))
        << "the engine plays the first item: " << shared()->currentItemId << " status " << shared()->playerStatus;
    ASSERT_TRUE(Until([&] { return CurrentRowId() == first; })) << "and the page marks its row";
    ASSERT_TRUE(Until([&] { return Text("#current-count") == "2 items"; })) << "the pick's job ended";
    WatchAgain();

    // The link field: a text that is no address is refused with a word and
    // the field stays; an address is added at the end.
    ASSERT_TRUE(Click("#edit-link"));
    ASSERT_TRUE(Dispatch("#link-text", "input", "\u6620\u753b"));
    ASSERT_TRUE(Dispatch("#link-form", "submit"));
    EXPECT_NE(Text("#link-error"), "");
    EXPECT_EQ(Count("#link-form.hidden"), 0);
    EXPECT_EQ(shared()->itemList.count, 2);
    const std::string link = "https://media.example.org/\u6620\u753b/trailer.mp4";
    ASSERT_TRUE(Dispatch("#link-text", "input", link));
    ASSERT_TRUE(Dispatch("#link-form", "submit"));
    EXPECT_EQ(Count("#link-form.hidden"), 1) << Text("#link-error");
    ASSERT_EQ(shared()->itemList.count, 3);
    EXPECT_EQ(Utf8(StoreItems().back().path), link);
    ExpectNoHazard();

    // Drops onto the list: a folder, a clip and a text file (files the
    // player cannot play stay out), then a link.
    EXPECT_TRUE(Drop("#items", Paths({album}), "dragover")) << "a drag of paths can land on an item playlist";
    EXPECT_TRUE(Drop("#items", Paths({forest, album, notes})));
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == 6; })) << shared()->itemList.count;
    EXPECT_EQ(shared()->entryList.count, 1) << "the folder is an entry of the playlist";
    ASSERT_TRUE(Until([&] { return Text("#current-count") == "6 items"; })) << "the drop's job ended";
    WatchAgain();
    const std::string dropped = "https://example.org/clips/\u6f6e\u9a12.webm";
    EXPECT_TRUE(Drop("#items", Links({dropped})));
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == 7; }));
    const std::vector<Item> items = StoreItems();
    EXPECT_EQ(Utf8(items.back().path), dropped);
    std::vector<std::wstring> all;
    for (const Item& it : items) all.push_back(it.path);
    for (const std::wstring& p : {a, b, forest})
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const std::wstring& q) {
            return q == p || p.size() > q.size() && p.compare(p.size() - q.size(), q.size(), q) == 0;
        })) << Utf8(p);

    // The file keeps what the store has, in its order; the page shows it;
    // the engine stayed on its item.
    EXPECT_EQ(SavedPaths(number), StorePaths());
    EXPECT_TRUE(Until([&] { return Text("#current-count") == "7 items"; })) << Text("#current-count");
    EXPECT_TRUE(Until([&] { return ShownIds() == Ids(); }));
    EXPECT_EQ(shared()->currentItemId, first);
    ExpectNoHazard();
}

// Marks, moves and removals as a user makes them: the store's order and the
// playlist's file follow each; removing the marked rows with the playing
// one among them has the engine play the neighbour kept before the removal
// (here the one before, as the ones after were removed too); removing many
// asks first. The page as it then shows is saved for its picture.
TEST_F(EditWindow, MovesAndRemovalsReachTheStoreTheFileAndTheEngine) {
    std::vector<std::wstring> files;
    const wchar_t* names[] = {L"a \u6625.png", L"b \u590f.png", L"c \u79cb.mp4", L"d \u51ac.png", L"e \u96e8.mp4",
                              L"f \u96ea.png", L"g \u98a8.png", L"h \u96f2.png", L"i \u6708.png", L"j \u661f.png",
                              L"k \u82b1.png", L"l \u9ce5.png", L"m \u5c71.png", L"n \u5ddd.png"};
    for (size_t i = 0; i < std::size(names); ++i)
        files.push_back(wcsstr(names[i], L".mp4") ? Clip(names[i]) : Picture(names[i], 0x203040u + 0x101010u * i));
    const int32_t number = NewItemPlaylist();
    ASSERT_GT(number, 0);
    ASSERT_TRUE(Drop("#items", Paths(files)));
    ASSERT_TRUE(Until([&] { return shared()->itemList.count == 14; })) << shared()->itemList.count;
    const std::vector<int32_t> id = Ids();
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == id[0] && CurrentRowId() == id[0]; }));
    ASSERT_TRUE(Until([&] { return ReportedItem() == id[0]; })) << "the first item's report came";
    ASSERT_TRUE(Until([&] { return Text("#current-count") == "14 items"; })) << "the drop's job ended";
    WatchAgain();

    // A click plays row 2; Ctrl and a click mark rows 3 and 4 too.
    ASSERT_TRUE(Click("#items li[data-pos='2']"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == id[2]; })) << shared()->currentItemId;
    for (const char* row : {"#items li[data-pos='3']", "#items li[data-pos='4']"})
        ASSERT_TRUE(Dispatch(row, "click", nullptr, nullptr, {{"ctrlKey", true}}));
    EXPECT_EQ(MarkedIds(), (std::vector<int32_t>{id[2], id[3], id[4]}));
    EXPECT_EQ(Text("#edit-remove"), "Remove 3");
    EXPECT_EQ(Prop("#edit-down", "disabled"), "false");

    // The marked block a step down with the button, then two up with Alt+Up.
    ASSERT_TRUE(Click("#edit-down"));
    std::vector<int32_t> order = {id[0], id[1], id[5], id[2], id[3], id[4]};
    order.insert(order.end(), id.begin() + 6, id.end());
    EXPECT_EQ(Ids(), order);
    EXPECT_EQ(ShownIds(), order);
    ASSERT_TRUE(Key("ArrowUp", true));
    ASSERT_TRUE(Key("ArrowUp", true));
    order = {id[0], id[2], id[3], id[4], id[1], id[5]};
    order.insert(order.end(), id.begin() + 6, id.end());
    EXPECT_EQ(Ids(), order);
    EXPECT_EQ(ShownIds(), order);
    EXPECT_EQ(shared()->currentItemId, id[2]) << "a move plays nothing else";
    std::vector<std::wstring> saved;
    for (int32_t i : order) saved.push_back(files[std::find(id.begin(), id.end(), i) - id.begin()]);
    EXPECT_EQ(SavedPaths(number), saved);

    // Delete removes the marked rows, the playing one among them. The
    // editing call kept its neighbours: after it (3), after that (4), before
    // it (0); the first left is the one before.
    ASSERT_TRUE(Key("Delete"));
    order = {id[0], id[1]};
    order.insert(order.end(), id.begin() + 5, id.end());
    EXPECT_EQ(Ids(), order);
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == id[0]; })) << shared()->currentItemId;
    ASSERT_TRUE(Until([&] { return CurrentRowId() == id[0]; })) << CurrentRowId();
    EXPECT_EQ(shared()->editHold, 0) << "the edit's hold is let go";
    EXPECT_EQ(Text("#current-count"), "11 items");
    EXPECT_EQ(ShownIds(), order);

    // Nothing marked: Delete removes the row the keyboard is on, which keeps
    // its place; the engine plays on.
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(MarkedIds().empty());
    ASSERT_TRUE(Dispatch("#items", "focus"));
    ASSERT_TRUE(Key("Home"));
    ASSERT_TRUE(Key("ArrowDown"));
    ASSERT_TRUE(Key("ArrowDown"));
    ASSERT_TRUE(Key("Delete"));
    order.erase(order.begin() + 2);
    EXPECT_EQ(Ids(), order);
    EXPECT_EQ(Probe("return Items.focus;"), 2);
    EXPECT_EQ(Attr("#items li.focused", "data-id"), std::to_string(order[2]));
    EXPECT_EQ(shared()->currentItemId, id[0]);
    saved.clear();
    for (int32_t i : order) saved.push_back(files[std::find(id.begin(), id.end(), i) - id.begin()]);
    EXPECT_EQ(SavedPaths(number), saved);

    // The picture: two rows marked, the edit bar offering their removal.
    for (const char* row : {"#items li[data-pos='3']", "#items li[data-pos='5']"})
        ASSERT_TRUE(Dispatch(row, "click", nullptr, nullptr, {{"ctrlKey", true}}));
    EXPECT_TRUE(Until([&] { return Text("#edit-remove") == "Remove 2"; })) << Text("#edit-remove");
    const json document = Request({{"op", "serialize"}});
    ASSERT_TRUE(document.is_string());
    EXPECT_TRUE(SaveDocument(document.get<std::string>(), L"ORVN_LIVE_EDIT_DOCUMENT", L"library-live-edit.html"));

    // Many marked: the page asks; Keep removes nothing, Remove all.
    ASSERT_TRUE(Key("a", false, true));
    ASSERT_EQ(MarkedIds().size(), 10u);
    ASSERT_TRUE(Key("Delete"));
    EXPECT_EQ(Count("#confirm.hidden"), 0) << "asked before removing 10";
    EXPECT_NE(Text("#confirm-text").find("10 marked"), std::string::npos) << Text("#confirm-text");
    ASSERT_TRUE(Click("#confirm-no"));
    EXPECT_EQ(Count("#confirm.hidden"), 1);
    EXPECT_EQ(shared()->itemList.count, 10);
    ASSERT_TRUE(Key("Delete"));
    ASSERT_TRUE(Click("#confirm-yes"));
    EXPECT_EQ(shared()->itemList.count, 0);
    EXPECT_EQ(SavedPaths(number), std::vector<std::wstring>{});
    EXPECT_TRUE(Until([&] { return Count("#items-empty.hidden") == 0 && Count("#items li") == 0; }));
    EXPECT_EQ(Prop("#edit-remove", "disabled"), "true");
    ExpectNoHazard();
}

// Drops onto the playlist list: a folder and a zipped folder (Japanese
// names) become playlists of their own with their files and rows, the last
// one chosen and loaded; a list link becomes an online playlist; a single
// video and a text file make nothing, and the page says so. A folder
// playlist offers no edit bar and takes no drop onto its list.
TEST_F(EditWindow, DropsOnThePlaylistListBecomePlaylists) {
    const std::wstring album = media_.path() + L"\\\u590f\u306e\u5199\u771f";
    ASSERT_TRUE(CreateDirectoryW(album.c_str(), nullptr));
    Picture(L"\u590f\u306e\u5199\u771f\\beach.png", 0x3080c0);
    const std::wstring zip = media_.path() + L"\\\u51ac\u306e\u65c5.photos.zip";
    ASSERT_TRUE(lt::MakeZip(zip, {"one.png", "inner/two.jpg", "notes.txt"}));
    const std::wstring notes = media_.path() + L"\\notes.txt";
    { UniqueHandle h(CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }
    std::vector<int32_t> numbers = Numbers();

    EXPECT_TRUE(Drop("#playlists", Paths({album}), "dragover")) << "a drag of paths can land on the list";
    EXPECT_TRUE(Drop("#playlists", Paths({notes, zip, album})));
    const std::vector<int32_t> after = Numbers();
    ASSERT_EQ(after.size(), numbers.size() + 2);
    const int32_t folderNumber = after[after.size() - 2], zipNumber = after.back();
    EXPECT_EQ(Attr(Row(folderNumber), "title"), Utf8(L"\u590f\u306e\u5199\u771f"));
    EXPECT_EQ(Attr(Row(folderNumber), "data-type"), std::to_string(PLT_FOLDER));
    EXPECT_EQ(Attr(Row(zipNumber), "title"), Utf8(L"\u51ac\u306e\u65c5.photos"));
    EXPECT_EQ(Attr(Row(zipNumber), "data-type"), std::to_string(PLT_ZIP));
    for (int32_t n : {folderNumber, zipNumber})
        EXPECT_EQ(GetFileAttributesW(cLibrary::DefaultPlaylistFilePath(n).c_str()) != INVALID_FILE_ATTRIBUTES, true) << n;
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(zipNumber)) << "the last one is chosen";
    ASSERT_TRUE(Until([&] {
        return shared()->currentPlaylist == zipNumber && shared()->playlistLoaded > 0 && shared()->itemList.count == 2;
    })) << "the engine loads the zip's two pictures: " << shared()->itemList.count;
    EXPECT_TRUE(Until([&] { return Text("#current-name") == Utf8(L"\u51ac\u306e\u65c5.photos"); }));

    // A zipped-folder playlist: no edit bar, and a drop onto its list takes
    // nothing.
    EXPECT_EQ(Count("#edit-bar.hidden"), 1);
    ScriptCalls(true);
    EXPECT_FALSE(Drop("#items", Paths({notes}), "dragover"));
    EXPECT_FALSE(Drop("#items", Paths({notes})));
    EXPECT_FALSE(Drop("#items", Links({"https://example.org/a.mp4"})));
    EXPECT_EQ(ScriptCalls().value("TIS_Drop", 0), 0);

    // Links: a single video makes nothing and the page says why; a list
    // becomes an online playlist, chosen.
    EXPECT_TRUE(Drop("#playlists", Links({"https://www.youtube.com/watch?v=abcdefghijk"})));
    EXPECT_EQ(Numbers(), after);
    EXPECT_NE(Text("#list-error"), "");
    EXPECT_TRUE(Drop("#playlists", Links({"https://www.youtube.com/playlist?list=PLfullmoon"})));
    const std::vector<int32_t> withList = Numbers();
    ASSERT_EQ(withList.size(), after.size() + 1);
    EXPECT_EQ(Attr(Row(withList.back()), "data-type"), std::to_string(PLT_YOUTUBE));
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(withList.back()));
    EXPECT_EQ(Text("#list-error"), "");
    EXPECT_TRUE(Until([&] { return shared()->currentPlaylist == withList.back(); }));
    ExpectNoHazard();
}

}  // namespace
