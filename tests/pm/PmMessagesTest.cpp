// What the playlist manager does with the engine's notifications at the UI
// side's window, its folder-tree jobs, and the thumbnails of the built-in
// web-video samples from the resource archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "PathList.h"
#include "PmFixture.h"
#include "cBaseThread.h"

namespace {

using pmtest::PM;
using pmtest::PumpUntil;

// The expected text for a recorded page call. Arguments are pasted in as given, so string
// arguments must bring their own quotes: "2,\"a\"" gives name(2,"a").
std::string PageCall(const char* function, const std::string& args) { return std::string(function) + "(" + args + ")"; }

size_t Count(const std::vector<MSG>& messages, UINT message) {
    return static_cast<size_t>(
        std::count_if(messages.begin(), messages.end(), [&](const MSG& m) { return m.message == message; }));
}

// The tests send their notifications with SendMessageW, which returns only when the window
// procedure has finished, so page calls, log records and store fields can be checked right after
// it without pumping messages.
class PmMessages : public PM {
protected:
    // An item playlist "A" whose items have these kinds (ids 1...).
    void StartWithItems(const std::vector<MediaKind>& kinds) {
        playlist_ = AddPlaylist(L"A", PLT_ITEMS);
        MakeCurrent(playlist_, PLT_ITEMS, static_cast<int>(kinds.size()));
        {
            // Item ids start at 1, so kinds[0] goes to item 1. The inner block ends the exclusive
            // hold before the manager is started.
            storelock::ExclusiveGuard hold(shared_);
            for (size_t i = 0; i < kinds.size(); ++i) {
                StoreItem* it = engineLib_.FindItem(static_cast<int32_t>(i + 1));
                it->item.mediaKind[0] = kinds[i].source;
                it->item.mediaKind[1] = kinds[i].media;
            }
        }
        StartManager();
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
        // Page calls made during the start are dropped here, so a test sees only those its own
        // message causes.
        engine_.ClearCalls(pageWindow_);
    }
    void MarkAll() {
        storelock::ExclusiveGuard hold(shared_);
        for (int i = 0; i < shared_->itemList.count; ++i)
            if (StoreItem* it = engineStore_.ListAt(&shared_->itemList, i, nullptr)) it->item.mark = 1;
    }
    // With a null text any record of this code counts; otherwise the record's text must match
    // exactly.
    int Logged(int code, const char* text = nullptr) {
        int n = 0;
        for (const tb::LogRecord& r : Records(pm::kLogSource, code)) n += !text || r.text == text;
        return n;
    }
    int32_t playlist_ = 0;
};

TEST_F(PmMessages, EachNotificationReachesItsPageFunction) {
    // One item for each kind, in id order, so ids 1 to 6 used as wParam below pick the kind. The
    // numbers expected at the page are 2, 4, 5, 1, 3 and 0 in that order; they are not the stored
    // constants' order.
    StartWithItems({{SRC_FILE, MEDIA_GIF}, {SRC_URL, MEDIA_WEB_VIDEO}, {SRC_URL, MEDIA_WEB_LIST}, {SRC_FILE, MEDIA_VIDEO},
                    {SRC_FILE, MEDIA_AUDIO}, {SRC_FILE, 0}});
    const std::string a = std::to_string(playlist_);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        const char* function;  // the page function called, or null for none
        std::string call;      // its arguments
        int event;             // logged with source 10 (0: none)
        const char* text;
    } const cases[] = {
        {"an item's title", MSG_UI_ITEM_TITLE, 2, page::kItemTitle, "2,\"a\"", 190, "1"},
        {"the title of an item not in the list", MSG_UI_ITEM_TITLE, 99, nullptr, "", 190, "1"},
        {"a GIF's kind", MSG_UI_ITEM_KIND, 1, page::kItemKind, "1,2", 190, "2"},
        {"a web video's kind", MSG_UI_ITEM_KIND, 2, page::kItemKind, "2,4", 190, "2"},
        {"another link's kind", MSG_UI_ITEM_KIND, 3, page::kItemKind, "3,5", 190, "2"},
        {"a video's kind", MSG_UI_ITEM_KIND, 4, page::kItemKind, "4,1", 190, "2"},
        {"a sound's kind", MSG_UI_ITEM_KIND, 5, page::kItemKind, "5,3", 190, "2"},
        {"an unknown file's kind", MSG_UI_ITEM_KIND, 6, page::kItemKind, "6,0", 190, "2"},
        {"the kind of an item not in the list", MSG_UI_ITEM_KIND, 99, nullptr, "", 190, "2"},
        {"an imported list's name", MSG_UI_IMPORT_TITLE, static_cast<WPARAM>(playlist_), page::kPlaylistName,
         a + ",\"A\"", 191, nullptr},
        {"the name of a list that is gone", MSG_UI_IMPORT_TITLE, 12345, nullptr, "", 191, nullptr},
        {"settings applied", MSG_UI_SETTINGS_APPLIED, 0, page::kSettingsApplied, "", 193, nullptr},
        {"a value for the page", MSG_UI_PAGE_VALUE, 77, page::kPageValue, "77", 0, nullptr},
        {"a changed tree", MSG_UI_TREE_CHANGED, 0, page::kTreeChanged, "", 0, nullptr},
        {"a probe", MSG_UI_ITEM_PROBE, 2, nullptr, "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_.ClearCalls(pageWindow_);
        // Several cases log the same code and text, for example 190 with "2", and the log is not
        // emptied between them. Hence the rise by one is checked, not the total.
        const int before = c.event ? Logged(c.event, c.text) : 0;
        // Set anew for each case, because the settings case leaves 1 behind and the cases after it
        // expect to find 4 untouched.
        shared_->playerStatus = 4;
        SendMessageW(ui_->hwnd, c.message, c.wParam, 0);
        const std::vector<std::string> calls = PageCalls();
        if (c.function) {
            // Comparing the whole vector also fails on an additional call, not just on a missing
            // or wrong one.
            EXPECT_EQ(calls, (std::vector<std::string>{PageCall(c.function, c.call)}));
        } else {
            // The streamed message is evaluated only when the check fails, that is when calls has
            // an element, so front() is valid there.
            EXPECT_TRUE(calls.empty()) << calls.front();
        }
        if (c.event) EXPECT_EQ(Logged(c.event, c.text), before + 1);
        // Applied settings restart the status: the item's layer is new.
        EXPECT_EQ(shared_->playerStatus, c.message == MSG_UI_SETTINGS_APPLIED ? 1 : 4);
    }
}

TEST_F(PmMessages, TheCurrentItemMovesTheOneMarkAndIsShown) {
    StartWithItems({{SRC_FILE, MEDIA_VIDEO}, {SRC_FILE, MEDIA_VIDEO}, {SRC_FILE, MEDIA_VIDEO}});
    MarkAll();  // as a page could have left them
    // Shows that the marks were really set; otherwise a single mark afterwards would not prove
    // that the others had been removed.
    ASSERT_EQ(Marked(), (std::vector<int32_t>{1, 2, 3}));
    const int codes[] = {196, 208, 206};
    int before[3];
    for (int i = 0; i < 3; ++i) before[i] = Logged(codes[i]);
    SendMessageW(ui_->hwnd, MSG_UI_CURRENT_ITEM, 3, 0);
    EXPECT_EQ(Marked(), (std::vector<int32_t>{3}));
    // Item 3 is the third entry of the list, so its row counted from zero is 2.
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{PageCall(page::kListCurrent, "3,2,true")}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Logged(codes[i]), before[i] + 1) << codes[i];
    // An id the list does not hold leaves no mark, and the page has no row
    // to show it on.
    engine_.ClearCalls(pageWindow_);
    SendMessageW(ui_->hwnd, MSG_UI_CURRENT_ITEM, 9, 0);
    EXPECT_TRUE(Marked().empty());
    EXPECT_TRUE(PageCalls().empty()) << PageCalls().front();
}

