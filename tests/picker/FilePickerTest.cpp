// The file and folder picker over a scripted dialog: what each mode tells
// the dialog, when the "Add" button is enabled, how a pick is taken and
// sorted, the dialog's failures, and the event sink's COM answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CPickFilesAndFoldersCallback.h"
#include "FakePickerDialog.h"
#include "FilePicker.h"
#include "PathList.h"
#include "TestSupport.h"

namespace {

using fake::Path;

// A null list gives an empty vector, so a test can compare without asking first whether anything
// was picked.
std::vector<std::wstring> Paths(const PathList* list) {
    std::vector<std::wstring> out;
    for (const PathNode* n = list ? list->first : nullptr; n; n = n->next) out.push_back(n->text);
    return out;
}

// request_ lives through all the runs of one test, so lists and folder carry over from run to run.
// Tests that loop put a fresh Script in script_ for each case, which resets its counters and
// records.
class Picker : public testing::Test {
protected:
    void SetUp() override {
        // A message-only window: it can receive posted messages but does not appear on the screen.
        owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        request_.owner = owner_;
        request_.title = L"Pick it";
        // The three captions differ from the standard ones, so a test can tell a caption that was
        // set from one left alone.
        request_.buttonText = L"Add it";
        request_.cancelText = L"Not now";
        for (int i = 0; i < picker::kFilterCount; ++i) request_.filterNames[i] = kNames[i];
        // Sentinels: a pick that is not taken leaves them.
        request_.kindMask = 77;
        request_.typeIndex = 99;
    }
    void TearDown() override { DestroyWindow(owner_); }

    // The script is installed just for this call. Run returns when the scripted dialog is done, so
    // the results can be read right after it.
    void Run(PickMode mode) {
        fake::Installed installed(&script_);
        picker_.Run(mode, &request_);
    }
    // The wParams of every MSG_CALLER_PICKER the owner got, in order.
    std::vector<WPARAM> OwnerMessages() { return fake::TakePickerMessages(owner_); }
    // Holds only while no run of the test has taken a pick, since lists from an earlier run would
    // still hang on the request.
    void ExpectUntouched() {
        EXPECT_EQ(request_.folders, nullptr);
        EXPECT_EQ(request_.zips, nullptr);
        EXPECT_EQ(request_.files, nullptr);
        EXPECT_EQ(request_.kindMask, 77);
        EXPECT_EQ(request_.typeIndex, 99);
    }

