// The engine through host.dll's engine table in this process, the UI side
// through host.dll's UI table in a child process that hosts the page window
// over the stand-in UI engine: the page's playlist list follows the engine
// through selections, deletions, moves and a WM_COPYDATA import.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "ImportSender.h"
#include "MemoryEngine.h"
#include "PageNames.h"
#include "SharedOpener.h"
#include "StoreLock.h"
#include "UITable.h"
#include "UIValues.h"

namespace {

// Requests of the test to the page's process, sent to its page window.
constexpr UINT kMsgScriptCall = WM_APP + 40;   // wParam: which, lParam: argument
constexpr UINT kMsgWriteCalls = WM_APP + 41;   // the page's recorded calls into the report file
constexpr UINT kMsgQuit = WM_APP + 42;
constexpr UINT kMsgWatched = WM_APP + 43;      // UI-engine calls made under this process's store holds
enum : WPARAM { kSelect = 1, kDelete = 2, kMoveDown = 3 };

constexpr const char* kCallerPage = "<html><body><div id=orvn-library></div></body></html>";

void* ORVN_CALL Serve(void* ui, uint32_t* size, const wchar_t* name);
void ORVN_CALL Release(void* buffer);
const UITable* gTable = nullptr;
void* ORVN_CALL Serve(void* ui, uint32_t* size, const wchar_t* name) {
    return gTable->GetPageResource(static_cast<cSrcUI*>(ui), size, name);
}
void ORVN_CALL Release(void* buffer) { gTable->FreePageResource(buffer); }

struct PageProcess {
    tb::MemoryEngine engine;
    HWND window = nullptr;
    std::wstring report;
    std::string Invoke(const char* name, std::vector<UIValue> args) {
        UIElement from = engine.Find(window, "#lib");
        if (!from) return "(no element)";
        cUIValue result;
        int32_t handled = 0;
        engine.InvokeScriptCall(from, name, args.data(), static_cast<uint32_t>(args.size()), result.get(), &handled);
        engine.api()->ElementRelease(from);
        for (UIValue& v : args) uivalue::Clear(v);
        return engine.RenderValue(result.value());
    }
};

LRESULT CALLBACK PageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<PageProcess*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!page) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case kMsgScriptCall:
        if (wParam == kSelect) page->Invoke("TIS_LPL_OnChange", {uivalue::Int(static_cast<int32_t>(lParam))});
        if (wParam == kDelete)
            page->Invoke("TIS_LPL_Delete", {uivalue::Int(static_cast<int32_t>(lParam)), uivalue::Int(0), uivalue::Int(0)});
        if (wParam == kMoveDown)
            page->Invoke("TIS_LPL_Move", {uivalue::Int(static_cast<int32_t>(lParam)), uivalue::Int(1)});
        return 1;
    case kMsgWriteCalls: {
        std::ofstream out(page->report.c_str(), std::ios::trunc);
        for (int i = 0, n = page->engine.CallCount(hwnd); i < n; ++i) out << page->engine.CallText(hwnd, i) << "\n";
        return 1;
    }
    case kMsgQuit:
        PostQuitMessage(0);
        return 1;
    case kMsgWatched:
        return page->engine.WatchedCalls();
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The caller of the UI table: args are the instance mapping and the report
// file. It publishes its page window in the InstanceBlock.
TS_CHILD(page_process) {
    tb::InstanceMapping instance;
    if (!instance.Open(args.at(0))) return 2;
    tb::CallerLog log;
    if (!log.Create(ts::UniqueName(L"pagelog"))) return 3;
    PageProcess page;
    page.report = args.at(1);
    if (!page.engine.Load()) return 4;
    tb::HostLibrary host;
    if (!host.Load() || !host.ui()) return 5;
    gTable = host.ui();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PageWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"orvnt-pagewindow";
    RegisterClassW(&wc);
    page.window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!page.window) return 6;
    if (page.engine.CreateDocument(page.window, kCallerPage) != 0) return 7;
    for (const page::PageFunction& f : page::kPageFunctions) page.engine.DefineRecord(page.window, f.name);
    for (const page::PageFunction& f : page::kCallerFunctions) page.engine.DefineRecord(page.window, f.name);
    instance.block()->pageWindow = page.window;
    tb::EngineParamsBuilder builder;
    builder.Index(0).Instance(instance.block());
    strcpy(builder.params().scriptCallerName, "#lib");
    wcscpy(builder.params().pageId, L"lib");
    wcscpy(builder.params().pageEid, L"e7");
    cSrcUI* ui = gTable->CreateUI(log.log(), &builder.params());
    if (!ui) return 8;
    // The store as this process maps it: every UI-engine call made while
    // this process holds its lock is counted.
    tb::SharedOpener store;
    wchar_t name[sizeof instance.block()->instanceName / sizeof(wchar_t) + 1] = {};
    wcsncpy(name, instance.block()->instanceName, sizeof name / sizeof(wchar_t) - 1);
    if (!store.Open(name, 0)) return 10;
    page.engine.WatchLockWord(&store.shared()->storeLock);
    gTable->BuildUIPage(ui);
    UIElement frame = page.engine.Find(page.window, "#lib");
    char text[512] = {};
    const int served = frame ? page.engine.LoadFrame(frame, &Serve, &Release, ui, text, sizeof text) : 0;
    if (frame) page.engine.api()->ElementRelease(frame);
    if (served <= 0) return 9;
    page.Invoke("TIS_OnFrameReady", {});
    SetWindowLongPtrW(page.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&page));
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    SetWindowLongPtrW(page.window, GWLP_USERDATA, 0);
    gTable->DestroyUI(ui);
    const int watched = page.engine.WatchedCalls();
    page.engine.WatchLockWord(nullptr);
    page.engine.DestroyDocument(page.window);
    DestroyWindow(page.window);
    return watched == 0 ? 0 : 11;
}

