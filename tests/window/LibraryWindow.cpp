/*
 * Runs the library page in a child process of its own and drives it from the test fixture with
 * JSON requests. SetUp builds the demo library, starts the engine in the test process, then starts
 * the child, which opens the page window and publishes it in the shared instance block. Request
 * sends one JSON text to that window by WM_COPYDATA, and the answer comes back the same way to a
 * hidden reply window before the send returns. The reading and event helpers are thin wrappers
 * over Request. TearDown asks the page for its faults, ends the child and checks its exit code
 * before the engine goes.
 */
#include "LibraryWindow.h"

#include <cwchar>

#include "DomEngine.h"
#include "LibraryPage.h"
#include "PickScript.h"
#include "PlaylistListFile.h"
#include "Utf8Text.h"
#include "StandInPlayer.h"
#include "StoreLock.h"
#include "cRecordFile.h"

namespace {

using nlohmann::json;

// Lives on the stack of the child's entry for the whole run. The pick member's callback captures
// this, so the object must not be copied or moved.
struct PageProcess {
    tb::DomEngine engine;
    tb::LibraryPage page;
    tb::SharedOpener opener;
    // The dialogs behind the picker's seam; their page steps go to the page.
    tb::PickScript pick{[this](const json& request) { return page.Request(request); }};
    HWND replyTo = nullptr;
    WNDPROC base = nullptr;
};
// Set only while the message loop runs. PageProc takes requests only when it is set.
PageProcess* gPage = nullptr;

json Counts() {
    tb::DomEngine& e = gPage->engine;
    int32_t elements = 0, values = 0, images = 0;
    e.LiveCountsRaw(&elements, &values, &images);
    return {{"threadViolations", e.ThreadViolations()}, {"watchedCalls", e.WatchedCalls()},
            {"elements", elements}, {"values", values}, {"images", images}};
}

// A request of the test: the page's own, or one of this process.
std::string Answer(const std::string& text) {
    // Parsing without exceptions turns bad text into a discarded value, which is no object, so it
    // gets an error reply instead of an exception thrown through the window procedure.
    json request = json::parse(text, nullptr, false);
    if (!request.is_object()) return json{{"err", "not a request"}}.dump();
    const std::string op = request.value("op", "");
    if (op == "native.quit") {
        // This only marks the thread for quitting. The reply still goes out, and the loop ends at
        // its next GetMessageW.
        PostQuitMessage(0);
        return json{{"v", true}}.dump();
    }
    if (op == "native.counts") return json{{"v", Counts()}}.dump();
    // The watch of page calls under this process's holds starts again (a
    // job of the manager's thread holds the lock while the page thread
    // calls the page: that counts too, but is no hazard).
    if (op == "native.watch") {
        gPage->engine.WatchWord(&gPage->opener.shared()->storeLock);
        return json{{"v", true}}.dump();
    }
    if (op == "native.pick") {
        const std::string error = gPage->pick.Set(request.value("script", json()));
        return (error.empty() ? json{{"v", true}} : json{{"err", error}}).dump();
    }
    if (op == "native.picked") return json{{"v", gPage->pick.Report()}}.dump();
    return gPage->page.Request(request).dump();
}

// The reply is sent while the test is still blocked in its own send, so it reaches the fixture
// before this message returns. Messages that are not requests go on to the page's own procedure.
LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA && gPage) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds && cds->dwData == kWindowRequest) {
            // The length comes from cbData, as the sent text carries no terminating zero.
            const std::string reply =
                Answer(std::string(static_cast<const char*>(cds->lpData), static_cast<size_t>(cds->cbData)));
            COPYDATASTRUCT back = {kWindowReply, static_cast<DWORD>(reply.size()), const_cast<char*>(reply.data())};
            SendMessageW(gPage->replyTo, WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&back));
            return 1;
        }
    }
    return CallWindowProcW(gPage ? gPage->base : DefWindowProcW, hwnd, message, wParam, lParam);
}

}  // namespace

