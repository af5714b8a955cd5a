// The menus through the manager's script calls: the levels the page gets
// (decoded from the UI engine's array), what each choice writes into the
// store, the page functions it calls and the engine messages it posts, and
// that nothing is written once the menu's playlist is not the one shown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "FailingAllocation.h"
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

// ---- the menus of the marked items

struct Kind {
    uint8_t source, media;
};
constexpr Kind kVideo{SRC_FILE, MEDIA_VIDEO}, kImage{SRC_FILE, MEDIA_IMAGE}, kGif{SRC_FILE, MEDIA_GIF},
    kAudio{SRC_FILE, MEDIA_AUDIO}, kWeb{SRC_URL, MEDIA_WEB_VIDEO};

class PmItemMenu : public PmMenu {
protected:
    // An item playlist of items of these kinds (ids 1..n), settings bytes
    // of item i all 0x10 * i + byte, current item 1, nothing marked.
    void StartWith(std::initializer_list<Kind> kinds) {
        Start(PLT_ITEMS, 0);
        storelock::ExclusiveGuard hold(shared_);
        int32_t id = 0;
        for (const Kind& k : kinds) {
            int32_t index = -1;
            StoreItem* it = engineStore_.AllocItem(&index);
            it->id = ++id;
            it->text = engineStore_.AddString(L"C:\\media\\item");
            it->text2 = engineStore_.AddString(L"item");
            it->item.mediaKind[0] = k.source;
            it->item.mediaKind[1] = k.media;
            for (int b = 0; b < 16; ++b) it->item.settings[b] = static_cast<uint8_t>(id * 0x10 + b);
            engineStore_.ListAppend(&shared_->itemList, it, index);
        }
        shared_->lastItemId = id;
        engineLib_.SetCurrentItem(1);
    }
    void Mark(std::initializer_list<int32_t> ids) {
        storelock::ExclusiveGuard hold(shared_);
        for (int i = 0; i < shared_->itemList.count; ++i)
            engineStore_.ListAt(&shared_->itemList, i, nullptr)->item.mark = 0;
        for (int32_t id : ids) engineLib_.FindItem(id)->item.mark = 1;
    }
    // Marks these, prepares the menu; the page's answer.
    std::string Prepare(std::initializer_list<int32_t> ids) {
        Mark(ids);
        return Call("TIS_PL_PrepareSelected");
    }
    uint8_t* Bytes(int32_t id) { return engineLib_.FindItem(id)->item.settings; }
    std::vector<std::string> Shape1() { return mt::Shape(Menu(uivalue::Int(1))); }
    std::string Flip(int32_t value) { return Call("TIS_Menu_OnRotFlip", Args({uivalue::Int(value)})); }
    std::string Reset() { return Call("TIS_Menu_OnButton", Args({uivalue::Int(0)})); }
};

