// Picking for the current playlist through the playlist manager, over a
// scripted file dialog whose modal show also plays the page's calls: what is
// picked for which type, the folder kept between picks, and what a second
// pick, a playlist switch, a stop or a page reload meanwhile do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakePickerDialog.h"
#include "PmFixture.h"
#include "TextTableBuilder.h"

namespace {

using fake::Path;

class Pick : public pmtest::PM {
protected:
    void SetUp() override {
        pmtest::PM::SetUp();
        folder_ = dir_.File(L"clips");
        CreateDirectoryW(folder_.c_str(), nullptr);
        for (const wchar_t* name : {L"\\one.mp4", L"\\two.mp4", L"\\notes.txt"}) Touch(folder_ + name);
    }
    void TearDown() override {
        pmtest::PM::TearDown();
        // The engine's messages (this thread is its thread) stay with this test.
        MSG m;
        while (PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
        }
    }
    static void Touch(const std::wstring& path) {
        UniqueHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    // An item playlist (or another type) made current, and the manager.
    int32_t StartOn(uint8_t type) {
        const int32_t n = AddPlaylist(L"A", type);
        MakeCurrent(n, type, 0);
        StartManager();
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
        return n;
    }
    // The pick, with the scripted dialog in place; its answer as the page sees it.
    std::string PickNow() {
        fake::Installed installed(&script_);
        cUIValue answer;
        UIValue v = pm_->PickItems();
        const std::string text = engine_.RenderValue(v);
        uivalue::Clear(v);
        return text;
    }
    // Pumps this thread's messages (the jobs report to the UI window) until
    // `done` holds; false after a bound that only ends a hang.
    bool PumpUntil(const std::function<bool()>& done) {
        // The job holds the write lock on the manager's thread while this
        // thread pumps the status poll's page calls: to the watch those are
        // holds of this process, but no hazard (the job's thread never waits
        // for this one), so the watch is off from here on.
        engine_.WatchLockWord(nullptr);
        const DWORD deadline = GetTickCount() + 30000;
        MSG m;
        while (!done()) {
            if (GetTickCount() > deadline) return false;
            while (PeekMessageW(&m, ui_ ? ui_->hwnd : nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }
    bool Logged(int code, const char* text = nullptr) {
        for (const tb::LogRecord& r : Records(10, code))
            if (!text || r.text == text) return true;
        return false;
    }
    std::vector<WPARAM> PickerMessages() { return fake::TakePickerMessages(pageWindow_); }

    std::wstring folder_;
    fake::Script script_;
};

TEST_F(Pick, AnItemPlaylistGetsThePickedFilesAndTheFoldersOfTheChosenKinds) {
    struct Case {
        const char* what;
        UINT filter;
        int added;
    } cases[] = {
        {"the video filter: the folder's two clips and the picture", 1, 3},
        {"all files: the folder stays left out", 5, 1},
    };
    StartOn(PLT_ITEMS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_ = fake::Script();
        script_.folderPath = dir_.path();
        script_.steps = {fake::ChooseFilter(c.filter), fake::Select({Path(folder_), Path(dir_.File(L"x.jpg"))}),
                         fake::Click()};
        engine_.ClearCalls(pageWindow_);
        const int32_t before = shared_->itemList.count;
        EXPECT_EQ(PickNow(), "true");
        ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kItemsAdded).empty(); }));
        EXPECT_EQ(CallsOf(page::kItemsAdded), (std::vector<std::string>{"nc_ItemsAdded(" + std::to_string(c.added) + ")"}));
        EXPECT_EQ(shared_->itemList.count, before + c.added);
        EXPECT_EQ(script_.shownOver, pageWindow_);
        EXPECT_EQ(script_.title, L"Add to the playlist") << "the built-in title: the tables have none";
        EXPECT_EQ(PickerMessages().back(), 0u);
    }
}

TEST_F(Pick, TheTypeOfTheCurrentPlaylistChoosesTheDialog) {
    struct Case {
        uint8_t type;
        bool dialog;
        FILEOPENDIALOGOPTIONS added;
    } cases[] = {
        {PLT_ITEMS, true, FOS_ALLOWMULTISELECT},
        {PLT_TREE, true, FOS_PICKFOLDERS | FOS_ALLOWMULTISELECT},
        {PLT_FOLDER, false, 0},
        {PLT_ZIP, false, 0},
        {PLT_YOUTUBE, false, 0},
    };
    StartOn(PLT_ITEMS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        shared_->playlistHeader.type = c.type;
        script_ = fake::Script();
        EXPECT_EQ(PickNow(), "false") << "cancelled, or no dialog";
        EXPECT_EQ(script_.created, c.dialog ? 1 : 0);
        if (c.dialog) EXPECT_EQ(script_.options, script_.ownOptions | c.added);
    }
}

TEST_F(Pick, AFolderTreeGetsThePickedFoldersAsRoots) {
    const int32_t n = AddPlaylist(L"T", PLT_TREE);
    MakeCurrent(n, PLT_TREE, 0);
    StartManager();
    script_.steps = {fake::Select({Path(folder_)}), fake::Click()};
    EXPECT_EQ(PickNow(), "true");
    ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kTreeChanged).empty(); }));
    storelock::SharedGuard hold(shared_);
    ASSERT_EQ(shared_->rootFolderList.count, 1);
    EXPECT_STREQ(engineStore_.GetString(engineStore_.GetItem(shared_->rootFolderList.first)->text), folder_.c_str());
    EXPECT_TRUE(TakeEngineMessage(MSG_ENG_LIST_CHANGED));
}

