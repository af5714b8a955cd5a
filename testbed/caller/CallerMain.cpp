// orvn-caller: the stand-in caller as a program. It plays the part of the
// outside caller of host.dll: a stand-in shell (a desktop parent window and
// a window to capture), the caller's blocks, event log and text tables;
// then it runs one engine through the engine table for a while and prints
// the events the engine recorded.
//
//   orvn-caller [--seconds N] [--mode 0|1|2] [--data FOLDER]
//               [--demo OUTPUT [--install FOLDER] [--library]]
//
// --demo makes a temporary data folder with a playlist of generated
// pictures, clips and one missing file, plays it, saves screenshots of the
// screen every few seconds and the decoded event log into OUTPUT. --install
// names the folder that holds orvnview.exe and the stand-in player module,
// which are copied into the installation folder the launcher is found in.
// --library also opens the library window on the demonstration's library:
// the UI side through host.dll's UI table in a page window of this thread,
// the page's own files on jsdom (the DOM stand-in memory.dll of the
// folder domengine\ beside this program, loaded before host binds one);
// a user's click chooses the playlist with the Japanese name, and the
// page's document as the native side and its scripts left it is saved as
// library-live.html in OUTPUT (scripts/run --library renders it). Then the
// user adds a playlist of each kind through the page (the folder and the
// zipped folder through the scripted file dialog of the test bed's build of
// host.dll, which --library loads: testbed/HostHooks.h) and renames one in
// place: library-live-add.html. Then the library's playlist of 100,000
// items is chosen, scrolled to its middle and a row played:
// library-live-list.html. Then the user chooses the folder tree
// (testbed/DemoTree), opens it two levels deep and down to the playing
// item: library-live-tree.html. Then the renamed item playlist is edited
// through the page (drops, marks, a move, a removal): library-live-edit.html.
// Last the user opens the menu of a clip of the demonstration's playlist:
// library-live-menu.html.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "CallerLog.h"
#include "DemoLibrary.h"
#include "DemoTree.h"
#include "EngineSharedBlock.h"
#include "EventNames.h"
#include "LibraryPage.h"
#include "MenuLibrary.h"
#include "ModuleExports.h"
#include "PickScript.h"
#include "Utf8Text.h"
#include "ZipMaker.h"
#include "KnownFolders.h"
#include "ScreenShot.h"
#include "StandInCaller.h"
#include "StandInShell.h"

namespace {

// The stand-in player module the demonstration plays with, and the
// environment variable through which it finds the caller's log.
constexpr char kPlayerModule[] = "tbplayer";
constexpr wchar_t kPlayerLogVariable[] = L"ORVN_TB_LOG";
constexpr DWORD kShotEveryMs = 2000;
constexpr int kLongList = 100000;  // items of the library window's long playlist

struct Options {
    int seconds = 10;
    int mode = kHostWallpaper;
    std::wstring data;
    std::wstring demo;     // output folder
    std::wstring install;  // folder with orvnview.exe and the player module
    bool library = false;  // the library window too
};

bool ParseOptions(int argc, wchar_t** argv, Options& o) {
    bool secondsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!wcscmp(argv[i], L"--seconds") && hasValue) o.seconds = _wtoi(argv[++i]), secondsGiven = true;
        else if (!wcscmp(argv[i], L"--mode") && hasValue) o.mode = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--data") && hasValue) o.data = argv[++i];
        else if (!wcscmp(argv[i], L"--demo") && hasValue) o.demo = argv[++i];
        else if (!wcscmp(argv[i], L"--install") && hasValue) o.install = argv[++i];
        else if (!wcscmp(argv[i], L"--library")) o.library = true;
        else return false;
    }
    if (o.mode < kHostWallpaper || o.mode > kHostBlackBackground || o.seconds < 0) return false;
    if (o.library && o.demo.empty()) return false;
    if (!o.demo.empty() && !secondsGiven) o.seconds = o.library ? 15 : 45;
    if (o.data.empty()) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        wchar_t name[64];
        // A demonstration starts from nothing: a folder of its own every run.
        if (!o.demo.empty()) swprintf(name, 64, L"orvn-demo-%lu-%lu", GetCurrentProcessId(), GetTickCount());
        else wcscpy(name, L"orvn-caller");
        o.data = std::wstring(temp) + name;
    }
    CreateDirectoryW(o.data.c_str(), nullptr);
    return true;
}