    static constexpr const wchar_t* kNames[picker::kFilterCount] = {L"Videos", L"Pictures", L"Sounds", L"Zips",
                                                                    L"Everything"};
    HWND owner_ = nullptr;
    PickRequest request_;
    fake::Script script_;
    FilePicker picker_;
    ts::TempDir dir_;
};

// The patterns as the filters must carry them, written out here apart from
// the code.
const wchar_t* const kExpectedPatterns[] = {
    L"*.webm;*.mkv;*.flv;*.vob;*.ogv;*.ogg;*.drv;*.mng;*.avi;*.mov;*.qt;*.wmv;*.rm;*.rmvb;*.asf;*.mp4;*.m4p;*.m4v;"
    L"*.mpg;*.mp2;*.mpeg;*.mpe;*.mpv;*.m2v;*.m4v;*.svi;*.3gp;*.3g2;*.mts;*.ts;*.m2ts;*.h264;*.fic;*.gif",
    L"*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.webp",
    L"*.mp3;*.m4a;*.flac;*.wma;*.aac;*.wav;*.snd;*.au;*.aif;*.aifc;*.aiff;*.alac;*.oga",
    L"*.zip",
    L"*.*",
};

// Each case ends without a pick, so one request can serve all four modes.
TEST_F(Picker, EachModeSetsItsOptionsFiltersButtonTitleAndFolder) {
    struct Case {
        PickMode mode;
        FILEOPENDIALOGOPTIONS added;
        std::vector<int> filters;  // indices into the five
    } cases[] = {
        {PICK_FILES, FOS_ALLOWMULTISELECT, {0, 1, 2, 3, 4}},
        {PICK_FOLDER, FOS_PICKFOLDERS, {}},
        {PICK_ZIP, 0, {3}},
        {PICK_FOLDERS, FOS_PICKFOLDERS | FOS_ALLOWMULTISELECT, {}},
    };
    // Longer than a filter name may be: 70 characters must arrive cut to 63. It is used for
    // filters 0 and 3 so that both the files mode and the zip mode, which has filter 3 alone, meet
    // it.
    const std::wstring longName(70, L'n');
    request_.filterNames[0] = longName.c_str();
    request_.filterNames[3] = longName.c_str();
    request_.folder.Assign(dir_.path().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        script_ = fake::Script();
        Run(c.mode);
        EXPECT_EQ(script_.created, 1);
        EXPECT_EQ(script_.released, 1);
        EXPECT_TRUE(script_.shown);
        EXPECT_EQ(script_.shownOver, owner_);
        EXPECT_TRUE(script_.unadvised);
        ASSERT_TRUE(script_.optionsSet);
        // The mode's flags are added to the options the dialog already had, which must not be
        // lost.
        EXPECT_EQ(script_.options, script_.ownOptions | c.added);
        EXPECT_EQ(script_.title, L"Pick it");
        EXPECT_EQ(script_.buttonId, 601u);
        EXPECT_EQ(script_.buttonCaption, L"   Add it   ");
        EXPECT_EQ(script_.folder, dir_.path());
        ASSERT_EQ(script_.filters.size(), c.filters.size());
        for (size_t i = 0; i < c.filters.size(); ++i) {
            const int f = c.filters[i];
            EXPECT_EQ(script_.filters[i].first, f == 0 || f == 3 ? std::wstring(63, L'n') : kNames[f]) << f;
            EXPECT_EQ(script_.filters[i].second, kExpectedPatterns[f]) << f;
        }
        // The folder modes set no filters and so must not set a type index either.
        EXPECT_EQ(script_.typeIndexSet, !c.filters.empty());
        if (script_.typeIndexSet) {
            EXPECT_EQ(script_.typeIndexSetTo, 0u);
        }
        // Cancelled: nothing taken, and the final message is the only one.
        ExpectUntouched();
        EXPECT_EQ(OwnerMessages(), (std::vector<WPARAM>{0}));
    }
}

// Failing to create the dialog or to attach the event sink ends the run before it is shown.
// Failing to set options or filters does not: the dialog still opens. In each case the owner gets
// the closing message.
TEST_F(Picker, ADialogThatFailsLeavesTheRequestAndStillPostsTheFinalMessage) {
    struct Case {
        const char* what;
        void (*set)(fake::Script&);
        bool shown;
    } cases[] = {
        {"no dialog", [](fake::Script& s) { s.failCreate = true; }, false},
        {"no advice", [](fake::Script& s) { s.failAdvise = true; }, false},
        {"no options", [](fake::Script& s) { s.failOptions = true; }, true},
        {"no filters", [](fake::Script& s) { s.failFileTypes = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_ = fake::Script();
        c.set(script_);
        // A selection without a click, so nothing may be taken even where the dialog is shown.
        script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::SelectionChange()};
        Run(PICK_FILES);
        EXPECT_EQ(script_.shown, c.shown);
        // Both are 0 when no dialog could be created, and 1 otherwise.
        EXPECT_EQ(script_.released, script_.created) << "every dialog made is released";
        ExpectUntouched();
        const std::vector<WPARAM> messages = OwnerMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), 0u);
    }
    // Options that cannot be read: the caption stays "Add", no title, the
    // dialog's options as they were.
    script_ = fake::Script();
    script_.failOptions = true;
    Run(PICK_FOLDER);
    EXPECT_EQ(script_.buttonCaption, L"Add");
    EXPECT_FALSE(script_.titleSet);
    EXPECT_FALSE(script_.optionsSet);
    // Filters that cannot be set: no type index.
    script_ = fake::Script();
    script_.failFileTypes = true;
    Run(PICK_ZIP);
    EXPECT_FALSE(script_.typeIndexSet);
}