TEST_F(Pick, TheFolderGoesInAndComesBackThroughTheSharedBlock) {
    StartOn(PLT_ITEMS);
    // A field with no terminator is read within its own size.
    std::fill(std::begin(shared_->lastFolder), std::end(shared_->lastFolder), L'x');
    script_.folderPath = dir_.path();
    script_.steps = {fake::Select({Path(dir_.File(L"x.jpg"))}), fake::Click()};
    PickNow();
    EXPECT_EQ(script_.folder, std::wstring(32766, L'x'));
    EXPECT_EQ(std::wstring(shared_->lastFolder), dir_.path());
    // Cancelled: the folder it was in is kept all the same.
    script_ = fake::Script();
    script_.folderPath = folder_;
    PickNow();
    EXPECT_EQ(script_.folder, dir_.path());
    EXPECT_EQ(std::wstring(shared_->lastFolder), dir_.path()) << "a cancelled pick takes no folder";
}

TEST_F(Pick, TheDialogsTextsComeFromTheTranslationTables) {
    tb::CallerTextTables texts("[S]\nPk_TitleItems = Zur Liste\nPk_Add = Nimm\nPk_Videos = Filme\n", "");
    texts.InstallInto(instance());
    StartOn(PLT_ITEMS);
    PickNow();
    EXPECT_EQ(script_.title, L"Zur Liste");
    EXPECT_EQ(script_.buttonCaption, L"   Nimm   ");
    ASSERT_FALSE(script_.filters.empty());
    EXPECT_EQ(script_.filters[0].first, L"Filme");
    EXPECT_EQ(script_.filters[1].first, L"Pictures");
}

// The dialog's modal loop dispatches the page's calls: a second pick then
// opens no second dialog.
TEST_F(Pick, ASecondPickWhileTheDialogIsOpenDoesNothing) {
    StartOn(PLT_ITEMS);
    std::string second;
    int entered = 0;
    script_.steps = {fake::Run([&] {
                         // Once: a second dialog would play these steps again.
                         if (entered++) return;
                         UIValue v = pm_->PickItems();
                         second = engine_.RenderValue(v);
                         uivalue::Clear(v);
                     }),
                     fake::Select({Path(dir_.File(L"x.jpg"))}), fake::Click()};
    EXPECT_EQ(PickNow(), "true");
    EXPECT_EQ(second, "false");
    EXPECT_EQ(script_.created, 1);
    EXPECT_TRUE(Logged(pm::kEvNote, "pick busy"));
    ASSERT_TRUE(PumpUntil([&] { return !CallsOf(page::kItemsAdded).empty(); }));
    EXPECT_EQ(shared_->itemList.count, 1);
}

// The pick belongs to the playlist that was current when the dialog opened:
// a switch while it is open adds nothing to the new one.
TEST_F(Pick, APlaylistSwitchWhileTheDialogIsOpenAddsNothingToTheOther) {
    const int32_t a = StartOn(PLT_ITEMS);
    const int32_t b = AddPlaylist(L"B", PLT_ITEMS);
    script_.steps = {fake::Run([&] {
                         // The engine loads B meanwhile.
                         storelock::ExclusiveGuard hold(shared_);
                         shared_->currentPlaylist = b;
                     }),
                     fake::Select({Path(dir_.File(L"x.jpg"))}), fake::Click()};
    EXPECT_EQ(PickNow(), "true");
    const std::string stale = std::to_string(a) + "/1";
    ASSERT_TRUE(PumpUntil([&] { return Logged(pm::kEvJobStale, stale.c_str()); }));
    EXPECT_EQ(shared_->itemList.count, 0);
}

// A stop (the page goes) from inside the dialog's modal loop closes the
// dialog; the manager is deleted only once the pick has returned.
TEST_F(Pick, AStopWhileTheDialogIsOpenClosesItAndDeletesTheManagerAfter) {
    StartOn(PLT_ITEMS);
    bool deletedInside = true;
    script_.steps = {fake::Run([&] {
                         Destroy();
                         deletedInside = Logged(30);
                     }),
                     fake::Select({Path(dir_.File(L"x.jpg"))}), fake::Click()};
    EXPECT_EQ(PickNow(), "false");
    EXPECT_FALSE(deletedInside);
    EXPECT_EQ(Records(10, 30).size(), 1u) << "deleted once the pick returned";
    EXPECT_EQ(script_.closedWith, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_EQ(script_.released, 1);
    EXPECT_EQ(PickerMessages().back(), 0u);
    EXPECT_EQ(shared_->itemList.count, 0);
}

TEST_F(Pick, APageReloadWhileTheDialogIsOpenReplacesTheManagerAfterThePick) {
    StartOn(PLT_ITEMS);
    cPM* old = pm_;
    bool deletedInside = true;
    script_.steps = {fake::Run([&] {
                         Call("TIS_OnFrameReady");
                         deletedInside = Logged(30);
                     }),
                     fake::Select({Path(dir_.File(L"x.jpg"))}), fake::Click()};
    EXPECT_EQ(PickNow(), "false");
    EXPECT_FALSE(deletedInside);
    EXPECT_EQ(Records(10, 30).size(), 1u);
    ASSERT_NE(ui_->pm, nullptr);
    EXPECT_NE(dynamic_cast<cPM*>(ui_->pm), old);
    EXPECT_EQ(shared_->itemList.count, 0);
    EXPECT_EQ(Call("TIS_GetIX", {uivalue::Int(1)}), "-1") << "the new manager answers";
}

TEST_F(Pick, APageGoingAwayGetsItsQuitBack) {
    StartOn(PLT_ITEMS);
    script_.steps = {fake::Run([&] { log_.block()->uiState = 3; })};
    PickNow();
    log_.block()->uiState = 0;
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