TEST_F(PmMessages, ALoadedPlaylistIsShownWithItsView) {
    StartWithItems({{SRC_FILE, MEDIA_VIDEO}, {SRC_FILE, MEDIA_VIDEO}});
    {
        // The engine loaded another playlist meanwhile.
        storelock::ExclusiveGuard hold(shared_);
        // The store is changed directly and no message goes with it, so the manager has to pick up
        // the new playlist, type and current item when the message below arrives. The item list
        // itself keeps its two entries.
        const int32_t b = engineLib_.AddPlaylistEntry(L"B", PLT_FOLDER);
        shared_->currentPlaylist = b;
        shared_->playlistHeader.type = PLT_FOLDER;
        shared_->currentItemId = 2;
    }
    SendMessageW(ui_->hwnd, MSG_UI_PLAYLIST_LOADED, 0, 0);
    // These are totals, not differences: they also require that the start logged neither code.
    EXPECT_EQ(Logged(192), 1);
    EXPECT_EQ(Logged(195), 1);
    EXPECT_EQ(CallsOf(page::kShowCurrentPlaylist).size(), 1u);
    // 27 is the length of the expected beginning: 22 characters of function name plus the five of
    // (2,"B. The rest of the arguments is left open. A changed function name needs both the
    // literal and the length adapted.
    EXPECT_EQ(CallsOf(page::kShowCurrentPlaylist)[0].compare(0, 27, "nc_ShowCurrentPlaylist(2,\"B"), 0)
        << CallsOf(page::kShowCurrentPlaylist)[0];
    const std::vector<std::string> views = CallsOf(page::kListView);
    ASSERT_EQ(views.size(), 1u);
    // Both sides are cut to 18 characters, so only the beginning of the call is compared and later
    // arguments are left open.
    EXPECT_EQ(views[0].compare(0, 18, PageCall(page::kListView, "2,2,2,").substr(0, 18)), 0) << views[0];
    EXPECT_TRUE(CallsOf(page::kAddPlaylistRow).empty()) << "the list was filled at the start";
}

