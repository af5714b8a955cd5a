// The menus through the manager's script calls: the levels the page gets
// (decoded from the UI engine's array), what each choice writes into the
// store, the page functions it calls and the engine messages it posts, and
// that nothing is written once the menu's playlist is not the one shown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "MenuFixture.h"
#include "MenuStream.h"
#include "PmFixture.h"

namespace {

using pmtest::PM;

std::vector<UIValue> Args(std::initializer_list<UIValue> values) { return std::vector<UIValue>(values); }

class PmMenu : public PM {
protected:
    void SetUp() override {
        PM::SetUp();
        tables_.InstallInto(instance());
    }
    // Playlist "A" of `type` with `items` items, current, the manager
    // started and the page's calls cleared.
    void Start(uint8_t type, int items) {
        playlist_ = AddPlaylist(L"A", type);
        MakeCurrent(playlist_, type, items);
        StartManager();
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
        TakeAll(MSG_ENG_ITEM_SETTINGS);
        engine_.ClearCalls(pageWindow_);
    }
    // A script call's answer as the page gets it, kept as a value.
    UIValue Answer(const char* name, std::vector<UIValue> args) {
        UIElement from = engine_.Find(pageWindow_, "#lib");
        cUIValue result;
        int32_t handled = 0;
        engine_.InvokeScriptCall(from, name, args.data(), static_cast<uint32_t>(args.size()), result.get(), &handled);
        api_->ElementRelease(from);
        for (UIValue& v : args) uivalue::Clear(v);
        EXPECT_EQ(handled, 1) << name;
        return result.release();
    }
    // Menu `number`'s records; `array` false when the answer was no array.
    std::vector<mt::Record> Menu(UIValue number, bool* array = nullptr) {
        cUIValue answer(Answer("TIS_Menu_Get", Args({number})));
        std::vector<mt::Token> tokens;
        const bool isArray = mt::ReadArray(answer.value(), &tokens);
        if (array) *array = isArray;
        std::string error;
        std::vector<mt::Record> records = mt::Decode(tokens, &error);
        EXPECT_EQ(error, "");
        return records;
    }
    std::vector<std::string> Shape(int32_t number) { return mt::Shape(Menu(uivalue::Int(number))); }
    std::string List(int32_t id, int32_t index, int32_t value, const wchar_t* text) {
        return Call("TIS_Menu_OnList",
                    Args({uivalue::Int(id), uivalue::Int(index), uivalue::Int(value), uivalue::Text(text)}));
    }
    std::string Box(int32_t id, int32_t state) {
        return Call("TIS_Menu_OnCheckbox", Args({uivalue::Int(id), uivalue::Int(state)}));
    }
    PlaylistSettings& ps() { return shared_->playlistSettings; }
    std::vector<std::string> Texts(int code) {
        std::vector<std::string> out;
        for (const tb::LogRecord& r : Records(pm::kLogSource, code)) out.push_back(r.hasText ? r.text : "-");
        return out;
    }

    tb::CallerTextTables tables_{mt::kMenuTables, ""};
    int32_t playlist_ = 0;
};

// The first level by the playlist's type, with the values read from its
// settings and the texts from the caller's tables.
TEST_F(PmMenu, ThePlaylistMenuFollowsTheTypeAndSettingsOfTheCurrentPlaylist) {
    struct Case {
        uint8_t type;
        std::vector<std::string> shape;
    } cases[] = {
        {PLT_ITEMS, {"R4", "R6", "R8", "R15", "R21", "R28"}},
        {PLT_FOLDER, {"R4", "R6", "R8", "R21", "R28"}},
        {PLT_YOUTUBE, {"R4", "R6", "R18", "R17"}},
    };
    Start(PLT_ITEMS, 2);
    for (const Case& c : cases) {
        shared_->playlistHeader.type = c.type;
        EXPECT_EQ(Shape(0), c.shape) << int(c.type);
    }
    shared_->playlistHeader.type = PLT_ITEMS;
    ps().defaultMode = 2;
    ps().secondSetting = 125;
    const std::vector<mt::Record> rows = Menu(uivalue::Int(0));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].label, L"Mode");
    EXPECT_EQ(rows[0].text, L"Zoom");
    EXPECT_EQ(rows[1].text, L"1.25");
    EXPECT_TRUE(rows[2].placeholder) << "a sub-menu row has no value text";
    EXPECT_EQ(rows[2].label, L"Video");
    EXPECT_EQ(rows[3].label, L"YouTube links");
    EXPECT_EQ(Texts(233), (std::vector<std::string>{"0", "end", "0", "end", "0", "end", "0", "end"}));

    // The offered heights are read from the player's report.
    shared_->playerReport.minHeight = 0;
    shared_->playerReport.maxHeight = 0;
    const std::vector<mt::Record> quality = Menu(uivalue::Int(18));
    ASSERT_EQ(quality.size(), 1u);
    EXPECT_EQ(quality[0].id, 20);
    EXPECT_EQ(quality[0].count, 9) << "the playlist's list offers every quality";
}