class PmTwoProcesses : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(host_.Load());
        engine_ = host_.engine()->Create(log_.log(), &params());
        ASSERT_NE(engine_, nullptr);
        host_.engine()->SetTextTables(engine_, tables_.fallback.get(), tables_.current.get());
        host_.engine()->Start(engine_);
        ASSERT_TRUE(opener_.Open(instance()->instanceName, 0));
        ASSERT_TRUE(opener_.WaitEngineReady(30000));
        report_ = data_.File(L"page-calls.txt");
        child_.reset(ts::StartChild("page_process", {instanceMapping_, report_}));
        ASSERT_TRUE(child_);
        ASSERT_TRUE(Until([&] { return shared()->uiWindow != nullptr && instance()->pageWindow != nullptr; }));
        ASSERT_TRUE(Until([&] { return Calls(page::kShowCurrentPlaylist).size() >= 1; })) << "the page was filled";
    }
    void TearDown() override {
        if (child_) {
            SendMessageTimeoutW(instance()->pageWindow, kMsgQuit, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
            EXPECT_EQ(WaitForSingleObject(child_.get(), 60000), WAIT_OBJECT_0);
            DWORD code = 99;
            GetExitCodeProcess(child_.get(), &code);
            EXPECT_EQ(code, 0u);
        }
        opener_.Close();
        if (engine_) host_.engine()->Destroy(engine_);
        EngineFixture::TearDown();
    }
    EngineSharedBlock* shared() { return opener_.shared(); }
    InstanceBlock* instance() { return instance_.block(); }
    // Waits (a hang bound only) until `done` holds.
    template <class F>
    bool Until(F done) {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            Sleep(10);
        }
        return done();
    }
    void Ask(WPARAM which, LPARAM arg) {
        DWORD_PTR r = 0;
        ASSERT_NE(SendMessageTimeoutW(instance()->pageWindow, kMsgScriptCall, which, arg, SMTO_ABORTIFHUNG, 30000, &r), 0);
    }
    std::vector<std::string> Calls(const char* function) {
        std::vector<std::string> out;
        DWORD_PTR r = 0;
        if (!SendMessageTimeoutW(instance()->pageWindow, kMsgWriteCalls, 0, 0, SMTO_ABORTIFHUNG, 30000, &r)) return out;
        std::ifstream in(report_.c_str());
        std::string line;
        const std::string prefix = std::string(function) + "(";
        while (std::getline(in, line))
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
        return out;
    }
    std::vector<int32_t> Numbers() {
        return opener_.PlaylistNumbers();
    }

    PrefixLibrary prefixLibrary_;  // emptied before and after: the engine makes its demos there
    tb::HostLibrary host_;
    cSrcHost* engine_ = nullptr;
    tb::SharedOpener opener_;
    std::wstring report_;
    UniqueHandle child_;
};

