// Adding and renaming playlists end to end (LibraryWindow.h): the page's add
// buttons and its online-list field, the scripted file dialog behind the
// picker's seam picking real folders and zips this test made, and renaming
// in place; checked in the store, the playlist files, the playlist-list
// file, the engine's current playlist and what the page shows.
#include "LibraryWindow.h"

#include <algorithm>

#include "ZipMaker.h"
#include "cRecordFile.h"

namespace {

using nlohmann::json;

constexpr int kAddButton = 601;  // the picker's own "Add"
// The scripted dialog's own options; a folder pick adds "pick folders", a
// zip pick writes them back unchanged.
constexpr int kOwnOptions = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
constexpr long kCancelled = static_cast<long>(0x800704C7);  // HRESULT_FROM_WIN32(ERROR_CANCELLED)

struct Entry {
    int32_t number;
    int type;
    std::wstring name;
    bool operator==(const Entry& o) const { return number == o.number && type == o.type && name == o.name; }
};

// The head of a playlist's file as it is on disk; read is false when the
// file or its header record is not there.
PlaylistHeader FileHead(int32_t number, bool* read) {
    PlaylistHeader h = {};
    uint32_t head[2] = {};
    cRecordFile f;
    *read = f.OpenRead(cLibrary::DefaultPlaylistFilePath(number).c_str()) && f.Read(head, sizeof head) &&
            head[0] == rec::kMagic && f.ReadRecordHeader() && f.recordLength == sizeof(PlaylistHeader) &&
            f.Read(&h, sizeof h);
    h.name[260] = 0;
    return h;
}

class AddingWindow : public LibraryWindow {
protected:
    std::vector<Entry> Entries() {
        std::vector<Entry> out;
        cStore& store = opener_.store();
        storelock::SharedGuard hold(shared());
        StoreList* list = &shared()->playlistList;
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* e = store.GetItem(index);
            const wchar_t* name = store.GetString(e->text);
            out.push_back({e->id, e->text2, name ? name : L"(none)"});
            index = e->next;
        }
        return out;
    }
    std::wstring NameOf(int32_t number) {
        for (const Entry& e : Entries())
            if (e.number == number) return e.name;
        return L"(none)";
    }
    int64_t PageWindow() { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(instance_.block()->pageWindow)); }
    static json Select(const std::wstring& path) { return {{"select", {Utf8(path)}}}; }
    static json PageClick(const std::string& selector) {
        return {{"page", {{"op", "dispatch"}, {"sel", selector}, {"type", "click"}, {"init", json::object()}}}};
    }
    // What the page's probe answers as text, "(none)" for anything else.
    std::string ProbeText(const std::string& body) {
        const json v = Probe(body);
        return v.is_string() ? v.get<std::string>() : "(none)";
    }
    std::string Focused() { return ProbeText("return String(document.activeElement.dataset.number);"); }
    std::string Editor(int32_t number) { return Row(number) + " input.rename"; }
    bool Key(const std::string& selector, const char* key) {
        return Dispatch(selector, "keydown", nullptr, nullptr, {{"key", key}});
    }

    ts::TempDir picks_;
};

