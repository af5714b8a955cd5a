// orvn-caller: the stand-in caller as a program. It plays the part of the
// outside caller of host.dll: a stand-in shell (a desktop parent window and
// a window to capture), the caller's blocks, event log and text tables;
// then it runs one engine through the engine table for a while and prints
// the events the engine recorded.
//
//   orvn-caller [--seconds N] [--mode 0|1|2] [--data FOLDER]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "CallerLog.h"
#include "KnownFolders.h"
#include "StandInCaller.h"
#include "StandInShell.h"

namespace {

struct Options {
    int seconds = 10;
    int mode = kHostWallpaper;
    std::wstring data;
};

bool ParseOptions(int argc, wchar_t** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!wcscmp(argv[i], L"--seconds") && hasValue) o.seconds = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--mode") && hasValue) o.mode = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--data") && hasValue) o.data = argv[++i];
        else return false;
    }
    if (o.mode < kHostWallpaper || o.mode > kHostBlackBackground || o.seconds < 0) return false;
    if (o.data.empty()) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        o.data = std::wstring(temp) + L"orvn-caller";
    }
    CreateDirectoryW(o.data.c_str(), nullptr);
    return true;
}

// Keeps this thread's windows answering while the engine runs.
void PumpFor(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        fprintf(stderr, "usage: orvn-caller [--seconds N] [--mode 0|1|2] [--data FOLDER]\n");
        return 2;
    }
    wchar_t unique[64];
    swprintf(unique, 64, L"orvn-caller-%lu", GetCurrentProcessId());

    tb::CallerLog log;
    tb::InstanceMapping instance;
    if (!log.Create(std::wstring(unique) + L"-log") ||
        !instance.Create(std::wstring(unique) + L"-instance", L"demo", o.mode)) {
        fprintf(stderr, "cannot create the caller's shared blocks\n");
        return 1;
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

    tb::HostLibrary host;
    if (!host.Load()) {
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
    PumpFor(static_cast<DWORD>(o.seconds) * 1000);
    table->Destroy(engine);
    shell.Stop();

    printf("events recorded (tag code [elapsed] text):\n");
    for (const tb::LogRecord& r : log.Decode()) {
        printf("  %2d %4d", r.tag, r.code);
        if (r.elapsed >= 0) printf(" +%d", r.elapsed);
        if (r.hasText) printf(" %s", r.text.c_str());
        printf("\n");
    }
    return 0;
}