// The first level of each kind of item, built from the item's own bytes
// (40 and 43 under the read lock) and the editing hold.
TEST_F(PmItemMenu, TheMenuOfOneItemFollowsItsKindAndRecord) {
    StartWith({kVideo, kImage, kGif, kAudio, kWeb});
    struct Case {
        int32_t id;
        std::vector<std::string> shape;
    } cases[] = {
        {1, {"R38", "R40", "M", "B47/50"}},
        {2, {"R38", "R44", "T46"}},
        {3, {"R38", "R44", "R52", "R54"}},
        {4, {"R38", "R40", "R44"}},
        {5, {"R38", "R40", "R44", "R42"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Prepare({c.id}).find("[false,"), std::string::npos) << c.id;
        EXPECT_EQ(Shape1(), c.shape) << c.id;
    }
    // A video while the page edits: two plain rows instead of the box row.
    ASSERT_NE(Prepare({1}).find("[false,"), std::string::npos);
    shared_->editHold = 1;
    EXPECT_EQ(Shape1(), (std::vector<std::string>{"R38", "R40", "R48", "R50"}));
    shared_->editHold = 0;
    // The player's report that the item never ends by time: no speed row.
    engineLib_.FindItem(1)->item.flags43 = 0x02;
    EXPECT_EQ(Shape1(), (std::vector<std::string>{"R38", "M", "B47/50"}));
    // A GIF with option on and mode 2 shows mode 2 and preselects it.
    Bytes(3)[0] = 0x22;
    ASSERT_NE(Prepare({3}).find("[false,"), std::string::npos);
    EXPECT_EQ(Menu(uivalue::Int(1))[0].text, L"Zoom");
    EXPECT_EQ(Menu(uivalue::Int(38))[0].current, 2);
}

// A one-item choice lands in the item's bytes at once, only in its field,
// and tells the engine.
TEST_F(PmItemMenu, AOneItemChoiceIsWrittenIntoTheItemAtOnce) {
    StartWith({kVideo, kGif, kImage});
    struct Case {
        int32_t item, list, value;
        int byte;
        uint32_t after;
        int32_t row;
        int width = 1;
    } cases[] = {
        {1, 39, 3, 0, 0x13, 38}, {1, 41, 150, 1, 150, 40}, {1, 49, 7, 2, 0x13, 48}, {1, 45, 600, 8, 600, 44, 4},
        {1, 51, 31536001, 8, 31536001, 50, 4},
        {2, 53, 0x55, 1, 0x55, 52}, {2, 53, 0xFF, 1, 0x7F, 52},  // the rate keeps bit 7 (here clear)
        {2, 55, 2, 0, 0x20 | 0x20, 54}, {1, 39, -1, 0, 0x13, 0},  // a negative value changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.list << " value " << c.value);
        ASSERT_NE(Prepare({c.item}).find("[false,"), std::string::npos);
        uint8_t before[16];
        memcpy(before, Bytes(c.item), 16);
        engine_.ClearCalls(pageWindow_);
        TakeAll(MSG_ENG_ITEM_SETTINGS);
        shared_->playlistDirty = 0;
        List(c.list, 0, c.value, L"Chosen");
        for (int b = 0; b < 16; ++b)
            if (b < c.byte || b >= c.byte + c.width) EXPECT_EQ(Bytes(c.item)[b], before[b]) << "byte " << b;
        uint32_t field = 0;
        memcpy(&field, Bytes(c.item) + c.byte, c.width);
        EXPECT_EQ(field, c.after);
        EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u);
        EXPECT_EQ(shared_->playlistDirty, 1);
        EXPECT_EQ(CallsOf(page::kMenuRowText).size(), c.row ? 1u : 0u);
    }
    // The turn and flips of an image keep bits 4-7 of its byte 1.
    ASSERT_NE(Prepare({3}).find("[false,"), std::string::npos);
    Bytes(3)[1] = 0xA0;
    ASSERT_NE(Prepare({3}).find("[false,"), std::string::npos);
    Flip(0x1D);
    EXPECT_EQ(Bytes(3)[1], 0xAD);
    EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u);
}