// ---- folder-tree jobs

class PmTree : public PM {
protected:
    void SetUp() override {
        PM::SetUp();
        root_ = dir_.File(L"R");
        CreateDirectoryW(root_.c_str(), nullptr);
        // Needs root_ set and the folder created first: an ofstream makes no folders, and Touch
        // does not report a failed open.
        for (const wchar_t* name : {L"a.mp4", L"b.jpg"}) Touch(name);
        tree_ = AddPlaylist(L"T", PLT_TREE);
        MakeCurrent(tree_, PLT_TREE, 0);
        // With 3 the scan takes both the .mp4 and the .jpg file; the rebuild test passes 1 and
        // keeps only the .mp4 files.
        shared_->treeKindMask = 3;
        StartManager();
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
        engine_.ClearCalls(pageWindow_);
        // The jobs hold the write lock on the manager's thread while this
        // thread pumps the status poll's page calls: to the watch those are
        // holds of this process, but no hazard (the job's thread never waits
        // for this one), so the watch is off while the jobs may run.
        engine_.WatchLockWord(nullptr);
    }
    void Touch(const wchar_t* name) {
        std::ofstream((root_ + L"\\" + name).c_str(), std::ios::binary) << "x";
    }
    // Cuts each stored path after its last backslash, so a path ending in \R\a.mp4 gives a.mp4.
    // The names are sorted so that the tests do not depend on the order in which the scan found
    // the files.
    std::vector<std::wstring> ItemNames() {
        std::vector<std::wstring> out;
        storelock::SharedGuard hold(shared_);
        for (int i = 0; i < shared_->itemList.count; ++i)
            if (StoreItem* it = engineStore_.ListAt(&shared_->itemList, i, nullptr)) {
                const std::wstring path = engineStore_.GetString(it->text);
                out.push_back(path.substr(path.find_last_of(L'\\') + 1));
            }
        std::sort(out.begin(), out.end());
        return out;
    }
    // One notice of a changed list for the engine (this thread).
    bool WaitListChanged() {
        std::vector<MSG> posted;
        // The wait ends at the first notice, and the count below then rejects a second one
        // collected along with it.
        const bool ok = PumpUntil([&] { return Count(posted, MSG_ENG_LIST_CHANGED) > 0; }, &posted);
        return ok && Count(posted, MSG_ENG_LIST_CHANGED) == 1;
    }
    void AddRoot() {
        // Allocated on the heap because the job runs on the manager's thread and may outlive this
        // call; nothing here deletes the list or its node. The job is only posted, so callers must
        // wait for its notice before they look at the results.
        PathList* folders = new PathList;
        PathListAppend(folders, new PathNode(root_.c_str()));
        ASSERT_TRUE(pm_->PostJob(pm_->MakeJob(pm::MSG_PM_ADD_TREE_ROOTS, folders, nullptr, nullptr, 0)));
    }
    std::wstring root_;
    int32_t tree_ = 0;
};

TEST_F(PmTree, AddedRootsAreScannedAndTheEngineAndThePageHearOfIt) {
    AddRoot();
    ASSERT_TRUE(WaitListChanged());
    // Waited for separately, since the engine's notice can be seen before the page's call has come
    // through.
    ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kTreeChanged).empty(); }));
    EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"a.mp4", L"b.jpg"}));
    EXPECT_EQ(shared_->rootFolderList.count, 1);
    EXPECT_EQ(shared_->playlistDirty, 1);
    EXPECT_EQ(shared_->changeLock, 1) << "kept until the engine has taken the new list";
    EXPECT_EQ(Records(pm::kLogSource, 151).size(), 1u);
    EXPECT_EQ(Records(pm::kLogSource, 152).size(), 1u);
}