TEST_F(Picker, TheAddButtonIsEnabledOnlyWhileTheSelectionSuitsTheMode) {
    // These two must exist on disk, because a path counts as a folder by its attributes. The paths
    // on D: need not exist, as a ZIP is told by its ending.
    const std::wstring folder1 = dir_.File(L"one"), folder2 = dir_.File(L"two");
    CreateDirectoryW(folder1.c_str(), nullptr);
    CreateDirectoryW(folder2.c_str(), nullptr);
    struct Case {
        const char* what;
        PickMode mode;
        // Counted from 1, as the dialog does, so 4 is the zip filter at index 3 of kNames.
        UINT filter;
        std::vector<picker::SelectedItem> items;
        // In the files mode a selection is enough, except under the zip filter, where at least one
        // item must be a ZIP; items without a path are passed over. The zip mode looks at the
        // first item only. The ending must be the last one and its case does not matter: PACK.ZIP
        // counts, x.zip.txt does not. The folder modes need just a selection.
        CDCONTROLSTATEF state;
    } cases[] = {
        {"files, a file", PICK_FILES, 1, {Path(L"D:\\a.mp4")}, CDCS_ENABLEDVISIBLE},
        {"files, nothing", PICK_FILES, 1, {}, CDCS_INACTIVE},
        {"files, zip filter, two folders", PICK_FILES, 4, {Path(folder1), Path(folder2)}, CDCS_INACTIVE},
        {"files, zip filter, two folders and a ZIP", PICK_FILES, 4,
         {Path(folder1), Path(folder2), Path(L"D:\\PACK.ZIP")}, CDCS_ENABLEDVISIBLE},
        {"files, zip filter, a zip after an item with no path", PICK_FILES, 4,
         {fake::NoPath(), Path(L"D:\\p.zip")}, CDCS_ENABLEDVISIBLE},
        {"files, all-files filter, a folder", PICK_FILES, 5, {Path(folder1)}, CDCS_ENABLEDVISIBLE},
        {"folder, a folder", PICK_FOLDER, 1, {Path(folder1)}, CDCS_ENABLEDVISIBLE},
        {"folder, nothing", PICK_FOLDER, 1, {}, CDCS_INACTIVE},
        {"folders, two", PICK_FOLDERS, 1, {Path(folder1), Path(folder2)}, CDCS_ENABLEDVISIBLE},
        {"zip, x.zip", PICK_ZIP, 1, {Path(L"D:\\x.zip")}, CDCS_ENABLEDVISIBLE},
        {"zip, x.zip.txt", PICK_ZIP, 1, {Path(L"D:\\x.zip.txt")}, CDCS_INACTIVE},
        {"zip, only the first counts", PICK_ZIP, 1, {Path(L"D:\\a.mp4"), Path(L"D:\\x.zip")}, CDCS_INACTIVE},
        {"zip, an item with no path", PICK_ZIP, 1, {fake::NoPath()}, CDCS_INACTIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_ = fake::Script();
        script_.steps = {fake::ChooseFilter(c.filter), fake::Select(c.items), fake::SelectionChange()};
        Run(c.mode);
        // Compared as a whole vector, so one selection change must set the state exactly once.
        EXPECT_EQ(script_.states, (std::vector<CDCONTROLSTATEF>{c.state}));
    }
    // Without the customisation interface nothing is set or posted.
    OwnerMessages();
    // The messages of the cases above were emptied by the call just before, so the final check
    // sees this run's message alone.
    script_ = fake::Script();
    script_.noCustomization = true;
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::SelectionChange()};
    Run(PICK_FILES);
    EXPECT_TRUE(script_.states.empty());
    EXPECT_EQ(OwnerMessages(), (std::vector<WPARAM>{0}));
}