// Each kind through the page: the items and folder-tree buttons, the folder
// and zipped-folder buttons through the dialog (a folder and a zip with
// Japanese and long names), and an online list through the page's field.
// Each becomes an entry at the end of the list with its file, its row is
// chosen, and the engine loads it.
TEST_F(AddingWindow, EachKindAddedThroughThePageIsStoredWrittenShownAndLoaded) {
    const std::wstring folder = picks_.path() + L"\\\u590f\u306e\u5199\u771f from the long summer by the sea, "
                                                L"sorted by the day and by the place they were taken";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const wchar_t* file : {L"\\beach.png", L"\\\u6d77.jpg"}) {
        UniqueHandle h(CreateFileW((folder + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(h);
    }
    const std::wstring zip = picks_.path() + L"\\\u51ac\u306e\u65c5.photos.zip";
    ASSERT_TRUE(lt::MakeZip(zip, {"one.png", "inner/two.jpg", "notes.txt"}));
    const std::string link = "https://www.youtube.com/playlist?list=PLabcdef";

    struct Case {
        const char* what;
        std::function<void()> add;
        int type;
        std::wstring name;
        int32_t items;     // what the engine loads; -1: not checked (the online list imports later)
        json dialog;       // what the dialog was told, or null for none
    } cases[] = {
        {"items", [&] { ASSERT_TRUE(Click("#add-items")); }, PLT_ITEMS, L"Playlist #1", 0, nullptr},
        {"folder tree", [&] { ASSERT_TRUE(Click("#add-tree")); }, PLT_TREE, L"Playlist #2", 0, nullptr},
        {"folder",
         [&] {
             Pick({{"folder", Utf8(picks_.path())}, {"steps", {Select(folder), {{"change", true}}, {{"click", kAddButton}}}}});
             ASSERT_TRUE(Click("#add-folder"));
         },
         PLT_FOLDER, folder.substr(folder.rfind(L'\\') + 1), 2,
         {{"created", 1}, {"options", kOwnOptions | FOS_PICKFOLDERS}, {"closes", 1}, {"closedWith", 0}}},
        {"zipped folder",
         [&] {
             Pick({{"steps", {Select(zip), {{"change", true}}, {{"click", kAddButton}}}}});
             ASSERT_TRUE(Click("#add-zip"));
         },
         PLT_ZIP, L"\u51ac\u306e\u65c5.photos", 2,
         {{"created", 1}, {"options", kOwnOptions}, {"closes", 1}, {"closedWith", 0}}},
        {"online list",
         [&] {
             ASSERT_TRUE(Click("#add-online"));
             ASSERT_TRUE(Dispatch("#online-link", "input", link));
             ASSERT_TRUE(Dispatch("#online-form", "submit"));
             EXPECT_EQ(Count("#online-form.hidden"), 1) << "the field closes once the list is added";
         },
         PLT_YOUTUBE, L"Playlist #3", -1, nullptr},
    };
    std::vector<int32_t> numbers = library().numbers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.add();
        const std::vector<Entry> entries = Entries();
        ASSERT_EQ(entries.size(), numbers.size() + 1) << "one entry more";
        const Entry added = entries.back();
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), added.number), 0) << "a new number";
        EXPECT_EQ(added.type, c.type);
        EXPECT_EQ(added.name, c.name);
        numbers.push_back(added.number);
        bool read = false;
        const PlaylistHeader head = FileHead(added.number, &read);
        EXPECT_TRUE(read) << "its file is there";
        EXPECT_EQ(head.type, c.type);
        EXPECT_EQ(std::wstring(head.name), c.name);
        // The page: its row last, chosen and focused, and the engine loads it.
        EXPECT_EQ(Attr("#playlists li:last-child", "data-number"), std::to_string(added.number));
        EXPECT_EQ(Attr(Row(added.number), "data-type"), std::to_string(c.type));
        EXPECT_EQ(Attr(Row(added.number), "title"), Utf8(c.name));
        EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(added.number));
        EXPECT_EQ(Focused(), std::to_string(added.number)) << "and has the keyboard";
        ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == added.number; })) << "the engine loads it";
        EXPECT_TRUE(Until([&] { return Text("#current-name") == Utf8(c.name); })) << Text("#current-name");
        if (c.items >= 0)
            EXPECT_TRUE(Until([&] { return shared()->playlistLoaded > 0 && shared()->itemList.count == c.items; }))
                << shared()->itemList.count << " items";
        if (!c.dialog.is_null()) {
            json seen = Picked();
            EXPECT_EQ(seen["shownOver"], PageWindow()) << "over the page window";
            for (const auto& [key, value] : c.dialog.items()) EXPECT_EQ(seen[key], value) << key;
        }
    }
    EXPECT_EQ(ListFile(), numbers) << "the playlist-list file has them in order";
    EXPECT_EQ(Count("#playlists li"), static_cast<int>(numbers.size()));
    const json counts = NativeCounts();
    EXPECT_EQ(counts.value("watchedCalls", -1), 0) << "no page call under a store hold: " << counts.dump();
    EXPECT_EQ(counts.value("threadViolations", -1), 0) << counts.dump();
    const json document = Request({{"op", "serialize"}});
    ASSERT_TRUE(document.is_string());
    EXPECT_TRUE(SaveDocument(document.get<std::string>(), L"ORVN_LIVE_ADD_DOCUMENT", L"library-live-add.html"));
}