// The caller of the UI table: args are the instance mapping, the test's reply
// window, the folder for node's log, the event to set once it answers and
// the engine's data folder. It publishes its page window in the
// InstanceBlock and answers the test's requests there.
TS_CHILD(library_page) {
    SetEnvironmentVariableW(L"ORVN_DOM_LOG_DIR", args.at(2).c_str());
    tb::InstanceMapping instance;
    // Each failed setup step returns its own exit code, 2 to 7 or 9. Code 8 is kept for faults
    // found at the end.
    if (!instance.Open(args.at(0))) return 2;
    tb::CallerLog log;
    if (!log.Create(ts::UniqueName(L"pagelog"))) return 3;
    PageProcess page;
    // The handle arrives as hex text without a prefix, the way SetUp prints it: 0x1a2b4 travels as
    // "1a2b4".
    page.replyTo = reinterpret_cast<HWND>(static_cast<uintptr_t>(wcstoull(args.at(1).c_str(), nullptr, 16)));
    if (!page.engine.Load()) return 4;
    tb::HostLibrary host;
    if (!host.Load() || !host.ui()) return 5;
    // The test bed's host.dll: the page's add buttons open the scripted dialog.
    if (!page.pick.Install(host.module())) return 9;
    if (!page.opener.Open(instance.block()->instanceName, 0)) return 6;
    // The UI side's texts are this process's (the engine's are the test's).
    tb::TextTables texts;
    // These are addresses of this process put in a shared block, so they mean something only here.
    // The texts object outlives the page, which is closed before this function returns.
    instance.block()->uiTextFallback = texts.fallback.get();
    instance.block()->uiTextCurrent = texts.current.get();
    // Set before the page opens, so that page calls made while it opens are counted too.
    page.engine.WatchWord(&page.opener.shared()->storeLock);
    std::string error;
    if (!page.page.Open(page.engine, host.ui(), log, instance.block(), instance.block()->mode, args.at(4), &error)) {
        fprintf(stderr, "page process: %s\n%s\n", error.c_str(), page.engine.LogTail().c_str());
        return 7;
    }
    // The old procedure is stored before gPage is set, as PageProc forwards through it from then
    // on.
    page.base = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(page.page.window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageProc)));
    gPage = &page;
    // The test sends its requests once the window answers them.
    UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, args.at(3).c_str()));
    // A request sent right after this waits until the loop below fetches messages, so signalling
    // before the loop loses nothing.
    if (ready) SetEvent(ready.get());
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    gPage = nullptr;
    page.page.Close();
    // Nothing went astray on the way out (the close goes to the caller's
    // document): the exit code tells the test.
    const std::string faults = page.engine.Faults();
    // The faults were copied into a string above, so they can still be printed after the engine is
    // shut down.
    page.engine.Shutdown();
    page.opener.Close();
    if (!faults.empty()) {
        fprintf(stderr, "page process: faults on the way out:\n%s", faults.c_str());
        return 8;
    }
    return 0;
}

// The order matters: the library must be on disk before the engine starts, and the engine must be
// ready before the child opens the same instance.
void LibraryWindow::SetUp() {
    EngineFixture::SetUp();
    // The playlist files go where host.dll's engine and UI side look: the
    // prefix's library folder (this entry holds it).
    cLibrary::SetDefaultLibraryBase(nullptr);
    std::string error;
    ASSERT_TRUE(tb::MakeDemoLibrary(data_.path(), library_, error)) << error;
    if (longList_ > 0) {
        ASSERT_TRUE(tb::AddLongPlaylist(library_, longList_, thumbs_.path(), error)) << error;
        wcsncpy(instance_.block()->thumbFolder, thumbs_.path().c_str(), 259);
    }
    PrepareLibrary();
    // A fatal assertion inside PrepareLibrary leaves only that function, so SetUp has to check and
    // stop here itself.
    if (HasFatalFailure()) return;
    if (players_) {
        // Cutting the path at its last backslash leaves the test's folder: C:\out\bin\t.exe
        // becomes C:\out\bin.
        wchar_t folder[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, folder, MAX_PATH);
        *wcsrchr(folder, L'\\') = L'\0';
        ASSERT_TRUE(tb::InstallLauncherAndPlayer(folder, "tbplayer"));
        strcpy(params().ChildModuleName, "tbplayer");
        // Child processes inherit the environment, so the variable is set before the engine
        // starts. TearDown removes it again.
        SetEnvironmentVariableW(tbplayer::kLogVariable, logName_.c_str());
    }
    ASSERT_TRUE(host_.Load());
    engine_ = host_.engine()->Create(log_.log(), &params());
    ASSERT_NE(engine_, nullptr);
    host_.engine()->SetTextTables(engine_, tables_.fallback.get(), tables_.current.get());
    host_.engine()->Start(engine_);
    ASSERT_TRUE(opener_.Open(instanceName_, 0));
    ASSERT_TRUE(opener_.WaitEngineReady(30000));

    WNDCLASSW wc = {};
    wc.lpfnWndProc = &LibraryWindow::ReplyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"orvnt-window-reply";
    // A later test in the same process registers the class again. That call fails and the first
    // registration stays in use, so only the window's creation is checked.
    RegisterClassW(&wc);
    replyWindow_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(replyWindow_, nullptr);
    // ReplyProc finds the fixture through this. Messages that come during creation see null and
    // get the default handling.
    SetWindowLongPtrW(replyWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    wchar_t reply[32];
    swprintf(reply, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(replyWindow_)));
    const std::wstring readyName = ts::UniqueName(L"pageready");
    // Created before the child starts, so the child can open it by name.
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    child_.reset(ts::StartChild("library_page", {instanceMapping_, reply, logs_.path(), readyName, data_.path()}));
    ASSERT_TRUE(child_);
    // The event comes first, so WAIT_OBJECT_0 means ready. A child that exits early gives the next
    // value and fails at once instead of after two minutes.
    const HANDLE either[] = {ready.get(), child_.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, either, FALSE, 120000), WAIT_OBJECT_0) << "the page process did not come up";
    ASSERT_TRUE(Until([&] { return Count("#playlists li") == static_cast<int>(library_.numbers.size()); }))
        << "the page shows every playlist";
    // The page notes the last item the engine reported to it as playing.
    ASSERT_EQ(Probe("var shown = nc_ListCurrent;"
                    "nc_ListCurrent = function (id, position, scroll) {"
                    "  window.reportedItem = id; return shown(id, position, scroll); };"
                    "window.reportedItem = 0; return 0;"),
              0);
}