TEST_F(PmTwoProcesses, ThePageFollowsTheEngine) {
    // The page shows the engine's two demo playlists; the first is the item
    // playlist the engine plays.
    std::vector<int32_t> numbers = Numbers();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(Calls(page::kAddPlaylistRow).size(), numbers.size());
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist > 0 && shared()->playlistLoaded > 0; }));
    const int32_t first = shared()->currentPlaylist;
    const int32_t second = numbers[0] == first ? numbers[1] : numbers[0];

    // A selection reaches the engine, which loads it and tells the page.
    const size_t shown = Calls(page::kShowCurrentPlaylist).size();
    Ask(kSelect, second);
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == second; }));
    ASSERT_TRUE(Until([&] { return Calls(page::kShowCurrentPlaylist).size() > shown; }));

    // Back to the item playlist, then an import of two pairs by WM_COPYDATA.
    Ask(kSelect, first);
    // The header is the list entry's from the start of a load; the items are in once the state says so.
    ASSERT_TRUE(Until([&] {
        return shared()->currentPlaylist == first && shared()->playlistHeader.type == PLT_ITEMS &&
               shared()->playlistState == 2;
    }));
    const int32_t items = shared()->itemList.count;
    DWORD_PTR answer = 5;
    ASSERT_TRUE(tb::SendImportPairs(shared()->uiWindow, {{L"D:\\a.mp4", L"a"}, {L"D:\\b.mp4", L"b"}}, &answer, 30000));
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(shared()->itemList.count, items + 2);
    EXPECT_EQ(Calls(page::kItemsAdded).back(), "nc_ItemsAdded(2)");

    // A move: the engine writes the new order to the playlist-list file.
    std::vector<int32_t> order = Numbers();
    Ask(kMoveDown, 0);
    std::swap(order[0], order[1]);
    EXPECT_EQ(Numbers(), order);
    ASSERT_TRUE(Until([&] { return shared()->playlistListDirty == 0; })) << "saved by the engine's timer round";

    // Deleting the current playlist: the engine retires it and marks none.
    const auto at = std::find(order.begin(), order.end(), first);
    ASSERT_NE(at, order.end());
    Ask(kDelete, static_cast<LPARAM>(at - order.begin()));
    order.erase(at);
    EXPECT_EQ(Numbers(), order);
    ASSERT_TRUE(Until([&] { return shared()->currentPlaylist == -1; }));

    // With none loaded, a sound pair adds nothing to the unloaded list.
    const size_t reported = Calls(page::kItemsAdded).size();
    ASSERT_TRUE(tb::SendImportPairs(shared()->uiWindow, {{L"D:\\c.mp4", L"c"}}, &answer, 30000));
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(shared()->itemList.count, 0);
    EXPECT_EQ(shared()->playlistState, 0);
    EXPECT_EQ(Calls(page::kItemsAdded).size(), reported);

    // No UI-engine call of the page's process was made under its store holds.
    DWORD_PTR watched = 99;
    ASSERT_NE(SendMessageTimeoutW(instance()->pageWindow, kMsgWatched, 0, 0, SMTO_ABORTIFHUNG, 30000, &watched), 0);
    EXPECT_EQ(watched, 0u);
}

}  // namespace