TEST_F(PmMenu, NumbersNoMenuHasAnswerUndefinedAndAStringAsksForTheItemMenu) {
    Start(PLT_ITEMS, 2);
    for (int32_t number : {2, 3, 36, 37, 56, 57, 58, 77, 78, -1, 0x8009}) {
        bool array = true;
        EXPECT_TRUE(Menu(uivalue::Int(number), &array).empty()) << number;
        EXPECT_FALSE(array) << number;
    }
    EXPECT_EQ(Texts(233).size(), 22u);
    for (size_t i = 1; i < 22; i += 2) EXPECT_EQ(Texts(233)[i], "UNK") << i;

    // A playlist-menu number without contents is an empty array.
    bool array = false;
    EXPECT_TRUE(Menu(uivalue::Int(5), &array).empty());
    EXPECT_TRUE(array);

    // A string reads as no integer: the item menu, which has no target yet.
    const size_t before = Texts(233).size();
    EXPECT_TRUE(Menu(uivalue::Text(L"7"), &array).empty());
    EXPECT_FALSE(array);
    const std::vector<std::string> texts = Texts(233);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + before, texts.end()), (std::vector<std::string>{"1", "end"}));
}

// What each playlist-menu choice writes: only its own field of the
// settings, the row that shows the page's text, the engine told.
TEST_F(PmMenu, EachPlaylistChoiceWritesItsOwnFieldAndTellsTheEngine) {
    struct Case {
        int32_t list, value;
        size_t offset;        // in PlaylistSettings
        uint32_t before, after;
        int32_t row;          // 0: no row text
        size_t width = 1;     // bytes of the field
    } cases[] = {
        {5, 2, 0, 0xF1, 0x02, 4},              // the general mode's list writes its byte
        {7, 150, 4, 0, 150, 6},
        {12, 3, 1, 0xC1, 0xC3, 9},
        {12, 15, 1, 0x40, 0x47, 9},            // value bits above the mode's reach nothing
        {13, 600, 12, 5, 600, 10, 4},
        {14, 2, 1, 0x05, 0x85, 11},
        {14, 7, 1, 0x05, 0xC5, 11},            // only bits 6-7
        {19, 0, 24, 60, 0, 17, 4},
        {20, 64, 8, 0, 64, 18},
        {25, 5, 2, 0x10, 0x15, 22},
        {26, 20, 16, 0, 20, 23, 4},
        {33, 9, 3, 0x12, 0x11, 29},
        {34, 30, 20, 0, 30, 30, 4},
        {35, 30, 5, 0x80, 0x9E, 31},
        {35, 200, 5, 0x80, 0xC8, 31},          // bit 7 stays; the rate takes bits 0-6
        {35, -1, 5, 0x9E, 0x9E, 0},            // a negative value changes nothing
        {5, -4, 0, 0x03, 0x03, 0},
        {6, 2, 0, 0x03, 0x03, 0},              // a row's id: no list, nothing changes
    };
    Start(PLT_ITEMS, 2);
    ASSERT_EQ(Shape(0).size(), 6u) << "the playlist menu is open";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.list << " value " << c.value);
        PlaylistSettings before = {};
        memcpy(reinterpret_cast<uint8_t*>(&before) + c.offset, &c.before, c.width);
        ps() = before;
        shared_->playlistDirty = 0;
        engine_.ClearCalls(pageWindow_);
        EXPECT_EQ(List(c.list, 3, c.value, L"Shown"), "undefined");
        PlaylistSettings expected = before;
        memcpy(reinterpret_cast<uint8_t*>(&expected) + c.offset, &c.after, c.width);
        EXPECT_EQ(memcmp(&ps(), &expected, sizeof expected), 0) << "byte at " << c.offset << ": "
                                                                 << int(reinterpret_cast<uint8_t*>(&ps())[c.offset]);
        EXPECT_EQ(shared_->playlistDirty, 1);
        EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u) << "every playlist choice tells the engine";
        const std::vector<std::string> texts = CallsOf(page::kMenuRowText);
        if (c.row) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], "nc_MenuRowText(" + std::to_string(c.row) + ",\"Shown\")");
        } else {
            EXPECT_TRUE(texts.empty());
        }
    }
}

// The settings are written under the write lock: while a reader holds the
// lock, a choice waits, and the page hears of it after.
TEST_F(PmMenu, APlaylistChoiceWaitsForTheStoreLock) {
    Start(PLT_ITEMS, 1);
    Shape(0);
    ps().defaultMode = 1;
    // This test's own reader holds the lock while the script call comes in:
    // the watch of page calls under a hold of this process is off for it.
    engine_.WatchLockWord(nullptr);
    UniqueHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> seen{-1};
    std::atomic<bool> timedOut{false};
    std::thread reader([&] {
        storelock::LockShared(shared_);
        SetEvent(held.get());
        // Until the choice is under way (its first event is logged), and a
        // little longer: a write without the lock would be done by then.
        const DWORD start = GetTickCount();
        while (Texts(234).empty() && !(timedOut = GetTickCount() - start > 30000)) Sleep(1);
        Sleep(100);
        seen = shared_->playlistSettings.defaultMode;
        storelock::UnlockShared(shared_);
    });
    ASSERT_EQ(WaitForSingleObject(held.get(), 30000), WAIT_OBJECT_0);
    List(5, 0, 2, L"Zoom");
    reader.join();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(seen, 1) << "nothing was written while the reader held the lock";
    EXPECT_EQ(ps().defaultMode, 2);
    EXPECT_EQ(CallsOf(page::kMenuRowText).size(), 1u);
}