// What adds nothing: a cancelled dialog, a dialog that picks two folders, an
// address that is no online list, and one too long to keep; the page says
// why for the addresses and keeps its field open.
TEST_F(AddingWindow, APickOrAnAddressThatMakesNoPlaylistAddsNothing) {
    ts::TempDir a, b;
    const std::string longList = "https://www.youtube.com/playlist?list=" + std::string(240, 'x');
    struct Case {
        const char* what;
        std::function<void()> add;
        bool pageSays;
    } cases[] = {
        {"a cancelled folder dialog",
         [&] {
             Pick({{"steps", {Select(a.path()), {{"change", true}}}}});
             ASSERT_TRUE(Click("#add-folder"));
             EXPECT_EQ(Picked()["shown"], true);
         },
         false},
        {"two folders", [&] {
             Pick({{"steps", {{{"select", {Utf8(a.path()), Utf8(b.path())}}}, {{"ok", true}}}}});
             ASSERT_TRUE(Click("#add-folder"));
         }, false},
        {"a single video", [&] {
             ASSERT_TRUE(Click("#add-online"));
             ASSERT_TRUE(Dispatch("#online-link", "input", "https://www.youtube.com/watch?v=abcdefghijk"));
             ASSERT_TRUE(Dispatch("#online-form", "submit"));
         }, true},
        {"a list address too long to keep", [&] {
             ASSERT_TRUE(Click("#add-online"));
             ASSERT_TRUE(Dispatch("#online-link", "input", longList));
             ASSERT_TRUE(Dispatch("#online-form", "submit"));
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.add();
        EXPECT_EQ(Numbers(), library().numbers);
        EXPECT_EQ(Count("#playlists li"), static_cast<int>(library().numbers.size()));
        EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(library().numbers[0]));
        if (c.pageSays) {
            EXPECT_NE(Text("#online-error"), "") << "the page says why";
            EXPECT_EQ(Count("#online-form.hidden"), 0) << "the field stays for another address";
            ASSERT_TRUE(Click("#online-cancel"));
        }
    }
}

// Renaming in place: opened by a double-click, F2 or the row's button; Enter
// keeps, Escape cancels, an empty name is not taken, and a name the native
// side cannot keep (the file's head cannot be rewritten) shows the old one
// again.
TEST_F(AddingWindow, RenamingInPlaceKeepsCancelsOrShowsTheNameKept) {
    const int32_t current = library().numbers[0], other = library().numbers[2];
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == current && shared()->playlistLoaded > 0; }));
    std::wstring longName = L"\u590f\u306e\u65c5\u884c";
    while (longName.size() < 300) longName += L" \u30d7\u30ec\u30a4\u30ea\u30b9\u30c8 and more";
    struct Case {
        const char* what;
        int32_t number;
        std::function<void()> open;
        std::string typed;
        const char* key;
        bool hold;            // the file is held open: its head cannot be rewritten
        std::wstring kept;    // the name the store, the file and the row then have
        std::wstring head;    // and the file's head
    } cases[] = {
        {"double-click, Enter, a long Japanese name of the current playlist", current,
         [&] { ASSERT_TRUE(Dispatch(Row(current) + " .name", "dblclick")); }, Utf8(longName), "Enter", false,
         longName, longName.substr(0, 260)},
        {"F2, Enter, another playlist; blanks around the name go", other,
         [&] { ASSERT_TRUE(Key(Row(other), "F2")); }, "  Holiday  ", "Enter", false, L"Holiday", L"Holiday"},
        {"the row's button, Escape", other, [&] { ASSERT_TRUE(Click(Row(other) + " .ren")); }, "Not this", "Escape",
         false, L"Holiday", L"Holiday"},
        {"a name the file cannot keep", other, [&] { ASSERT_TRUE(Click(Row(other) + " .ren")); }, "Refused", "Enter",
         true, L"Holiday", L"Holiday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ASSERT_EQ(Count(Editor(c.number)), 1) << "the editor opens on the row";
        EXPECT_EQ(ProbeText("return document.activeElement.className;"), "rename") << "and has the keyboard";
        ASSERT_TRUE(Dispatch(Editor(c.number), "input", c.typed));
        UniqueHandle held;
        if (c.hold)
            held.reset(CreateFileW(cLibrary::DefaultPlaylistFilePath(c.number).c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(Key(Editor(c.number), c.key));
        held.reset();
        EXPECT_EQ(Count("#playlists input.rename"), 0) << "the editor is gone";
        EXPECT_EQ(Focused(), std::to_string(c.number)) << "the row has the keyboard again";
        EXPECT_EQ(NameOf(c.number), c.kept);
        bool read = false;
        EXPECT_EQ(std::wstring(FileHead(c.number, &read).name), c.head);
        EXPECT_TRUE(read);
        EXPECT_EQ(Text(Row(c.number) + " .name"), Utf8(c.kept));
        EXPECT_EQ(Attr(Row(c.number), "title"), Utf8(c.kept));
    }
    // The current playlist's new name is its header's and the page's heading.
    EXPECT_EQ(std::wstring(shared()->playlistHeader.name), longName.substr(0, 260));
    EXPECT_EQ(Text("#current-name"), Utf8(longName));
    // An empty name is not taken: the editor stays and says why.
    ASSERT_TRUE(Key(Row(other), "F2"));
    ASSERT_TRUE(Dispatch(Editor(other), "input", "   "));
    ASSERT_TRUE(Key(Editor(other), "Enter"));
    EXPECT_EQ(Count(Editor(other)), 1);
    EXPECT_NE(Text("#list-error"), "");
    EXPECT_EQ(Attr(Editor(other), "aria-invalid"), "true");
    ASSERT_TRUE(Key(Editor(other), "Escape"));
    EXPECT_EQ(Text("#list-error"), "");
    EXPECT_EQ(NameOf(other), L"Holiday");
}

// The page's calls while the dialog is open (a user's clicks meanwhile):
// another folder or zip pick opens no second dialog, and the pick of the
// first still adds its folder.
TEST_F(AddingWindow, APickWhileTheDialogIsOpenOpensNoSecondDialog) {
    Pick({{"steps", {PageClick("#add-zip"), PageClick("#add-folder"), {{"pump", true}}, Select(picks_.path()),
                     {{"change", true}}, {{"click", kAddButton}}}}});
    ASSERT_TRUE(Click("#add-folder"));
    const json seen = Picked();
    EXPECT_EQ(seen["created"], 1) << "one dialog";
    ASSERT_EQ(seen["answers"].size(), 2u);
    for (const json& answer : seen["answers"]) EXPECT_EQ(answer["v"]["found"], true) << answer.dump();
    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), library().numbers.size() + 1);
    EXPECT_EQ(entries.back().type, PLT_FOLDER);
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(entries.back().number));
}