// Box 47, the timed switch of a video: what it writes depends on the
// playlist's switch and, on auto, on the item being a short clip.
TEST_F(PmItemMenu, TheTimedBoxWritesWhatTheItemNeedsBesideThePlaylist) {
    StartWith({kVideo});
    struct Case {
        uint8_t playlistByte1, itemFlags;
        int32_t state;
        uint8_t timed;
    } cases[] = {
        {0x40, 0, 1, 0}, {0x40, 0, 0, 2}, {0x80, 0, 1, 1}, {0x80, 0, 0, 0},
        {0x00, 0x02, 1, 0}, {0x00, 0x02, 0, 2}, {0x00, 0, 1, 1}, {0x00, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes(1)[2] = 0x80 | 0x13;  // bits 2-7 stay, a left-out mark too
        engineLib_.FindItem(1)->item.flags = c.itemFlags;
        ps().videoMode = c.playlistByte1;
        ASSERT_NE(Prepare({1}).find("[false,"), std::string::npos);
        Box(47, c.state);
        EXPECT_EQ(Bytes(1)[2], 0x90 | c.timed) << int(c.playlistByte1) << "/" << int(c.itemFlags) << "/" << c.state;
    }
}

// While several items are the target, the one-item choices do nothing: a
// commit would copy one item's working bytes into every marked one.
TEST_F(PmItemMenu, OneItemChoicesDoNothingWhileSeveralItemsAreTheTarget) {
    StartWith({kVideo, kImage, kVideo});
    ASSERT_NE(Prepare({1, 2, 3}).find("[true,"), std::string::npos);
    uint8_t before[3][16];
    for (int id = 1; id <= 3; ++id) memcpy(before[id - 1], Bytes(id), 16);
    TakeAll(MSG_ENG_ITEM_SETTINGS);
    List(39, 0, 3, L"Pan");
    List(41, 0, 150, L"1.5");
    Box(47, 1);
    Flip(5);
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(memcmp(Bytes(id), before[id - 1], 16), 0) << id;
    EXPECT_TRUE(TakeAll(MSG_ENG_ITEM_SETTINGS).empty());
    bool array = true;
    Menu(uivalue::Int(38), &array);
    EXPECT_FALSE(array) << "nor is a one-item list offered";
}

// The several-item close: the values chosen go into the items marked when
// the menu was prepared, in one pass, even after the engine marked the
// item it moved to.
TEST_F(PmItemMenu, TheCloseOfSeveralItemsChangesTheItemsPreparedNotThoseMarkedNow) {
    StartWith({kGif, kGif, kGif, kGif});
    ASSERT_NE(Prepare({1, 2, 3}).find("[true,"), std::string::npos);
    EXPECT_EQ(Shape1(), (std::vector<std::string>{"R58", "R64", "R74", "R76"}));
    engine_.ClearCalls(pageWindow_);
    List(59, 1, 2, L"Zoom");
    List(65, 3, 600, L"10 min");
    List(75, 2, 30, L"30 fps");
    EXPECT_EQ(CallsOf(page::kMenuRowText),
              (std::vector<std::string>{"nc_MenuRowText(58,\"Zoom\")", "nc_MenuRowText(64,\"10 min\")",
                                        "nc_MenuRowText(74,\"30 fps\")"}));
    EXPECT_EQ(Bytes(1)[0], 0x10) << "nothing is written before the close";
    // Meanwhile the engine moved on: only item 4 is marked now; and it
    // saved the playlist the choices marked for saving.
    Mark({4});
    engineLib_.SetCurrentItem(2);
    TakeAll(MSG_ENG_ITEM_SETTINGS);
    shared_->changeLock = 1;
    shared_->playlistDirty = 0;
    Call("TIS_MenuClose");
    EXPECT_EQ(shared_->playlistDirty, 1) << "what the close wrote is saved too";
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(Bytes(id)[0], static_cast<uint8_t>((id * 0x10) & ~7) | 2) << id << ": mode 2";
        EXPECT_EQ(Bytes(id)[1], static_cast<uint8_t>(((id * 0x10 + 1) & 0x80) | 30)) << id << ": rate 30";
        uint32_t seconds = 0;
        memcpy(&seconds, Bytes(id) + 8, 4);
        EXPECT_EQ(seconds, 600u) << id;
        EXPECT_EQ(Bytes(id)[2], id * 0x10 + 2) << id << ": the fields not chosen stay";
    }
    for (int b = 0; b < 16; ++b) EXPECT_EQ(Bytes(4)[b], 0x40 + b) << "item 4, byte " << b;
    EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u) << "once: the current item was among them";
    EXPECT_EQ(shared_->changeLock, 0);
}

TEST_F(PmItemMenu, TheResetOfSeveralItemsClearsOnlyTheMenusFieldsOfThePreparedItems) {
    StartWith({kVideo, kGif, kImage, kVideo});
    ASSERT_NE(Prepare({1, 2, 3}).find("[true,"), std::string::npos);
    for (int id = 1; id <= 4; ++id) memset(Bytes(id), 0xFF, 16);
    Mark({4});
    TakeAll(MSG_ENG_ITEM_SETTINGS);
    Reset();
    const uint8_t video[16] = {0xC8, 0x00, 0xFC, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,
                               0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t gif[16];
    memcpy(gif, video, 16);
    gif[1] = 0x80;
    EXPECT_EQ(memcmp(Bytes(1), video, 16), 0);
    EXPECT_EQ(memcmp(Bytes(2), gif, 16), 0) << "a GIF keeps bit 7 of byte 1";
    EXPECT_EQ(memcmp(Bytes(3), video, 16), 0);
    uint8_t untouched[16];
    memset(untouched, 0xFF, 16);
    EXPECT_EQ(memcmp(Bytes(4), untouched, 16), 0) << "not prepared, though marked now";
    EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u) << "item 1 plays";
    // One item: its working copy reset and committed, the left-out bit and
    // bytes no menu sets kept.
    ASSERT_NE(Prepare({4}).find("[false,"), std::string::npos);
    Reset();
    EXPECT_EQ(memcmp(Bytes(4), video, 16), 0);
}