// A dialog window of our own with the controls the picker looks for.
class DialogWindow {
public:
    explicit DialogWindow(bool withOk) {
        // Created without WS_VISIBLE, so nothing appears on the screen, though the child windows
        // have real positions and styles.
        window_ = CreateWindowExW(0, L"STATIC", L"dialog", WS_POPUP, 100, 100, 600, 400, nullptr, nullptr, nullptr,
                                  nullptr);
        // 1 and 2 are the standard IDOK and IDCANCEL.
        if (withOk) ok_ = Child(window_, L"OK", 1, 400, 300, 80, 24);
        cancel_ = Child(window_, L"Cancel", 2, 490, 300, 80, 24);
        // The custom controls sit in a panel of their own, as the shell's do;
        // a button of another text comes first.
        panel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 250, 300, 100, window_, nullptr,
                                 nullptr, nullptr);
        other_ = Child(panel_, L"   Other   ", 700, 5, 5, 90, 24);
        // The caption matches what the picker gives its button for the text "Add it". The Other
        // button in the same panel shows that the caption decides which one moves.
        add_ = Child(panel_, L"   Add it   ", 601, 120, 40, 100, 24);
    }
    // Destroying the parent destroys the child windows with it.
    ~DialogWindow() { DestroyWindow(window_); }
    HWND window() const { return window_; }
    HWND ok() const { return ok_; }
    HWND cancel() const { return cancel_; }
    HWND add() const { return add_; }
    HWND other() const { return other_; }

    // Screen coordinates, because OK and the added button have different parents and their client
    // positions cannot be compared.
    static RECT ScreenRect(HWND w) {
        RECT r = {};
        GetWindowRect(w, &r);
        return r;
    }
    static std::wstring Text(HWND w) {
        wchar_t t[128] = {};
        GetWindowTextW(w, t, 128);
        return t;
    }

private:
    static HWND Child(HWND parent, const wchar_t* text, int id, int x, int y, int w, int h) {
        // For a child window the menu argument carries the control id, hence the cast.
        return CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    HWND window_ = nullptr, ok_ = nullptr, cancel_ = nullptr, panel_ = nullptr, other_ = nullptr, add_ = nullptr;
};

// The OK button spans 500 to 580 on the screen and the added one 230 to 330. After the move the
// added button must span 480 to 580: it keeps its width of 100 and takes over the right edge.
TEST_F(Picker, ASelectionChangeHidesOkAndPutsAddInItsPlace) {
    DialogWindow dialog(true);
    ASSERT_NE(dialog.add(), nullptr);
    // Measured before the run, since the run changes the layout.
    const RECT ok = DialogWindow::ScreenRect(dialog.ok());
    const RECT add0 = DialogWindow::ScreenRect(dialog.add());
    const RECT other0 = DialogWindow::ScreenRect(dialog.other());
    script_.window = dialog.window();
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::SelectionChange()};
    Run(PICK_FILES);
    // The selection change posts the dialog's window handle to the owner, and the end of the run
    // posts 0.
    EXPECT_EQ(OwnerMessages(), (std::vector<WPARAM>{reinterpret_cast<WPARAM>(dialog.window()), 0}));
    EXPECT_EQ(DialogWindow::Text(dialog.cancel()), L"Not now");
    EXPECT_EQ(DialogWindow::Text(dialog.ok()), L"");
    // Reads the style bit and not IsWindowVisible, which would be false anyway because the parent
    // window is not shown.
    EXPECT_EQ(GetWindowLongW(dialog.ok(), GWL_STYLE) & WS_VISIBLE, 0);
    // Its right edge on the OK button's, its top and size as they were.
    const RECT add = DialogWindow::ScreenRect(dialog.add());
    EXPECT_EQ(add.right, ok.right);
    EXPECT_EQ(add.top, add0.top);
    EXPECT_EQ(add.right - add.left, add0.right - add0.left);
    EXPECT_EQ(add.bottom - add.top, add0.bottom - add0.top);
    const RECT other = DialogWindow::ScreenRect(dialog.other());
    EXPECT_EQ(other.left, other0.left) << "a button of another text stays";
}

