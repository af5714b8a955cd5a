// Adding and renaming playlists through the playlist manager's script calls,
// the folder and zip kinds over a scripted file dialog: numbers and default
// names, entries, files and rows, and what is kept when a part fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakePickerDialog.h"
#include "ItemPlaylistFile.h"
#include "PmFixture.h"
#include "TextTableBuilder.h"
#include "YouTubePlaylistFile.h"
#include "cRecordFile.h"

namespace {

using fake::Path;

// This link carries a list parameter, so the manager takes it as an online list. The video link
// below has none and is refused wherever a list is needed.
constexpr const wchar_t* kListLink = L"https://www.youtube.com/playlist?list=PLabcdef";
constexpr const wchar_t* kVideoLink = L"https://www.youtube.com/watch?v=abcdefghijk";

// Each test starts from one current item playlist named "First". It takes position 0 in the list,
// so a test that adds nothing ends with one entry, and the first playlist added gets row position
// 1.
class NewPlaylists : public pmtest::PM {
protected:
    void SetUp() override {
        pmtest::PM::SetUp();
        first_ = AddPlaylist(L"First", PLT_ITEMS);
        // The entry alone is not enough: the rename test reads this playlist's head back from
        // disk, so it needs a file too.
        ASSERT_TRUE(engineLib_.CreateItemsPlaylistFile(first_, L"First"));
        MakeCurrent(first_, PLT_ITEMS, 0);
    }
    // Kept apart from SetUp so that a test can prepare folders or the library base before the
    // manager starts. Calls the page received during the start are dropped, so later expectations
    // see just those of the calls under test.
    void Begin() {
        StartManager();
        engine_.ClearCalls(pageWindow_);
    }
    struct Entry {
        int32_t number;
        int type;
        std::wstring name;
        bool operator==(const Entry& o) const { return number == o.number && type == o.type && name == o.name; }
    };
    // Walks the playlist list in order under one shared hold and copies number, type and name out,
    // so the result can be compared after the hold has ended and the store has changed.
    std::vector<Entry> Entries() {
        std::vector<Entry> out;
        storelock::SharedGuard hold(shared_);
        for (int i = 0; i < shared_->playlistList.count; ++i) {
            int32_t index = -1;
            if (StoreItem* e = engineStore_.ListAt(&shared_->playlistList, i, &index)) {
                // An entry without a name string shows up as "(none)", which keeps it distinct
                // from one whose name is empty.
                const wchar_t* name = engineStore_.GetString(e->text);
                out.push_back({e->id, e->text2, name ? name : L"(none)"});
            }
        }
        return out;
    }
    // Reads the head from the playlist's file, not from the store, so a test can tell whether the
    // two agree. The returned fields mean something only when *read is true.
    PlaylistHeader Head(int32_t number, bool* read) {
        PlaylistHeader h = {};
        uint32_t version = 0;
        *read = engineLib_.ReadPlaylistHeader(&h, number, &version);
        return h;
    }
    // Gives an empty string when the library has no path for the number, so the ReadAll that
    // follows gets a path that cannot be opened.
    std::wstring FilePath(int32_t number) {
        wchar_t path[cLibrary::kPathChars];
        return engineLib_.GetPlaylistFilePath(path, number) ? path : L"";
    }
    // Replaces the counter file for default names with one raw 32-bit number, the last one given
    // out: 41 here makes the next playlist "Playlist #42".
    void WriteNameCounter(int32_t value) {
        UniqueHandle h(CreateFileW((std::wstring(engineLib_.libraryFolder()) + L"\\pln").c_str(), GENERIC_WRITE, 0,
                                   nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD n = 0;
        WriteFile(h.get(), &value, sizeof value, &n, nullptr);
    }
    // Lists all added rows first and then all selected rows, whatever order the page got them in.
    // One new playlist therefore gives exactly two texts.
    std::vector<std::string> RowCalls() {
        std::vector<std::string> out = CallsOf(page::kAddPlaylistRow);
        for (const std::string& s : CallsOf(page::kSelectPlaylistRow)) out.push_back(s);
        return out;
    }
    // Builds the call text as the engine records it. The name goes in unescaped, so pass names
    // without quotes or backslashes.
    std::string Row(int32_t number, int type, const char* name) {
        return "nc_AddPlaylistRow(" + std::to_string(number) + "," + std::to_string(type) + ",\"" + name + "\")";
    }
    static std::string Select(int position) { return "nc_SelectPlaylistRow(" + std::to_string(position) + ")"; }
    std::vector<std::string> Texts(int code) {
        std::vector<std::string> out;
        for (const tb::LogRecord& r : Records(10, code)) out.push_back(r.text);
        return out;
    }

    int32_t first_ = 0;
    // The fake dialog reads this script while a fake::Installed is alive. Each dialog that opens
    // plays the steps from the start.
    fake::Script script_;
};

TEST_F(NewPlaylists, ItemPlaylistsAndTreesGetConsecutiveNumbersNamesFilesAndSelectedRows) {
    Begin();
    EXPECT_EQ(Call("TIS_LPL_AddNew_Items"), "undefined");
    EXPECT_EQ(Call("TIS_LPL_AddNew_FolderTree"), "undefined");
    // The watch counts page calls made while the store's lock is held. Zero means that both rows
    // were sent after the hold had been released.
    EXPECT_EQ(engine_.WatchedCalls(), 0) << "no page function under the write hold";
    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    const int32_t a = entries[1].number, b = entries[2].number;
    // The number that identifies a playlist comes from its own counter, shared by both kinds. The
    // default name uses a second counter, so "#1" need not match the number.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(entries[1], (Entry{a, PLT_ITEMS, L"Playlist #1"}));
    EXPECT_EQ(entries[2], (Entry{b, PLT_TREE, L"Playlist #2"}));
    EXPECT_EQ(CallsOf(page::kAddPlaylistRow),
              (std::vector<std::string>{Row(a, 1, "Playlist #1"), Row(b, 4, "Playlist #2")}));
    // Positions count from zero and "First" has 0, so the two new rows are selected at 1 and 2.
    EXPECT_EQ(CallsOf(page::kSelectPlaylistRow), (std::vector<std::string>{Select(1), Select(2)}));
    // The store entry and the file's head are written separately, so name and type are checked in
    // the file as well.
    for (const Entry& e : {entries[1], entries[2]}) {
        bool read = false;
        const PlaylistHeader h = Head(e.number, &read);
        ASSERT_TRUE(read) << e.number;
        EXPECT_EQ(std::wstring(h.name), e.name);
        EXPECT_EQ(h.type, e.type);
    }
    EXPECT_EQ(shared_->playlistListDirty, 1);
    EXPECT_EQ(shared_->currentPlaylist, first_) << "a new playlist is not made current here";
    // Each call logs the list's count before and after its work: 1 then 2 for the item playlist, 2
    // then 3 for the tree.
    EXPECT_EQ(Texts(280), (std::vector<std::string>{"cnt:1", "cntf:2"}));
    EXPECT_EQ(Texts(281), (std::vector<std::string>{"cnt:2", "cntf:3"}));
}

TEST_F(NewPlaylists, TheNameNumberComesFromItsCounterAndTheWordFromTheTables) {
    struct Case {
        const char* what;
        // The value is the last number used. At 0x7FFFFFFF adding one would overflow a 32-bit
        // integer, so numbering goes back to 1, as it does from -1.
        int32_t counter;  // 0: no file
        const char* tables;
        std::wstring name;
    } cases[] = {
        {"no counter file", 0, nullptr, L"Playlist #1"},
        {"a counter at 41", 41, nullptr, L"Playlist #42"},
        {"a counter at -1 starts again", -1, nullptr, L"Playlist #1"},
        {"a counter at the largest number starts again", 0x7FFFFFFF, nullptr, L"Playlist #1"},
        {"a translated word", 0, "[KQ]\nPlaylist = Liste\n", L"Liste #1"},
    };
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's playlist left a counter behind. Without this delete the cases with
        // no counter of their own would carry on from it.
        DeleteFileW((std::wstring(engineLib_.libraryFolder()) + L"\\pln").c_str());
        if (c.counter) WriteNameCounter(c.counter);
        tb::CallerTextTables tables(c.tables ? c.tables : "", "");
        // The global points into the local tables, so it must be cleared again before they are
        // destroyed at the end of this pass.
        TextTableFallback = c.tables ? tables.fallback.get() : nullptr;
        TextTableCurrent = nullptr;
        Call("TIS_LPL_AddNew_Items");
        TextTableFallback = nullptr;
        // Playlists pile up over the cases, so the one just made is the last entry.
        EXPECT_EQ(Entries().back().name, c.name);
    }
}

// A playlist is made whole or not at all: no entry, file or row when its
// number or its file cannot be had.
TEST_F(NewPlaylists, NoNumberMeansNoPlaylist) {
    Begin();
    // The counter "plg" cannot be kept where a folder takes its name.
    const std::wstring counter = std::wstring(engineLib_.libraryFolder()) + L"\\plg";
    // The delete must succeed: making "First" has already created the counter file. A directory of
    // the same name then keeps it from being opened as a file.
    ASSERT_TRUE(DeleteFileW(counter.c_str()));
    ASSERT_TRUE(CreateDirectoryW(counter.c_str(), nullptr));
    // Cleared after the setup, so that a zero at the end shows that neither refused call marked
    // the list as changed.
    shared_->playlistListDirty = 0;
    Call("TIS_LPL_AddNew_Items");
    Call("TIS_LPL_AddNew_Youtube", {uivalue::Text(kListLink), uivalue::Int(0)});
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(RowCalls().empty());
    EXPECT_EQ(shared_->playlistListDirty, 0);
}

TEST_F(NewPlaylists, NoFileMeansNoPlaylist) {
    // A library folder so deep that its counters fit but no playlist file
    // does: a number is had, the file is not.
    const std::wstring probeBase = dir_.File(L"probe");
    CreateDirectoryW(probeBase.c_str(), nullptr);
    cLibrary probe;
    probe.Attach(&engineStore_, &params(), instance(), probeBase.c_str());
    // The number of characters the library adds below its base. Taking it and the base's own
    // length from 250 gives the padding that makes the library folder exactly 250 long.
    const size_t below = wcslen(probe.libraryFolder()) - probeBase.size();
    std::wstring base = dir_.File(L"");
    base += std::wstring(250 - below - base.size(), L'd');
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    // Set before Begin, so that the manager started there works in the deep folder. "First" keeps
    // its file in the folder used by the setup.
    cLibrary::SetDefaultLibraryBase(base.c_str());
    Begin();
    cLibrary deep;
    deep.Attach(&engineStore_, &params(), instance(), base.c_str());
    // With 250 characters, "\plg" brings the counter's path to 254, still within the usual Windows
    // limit of 259. A longer file name no longer fits.
    ASSERT_EQ(wcslen(deep.libraryFolder()), 250u);
    Call("TIS_LPL_AddNew_Items");
    Call("TIS_LPL_AddNew_FolderTree");
    Call("TIS_LPL_AddNew_Youtube", {uivalue::Text(kListLink), uivalue::Int(0)});
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(RowCalls().empty());
    const std::vector<std::string> notes = Texts(pm::kEvNote);
    // The note ends in the type number of the playlist refused: 1 for items, 4 for a tree, 10 for
    // an online list.
    for (const char* refused : {"new!1", "new!4", "new!10"})
        EXPECT_NE(std::find(notes.begin(), notes.end(), refused), notes.end()) << refused;
    // The counter file in the deep folder shows that each refusal came at the playlist's file and
    // not earlier, at the number.
    EXPECT_NE(GetFileAttributesW((std::wstring(deep.libraryFolder()) + L"\\plg").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the numbers were had";
}

TEST_F(NewPlaylists, AFolderOrZipPickedInTheDialogBecomesAPlaylistNamedAfterIt) {
    const std::wstring clips = dir_.File(L"clips");
    CreateDirectoryW(clips.c_str(), nullptr);
    const std::wstring other = dir_.File(L"other");
    CreateDirectoryW(other.c_str(), nullptr);
    const std::wstring cjk = dir_.File(L"\u6620\u753b\u306e\u591c");  // a folder named in Japanese
    ASSERT_TRUE(CreateDirectoryW(cjk.c_str(), nullptr));
    struct Case {
        const char* what;
        const char* call;
        std::vector<picker::SelectedItem> pick;  // none: cancelled
        int type;                                // 0: nothing made
        // The name is the last part of the path, without a trailing backslash, while the stored
        // path stays as picked. A zip loses just its last extension, in either case: "my.pack.ZIP"
        // gives "my.pack".
        std::wstring name, path;
    } cases[] = {
        {"a folder", "TIS_LPL_AddNew_Folder", {Path(clips)}, PLT_FOLDER, L"clips", clips},
        {"a trailing backslash", "TIS_LPL_AddNew_Folder", {Path(clips + L"\\")}, PLT_FOLDER, L"clips", clips + L"\\"},
        {"a Japanese name", "TIS_LPL_AddNew_Folder", {Path(cjk)}, PLT_FOLDER, L"\u6620\u753b\u306e\u591c", cjk},
        {"two folders", "TIS_LPL_AddNew_Folder", {Path(clips), Path(other)}, 0, L"", L""},
        {"cancelled", "TIS_LPL_AddNew_Folder", {}, 0, L"", L""},
        {"a zip", "TIS_LPL_AddNew_ZippedFolder", {Path(L"D:\\x\\my.pack.ZIP")}, PLT_ZIP, L"my.pack",
         L"D:\\x\\my.pack.ZIP"},
        {"two zips", "TIS_LPL_AddNew_ZippedFolder", {Path(L"D:\\a.zip"), Path(L"D:\\b.zip")}, 0, L"", L""},
    };
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh script has no steps, and a dialog without steps ends as cancelled. Steps left
        // from the case before would make a pick here.
        script_ = fake::Script();
        if (!c.pick.empty()) script_.steps = {fake::Select(c.pick), fake::Click()};
        const size_t before = Entries().size();
        engine_.ClearCalls(pageWindow_);
        {
            fake::Installed installed(&script_);
            EXPECT_EQ(Call(c.call), "undefined");
        }
        const std::vector<Entry> after = Entries();
        if (!c.type) {
            EXPECT_EQ(after.size(), before);
            EXPECT_TRUE(RowCalls().empty());
            continue;
        }
        ASSERT_EQ(after.size(), before + 1);
        const Entry& e = after.back();
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(RowCalls().size(), 2u);
        // The new row's position equals the count before the call, since playlists are appended.
        EXPECT_EQ(CallsOf(page::kSelectPlaylistRow), (std::vector<std::string>{Select(static_cast<int>(before))}));
        std::vector<uint8_t> bytes;
        itemfile::Playlist file;
        ASSERT_TRUE(cRecordFile::ReadAll(FilePath(e.number).c_str(), bytes));
        ASSERT_TRUE(itemfile::Parse(bytes.data(), bytes.size(), file));
        ASSERT_EQ(file.entries.size(), 1u);
        EXPECT_EQ(file.entries[0].path, c.path);
        // The zip kind is kept twice, as a flag on the single entry and as the type in the head.
        // The mask leaves the entry's other flags out of the comparison.
        EXPECT_EQ(file.entries[0].flags & itemfile::kEntryZip, c.type == PLT_ZIP ? itemfile::kEntryZip : 0);
        EXPECT_EQ(file.header.type, c.type);
    }
    // Each call's two events come also when nothing was made.
    EXPECT_EQ(Texts(282).size(), 10u);
    // Two zip cases at two events each make four, just as the five folder cases make ten.
    EXPECT_EQ(Texts(283).size(), 4u);
    // These events come once for each playlist made: three folders here and one zip below. The
    // cases with two picks or a cancelled dialog add none.
    EXPECT_EQ(Records(10, 285).size(), 3u);
    EXPECT_EQ(Records(10, 286).size(), 1u);
}

TEST_F(NewPlaylists, ALongFolderPathNamesThePlaylistAfterTheCutPathAndTheFileKeepsItWhole) {
    Begin();
    // The path has 3 + 250 + 1 + 20 = 274 characters. The first 259 reach five characters into the
    // last part, hence a name of five b's.
    const std::wstring path = L"D:\\" + std::wstring(250, L'a') + L"\\" + std::wstring(20, L'b');
    const int32_t number = pm_->NewFolderPlaylist(path.c_str(), false);
    ASSERT_GT(number, 0);
    EXPECT_EQ(Entries().back().name, std::wstring(5, L'b')) << "the name from the first 259 characters";
    std::vector<uint8_t> bytes;
    itemfile::Playlist file;
    ASSERT_TRUE(cRecordFile::ReadAll(FilePath(number).c_str(), bytes));
    ASSERT_TRUE(itemfile::Parse(bytes.data(), bytes.size(), file));
    EXPECT_EQ(file.entries.at(0).path, path);
}

TEST_F(NewPlaylists, WhileAPickIsOpenAFolderOrZipPlaylistOpensNoSecondDialog) {
    Begin();
    std::string inner;
    int entered = 0;
    // This step runs inside the dialog's modal show, where the page can call in again. The guard
    // matters if a second dialog does open: it would replay this step and recurse without end.
    script_.steps = {fake::Run([&] {
                         if (entered++) return;
                         inner = Call("TIS_LPL_AddNew_ZippedFolder");
                     }),
                     fake::Select({Path(dir_.path())}), fake::Click()};
    {
        fake::Installed installed(&script_);
        Call("TIS_LPL_AddNew_Folder");
    }
    EXPECT_EQ(script_.created, 1);
    // The call answers "undefined" whether or not it made a playlist, so the dialog count and the
    // entries are what show the refusal.
    EXPECT_EQ(inner, "undefined");
    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].type, PLT_FOLDER);
}

// The page goes while the folder dialog is open: the dialog closes and the
// manager is deleted once the script call has returned.
TEST_F(NewPlaylists, AStopWhileTheFolderDialogIsOpenDeletesTheManagerAfterTheCall) {
    Begin();
    bool deletedInside = true;
    // The manager is told to go while its own call is still on the stack. Record 30 marks the
    // deletion, which must wait until that call has returned, or the call would run on in a
    // deleted object.
    script_.steps = {fake::Run([&] {
                         Destroy();
                         deletedInside = !Records(10, 30).empty();
                     }),
                     fake::Select({Path(dir_.path())}), fake::Click()};
    {
        fake::Installed installed(&script_);
        Call("TIS_LPL_AddNew_Folder");
    }
    EXPECT_FALSE(deletedInside);
    EXPECT_EQ(Records(10, 30).size(), 1u);
    EXPECT_EQ(script_.closedWith, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_EQ(Entries().size(), 1u);
    // An ordinary call logs its count twice. Here just the one from before the dialog appears,
    // because the store is not touched once the stop has come.
    EXPECT_EQ(Texts(282), (std::vector<std::string>{"cnt:1"})) << "nothing after the store may have gone";
}

TEST_F(NewPlaylists, OnlineListsAreCheckedAndAddedByLink) {
    struct Case {
        const char* what;
        // An integer 0 adds the link. An integer 1 only asks whether it names a list, answered "1"
        // or "0", and a value that is no integer, such as the text "0", also counts as asking.
        UIValue link, check;
        std::string answer;
        bool made;
    } cases[] = {
        {"check a list", uivalue::Text(kListLink), uivalue::Int(1), "1", false},
        {"check a video in a list", uivalue::Text(L"https://www.youtube.com/watch?v=abcdefghijk&list=PLx"),
         uivalue::Int(1), "1", false},
        {"check a single video", uivalue::Text(kVideoLink), uivalue::Int(1), "0", false},
        {"check no link", uivalue::Text(L"D:\\x.mp4"), uivalue::Int(1), "0", false},
        {"no integer checks", uivalue::Text(kListLink), uivalue::Text(L"0"), "1", false},
        {"add a list", uivalue::Text(kListLink), uivalue::Int(0), "undefined", true},
        {"add nothing", uivalue::Text(L""), uivalue::Int(0), "undefined", false},
        {"add a link too long to keep", uivalue::Text((L"https://www.youtube.com/playlist?list=" + std::wstring(230, L'x')).c_str()),
         uivalue::Int(0), "undefined", false},
    };
    Begin();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Entries().size();
        EXPECT_EQ(Call("TIS_LPL_AddNew_Youtube", {c.link, c.check}), c.answer);
        const std::vector<Entry> after = Entries();
        // The link too long to keep has 38 + 230 = 268 characters. It is refused whole, with no
        // entry made for a shortened one.
        ASSERT_EQ(after.size(), before + (c.made ? 1 : 0));
        if (!c.made) continue;
        EXPECT_EQ(after.back().type, PLT_YOUTUBE);
        // Still "#1" after five checks: asking about a link uses up no name number.
        EXPECT_EQ(after.back().name, L"Playlist #1");
        std::vector<uint8_t> bytes;
        youtubefile::List list;
        ASSERT_TRUE(cRecordFile::ReadAll(FilePath(after.back().number).c_str(), bytes));
        ASSERT_TRUE(youtubefile::Parse(bytes.data(), bytes.size(), list));
        EXPECT_EQ(list.url, kListLink);
    }
}

TEST_F(NewPlaylists, RenamingStoresTheNameAndRewritesTheFilesHead) {
    Begin();
    Call("TIS_LPL_AddNew_Items");
    const int32_t other = Entries().back().number;
    const std::wstring longName(300, L'n');
    // A character of two units across the head's end is left out whole.
    const std::wstring acrossEnd = std::wstring(259, L'n') + L"\U0001F338 and more";
    struct Case {
        const char* what;
        int32_t number;
        std::wstring name;
        std::wstring head;  // what the file's head then holds
    } cases[] = {
        {"another playlist", other, L"Holiday", L"Holiday"},
        {"the current one", first_, L"Films", L"Films"},
        {"a long name", other, longName, longName.substr(0, 260)},
        {"a Chinese name", other, L"\u590f\u5929\u7684\u65c5\u884c", L"\u590f\u5929\u7684\u65c5\u884c"},
        {"a pair across the head's end", other, acrossEnd, acrossEnd.substr(0, 259)},
        {"the same, the current one", first_, acrossEnd, acrossEnd.substr(0, 259)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_.ClearCalls(pageWindow_);
        // Cleared for each case, so that the flag seen below comes from this rename alone. Only
        // renaming the current playlist sets it.
        shared_->playlistDirty = 0;
            EXPECT_EQ(Call("TIS_LPL_Rename", {uivalue::Int(c.number), uivalue::Text(c.name.c_str())}), "undefined");
        EXPECT_EQ(engine_.WatchedCalls(), 0);
            for (const Entry& e : Entries())
            if (e.number == c.number) EXPECT_EQ(e.name, c.name);
        bool read = false;
        EXPECT_EQ(std::wstring(Head(c.number, &read).name), c.head);
        EXPECT_TRUE(read);
        const bool current = c.number == first_;
        EXPECT_EQ(CallsOf(page::kShowCurrentPlaylist).size(), current ? 1u : 0u);
        EXPECT_EQ(shared_->playlistDirty, current ? 1 : 0);
        // The current playlist's head also lives in the shared block, so a rename has to change
        // that copy as well, with the same cut as in the file.
        if (current) EXPECT_EQ(std::wstring(shared_->playlistHeader.name), c.head);
    }
}

TEST_F(NewPlaylists, ARenameThatCannotBeKeptChangesNothing) {
    Begin();
    Call("TIS_LPL_AddNew_Items");
    const std::vector<Entry> all = Entries();
    const Entry added = all.back();
    struct Case {
        const char* what;
        UIValue number, name;
        // An unknown number is passed over without a refusal, while the others name the step that
        // failed. The store's case uses a name one character over its limit.
        const char* event;  // the refusal's text, or null for none
        bool pageTold;
    } cases[] = {
        {"a number no playlist has", uivalue::Int(added.number + 50), uivalue::Text(L"X"), nullptr, false},
        {"a number that is no integer", uivalue::Text(std::to_wstring(first_).c_str()), uivalue::Text(L"X"), "num!",
         false},
        {"a name the store cannot take", uivalue::Int(added.number),
         uivalue::Text(std::wstring(store::kMaxStringLength + 1, L'x').c_str()), "store!", true},
        {"a head that cannot be rewritten", uivalue::Int(added.number), uivalue::Text(L"X"), "head!", true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_.ClearCalls(pageWindow_);
        // Every rename call logs one record under this code and a refusal adds a second, so the
        // total must grow by one or by two.
        const size_t refusals = Records(10, 288).size();
        UniqueHandle held;
        // Opening the file with no sharing makes every other open fail while the handle lives, so
        // the head cannot be rewritten. The case is recognised by the word "head" in its
        // description.
        if (std::string(c.what).find("head") != std::string::npos)
            held.reset(CreateFileW(FilePath(added.number).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        Call("TIS_LPL_Rename", {c.number, c.name});
        // Released before the checks, since Head has to open the same file.
        held.reset();
        // The whole list is compared. When the head fails, the entry must therefore hold its old
        // name again, not the new one.
        EXPECT_EQ(Entries(), all);
        bool read = false;
        EXPECT_EQ(std::wstring(Head(added.number, &read).name), added.name);
        const std::vector<std::string> texts = Texts(288);
        EXPECT_EQ(texts.size(), refusals + (c.event ? 2 : 1));
        if (c.event) EXPECT_EQ(texts.back(), c.event);
        // Where the store or the head refuses, the page is sent the name that was kept. A bad or
        // unknown number sends it nothing.
        EXPECT_EQ(CallsOf(page::kPlaylistName),
                  c.pageTold ? std::vector<std::string>{"nc_PlaylistName(" + std::to_string(added.number) + ",\"" +
                                                        std::string(added.name.begin(), added.name.end()) + "\")"}
                             : std::vector<std::string>{});
    }
}

// A link dropped onto the playlist list becomes an online playlist when it
// names a list (or a video in one); anything else makes nothing.
TEST_F(NewPlaylists, AListLinkDroppedOnTheListBecomesAnOnlinePlaylist) {
    struct Case {
        const char* what;
        UIValue data;
        // The link is stored as dropped. A video in a list keeps its whole watch address and is
        // not turned into a playlist address.
        std::wstring url;  // empty: nothing made
    } cases[] = {
        {"a list", uivalue::Text(kListLink), kListLink},
        {"a video in a list", uivalue::Text(L"https://www.youtube.com/watch?v=abcdefghijk&list=PLx"),
         L"https://www.youtube.com/watch?v=abcdefghijk&list=PLx"},
        {"a single video", uivalue::Text(kVideoLink), L""},
        {"a path", uivalue::Text(L"D:\\clips\\a.mp4"), L""},
        {"no text", uivalue::Int(3), L""},
        {"a list too long to keep",
         uivalue::Text((L"https://www.youtube.com/playlist?list=" + std::wstring(230, L'x')).c_str()), L""},
    };
    Begin();
    // Counts the playlists made so far, not the cases. The two accepted links must get "#1" and
    // "#2".
    int names = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Entry> before = Entries();
        engine_.ClearCalls(pageWindow_);
        engine_.WatchLockWord(&shared_->storeLock);
        // Drop kind 1 carries a single link as its data, whereas kind 4, used further down,
        // carries an array of paths.
        EXPECT_EQ(Call("TIS_Drop", {uivalue::Int(1), c.data}), "undefined");
        EXPECT_EQ(engine_.WatchedCalls(), 0) << "the row after the hold";
        const std::vector<Entry> after = Entries();
        if (c.url.empty()) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(RowCalls().empty());
            continue;
        }
        ASSERT_EQ(after.size(), before.size() + 1);
        const std::string name = "Playlist #" + std::to_string(++names);
        EXPECT_EQ(after.back(), (Entry{after.back().number, PLT_YOUTUBE, std::wstring(name.begin(), name.end())}));
        EXPECT_EQ(RowCalls(), (std::vector<std::string>{Row(after.back().number, PLT_YOUTUBE, name.c_str()),
                                                        Select(static_cast<int>(before.size()))}));
        std::vector<uint8_t> bytes;
        youtubefile::List list;
        ASSERT_TRUE(cRecordFile::ReadAll(FilePath(after.back().number).c_str(), bytes));
        ASSERT_TRUE(youtubefile::Parse(bytes.data(), bytes.size(), list));
        EXPECT_EQ(list.url, c.url);
    }
    // One record for each of the six drops, including those that made nothing.
    EXPECT_EQ(Records(10, 197).size(), 6u);
}

// Paths dropped onto the playlist list: each folder, then each zipped
// folder, in name order, becomes a playlist of its own, named after it,
// with its file and its row; files make nothing.
TEST_F(NewPlaylists, FoldersAndZipsDroppedOnTheListBecomePlaylistsInNameOrder) {
    // Sorting by character code would put "Winter" before "autumn", as capitals come first. The
    // expected order ignores case, and the drop below lists the paths in yet another order.
    const std::wstring winter = dir_.File(L"Winter"), autumn = dir_.File(L"autumn");
    for (const std::wstring& f : {winter, autumn}) ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    const std::wstring zip = dir_.File(L"\u51ac\u306e\u65c5.photos.ZIP");
    const std::wstring text = dir_.File(L"notes.txt");
    for (const std::wstring& f : {zip, text}) {
        // The zip is created with no bytes in it. A playlist is made from it all the same, so its
        // contents are not needed at this point.
        UniqueHandle h(CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(h);
    }
    Begin();
    engine_.WatchLockWord(&shared_->storeLock);
    EXPECT_EQ(Call("TIS_Drop", {uivalue::Int(4), Array({uivalue::Text(zip.c_str()), uivalue::Text(winter.c_str()),
                                                        uivalue::Text(text.c_str()), uivalue::Text(autumn.c_str())})}),
              "undefined");
    EXPECT_EQ(engine_.WatchedCalls(), 0) << "every row after its hold";
    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), 4u);
    const struct {
        int type;
        std::wstring name, path;
    } made[] = {{PLT_FOLDER, L"autumn", autumn},
                {PLT_FOLDER, L"Winter", winter},
                {PLT_ZIP, L"\u51ac\u306e\u65c5.photos", zip}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Entry 0 is "First", so the playlists made by the drop begin at 1.
        const Entry& e = entries[i + 1];
        EXPECT_EQ(e.type, made[i].type);
        EXPECT_EQ(e.name, made[i].name);
        std::vector<uint8_t> bytes;
        itemfile::Playlist file;
        ASSERT_TRUE(cRecordFile::ReadAll(FilePath(e.number).c_str(), bytes));
        ASSERT_TRUE(itemfile::Parse(bytes.data(), bytes.size(), file));
        ASSERT_EQ(file.entries.size(), 1u);
        EXPECT_EQ(file.entries[0].path, made[i].path);
    }
    EXPECT_EQ(CallsOf(page::kSelectPlaylistRow), (std::vector<std::string>{Select(1), Select(2), Select(3)}));
    // A drop logs the same events as a pick in the dialog: one for each folder playlist and,
    // below, one for each zip.
    EXPECT_EQ(Records(10, 285).size(), 2u);
    EXPECT_EQ(Records(10, 286).size(), 1u);
    EXPECT_EQ(shared_->playlistListDirty, 1);
}

// A drop of folders makes no playlist where the store's reserve of blocks
// begins: it ends there, logged, and nothing sets storeError.
TEST_F(NewPlaylists, ADropOfFoldersEndsWhereTheStoresReserveBegins) {
    const std::wstring a = dir_.File(L"a"), b = dir_.File(L"b");
    for (const std::wstring& f : {a, b}) ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    Begin();
    // Blocks the count claims but nobody made: the drop must stop at the
    // count, before any allocation would look for them.
    const int32_t blocks = shared_->itemBlockCount;
    // This leaves one block fewer than the reserve. With a reserve of 10, for example, the count
    // would be the maximum less 9, so 9 would remain.
    shared_->itemBlockCount = store::kMaxItemBlocks - pm::kNewPlaylistReserveItemBlocks + 1;
    EXPECT_EQ(Call("TIS_Drop", {uivalue::Int(4), Array({uivalue::Text(a.c_str()), uivalue::Text(b.c_str())})}),
              "undefined");
    // The true count goes back before the store is read again, so that nothing later relies on
    // blocks that do not exist.
    shared_->itemBlockCount = blocks;
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(RowCalls().empty());
    EXPECT_EQ(shared_->storeError, 0);
    const std::vector<std::string> notes = Texts(pm::kEvNote);
    // The note gives playlists made over paths dropped: the drop ended before the first of two.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "drop4:full 0/2"), 1);
}

}  // namespace
