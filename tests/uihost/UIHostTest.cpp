// cSrcUI in this process over the stand-in UI engine and an engine stand-in:
// building the page, its seven script calls, archive entries, texts, the
// playlist manager's life and the destruction.
#include <gtest/gtest.h>

#include <functional>

#include "ResourceArchivePack.h"
#include "TextTableBuilder.h"
#include "UIEngineBinding.h"
#include "UIHostFixture.h"

namespace {

using UIHost = UIHostFixture;

// For failure messages: each wide character is cut to a char, and null gets a text of its own.
std::string Narrow(const wchar_t* w) { return w ? std::string(w, w + wcslen(w)) : "(null)"; }

TEST_F(UIHost, BuildFramesTheLibraryAndStartsThePage) {
    struct Case {
        uint8_t indexed;
        const char* start;
    } const cases[] = {{0, "nc_Start(\"lib\")"}, {1, "nc_StartIndexed(\"lib\",0)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        params().indexedInstance = c.indexed;
        CreateAndBuild();
        UIElement library = engine_.Find(pageWindow_, "#orvn-library > frame");
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(engine_.RenderElement(library),
                  "<frame id=\"lib\" eid=\"e7\" f=\"3\" src=\"library.html#e7\"></frame>");
        EXPECT_EQ(engine_.HandlerCount(library), 1);
        api_->ElementRelease(library);
        ASSERT_EQ(PageCalls().size(), 1u);
        EXPECT_EQ(PageCalls()[0], c.start);
        ASSERT_NE(ui_->hwnd, nullptr);
        EXPECT_EQ(params().uiWindow, ui_->hwnd);
        EXPECT_EQ(shared_->uiWindow, ui_->hwnd);
        EXPECT_EQ(params().uiModule, GetModuleHandleW(nullptr)) << "this code's own module";
        EXPECT_EQ(shared_->uiModule, params().uiModule);
        EXPECT_NE(ui_->samplesText.data, nullptr) << "\"smpls\" is in archive 281";
        EXPECT_NE(ui_->sampleBlobA.data, nullptr) << "\"smplyv\" is in archive 281";
        EXPECT_NE(ui_->sampleBlobB.data, nullptr) << "\"smplyl\" is in archive 281";
        Destroy();
        StopEngine();
        NewCallerPage();
    }
    // Every sample entry is in the archives: no event 82 for a missing one.
    const std::vector<int> expected = {27, 28, 296, 297, 29, 55, 39, 56};
    std::vector<int> codes = Codes(17);
    codes.resize(expected.size());
    EXPECT_EQ(codes, expected);
    EXPECT_TRUE(Records(17, 82).empty());
}

// A caller's window without a document, or a document without the
// library's container: the page cannot be built, and the log says why.
TEST_F(UIHost, BuildTellsWhatItCouldNotFindForThePage) {
    struct Case {
        const char* markup;  // null: no document at all
        const char* missing;
    } const cases[] = {{nullptr, "root"}, {"<html><body><div id=other></div></body></html>", "container"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        engine_.DestroyDocument(pageWindow_);
        if (c.markup) {
            ASSERT_EQ(engine_.CreateDocument(pageWindow_, c.markup), 0);
        }
        const size_t before = Records(17, uihost::kEventPageNotBuilt).size();
        CreateAndBuild();
        const std::vector<tb::LogRecord> told = Records(17, uihost::kEventPageNotBuilt);
        ASSERT_EQ(told.size(), before + 1);
        EXPECT_EQ(told.back().text, c.missing);
        Destroy();
        StopEngine();
    }
    NewCallerPage();
    CreateAndBuild();
    EXPECT_EQ(Records(17, uihost::kEventPageNotBuilt).size(), 2u) << "nothing more for a page that is built";
}

TEST_F(UIHost, ThePageAndEveryFileItNamesComeFromTheArchives) {
    CreateAndBuild();
    std::string report;
    const int served = LoadFrame(&report);
    EXPECT_GE(served, 9) << report;
    for (const char* file : {"library.html:", "library.css:", "bridge.js:", "library.js:", "items.js:", "tree.js:",
                             "edit.js:", "menu.js:", "menu.css:"})
        EXPECT_NE(report.find(file), std::string::npos) << file << " in " << report;
    // The page's root is the library's root for cUIScript.
    UIElement root = ui_->script->GetRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(engine_.RenderElement(root).substr(0, 16), "<html lang=\"en\">");
    api_->ElementRelease(root);
    for (const page::TextTarget& t : page::kFirstTexts) {
        UIElement e = ui_->script->Find(t.selector);
        EXPECT_NE(e, nullptr) << t.selector;
        if (e) api_->ElementRelease(e);
    }
    for (const page::TextTarget& t : page::kMoreTexts) {
        UIElement e = ui_->script->Find(t.selector);
        EXPECT_NE(e, nullptr) << t.selector;
        if (e) api_->ElementRelease(e);
    }
}

// The cases run in order on one host and what they write carries over: the view and volume columns
// hold the values after the call. Moving a row changes what the rows after it must expect.
TEST_F(UIHost, AnswersItsSevenScriptCalls) {
    CreateAndBuild();
    // Start values that no call in the table writes, so the first two rows show that DOG1 and DOG2
    // leave both alone.
    shared_->viewOption = 5;
    shared_->volume = 700;
    // For the view only the integer 0 gives 0: 7 and the text "0" both give 1. For the volume
    // 10000 is kept and the text "loud" becomes 1. A wrong argument count, another case of letters
    // or a longer name changes nothing and posts nothing, yet is still handled. The arguments come
    // from a function, so each call gets fresh values, which Call clears afterwards.
    struct Case {
        const char* name;
        std::function<std::vector<UIValue>()> args;
        const char* answer;
        int32_t view, volume;
        bool volumePosted, morePosted;
    } const cases[] = {
        {"DOG1", [] { return std::vector<UIValue>{uivalue::Text(L"x")}; }, "undefined", 5, 700, false, false},
        {"DOG2", [] { return std::vector<UIValue>{uivalue::Int(3)}; }, "undefined", 5, 700, false, false},
        {"TIS_OnView", [] { return std::vector<UIValue>{uivalue::Int(7)}; }, "undefined", 1, 700, false, false},
        {"TIS_OnView", [] { return std::vector<UIValue>{uivalue::Int(0)}; }, "undefined", 0, 700, false, false},
        {"TIS_OnView", [] { return std::vector<UIValue>{uivalue::Text(L"0")}; }, "undefined", 1, 700, false, false},
        {"TIS_OnVolume", [] { return std::vector<UIValue>{uivalue::Int(10000)}; }, "undefined", 1, 10000, true, false},
        {"TIS_OnVolume", [] { return std::vector<UIValue>{uivalue::Text(L"loud")}; }, "undefined", 1, 1, true, false},
        {"TIS_OnMore", [] { return std::vector<UIValue>{}; }, "undefined", 1, 1, false, true},
        {"TIS_OnMore", [] { return std::vector<UIValue>{uivalue::Int(1)}; }, "undefined", 1, 1, false, false},
        {"TIS_OnVolume", [] { return std::vector<UIValue>{}; }, "undefined", 1, 1, false, false},
        {"TIS_OnFrameLoaded", [] { return std::vector<UIValue>{}; }, "undefined", 1, 1, false, false},
        {"TIS_OnFrameReady", [] { return std::vector<UIValue>{}; }, "[false,1,1]", 1, 1, false, false},
        {"tis_onview", [] { return std::vector<UIValue>{uivalue::Int(0)}; }, "undefined", 1, 1, false, false},
        {"TIS_OnViewX", [] { return std::vector<UIValue>{uivalue::Int(0)}; }, "undefined", 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Call puts "unhandled:" before the answer of a call nobody took, so a plain "undefined"
        // also proves that it was handled.
        EXPECT_EQ(Call(c.name, c.args()), c.answer) << "every call is reported as handled";
        EXPECT_EQ(shared_->viewOption, c.view);
        EXPECT_EQ(shared_->volume, c.volume);
        // The message is taken out of the queue, so a volume message from one row cannot count for
        // the next. It arrives in this thread's queue because the fixture made this thread the
        // engine thread.
        EXPECT_EQ(TakeEngineMessage(MSG_ENG_VOLUME), c.volumePosted);
        MSG m;
        // Unlike the volume message, this one is posted to the caller's window, so the filter
        // names that window.
        const bool more = PeekMessageW(&m, callerWindow_, MSG_CALLER_NOTIFY, MSG_CALLER_NOTIFY, PM_REMOVE) != 0;
        EXPECT_EQ(more, c.morePosted);
        if (more) {
            EXPECT_EQ(m.wParam, 0u) << "the instance index";
            EXPECT_EQ(m.lParam, 1);
        }
    }
}

TEST_F(UIHost, FrameReadyAnswersTheBlackModeTheViewAndTheVolume) {
    for (int32_t mode : {kHostWallpaper, kHostFullScreen, kHostBlackBackground}) {
        instance()->mode = mode;
        CreateAndBuild();
        shared_->viewOption = 1;
        shared_->volume = 2500;
        EXPECT_EQ(Call("TIS_OnFrameReady"), mode == kHostBlackBackground ? "[true,1,2500]" : "[false,1,2500]");
        Destroy();
        StopEngine();
        NewCallerPage();
    }
}

// Translations of the page's texts: section "L" (the page's) and "S".
constexpr const char* kTexts =
    "[L]\nTitle = Bibliothek\nAdd = Hinzu\nFolderTree = Baum\nPause = Halt\nPrevious = Zurueck\nNext = Vor\n"
    "EmptyList = Leer\nHintShort = kurz\nHintLong = ein langer Hinweis\nShuffle = Mischen\n"
    "[S]\nPlaylists = Listen\nItems = Dinge\nFolder = Ordner\nZippedFolder = Zip\nOnline = Netz\nStop = Aus\n";

// Gives an element's text, up to the 128 characters of the buffer. "(none)" keeps a selector
// without a match apart from an element with empty text.
std::string Text(const tb::MemoryEngine& engine, cUIScript* script, const char* selector) {
    UIElement e = script->Find(selector);
    if (!e) return "(none)";
    wchar_t buffer[128] = {};
    uint32_t n = 0;
    engine.api()->GetElementText(e, buffer, 128, &n);
    engine.api()->ElementRelease(e);
    return std::string(buffer, buffer + n);
}

// The expected words come from both sections: "Bibliothek" and "Hinzu" from L, "Listen" and
// "Dinge" from S.
TEST_F(UIHost, TextsGoIntoThePageElementsAndFunctions) {
    CreateAndBuild();
    // The target elements are in library.html, so the frame has to be loaded before the texts are
    // set.
    ASSERT_GT(LoadFrame(), 0);
    tb::CallerTextTables tables("", kTexts);
    // Drops the start call recorded during the build, so the list below holds just what setting
    // the texts causes.
    engine_.ClearCalls(pageWindow_);
    uihost::SetUITextTables(ui_, tables.fallback.get(), tables.current.get());
    const struct {
        const char* selector;
        const char* text;
    } expected[] = {{"#lib-title", "Bibliothek"}, {"#lists-head", "Listen"}, {"#add-head", "Hinzu"},
                    {"#add-items", "Dinge"},      {"#add-folder", "Ordner"}, {"#add-tree", "Baum"},
                    {"#add-zip", "Zip"},          {"#add-online", "Netz"}};
    for (auto& e : expected) EXPECT_EQ(Text(engine_, ui_->script, e.selector), e.text) << e.selector;
    // Of the two hints the longer one is passed: "ein langer Hinweis" has 18 characters, "kurz"
    // has 4. "Aus" comes from section S, the other three control texts from L.
    const std::vector<std::string> calls = {
        "nc_SetControlTexts(\"Aus\",\"Halt\",\"Zurueck\",\"Vor\")",
        "nc_SetListTexts(\"Leer\",\"ein langer Hinweis\",\"Mischen\")"};
    EXPECT_EQ(PageCalls(), calls);
}

// Tables set from another thread of the caller: the swap, the element texts
// and the page functions all happen on the page's thread, which keeps
// pumping while the setter waits.
TEST_F(UIHost, TablesSetFromAnotherThreadReachThePageOnItsThread) {
    CreateAndBuild();
    ASSERT_GT(LoadFrame(), 0);
    tb::CallerTextTables tables("", kTexts);
    engine_.ClearCalls(pageWindow_);
    const int32_t violations = engine_.ThreadViolations();
    UniqueHandle setter(ts::StartThread([&] { uihost::SetUITextTables(ui_, tables.fallback.get(), tables.current.get()); }));
    HANDLE ended = setter.get();
    // Pumping (a hang bound only) until the setter is done.
    for (int rounds = 0; rounds < 600; ++rounds) {
        if (MsgWaitForMultipleObjects(1, &ended, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    ASSERT_EQ(WaitForSingleObject(ended, 0), WAIT_OBJECT_0);
    EXPECT_EQ(engine_.ThreadViolations(), violations) << "element operations off the page's thread";
    EXPECT_EQ(TextTableCurrent, tables.current.get());
    EXPECT_EQ(Text(engine_, ui_->script, "#lib-title"), "Bibliothek");
    ASSERT_EQ(PageCalls().size(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(engine_.CallOnOwnThread(pageWindow_, i), 1) << PageCalls()[i];
}

TEST_F(UIHost, MissingTextsLeaveElementsAndReachFunctionsEmpty) {
    CreateAndBuild();
    ASSERT_GT(LoadFrame(), 0);
    // The text from the page's own markup, which has to survive a table that has no Title.
    const std::string before = Text(engine_, ui_->script, "#lib-title");
    // Equal hints: the second of the two is taken.
    tb::CallerTextTables tables("", "[L]\nHintShort = abc\nHintLong = xyz\n");
    engine_.ClearCalls(pageWindow_);
    uihost::SetUITextTables(ui_, tables.fallback.get(), tables.current.get());
    EXPECT_EQ(Text(engine_, ui_->script, "#lib-title"), before);
    // Both functions are called even when their texts are missing, with an empty string in each
    // such place, so the argument count stays the same.
    const std::vector<std::string> calls = {"nc_SetControlTexts(\"\",\"\",\"\",\"\")",
                                            "nc_SetListTexts(\"\",\"xyz\",\"\")"};
    EXPECT_EQ(PageCalls(), calls);
}

// Order matters here: tables handed over between CreateUI and BuildUIPage must win over those in
// the InstanceBlock and still reach a page that loads later.
TEST_F(UIHost, TablesSetBeforeThePageAreKeptForIt) {
    ASSERT_NE(StartEngine(), nullptr);
    // The two tables differ in Title, so the text on the page tells which of them was used.
    tb::CallerTextTables early("", kTexts), instanceTables("", "[L]\nTitle = wrong\n");
    instanceTables.InstallInto(instance());
    ui_ = uihost::CreateUI(log_.log(), &params());
    ASSERT_NE(ui_, nullptr);
    uihost::SetUITextTables(ui_, early.fallback.get(), early.current.get());  // no page yet: nothing to touch
    uihost::BuildUIPage(ui_);
    EXPECT_EQ(TextTableCurrent, early.current.get()) << "not replaced by the InstanceBlock's tables";
    ASSERT_GT(LoadFrame(), 0);
    // Both the load and the ready call come after the tables were set, and nothing sets them
    // again, so the title can only come from the kept ones.
    Call("TIS_OnFrameReady");
    EXPECT_EQ(Text(engine_, ui_->script, "#lib-title"), "Bibliothek");
}

TEST_F(UIHost, EntriesComeFrom281First) {
    CreateAndBuild();
    auto pack = [](std::vector<ArchivePackEntry> entries) {
        std::string error;
        return PackArchive(entries, &error);
    };
    // The terminator is left out, so an entry's size is its text length: "bb" has 2 bytes.
    auto bytes = [](const char* s) { return std::vector<uint8_t>(s, s + strlen(s)); };
    const std::vector<uint8_t> a = pack({{"both", bytes("from 281")}, {"only281", bytes("a")}});
    const std::vector<uint8_t> b = pack({{"both", bytes("from 282")}, {"only282", bytes("bb")}});
    // Replaces the content of the host's own archives after the build, so the lookups below meet
    // just these small entries. "both" is in each with different text, which shows the archive
    // that answered.
    ui_->archive281->OpenMemory(a.data(), static_cast<uint32_t>(a.size()));
    ui_->archive282->OpenMemory(b.data(), static_cast<uint32_t>(b.size()));
    // Longer than the 200 characters of a name that the log record keeps.
    const std::wstring tooLong(300, L'n');
    struct Case {
        const wchar_t* name;
        const char* data;  // null: missing
    } const cases[] = {{L"both", "from 281"}, {L"only281", "a"}, {L"only282", "bb"}, {L"none", nullptr},
                       {tooLong.c_str(), nullptr}, {L"", nullptr}};
    for (const Case& c : cases) {
        // A start value that no entry has as its size, so a miss must really write 0 to pass.
        uint32_t size = 77;
        void* data = uihost::GetPageResource(ui_, &size, c.name);
        if (c.data) {
            ASSERT_NE(data, nullptr) << Narrow(c.name);
            EXPECT_EQ(std::string(static_cast<char*>(data), size), c.data);
        } else {
            EXPECT_EQ(data, nullptr) << Narrow(c.name).substr(0, 20);
            EXPECT_EQ(size, 0u);
        }
        // Also reached with null after a miss.
        uihost::FreePageResource(data);
    }
    // The build has already logged misses of its own, so the three from this loop are counted from
    // the end, in the order of the cases: "none", the long name, the empty name.
    const auto missing = Records(17, 82);
    // Must hold before the n - 3 below, which would wrap around with fewer records.
    ASSERT_GE(missing.size(), 3u);
    const size_t n = missing.size();
    EXPECT_EQ(missing[n - 3].text, " e- none");
    EXPECT_EQ(missing[n - 2].text, " e- " + std::string(200, 'n')) << "a long name is still told, cut";
    EXPECT_EQ(missing[n - 1].text, " e- ");
}

TEST_F(UIHost, DestroyDetachesUnpublishesAndFreesEverything) {
    CreateAndBuild();
    ASSERT_GT(LoadFrame(), 0);
    // The ready call starts the playlist manager, so the destruction has one to stop. Without it
    // nc_ViewValue would not be among the calls below.
    Call("TIS_OnFrameReady");
    // Copied now, because ui_ is gone after Destroy.
    const HWND window = ui_->hwnd;
    // Taken before the destruction, so the codes of the build and the load can be cut off below.
    const size_t eventsBefore = Codes(17).size();
    engine_.ClearCalls(pageWindow_);
    Destroy();
    UIElement library = engine_.Find(pageWindow_, "#lib");
    ASSERT_NE(library, nullptr) << "the element stays in the caller's document";
    // The element outlives the host, so a handler left on it could still be called with a host
    // that no longer exists.
    EXPECT_EQ(engine_.HandlerCount(library), 0);
    api_->ElementRelease(library);
    EXPECT_EQ(Call("TIS_OnFrameReady"), "unhandled:undefined") << "no handler answers any more";
    EXPECT_EQ(shared_->uiWindow, nullptr);
    EXPECT_EQ(params().uiWindow, nullptr);
    EXPECT_FALSE(IsWindow(window));
    // The playlist manager reads the page's view value as it stops.
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"nc_ViewValue()", "nc_Close(\"lib\")"}));
    std::vector<int> codes = Codes(17);
    codes.erase(codes.begin(), codes.begin() + eventsBefore);
    // The exact order of the shutdown. Code 30 comes last and carries the instance index.
    EXPECT_EQ(codes, (std::vector<int>{57, 43, 44, 31, 32, 30}));
    EXPECT_EQ(Records(17, 30).back().text, "ix:0");
    // The counts in empty_ were taken before the first caller's document, so this document has to
    // go before they can match.
    engine_.DestroyDocument(pageWindow_);
    EXPECT_EQ(engine_.LiveCounts(), empty_) << tb::Describe(engine_.LiveCounts());
}

TEST_F(UIHost, DestroyWhileThePageIsGoingDoesNotCallIt) {
    CreateAndBuild();
    engine_.ClearCalls(pageWindow_);
    // With this state in the log block, Destroy leaves out the nc_Close call it otherwise makes.
    // No manager was started, so nc_ViewValue is not expected in either case.
    log_.block()->uiState = 3;
    Destroy();
    EXPECT_TRUE(PageCalls().empty());
}

TEST_F(UIHost, DestroyFromAnotherThreadRunsOnTheWindowsThread) {
    CreateAndBuild();
    ASSERT_GT(LoadFrame(), 0);
    engine_.ClearCalls(pageWindow_);
    // A baseline: the test asks that the destruction adds no violation, not that there were none
    // before.
    const int32_t violations = engine_.ThreadViolations();
    cSrcUI* ui = ui_;
    // The other thread destroys the host now. Cleared, so that TearDown does not destroy it a
    // second time.
    ui_ = nullptr;
    UniqueHandle other(ts::StartThread([ui] { uihost::DestroyUI(ui); }));
    ASSERT_TRUE(other);
    // This thread owns the window: it pumps while the other one waits.
    HANDLE h = other.get();
    DWORD wait;
    // WAIT_OBJECT_0 means that the other thread has ended, one more means that messages came in.
    // The destruction is carried over to this thread, so a plain wait on the handle would leave
    // both threads waiting for each other. The queue is emptied each time, because the wait wakes
    // for new input only. The 30 seconds start again with each wake-up.
    while ((wait = MsgWaitForMultipleObjects(1, &h, FALSE, 30000, QS_ALLINPUT)) == WAIT_OBJECT_0 + 1) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    ASSERT_EQ(wait, WAIT_OBJECT_0);
    EXPECT_EQ(engine_.ThreadViolations(), violations);
    // Just nc_Close: the page never reported ready, so there is no manager to ask for the view
    // value.
    ASSERT_EQ(engine_.CallCount(pageWindow_), 1);
    EXPECT_EQ(engine_.CallOnOwnThread(pageWindow_, 0), 1);
    EXPECT_EQ(shared_->uiWindow, nullptr);
}

// A playlist manager stand-in that tells what happens to it.
struct Journal {
    std::vector<std::string> lines;
    std::function<void()> onStop;
    int created = 0;
    bool threadRunsOn = false;  // Stop answers that a thread outlived its bound
};
// A global because the factory is a plain function with no room for a context. It has to be set
// for as long as a FakeManager lives, since even the destructor writes to it.
Journal* journal = nullptr;

class FakeManager : public iPlaylistManager {
public:
    explicit FakeManager(int n) : n_(std::to_string(n)) {}
    ~FakeManager() override { journal->lines.push_back("deleted " + n_); }
    bool OnScriptCall(UIElement, const char* name, uint32_t, const UIValue*, UIValue* result) override {
        if (std::string(name) != "TIS_GetS") return false;
        journal->lines.push_back("answered " + n_);
        GetUIEngineApi()->ValueIntDataSet(result, 99, kUIInt);
        return true;
    }
    void OnWindowMessage(UINT message, WPARAM, LPARAM) override {
        if (message == MSG_UI_VOLUME_CHANGED) journal->lines.push_back("volume message " + n_);
    }
    void Start(const void* samples, uint32_t size, const void*, uint32_t, const void*, uint32_t) override {
        journal->lines.push_back("start " + n_ + (samples && size ? " with samples" : " without samples"));
    }
    bool Stop() override {
        journal->lines.push_back("stop " + n_);
        if (journal->onStop) journal->onStop();
        return !journal->threadRunsOn;
    }
    void StopThumbnails() override { journal->lines.push_back("thumbs " + n_); }

private:
    std::string n_;
};

iPlaylistManager* MakeFake(const PlaylistManagerArgs& args) {
    // The host has to supply these three. Without one of them there is no manager, and the "start"
    // line that the tests expect stays out.
    if (!args.script || !args.store || !args.uiWindow) return nullptr;
    // The number goes up with each manager made, so the one after a reload is 2.
    return new FakeManager(++journal->created);
}

class UIHostManager : public UIHostFixture {
protected:
    void SetUp() override {
        // The base part comes first and makes no host yet, so the factory below is in place before
        // a test builds one.
        UIHostFixture::SetUp();
        journal = &journal_;
        uihost::SetPlaylistManagerFactory(&MakeFake);
    }
    void TearDown() override {
        // Must run before the journal is unset: it destroys a remaining host, and with it a
        // FakeManager whose destructor still writes to the journal.
        UIHostFixture::TearDown();
        journal = nullptr;
    }
    Journal journal_;
};

TEST_F(UIHostManager, ScriptCallsAndMessagesGoToTheManagerFirst) {
    CreateAndBuild();
    // Needed for the call made through "#lib-title", an element inside the loaded page.
    ASSERT_GT(LoadFrame(), 0);
    EXPECT_EQ(Call("TIS_GetS", {uivalue::Int(1), uivalue::Int(2)}), "undefined") << "no manager yet: handled, no answer";
    Call("TIS_OnFrameReady");
    // The call starts at an element inside the page, not at the frame, and still reaches the
    // manager.
    EXPECT_EQ(Call("TIS_GetS", {uivalue::Int(1), uivalue::Int(2)}, "#lib-title"), "99");
    // The message below carries zeros, so the 4200 passed to the page can only come from the
    // shared block.
    shared_->volume = 4200;
    engine_.ClearCalls(pageWindow_);
    // The window belongs to this thread, so the message is fully handled when this returns and the
    // calls can be read at once.
    SendMessageW(ui_->hwnd, MSG_UI_VOLUME_CHANGED, 0, 0);
    EXPECT_EQ(PageCalls(), std::vector<std::string>{"nc_Volume(4200)"});
    EXPECT_EQ(journal_.lines, (std::vector<std::string>{"start 1 with samples", "answered 1", "volume message 1"}));
}

TEST_F(UIHostManager, AReloadStopsTheOldManagerAndKeepsTheSamples) {
    CreateAndBuild();
    Call("TIS_OnFrameReady");
    // A second ready report stands for a reload. The old manager is stopped and deleted before the
    // new one starts, so two never run side by side, and the new one gets the samples again.
    Call("TIS_OnFrameReady");
    EXPECT_EQ(journal_.lines, (std::vector<std::string>{"start 1 with samples", "stop 1", "thumbs 1", "deleted 1",
                                                        "start 2 with samples"}));
    Destroy();
    EXPECT_EQ(journal_.lines.back(), "deleted 2");
    const auto codes = Codes(10);
    // One pair of 31 and 32 for each manager: the first from the reload, the second from Destroy.
    EXPECT_EQ(codes, (std::vector<int>{31, 32, 31, 32}));
}

// A manager whose thread outlived its stop is never deleted, on a reload
// as on a close: its thread would run on in freed memory. It is left alive
// with the store it works on, and that is logged.
TEST_F(UIHostManager, AManagerWhoseThreadRunsOnIsLeftNotDeleted) {
    CreateAndBuild();
    Call("TIS_OnFrameReady");
    journal_.threadRunsOn = true;
    Call("TIS_OnFrameReady");
    Destroy();
    EXPECT_EQ(journal_.lines, (std::vector<std::string>{"start 1 with samples", "stop 1", "thumbs 1",
                                                        "start 2 with samples", "stop 2", "thumbs 2"}));
    EXPECT_EQ(Records(17, uihost::kEventManagerLeft).size(), 3u) << "each manager, then the UI host";
    EXPECT_TRUE(Records(17, 30).empty()) << "the UI host stays, with its store";
}

TEST_F(UIHostManager, NoManagerStartsOnceDestroyHasBegun) {
    CreateAndBuild();
    Call("TIS_OnFrameReady");
    // The page reports ready again while the UI host is going away.
    std::string answer;
    // Destroy stops the manager, and Stop runs this hook, so the ready report arrives in the
    // middle of the destruction.
    journal_.onStop = [&] {
        journal_.onStop = nullptr;
        answer = Call("TIS_OnFrameReady");
    };
    Destroy();
    EXPECT_EQ(journal_.created, 1);
    // The handler is still attached and takes the call, but gives no list of mode, view and volume
    // as it would in normal running.
    EXPECT_EQ(answer, "undefined");
    EXPECT_EQ(journal_.lines, (std::vector<std::string>{"start 1 with samples", "stop 1", "thumbs 1", "deleted 1"}));
}

// ------------------------------------------------ waiting for the engine

// Waits (bounded, to catch a hang) until the log holds `code` under 17.
bool WaitForEvent(const tb::CallerLog& log, int code) {
    // Up to 20000 rounds with a sleep of 1 ms, so at least about 20 seconds before it gives up.
    // Each round reads the whole log, so an event logged before the call is found too.
    for (int i = 0; i < 20000; ++i) {
        for (const tb::LogRecord& r : log.Decode())
            if (r.tag == 17 && r.code == code) return true;
        Sleep(1);
    }
    return false;
}

TEST_F(UIHost, CreateWaitsForTheEnginesBlockThenForReady) {
    cSrcUI* made = nullptr;
    // CreateUI blocks until the engine is ready, so it runs on its own thread while this one plays
    // the engine step by step. Each step waits for the log event that shows how far the creator
    // has come. `made` is read only after that thread has ended.
    UniqueHandle creator(ts::StartThread([&] { made = uihost::CreateUI(log_.log(), &params()); }));
    ASSERT_TRUE(WaitForEvent(log_, 28)) << "construction under way before the block exists";
    // Made directly, not by StartEngine, which would set engineReady at once and skip the second
    // wait.
    shared_ = engineStore_.Create(instanceName_.c_str(), 0);
    ASSERT_NE(shared_, nullptr);
    ASSERT_TRUE(WaitForEvent(log_, 296)) << "the block was found";
    EXPECT_EQ(WaitForSingleObject(creator.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still waiting for ready";
    // An atomic store, because the creator thread is waiting on this field at the same time.
    __atomic_store_n(&shared_->engineReady, 1, __ATOMIC_SEQ_CST);
    ASSERT_EQ(WaitForSingleObject(creator.get(), 20000), WAIT_OBJECT_0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(shared_->uiModule, params().uiModule);
    // Handed to the fixture, so TearDown destroys it.
    ui_ = made;
}

TEST_F(UIHost, APublishedStartFailureEndsTheWait) {
    shared_ = engineStore_.Create(instanceName_.c_str(), 0);
    ASSERT_NE(shared_, nullptr);
    // Starts as a value other than null, so the null below must have been written by CreateUI.
    cSrcUI* made = reinterpret_cast<cSrcUI*>(1);
    UniqueHandle creator(ts::StartThread([&] { made = uihost::CreateUI(log_.log(), &params()); }));
    // The failure is published only after the creator has found the block, so it ends a wait
    // already under way.
    ASSERT_TRUE(WaitForEvent(log_, 296));
    __atomic_store_n(&shared_->engineReady, shared::kEngineStartFailed, __ATOMIC_SEQ_CST);
    ASSERT_EQ(WaitForSingleObject(creator.get(), 20000), WAIT_OBJECT_0);
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(Records(17, 338).size(), 1u);
    EXPECT_EQ(Records(17, 338)[0].text, "ix:0");
    EXPECT_EQ(Records(17, 30).size(), 1u) << "the failed construction is told by the base part";
    // Code 297 belongs to a successful start, where it follows 296, so it must not appear here.
    EXPECT_EQ(Records(17, 297).size(), 0u);
}

}  // namespace