// Without an OK button there is no edge to align with, so the move is left out, but the cancel
// caption is still changed.
TEST_F(Picker, WithNoOkButtonTheAddButtonStays) {
    DialogWindow dialog(false);
    const RECT add0 = DialogWindow::ScreenRect(dialog.add());
    script_.window = dialog.window();
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::SelectionChange()};
    Run(PICK_FILES);
    const RECT add = DialogWindow::ScreenRect(dialog.add());
    EXPECT_EQ(add.left, add0.left);
    EXPECT_EQ(add.top, add0.top);
    EXPECT_EQ(DialogWindow::Text(dialog.cancel()), L"Not now");
}

// The custom cancel caption depends on the dialog's options having been read, just as the title
// does.
TEST_F(Picker, OptionsThatCannotBeReadLeaveTheCancelCaption) {
    DialogWindow dialog(true);
    script_.failOptions = true;
    script_.window = dialog.window();
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::SelectionChange()};
    Run(PICK_FILES);
    EXPECT_EQ(DialogWindow::Text(dialog.cancel()), L"Cancel");
}

// Covers each way an item can go: an existing folder, a ZIP in capitals, two files picked in
// reverse order, and an item without a path, which is dropped without stopping the rest.
TEST_F(Picker, APickIsSortedIntoFoldersZipsAndFilesWithTheFiltersKinds) {
    const std::wstring folder = dir_.File(L"clips");
    CreateDirectoryW(folder.c_str(), nullptr);
    script_.folderPath = dir_.path();
    script_.steps = {fake::ChooseFilter(2),
                     fake::Select({Path(L"D:\\b.mp4"), fake::NoPath(), Path(L"D:\\pack.ZIP"), Path(folder),
                                   Path(L"D:\\A.mp4")}),
                     fake::SelectionChange(), fake::Click()};
    Run(PICK_FILES);
    EXPECT_EQ(Paths(request_.folders), (std::vector<std::wstring>{folder}));
    EXPECT_EQ(Paths(request_.zips), (std::vector<std::wstring>{L"D:\\pack.ZIP"}));
    EXPECT_EQ(Paths(request_.files), (std::vector<std::wstring>{L"D:\\A.mp4", L"D:\\b.mp4"}));
    ASSERT_NE(request_.folders, nullptr);
    ASSERT_NE(request_.files, nullptr);
    // The first node carries the number of paths in its list.
    EXPECT_EQ(request_.folders->count, 1);
    EXPECT_EQ(request_.files->count, 2);
    // Filter 2 is Pictures, so the mask has the second bit set. The files keep their place in the
    // list although they are videos: the filter sets the mask and does not sift the pick.
    EXPECT_EQ(request_.kindMask, 2);
    EXPECT_EQ(request_.typeIndex, 2);
    EXPECT_EQ(script_.closes, 1);
    EXPECT_EQ(script_.closedWith, S_OK);
    EXPECT_EQ(std::wstring(request_.folder.text()), dir_.path());
    EXPECT_EQ(OwnerMessages().back(), 0u);
}

// The first three filters give one bit each, 1 shifted left by the index less one, so filter 3
// gives 4. Zips and Everything give 0, which names no kind.
TEST_F(Picker, TheChosenFilterGivesTheKindMask) {
    const struct {
        UINT filter;
        uint8_t mask;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 0}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        script_ = fake::Script();
        DeletePathList(request_.files);
        request_.files = nullptr;
        // Takes the pick through the dialog's own OK, where the test above uses the added button;
        // both must read the filter.
        script_.steps = {fake::ChooseFilter(c.filter), fake::Select({Path(L"D:\\a.zip")}), fake::Ok()};
        Run(PICK_FILES);
        EXPECT_EQ(request_.kindMask, c.mask);
        EXPECT_EQ(request_.typeIndex, static_cast<int32_t>(c.filter));
    }
}

TEST_F(Picker, TheDialogsOwnOkWithNothingSelectedTakesTheFolderItShows) {
    script_.folderPath = dir_.path();
    script_.steps = {fake::Ok()};
    Run(PICK_FOLDER);
    EXPECT_EQ(Paths(request_.folders), (std::vector<std::wstring>{dir_.path()}));
    // 77 is the sentinel from SetUp.
    EXPECT_EQ(request_.kindMask, 77) << "only the files mode reads the filter";
}