TEST_F(PmTree, ARebuildTakesTheNewKindsAndFiles) {
    AddRoot();
    // The first scan must be over before c.mp4 is created, or that scan could already have found
    // it and the rebuild would prove nothing.
    ASSERT_TRUE(WaitListChanged());
    Touch(L"c.mp4");
    // The first job has set this to 1, so it is cleared to make the 1 checked at the end come from
    // the rebuild.
    shared_->playlistDirty = 0;
    Call("TIS_TreeRebuild", {uivalue::Int(1)});  // videos only
    ASSERT_TRUE(WaitListChanged());
    EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"a.mp4", L"c.mp4"}));
    EXPECT_EQ(shared_->treeKindMask, 1);
    EXPECT_EQ(shared_->playlistDirty, 1);
}

// A rebuild the stop request cancels tells nobody, frees the change lock the
// engine would otherwise have freed, and ends the manager's thread.
TEST_F(PmTree, ACancelledRebuildEndsTheThreadAndFreesTheChangeLock) {
    AddRoot();
    ASSERT_TRUE(WaitListChanged());
    // Set explicitly, so that the 0 expected at the end can only come from the cancelled job.
    shared_->changeLock = 1;
    // Raised before the rebuild is asked for, so the job finds the request from its very
    // beginning.
    instance()->stopRequest = 1;
    Call("TIS_TreeRebuild", {uivalue::Int(3)});
    const HANDLE thread = static_cast<cBaseThread*>(pm_)->thread;
    // No messages are handled during this wait, which works only because the manager's thread does
    // not wait for this one.
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0) << "the thread went on";
    // Lowered only after the thread has ended; any earlier, the rebuild could miss the request and
    // run to its end.
    instance()->stopRequest = 0;
    std::vector<MSG> posted;
    // The ended thread can post nothing more, so there is nothing to wait for and the condition is
    // true from the start.
    PumpUntil([] { return true; }, &posted);
    EXPECT_EQ(Count(posted, MSG_ENG_LIST_CHANGED), 0u);
    EXPECT_EQ(shared_->changeLock, 0);
    EXPECT_EQ(Records(pm::kLogSource, 46).size(), 1u);
}

// ---- the built-in web-video samples

// The demo playlist's two web-video samples take their thumbnails from the
// archive's "smplyv" ("*2") and "smplyl" ("*3"): a red and a blue picture
// of 160 x 90 that the build made.
TEST_F(PM, TheWebVideoSamplesGetTheirThumbnailsFromTheArchive) {
    StartManager();
    EXPECT_TRUE(Records(17, 82).empty()) << "an archive entry was missing: " << Records(17, 82)[0].text;
    {
        storelock::ExclusiveGuard hold(shared_);
        ASSERT_EQ(engineLib_.LoadPlaylist(), res::kOk);
    }
    ASSERT_EQ(shared_->itemList.count, 4);
    engine_.ClearCalls(pageWindow_);
    // The text passed with each request comes back in the bind call, which is how the loop below
    // tells the two pictures apart.
    Call("TIS_RequestThumb", {uivalue::Int(3), uivalue::Text(L"three")});
    Call("TIS_RequestThumb", {uivalue::Int(4), uivalue::Text(L"four")});
    // Waits for both, as the thumbnails may arrive in either order.
    ASSERT_TRUE(PumpUntil([&] { return CallsOf(page::kBindImage).size() == 2; }));
    int bound = 0;
    for (int i = 0; i < engine_.CallCount(pageWindow_); ++i) {
        const std::string text = engine_.CallText(pageWindow_, i);
        // The opening parenthesis is part of the comparison, so a function whose name merely
        // begins the same way is not taken for this one.
        if (text.compare(0, strlen(page::kBindImage) + 1, std::string(page::kBindImage) + "(") != 0) continue;
        ++bound;
        const bool three = text.find("\"three\"") != std::string::npos;
        SCOPED_TRACE(text);
        UIValue image;
        api_->ValueInit(&image);
        ASSERT_EQ(engine_.CallArg(pageWindow_, i, 1, &image), 0);
        uint32_t w = 0, h = 0;
        int32_t alpha = -1;
        // Room for a single pixel of four bytes: blue at index 0, green, red at index 2, then
        // alpha.
        uint8_t bgra[4] = {};
        ASSERT_EQ(engine_.ImageInfo(&image, &w, &h, &alpha, bgra, sizeof bgra), 0);
        api_->ValueClear(&image);
        EXPECT_EQ(w, 160u);
        EXPECT_EQ(h, 90u);
        // A margin of 50 is asked for instead of exact colours: red 200 with blue 20 passes, as
        // 200 is above 70. The sum is computed as int, so it cannot wrap at 255.
        if (three)
            EXPECT_GT(bgra[2], bgra[0] + 50) << "red: the video sample's picture";
        else
            EXPECT_GT(bgra[0], bgra[2] + 50) << "blue: the list sample's picture";
    }
    // Makes sure the loop really checked two pictures and did not skip every call.
    EXPECT_EQ(bound, 2);
}

}  // namespace