TEST_F(PmMenu, TheTimedSwitchSetsTheVideoRowsInactiveOnlyWhenOff) {
    Start(PLT_ITEMS, 1);
    Shape(8);
    for (int32_t value : {2, 1, 0}) {
        engine_.ClearCalls(pageWindow_);
        List(14, 0, value, L"t");
        const std::string flag = value == 2 ? "2" : "0";
        EXPECT_EQ(CallsOf(page::kMenuRowState),
                  (std::vector<std::string>{"nc_MenuRowState(9," + flag + ")", "nc_MenuRowState(10," + flag + ")"}))
            << value;
    }
    // The sub-menu shows them inactive while the switch is off.
    ps().videoMode = 0x80;
    EXPECT_EQ(Shape(8), (std::vector<std::string>{"R32777", "R32778", "R11"}));
    EXPECT_EQ(Texts(234).back(), "end");
    EXPECT_EQ(Texts(234).front(), "14=ix:0|val:2|sz:t");
}

TEST_F(PmMenu, TheImageAndAnimationOptionsAreCheckBoxesOfTheirOwnBit) {
    Start(PLT_ITEMS, 1);
    Shape(21);
    ps().imageMode = 0x02;
    ps().animationMode = 0x13;
    Box(24, 1);
    Box(32, 0);
    EXPECT_EQ(ps().imageMode, 0x12);
    EXPECT_EQ(ps().animationMode, 0x03);
    Box(24, 5);
    EXPECT_EQ(ps().imageMode, 0x12) << "any state of 1 or more checks";
    Box(24, -3);
    EXPECT_EQ(ps().imageMode, 0x02);
    EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 4u);
    EXPECT_EQ(Texts(235), (std::vector<std::string>{"24=1", "end", "32=0", "end", "24=5", "end", "24=-3", "end"}));
    // A box of no menu changes nothing but the dirty flag.
    shared_->playlistDirty = 0;
    const PlaylistSettings before = ps();
    Box(99, 1);
    EXPECT_EQ(memcmp(&ps(), &before, sizeof before), 0);
    EXPECT_EQ(shared_->playlistDirty, 1);
    EXPECT_TRUE(TakeAll(MSG_ENG_ITEM_SETTINGS).empty());
}

// A menu opened for one playlist writes nothing into the next: not after a
// switch, not after the same playlist was loaded again.
TEST_F(PmMenu, AChoiceAfterASwitchOrAReloadWritesNothingIntoThePlaylistShownNow) {
    Start(PLT_ITEMS, 1);
    const int32_t other = AddPlaylist(L"B", PLT_ITEMS);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step ? "reload" : "switch");
        ASSERT_EQ(Shape(0).size(), 6u);
        Shape(4);
        if (step == 0) {
            shared_->currentPlaylist = other;
        } else {
            SendMessageW(ui_->hwnd, MSG_UI_PLAYLIST_LOADED, 0, 0);
            ASSERT_FALSE(CallsOf(page::kListView).empty()) << "the view was made anew";
        }
        ps().defaultMode = 1;
        ps().imageMode = 0;
        engine_.ClearCalls(pageWindow_);
        List(5, 1, 3, L"Pan");
        Box(24, 1);
        EXPECT_EQ(ps().defaultMode, 1);
        EXPECT_EQ(ps().imageMode, 0);
        EXPECT_TRUE(CallsOf(page::kMenuRowText).empty());
        EXPECT_TRUE(TakeAll(MSG_ENG_ITEM_SETTINGS).empty());
        // A level of the old menu is not shown with the new values.
        bool array = true;
        Menu(uivalue::Int(21), &array);
        EXPECT_FALSE(array);
        // Opened again, it is the new playlist's.
        Call("TIS_MenuClose");
        ASSERT_EQ(Shape(0).size(), 6u);
        List(5, 1, 3, L"Pan");
        EXPECT_EQ(ps().defaultMode, 3);
        EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u);
        Call("TIS_MenuClose");
        shared_->currentPlaylist = playlist_;
    }
}

TEST_F(PmMenu, ClosingFreesTheHoldOfTheItemAndAllowsNoLaterChoice) {
    Start(PLT_ITEMS, 1);
    Shape(0);
    shared_->changeLock = 1;
    EXPECT_EQ(Call("TIS_MenuClose"), "undefined");
    EXPECT_EQ(shared_->changeLock, 0);
    ps().defaultMode = 1;
    List(5, 0, 2, L"Zoom");
    EXPECT_EQ(ps().defaultMode, 1) << "a choice after the close finds no open menu";
}

}  // namespace