// An item menu prepared for one playlist writes nothing after a switch, nor
// after the same playlist was loaded again; a gone item gives no menu.
TEST_F(PmItemMenu, AnItemMenuAfterASwitchOrAReloadOrForAGoneItemWritesNothing) {
    StartWith({kVideo, kVideo, kVideo});
    uint8_t before[16];
    memcpy(before, Bytes(1), 16);
    // Several items, then another playlist current.
    ASSERT_NE(Prepare({1, 2}).find("[true,"), std::string::npos);
    List(59, 0, 2, L"Zoom");
    shared_->currentPlaylist = AddPlaylist(L"B", PLT_ITEMS);
    Call("TIS_MenuClose");
    EXPECT_EQ(memcmp(Bytes(1), before, 16), 0);
    shared_->currentPlaylist = playlist_;
    // One item, then the same playlist loaded again.
    ASSERT_NE(Prepare({1}).find("[false,"), std::string::npos);
    SendMessageW(ui_->hwnd, MSG_UI_PLAYLIST_LOADED, 0, 0);
    TakeAll(MSG_ENG_ITEM_SETTINGS);
    List(39, 0, 3, L"Pan");
    Reset();
    EXPECT_EQ(memcmp(Bytes(1), before, 16), 0);
    EXPECT_TRUE(TakeAll(MSG_ENG_ITEM_SETTINGS).empty());
    bool array = true;
    Menu(uivalue::Int(1), &array);
    EXPECT_FALSE(array);
    // The item removed after its preparation.
    ASSERT_NE(Prepare({2}).find("[false,"), std::string::npos);
    {
        storelock::ExclusiveGuard hold(shared_);
        engineLib_.RemoveItem(2);
    }
    Menu(uivalue::Int(1), &array);
    EXPECT_FALSE(array);
    Box(47, 1);
    EXPECT_EQ(Texts(235).back(), "end");
}

// Out of memory while a level is built or a changed list is closed: each
// allocation in turn fails; the call answers, the store lock is free, no UI
// value is left behind, and the failure is logged.
TEST_F(PmItemMenu, RunningOutOfMemoryInAMenuAnswersAndLetsGoOfTheStore) {
    StartWith({kImage, kImage, kImage});
    const tb::MemoryEngine::Live before = engine_.LiveCounts();
    int failed = 0, closes = 0;
    for (const char* step : {"get", "close"}) {
        for (long nth = 1; nth <= 400; ++nth) {
            ASSERT_NE(Prepare({1, 2, 3}).find("[true,"), std::string::npos);
            List(65, 0, 600, L"10 min");
            // The stand-in keeps the page calls it recorded, with their values.
            engine_.ClearCalls(pageWindow_);
            // The list's order changed since (its first item went last): the
            // close asks a set of ids.
            {
                storelock::ExclusiveGuard hold(shared_);
                const int32_t index = engineStore_.ListRemoveAt(&shared_->itemList, 0);
                engineStore_.ListAppend(&shared_->itemList, engineStore_.GetItem(index), index);
            }
            const bool get = strcmp(step, "get") == 0;
            ASSERT_EQ(shared_->changeLock, 1) << "the open menu holds the playing item";
            UIValue arg = uivalue::Int(64), result = uivalue::Empty();
            // A save took what the choices marked; what the close writes is
            // marked anew.
            shared_->playlistDirty = 0;
            uint8_t bytesBefore[3][16];
            for (int32_t id = 1; id <= 3; ++id) memcpy(bytesBefore[id - 1], Bytes(id), 16);
            bool hit = false;
            {
                ts::FailingAllocation fail(GetCurrentThreadId(), nth);
                EXPECT_TRUE(pm_->OnScriptCall(nullptr, get ? "TIS_Menu_Get" : "TIS_MenuClose", get ? 1 : 0, &arg,
                                              &result));
                hit = fail.hit();
            }
            uivalue::Clear(arg);
            uivalue::Clear(result);
            ASSERT_TRUE(storelock::TryLockExclusive(shared_)) << step << " " << nth;
            storelock::UnlockExclusive(shared_);
            // The page takes its menu down whatever the close answered: the
            // playing layer is free to move on again.
            if (!get) EXPECT_EQ(shared_->changeLock, 0) << step << " " << nth;
            // Whatever the close wrote before it ran out is saved with the rest.
            bool written = false;
            for (int32_t id = 1; id <= 3; ++id) written = written || memcmp(bytesBefore[id - 1], Bytes(id), 16) != 0;
            if (written) EXPECT_EQ(shared_->playlistDirty, 1) << step << " " << nth;
            if (!get) Call("TIS_MenuClose");
            EXPECT_TRUE(engine_.LiveCounts() == before) << step << " " << nth << ": every value was released";
            if (!hit) break;
            ++failed;
            closes += !get;
        }
    }
    EXPECT_GT(failed, 3);
    EXPECT_GE(closes, 1) << "a close ran out of memory too";
    bool logged = false;
    for (const auto& r : log_.Decode())
        logged = logged || (r.tag == pm::kLogSource && r.code == pm::kEvNote && r.text.rfind("menu!mem", 0) == 0);
    EXPECT_TRUE(logged);
}

}  // namespace