// Keeps this thread's windows answering while the engine runs; every
// `shotMs` (0: never) calls `shot`.
template <class Shot>
void PumpFor(DWORD ms, DWORD shotMs, Shot shot) {
    const DWORD start = GetTickCount();
    DWORD nextShot = shotMs;
    MSG msg;
    for (;;) {
        const DWORD now = GetTickCount() - start;
        if (now >= ms) break;
        if (shotMs && now >= nextShot) {
            shot(now);
            nextShot += shotMs;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

// A user's action on the page: a DOM event at `selector` (its value set
// first, `data` a drop's paths and links), then a moment for what follows.
void Act(const tb::LibraryPage& page, const std::string& selector, const char* type, nlohmann::json value = nullptr,
         nlohmann::json init = nlohmann::json::object(), nlohmann::json data = nullptr) {
    nlohmann::json request = {{"op", "dispatch"}, {"sel", selector}, {"type", type}, {"init", init}};
    if (!value.is_null()) request["value"] = value;
    if (!data.is_null()) request["data"] = data;
    const nlohmann::json r = page.Request(request);
    if (!r.contains("v") || !r["v"].is_object()) fprintf(stderr, "the page has no %s\n", selector.c_str());
    PumpFor(600, 0, [](DWORD) {});
}

// Pumps until the page shows `text` at `selector`, at most `ms`.
void WaitForText(const tb::LibraryPage& page, const char* selector, const std::string& text, DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms &&
           page.Request({{"op", "read"}, {"sel", selector}, {"what", "text"}}).value("v", nlohmann::json()) != text)
        PumpFor(100, 0, [](DWORD) {});
}

// A user adds a playlist of each kind through the page and renames the new
// item playlist in place; the folder and the zip come from the dialog.
void AddThroughThePage(const tb::LibraryPage& page, tb::PickScript& pick, const tb::DemoLibrary& library) {
    auto act = [&](const std::string& selector, const char* type, nlohmann::json value = nullptr,
                   nlohmann::json init = nlohmann::json::object()) { Act(page, selector, type, value, init); };
    auto picks = [&](const std::wstring& path) {
        pick.Set({{"steps", {{{"select", {tb::Utf8(path)}}}, {{"change", true}}, {{"click", picker::kAddButtonId}}}}});
    };
    act("#add-items", "click");
    act("#add-tree", "click");
    picks(library.mediaFolder);
    act("#add-folder", "click");
    const std::wstring zip = library.dataFolder + L"\\\u51ac\u306e\u65c5.photos.zip";
    if (!lt::MakeZip(zip, {"snow.png", "harbour/lights.jpg"})) fprintf(stderr, "the zip could not be made\n");
    picks(zip);
    act("#add-zip", "click");
    // The first new one: "Playlist #1" of the default names.
    act("#playlists li[title='Playlist #1'] .name", "dblclick");
    act("#playlists input.rename", "input", "\u79c1\u306e\u304a\u6c17\u306b\u5165\u308a (favourites)");
    act("#playlists input.rename", "keydown", nullptr, {{"key", "Enter"}});
    act("#add-online", "click");
    act("#online-link", "input", "https://www.youtube.com/playlist?list=PLorvnDemo");
    act("#online-form", "submit");
}

// The user chooses the demonstration's playlist again and opens the menu of
// its first clip from the clip's row.
void OpenAMenu(const tb::LibraryPage& page, const tb::DemoLibrary& library) {
    Act(page, "#playlists li[data-number='" + std::to_string(library.numbers[0]) + "']", "click");
    WaitForText(page, "#current-name", tb::Utf8(library.names[0]), 30000);
    PumpFor(1000, 0, [](DWORD) {});
    Act(page, "#items li[data-id='" + std::to_string(tb::kDemoFirstClip) + "']", "contextmenu");
}

// A user edits the item playlist made and renamed above through the page:
// drops the demonstration's pictures and clips and a link onto it, plays a
// row, marks two more, moves them a step down and removes the link again.
void EditThroughThePage(const tb::LibraryPage& page, const tb::DemoLibrary& library) {
    const std::string name = "\u79c1\u306e\u304a\u6c17\u306b\u5165\u308a (favourites)";
    Act(page, "#playlists li[title='" + name + "']", "click");
    WaitForText(page, "#current-name", name, 30000);
    nlohmann::json paths = nlohmann::json::array();
    for (const std::wstring& item : library.items) paths.push_back(tb::Utf8(item));
    Act(page, "#items", "drop", nullptr, nlohmann::json::object(), {{"paths", paths}});
    const std::string link = "https://media.example.org/\u6620\u753b/trailer.webm";
    Act(page, "#items", "drop", nullptr, nlohmann::json::object(), {{"links", {link}}});
    const std::string count = std::to_string(library.items.size() + 1) + " items";
    WaitForText(page, "#current-count", count, 30000);
    Act(page, "#items li[data-pos='1']", "click");
    for (const char* row : {"#items li[data-pos='2']", "#items li[data-pos='3']"})
        Act(page, row, "click", nullptr, {{"ctrlKey", true}});
    Act(page, "#edit-down", "click");
    // The link, last, with nothing else marked: the key removes the row
    // the keyboard is on; then the two are marked again for the picture.
    Act(page, "#items", "keydown", nullptr, {{"key", "Escape"}});
    Act(page, "#items", "keydown", nullptr, {{"key", "End"}});
    Act(page, "#items", "keydown", nullptr, {{"key", "Delete"}});
    for (const char* row : {"#items li[data-pos='3']", "#items li[data-pos='4']"})
        Act(page, row, "click", nullptr, {{"ctrlKey", true}});
    PumpFor(2000, 0, [](DWORD) {});
}

bool WriteFileText(const std::wstring& path, const std::string& text) {
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    return fclose(out) == 0 && ok;
}

// The page's document as it stands into `folder`\`file`; `what` names it
// when it cannot be saved.
void SaveDocument(const tb::LibraryPage& page, const std::wstring& folder, const wchar_t* file, const char* what) {
    const std::string document = page.Serialize();
    if (document.empty() || !WriteFileText(folder + L"\\" + file, document))
        fprintf(stderr, "%s could not be saved\n", what);
}

// A user chooses the folder tree, opens its first root, the folder with
// the Japanese name and the one inside it, then shows the playing item;
// the page's document is saved as library-live-tree.html.
void ShowTheTree(tb::LibraryPage& page, const tb::DemoTree& tree, const std::wstring& out) {
    const std::string row = "#playlists li[data-number='" + std::to_string(tree.number) + "']";
    page.Request({{"op", "dispatch"}, {"sel", row}, {"type", "click"}});
    PumpFor(4000, 0, [](DWORD) {});
    // By name: the titles the page gave the rows.
    const char* open =
        "const click = n => n && n.querySelector('.row').click();"
        "click(document.querySelector('#tree > lf'));"
        "const named = t => Array.from(document.querySelectorAll('#tree lf')).find(n => n.title === t);"
        "click(named('\u65E5\u672C\u306E\u5199\u771F'));"
        "click(named('\u4EAC\u90FD'));"
        "document.getElementById('tree-expand').click();"
        "return document.querySelectorAll('#tree lf.open').length;";
    page.Request({{"op", "probe"}, {"code", open}});
    PumpFor(1000, 0, [](DWORD) {});
    SaveDocument(page, out, L"library-live-tree.html", "the tree's document");
}

// The long playlist as a user leaves it: chosen, scrolled to its middle, a
// row played and two more marked (with Ctrl), its thumbnails come.
void ShowLongList(const tb::LibraryPage& page, int32_t number) {
    page.Request({{"op", "dispatch"}, {"sel", "#playlists li[data-number='" + std::to_string(number) + "']"},
                  {"type", "click"}});
    WaitForText(page, "#current-count", "100,000 items", 30000);
    PumpFor(1000, 0, [](DWORD) {});
    page.Request({{"op", "probe"},
                  {"code", "var v = document.getElementById('items'); v.scrollTop = 49995 * Items.rowHeight;"
                           "v.dispatchEvent(new Event('scroll'));"}});
    page.Request({{"op", "dispatch"}, {"sel", "#items li[data-pos='50000']"}, {"type", "click"}});
    for (const char* row : {"#items li[data-pos='50002']", "#items li[data-pos='50004']"})
        page.Request({{"op", "dispatch"}, {"sel", row}, {"type", "click"}, {"init", {{"ctrlKey", true}}}});
    PumpFor(3000, 0, [](DWORD) {});
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        fprintf(stderr,
                "usage: orvn-caller [--seconds N] [--mode 0|1|2] [--data FOLDER] [--demo OUTPUT [--install FOLDER] "
                "[--library]]\n");
        return 2;
    }
    const bool demo = !o.demo.empty();
    wchar_t unique[64];
    swprintf(unique, 64, L"orvn-caller-%lu", GetCurrentProcessId());

    tb::CallerLog log;
    tb::InstanceMapping instance;
    const std::wstring logName = std::wstring(unique) + L"-log";
    if (!log.Create(logName) || !instance.Create(std::wstring(unique) + L"-instance", L"demo", o.mode)) {
        fprintf(stderr, "cannot create the caller's shared blocks\n");
        return 1;
    }
    tb::DemoLibrary library;
    int32_t longList = 0;  // the number of the library window's long playlist
    tb::DemoTree tree;
    if (demo) {
        CreateDirectoryW(o.demo.c_str(), nullptr);
        std::string error;
        if (!tb::MakeDemoLibrary(o.data, library, error) ||
            (o.library && !tb::AddLongPlaylist(library, kLongList, o.data + L"\\thumbs", error))) {
            fprintf(stderr, "cannot make the demonstration's library: %s\n", error.c_str());
            return 1;
        }
        // The previews of the long list's online videos.
        if (o.library) {
            longList = library.numbers.back();
            wcsncpy(instance.block()->thumbFolder, (o.data + L"\\thumbs").c_str(), 259);
        }
        // The folder tree comes after it in the list.
        if (o.library && !tb::AddDemoTree(library, tree, error)) {
            fprintf(stderr, "cannot make the demonstration's folder tree: %s\n", error.c_str());
            return 1;
        }
        if (!o.install.empty() && !tb::InstallLauncherAndPlayer(o.install, kPlayerModule))
            fprintf(stderr, "the launcher and the player could not be installed; items will fail\n");
        // The players write into the same log.
        SetEnvironmentVariableW(kPlayerLogVariable, logName.c_str());
    }
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    tb::StandInShell shell;
    if (!shell.Start(RECT{0, 0, width, height})) {
        fprintf(stderr, "cannot start the stand-in shell (is there a display?)\n");
        return 1;
    }
    InstanceBlock* block = instance.block();
    block->desktopParent = shell.parent();
    block->captureWindow = shell.captureWindow();
    tb::TextTables tables;
    tables.InstallInto(block);

    tb::EngineParamsBuilder builder;
    builder.Index(0).DataFolder(o.data).Instance(block).Monitors({{0, 0, width, height, 0}});
    EngineParams& params = builder.params();
    if (demo) strcpy(params.ChildModuleName, kPlayerModule);

    tb::HostLibrary host;
    if (!host.Load(o.library ? L"hooked\\host.dll" : L"host.dll")) {
        fprintf(stderr, "cannot load host.dll beside this program\n");
        return 1;
    }
    const EngineTable* table = host.engine();
    cSrcHost* engine = table->Create(log.log(), &params);
    if (!engine) {
        fprintf(stderr, "the engine could not be created\n");
        return 1;
    }
    table->Start(engine);
    printf("engine running in mode %d over %dx%d, data in %ls; %d s\n", o.mode, width, height, o.data.c_str(),
           o.seconds);
    fflush(stdout);
    int shots = 0;
    tb::DomEngine dom;
    tb::LibraryPage page;
    if (o.library) {
        // Before host binds its engine: the one the process loaded is taken.
        std::string error;
        if (!dom.Load(tb::ProgramFolder() + L"domengine\\memory.dll")) {
            fprintf(stderr, "cannot load the DOM stand-in engine\n");
            table->Destroy(engine);
            return 1;
        }
        if (!page.Open(dom, host.ui(), log, block, o.mode, o.data, &error)) {
            fprintf(stderr, "the library window did not open: %s\n%s\n", error.c_str(), dom.LogTail().c_str());
            table->Destroy(engine);
            return 1;
        }
        PumpFor(4000, 0, [](DWORD) {});
        // A user's click on the playlist with the Japanese name.
        const std::string row = "#playlists li[data-number='" + std::to_string(library.numbers[1]) + "']";
        page.Request({{"op", "dispatch"}, {"sel", row}, {"type", "click"}});
        const DWORD rest = static_cast<DWORD>(o.seconds) * 1000;
        PumpFor(rest > 4000 ? rest - 4000 : 0, 0, [](DWORD) {});
        SaveDocument(page, o.demo, L"library-live.html", "the page's document");
        tb::PickScript pick([&](const nlohmann::json& request) { return page.Request(request); });
        if (pick.Install(host.module())) {
            AddThroughThePage(page, pick, library);
            PumpFor(3000, 0, [](DWORD) {});
            SaveDocument(page, o.demo, L"library-live-add.html", "the page's document after adding");
        } else {
            fprintf(stderr, "this host.dll has no picker hook: nothing added\n");
        }
        ShowLongList(page, longList);
        SaveDocument(page, o.demo, L"library-live-list.html", "the long list's document");
        ShowTheTree(page, tree, o.demo);
        EditThroughThePage(page, library);
        SaveDocument(page, o.demo, L"library-live-edit.html", "the edited list's document");
        OpenAMenu(page, library);
        SaveDocument(page, o.demo, L"library-live-menu.html", "the page's document with a menu open");
        const std::string faults = dom.Faults();
        if (!faults.empty()) fprintf(stderr, "the page saw faults:\n%s", faults.c_str());
        page.Close();
        dom.Shutdown();
    } else {
        PumpFor(static_cast<DWORD>(o.seconds) * 1000, demo ? kShotEveryMs : 0, [&](DWORD at) {
            wchar_t name[64];
            const EngineSharedBlock* shared = params.sharedBlock;
            swprintf(name, 64, L"\\screen-%03lu-item%d-status%d.png", static_cast<unsigned long>(at / 1000),
                     shared ? shared->currentItemId : 0, shared ? shared->playerStatus : 0);
            if (tb::SaveScreenPng(o.demo + name)) ++shots;
        });
    }
    table->Destroy(engine);
    shell.Stop();

    const std::vector<tb::LogRecord> records = log.Decode();
    if (demo) {
        const std::wstring logPath = o.demo + L"\\events.txt";
        FILE* out = _wfopen(logPath.c_str(), L"w");
        if (out) {
            fprintf(out, "# the events of one demonstration run: source, code, meaning, elapsed, text\n");
            for (const tb::LogRecord& r : records) fprintf(out, "%s\n", tb::DescribeRecord(r).c_str());
            fclose(out);
        }
        printf("%d screenshots and the decoded event log (%u records) are in %ls\n", shots,
               static_cast<unsigned>(records.size()), o.demo.c_str());
        return out ? 0 : 1;
    }
    printf("events recorded (tag code [elapsed] text):\n");
    for (const tb::LogRecord& r : records) {
        printf("  %2d %4d", r.tag, r.code);
        if (r.elapsed >= 0) printf(" +%d", r.elapsed);
        if (r.hasText) printf(" %s", r.text.c_str());
        printf("\n");
    }
    return 0;
}