// The folder the dialog was last in replaces the request's only when it is
// more than a drive and short enough to keep.
TEST_F(Picker, TheDialogsFolderIsKeptWhenItIsMoreThanADriveAndFits) {
    // The limit is 32,766 characters: 3 for the drive and 32,763 more still fit, and one more
    // leaves the old folder. The drive alone, C:, is not kept either.
    const struct {
        std::wstring shown;
        std::wstring kept;
    } cases[] = {
        {L"C:", L"D:\\start"},
        {L"D:\\clips", L"D:\\clips"},
        {L"D:\\" + std::wstring(32763, L'x'), L"D:\\" + std::wstring(32763, L'x')},  // 32,766 characters
        {L"D:\\" + std::wstring(32764, L'x'), L"D:\\start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.size());
        script_ = fake::Script();
        // Set again for each case, because an accepted folder replaces it.
        request_.folder.Assign(L"D:\\start");
        script_.folderPath = c.shown;
        script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::Click()};
        Run(PICK_FILES);
        EXPECT_EQ(std::wstring(request_.folder.text()), c.kept);
    }
}

// The two names differ only in case and count as equal. Running both orders matters: a sort that
// broke the tie by case would pass one round and fail the other. The third file has to move to the
// front, so the list is really sorted.
TEST_F(Picker, EqualPathsKeepTheirOrder) {
    for (bool lowerFirst : {true, false}) {
        SCOPED_TRACE(lowerFirst);
        script_ = fake::Script();
        // The list of the round before must be freed and cleared, or this round would not start
        // from an empty request.
        DeletePathList(request_.files);
        request_.files = nullptr;
        const std::wstring a = L"D:\\clip.mp4", b = L"D:\\CLIP.MP4";
        script_.steps = {fake::Select({Path(lowerFirst ? a : b), Path(L"D:\\0.mp4"), Path(lowerFirst ? b : a)}),
                         fake::Click()};
        Run(PICK_FILES);
        EXPECT_EQ(Paths(request_.files),
                  (std::vector<std::wstring>{L"D:\\0.mp4", lowerFirst ? a : b, lowerFirst ? b : a}));
    }
}

// INVALID_FILE_ATTRIBUTES has the directory bit set: a path that cannot be
// read must not count as a folder.
TEST_F(Picker, APathWhoseAttributesCannotBeReadIsNoFolder) {
    // The parent folder does not exist either, so reading the attributes fails. The plain path
    // then goes to the files, while the ZIP is still recognised by its ending alone.
    const std::wstring missing = dir_.File(L"gone\\folder");
    script_.steps = {fake::Select({Path(missing), Path(dir_.File(L"gone\\pack.zip"))}), fake::Click()};
    Run(PICK_FILES);
    EXPECT_EQ(request_.folders, nullptr);
    EXPECT_EQ(Paths(request_.files), (std::vector<std::wstring>{missing}));
    EXPECT_EQ(Paths(request_.zips), (std::vector<std::wstring>{dir_.File(L"gone\\pack.zip")}));
}

// A second "Add" or OK that reaches the picker before the dialog is gone
// must neither replace the lists of the first pick nor leak them.
TEST_F(Picker, APickIsTakenOnce) {
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::Click(),
                     fake::Late(fake::ChooseFilter(3)), fake::Late(fake::Select({Path(L"D:\\b.mp4")})),
                     fake::Late(fake::Click()), fake::Late(fake::Ok())};
    Run(PICK_FILES);
    EXPECT_EQ(Paths(request_.files), (std::vector<std::wstring>{L"D:\\a.mp4"}));
    // The later filter 3 would have given 4, so the mask too comes from the first pick.
    EXPECT_EQ(request_.kindMask, 1);
    // The first click, the late click and the late OK each close the dialog, which makes 3.
    EXPECT_EQ(script_.closes, 3) << "each later one only closes";
}