// Runs even when SetUp stopped halfway, so the steps for the child, the reply window and the
// engine test first whether there is one.
void LibraryWindow::TearDown() {
    if (child_) {
        // A zero wait that times out means the child still runs. One that has already exited is
        // asked nothing, and its exit code tells the rest.
        if (instance_.block()->pageWindow && WaitForSingleObject(child_.get(), 0) == WAIT_TIMEOUT) {
            EXPECT_EQ(Request({{"op", "faults"}}), json::array()) << "the page saw no fault";
            Request({{"op", "native.quit"}});
        }
        EXPECT_EQ(WaitForSingleObject(child_.get(), 60000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(child_.get(), &code);
        EXPECT_EQ(code, 0u);
        if (HasFailure()) {
            WIN32_FIND_DATAW fd;
            UniqueFind find(FindFirstFileW((logs_.path() + L"\\*.log").c_str(), &fd));
            if (find) {
                std::string text;
                FILE* f = _wfopen((logs_.path() + L"\\" + fd.cFileName).c_str(), L"rb");
                if (f) {
                    // The end tells what went wrong.
                    fseek(f, 0, SEEK_END);
                    const long size = ftell(f);
                    // Reads at most the last 12000 bytes: a log of 50000 is read from 38000, a
                    // shorter one from its start.
                    fseek(f, size > 12000 ? size - 12000 : 0, SEEK_SET);
                    char buffer[12000];
                    text.assign(buffer, fread(buffer, 1, sizeof buffer, f));
                    fclose(f);
                }
                ADD_FAILURE() << "node's log:\n" << text;
            }
        }
    }
    if (replyWindow_) DestroyWindow(replyWindow_);
    opener_.Close();
    // The engine goes only after the wait for the child and after this process's own view of the
    // store is closed.
    if (engine_) host_.engine()->Destroy(engine_);
    if (players_) SetEnvironmentVariableW(tbplayer::kLogVariable, nullptr);
    EngineFixture::TearDown();
}

LRESULT CALLBACK LibraryWindow::ReplyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<LibraryWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds && cds->dwData == kWindowReply) {
            // The data is valid only during this message, so it is copied.
            self->reply_.assign(static_cast<const char*>(cds->lpData), cds->cbData);
            return 1;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Call it on the thread that made the reply window, one request at a time, as there is a single
// reply buffer. A timeout or an error reply records a test failure and gives null; without a page
// window it gives null silently.
json LibraryWindow::Request(json request) {
    const HWND page = instance_.block()->pageWindow;
    if (!page) return nullptr;
    const std::string text = request.dump();
    COPYDATASTRUCT cds = {kWindowRequest, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
    // Emptied first, so an old answer cannot pass for this one: empty text fails to parse and is
    // reported.
    reply_.clear();
    DWORD_PTR answered = 0;
    // SMTO_NORMAL lets this thread handle incoming sent messages while it waits. Without that, the
    // page's reply would block and both sides would hang until the timeout.
    if (!SendMessageTimeoutW(page, WM_COPYDATA, reinterpret_cast<WPARAM>(replyWindow_), reinterpret_cast<LPARAM>(&cds),
                             SMTO_NORMAL, 120000, &answered)) {
        ADD_FAILURE() << "the page process did not answer " << text;
        return nullptr;
    }
    json reply = json::parse(reply_, nullptr, false);
    if (!reply.is_object() || reply.contains("err")) {
        ADD_FAILURE() << "request " << text << " failed: " << reply_;
        return nullptr;
    }
    return reply["v"];
}

// True means the selector found an element, not that the page handled the event. A null value or
// data is left out of the request.
bool LibraryWindow::Dispatch(const std::string& selector, const std::string& type, json value, json data, json init) {
    json request = {{"op", "dispatch"}, {"sel", selector}, {"type", type}, {"init", init}};
    if (!value.is_null()) request["value"] = value;
    if (!data.is_null()) request["data"] = data;
    const json r = Request(request);
    return r.is_object() && r.value("found", false);
}

std::string LibraryWindow::Text(const std::string& selector) {
    const json r = Request({{"op", "read"}, {"sel", selector}, {"what", "text"}});
    return r.is_string() ? r.get<std::string>() : "(none)";
}

std::string LibraryWindow::Attr(const std::string& selector, const std::string& name) {
    const json r = Request({{"op", "read"}, {"sel", selector}, {"what", "attr"}, {"name", name}});
    return r.is_string() ? r.get<std::string>() : "(none)";
}

std::string LibraryWindow::Prop(const std::string& selector, const std::string& name) {
    const json r = Request({{"op", "read"}, {"sel", selector}, {"what", "prop"}, {"name", name}});
    return r.is_string() ? r.get<std::string>() : "(none)";
}

// A failed read gives -1, which no real count equals, so a wait for zero elements cannot succeed
// by mistake.
int LibraryWindow::Count(const std::string& selector) {
    const json r = Request({{"op", "read"}, {"sel", selector}, {"what", "count"}});
    return r.is_number_integer() ? r.get<int>() : -1;
}

// The page answers with a type tag and a value: {"t":"i","v":2} gives 2. Other tags give null, so
// null can mean no value as well as failure.
json LibraryWindow::Probe(const std::string& body) {
    const json r = Request({{"op", "probe"}, {"code", body}});
    if (!r.is_object()) return nullptr;
    const std::string t = r.value("t", "u");
    if (t == "s") return r["v"];
    if (t == "i" || t == "f" || t == "b") return r["v"];
    return nullptr;
}

json LibraryWindow::NativeCounts() { return Request({{"op", "native.counts"}}); }

void LibraryWindow::WatchAgain() { EXPECT_EQ(Request({{"op", "native.watch"}}), true); }

json LibraryWindow::ScriptCalls(bool clear) { return Request({{"op", "scriptCalls"}, {"clear", clear}}); }

void LibraryWindow::Pick(json script) {
    EXPECT_EQ(Request({{"op", "native.pick"}, {"script", std::move(script)}}), true);
}

json LibraryWindow::Picked() { return Request({{"op", "native.picked"}}); }

// Tries 3000 times with 10 ms pauses, so about 30 seconds plus the time the checks take, then
// checks once more after the last pause.
bool LibraryWindow::Until(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        Sleep(10);
    }
    return done();
}

std::vector<int32_t> LibraryWindow::Numbers() { return opener_.PlaylistNumbers(); }

// The result {-1} marks a file that could not be read or parsed, which keeps it apart from an
// empty list.
std::vector<int32_t> LibraryWindow::ListFile() {
    EXPECT_TRUE(Until([&] { return shared()->playlistListDirty == 0; })) << "saved by the engine's timer round";
    std::vector<uint8_t> bytes;
    std::vector<int32_t> numbers;
    const std::wstring path = data_.path() + L"\\" + cLibrary::PlaylistListFileName();
    if (!cRecordFile::ReadAll(path.c_str(), bytes) || !listfile::Parse(bytes.data(), bytes.size(), numbers))
        return {-1};
    return numbers;
}

std::string LibraryWindow::Utf8(const std::wstring& text) { return tb::Utf8(text); }

bool LibraryWindow::SaveDocument(const std::string& html, const wchar_t* variable, const wchar_t* file) {
    wchar_t path[MAX_PATH] = {};
    std::wstring target;
    if (GetEnvironmentVariableW(variable, path, MAX_PATH)) {
        target = path;
    } else {
        // The build folder: two up from this test's own.
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        target = path;
        // The first cut drops the file name, the next two a folder each: C:\out\tests\window\w.exe
        // ends as C:\out.
        for (int up = 0; up < 3; ++up) target = target.substr(0, target.find_last_of(L"\\/"));
        target += std::wstring(L"\\") + file;
    }
    FILE* out = _wfopen(target.c_str(), L"wb");
    if (!out) return false;
    const bool written = fwrite(html.data(), 1, html.size(), out) == html.size();
    // The file is closed first, so it is closed even after a short write, and an error while
    // flushing counts as failure.
    return fclose(out) == 0 && written;
}

// Gives 0 until the engine reports an item, as SetUp starts the page's note at 0.
int32_t LibraryWindow::ReportedItem() {
    const json id = Probe("return window.reportedItem;");
    return id.is_number_integer() ? id.get<int32_t>() : 0;
}