// The page reloads while the dialog is open (it reports ready again from
// inside the dialog's modal show): the old manager closes the dialog as a
// Cancel and adds nothing; the new one fills the page and answers.
TEST_F(AddingWindow, AReloadWhileTheDialogIsOpenClosesItAndTheNewManagerAnswers) {
    const json reload = {{"page",
                          {{"op", "probe"},
                           {"code",
                            "Page.rows = []; Page.current = 0;"
                            " document.getElementById('playlists').textContent = '';"
                            " frameReady(); return Page.rows.length;"}}}};
    Pick({{"steps", {reload, Select(picks_.path()), {{"change", true}}, {{"click", kAddButton}}}}});
    ASSERT_TRUE(Click("#add-folder"));
    const json seen = Picked();
    EXPECT_EQ(seen["closes"], 1);
    EXPECT_EQ(seen["closedWith"], kCancelled) << "closed as a Cancel";
    ASSERT_EQ(seen["answers"].size(), 1u);
    EXPECT_EQ(seen["answers"][0]["v"]["v"], static_cast<int>(library().numbers.size()))
        << "the new manager filled the page from inside the dialog";
    EXPECT_EQ(Numbers(), library().numbers) << "nothing added";
    EXPECT_EQ(Count("#playlists li"), static_cast<int>(library().numbers.size()));
    EXPECT_EQ(Count("#playlists li.selected"), 1);
    ASSERT_TRUE(Click("#add-items"));
    EXPECT_EQ(Numbers().size(), library().numbers.size() + 1) << "the new manager answers";
    EXPECT_EQ(Count("#playlists li"), static_cast<int>(library().numbers.size() + 1));
    const json counts = NativeCounts();
    EXPECT_EQ(counts.value("watchedCalls", -1), 0) << counts.dump();
    EXPECT_EQ(counts.value("threadViolations", -1), 0) << counts.dump();
}

}  // namespace