TEST_F(Picker, OnlyTheAddButtonTakesAPick) {
    // 602 is not the id of the added button, 601, so the click must neither take the selection nor
    // close the dialog.
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::Click(602)};
    Run(PICK_FILES);
    ExpectUntouched();
    EXPECT_EQ(script_.closes, 0);
}

TEST_F(Picker, CancelFromInsideTheModalLoopClosesAsCancelDoes) {
    // Cancel is called while the dialog runs, between a selection and a click. That click must
    // find nothing left to take.
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::Run([this] { picker_.Cancel(); }), fake::Click()};
    Run(PICK_FILES);
    EXPECT_EQ(script_.closedWith, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    ExpectUntouched();
    EXPECT_EQ(OwnerMessages().back(), 0u);
    // The next run is not cancelled by it.
    script_ = fake::Script();
    script_.steps = {fake::Select({Path(L"D:\\a.mp4")}), fake::Click()};
    Run(PICK_FILES);
    EXPECT_EQ(Paths(request_.files), (std::vector<std::wstring>{L"D:\\a.mp4"}));
}

// Run on a new thread, because the test's own thread may already have COM initialised.
// CoInitializeEx answers S_FALSE where COM is already up and S_OK where it is not, so the two
// results show that Run sets it up and takes it down again.
TEST_F(Picker, ComIsThereForTheCallOnAThreadThatHasNone) {
    HRESULT after = E_FAIL;
    ts::OnThread([&] {
        Run(PICK_FOLDER);
        after = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // A successful call here needs its own CoUninitialize before the thread ends.
        if (SUCCEEDED(after)) CoUninitialize();
    });
    EXPECT_EQ(script_.comInShow, S_FALSE) << "already initialised inside the dialog";
    EXPECT_EQ(after, S_OK) << "and undone after it";
}

TEST(PickerSink, AnswersItsTwoInterfacesAndIUnknownAndNothingElse) {
    FilePicker picker;
    CPickFilesAndFoldersCallback sink(&picker, 601, PICK_FILES);
    IFileDialogEvents* events = &sink;
    struct Case {
        const IID* iid;
        void* expected;
    } cases[] = {
        {&IID_IUnknown, static_cast<IFileDialogEvents*>(&sink)},
        {&IID_IFileDialogEvents, static_cast<IFileDialogEvents*>(&sink)},
        {&IID_IFileDialogControlEvents, static_cast<IFileDialogControlEvents*>(&sink)},
        {&IID_IFileDialogCustomize, nullptr},
        {&IID_IShellItem, nullptr},
    };
    for (const Case& c : cases) {
        // Starts as a pointer that is not null, so a refused query must itself write null to pass.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = events->QueryInterface(*c.iid, &out);
        EXPECT_EQ(hr, c.expected ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(out, c.expected);
    }
    // The two IUnknown views are one object.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    IFileDialogControlEvents* controls = &sink;
    ASSERT_EQ(events->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(controls->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    // The answers do not count the references handed out: five queries succeeded before this and
    // none was released. The sink is a local variable here, so Release must not delete it.
    EXPECT_EQ(events->AddRef(), 3u);
    EXPECT_EQ(events->Release(), 2u);
    // Every event it does not use.
    EXPECT_EQ(events->OnFolderChanging(nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(events->OnFolderChange(nullptr), E_NOTIMPL);
    EXPECT_EQ(events->OnShareViolation(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(events->OnTypeChange(nullptr), E_NOTIMPL);
    EXPECT_EQ(events->OnOverwrite(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(controls->OnItemSelected(nullptr, 601, 1), E_NOTIMPL);
    EXPECT_EQ(controls->OnCheckButtonToggled(nullptr, 601, TRUE), E_NOTIMPL);
    EXPECT_EQ(controls->OnControlActivating(nullptr, 601), E_NOTIMPL);
    // Outside a Run the used ones do nothing and answer S_OK.
    EXPECT_EQ(events->OnSelectionChange(nullptr), S_OK);
    EXPECT_EQ(events->OnFileOk(nullptr), S_OK);
    EXPECT_EQ(controls->OnButtonClicked(nullptr, 601), S_OK);
}

}  // namespace
