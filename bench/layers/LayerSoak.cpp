// A soak of the engine with real player children (not run in CI; by hand:
// `wine build/cross/bench/soak_layers.exe [--minutes N] [--no-kill]
// [--no-restart]`): for N minutes
// (10 by default) random next, previous, pause, quick-mode and selection
// commands at up to 30 a second, players killed at random and the shell's
// parent destroyed now and then. Afterwards the player processes, threads,
// handles, mapped views, GDI objects and private bytes must be back where
// they were, and the playlist file must read back whole; the figures are
// printed.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "DemoLibrary.h"
#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "InstallPaths.h"
#include "ItemPlaylistFile.h"
#include "ResourceCounts.h"
#include "ScreenCheck.h"
#include "StandInCaller.h"
#include "StandInShell.h"
#include "cLibrary.h"
#include "cSrcHost.h"

namespace {

// One name serves twice: wmain hands it to InstallLauncherAndPlayer and copies it into
// ChildModuleName, so the module installed and the one the engine is told to use stay the same.
constexpr char kPlayer[] = "tbplayer";
// Set to the log's name before the first engine is created, because a process gets its environment
// at creation and later changes here would not reach it.
constexpr wchar_t kPlayerLogVariable[] = L"ORVN_TB_LOG";

// One snapshot of what this process holds. wmain takes one on each side of the soak and compares
// them field by field.
struct Figures {
    int players = 0;
    tb::ResourceCounts counts;
    int gdi = 0;
    size_t privateBytes = 0;
};

// Our launcher children still alive; `kill` ends one of them at random.
int Players(bool kill) {
    // The snapshot covers the whole system, so entries are kept only if this process is their
    // parent and the launcher is their image; another program's launcher is neither counted nor
    // killed.
    std::vector<DWORD> ids;
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // dwSize must be filled in before Process32FirstW, which fails otherwise.
    PROCESSENTRY32W e = {sizeof e};
    for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
        if (e.th32ParentProcessID == GetCurrentProcessId() && !_wcsicmp(e.szExeFile, install::kLauncherFile))
            ids.push_back(e.th32ProcessID);
    if (kill && !ids.empty()) {
        // The chosen process may have ended since the snapshot. OpenProcess can then fail, and the
        // round goes on without a kill.
        UniqueHandle p(OpenProcess(PROCESS_TERMINATE, FALSE, ids[rand() % ids.size()]));
        if (p) TerminateProcess(p.get(), 9);
    }
    // Counted before the kill, so a player ended just now is still included.
    return static_cast<int>(ids.size());
}

Figures Take() {
    Figures f;
    f.players = Players(false);
    f.counts = tb::ResourceCounts::Take();
    f.gdi = tb::GdiObjectCount();
    // The extended structure is needed for PrivateUsage; cb tells the call which layout it got,
    // and the cast fits the declared parameter type. If the call fails, privateBytes stays 0.
    PROCESS_MEMORY_COUNTERS_EX m = {};
    m.cb = sizeof m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m))
        f.privateBytes = m.PrivateUsage;
    return f;
}

// Waits about `ms` while dispatching this thread's messages, which a plain Sleep would hold up.
// The wait is cut into slices of 10 ms so that the deadline is checked even when no message
// arrives.
void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    // The signed difference survives the wrap of the tick count: with end at 0x10 and the clock at
    // 0xFFFFFFF0 it gives 32, still time left.
    while (static_cast<int>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int minutes = 10;
    std::wstring install;
    bool kills = true, restarts = true;  // --no-kill, --no-restart: to tell what a residue comes from
    for (int i = 1; i < argc; ++i) {
        // An option that takes a value is ignored when it comes last. Text that is not a number
        // gives 0 minutes, and the command loop then does not run.
        if (!wcscmp(argv[i], L"--minutes") && i + 1 < argc) minutes = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--install") && i + 1 < argc) install = argv[++i];
        else if (!wcscmp(argv[i], L"--no-kill")) kills = false;
        else if (!wcscmp(argv[i], L"--no-restart")) restarts = false;
    }
    if (install.empty()) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        *wcsrchr(self, L'\\') = 0;
        install = std::wstring(self) + L"\\..\\tests";
    }
    srand(GetTickCount());
    if (!tb::InstallLauncherAndPlayer(install, kPlayer)) {
        printf("cannot install the launcher and the player from %ls\n", install.c_str());
        return 1;
    }
    wchar_t unique[64], data[MAX_PATH];
    // The process id keeps the folder, log and instance names of two soaks running at once apart.
    swprintf(unique, 64, L"orvn-soak-%lu", GetCurrentProcessId());
    GetTempPathW(MAX_PATH, data);
    wcscat(data, unique);
    tb::DemoLibrary library;
    std::string error;
    if (!tb::MakeDemoLibrary(data, library, error)) {
        printf("no library: %s\n", error.c_str());
        return 1;
    }
    tb::CallerLog log;
    tb::InstanceMapping instance;
    const std::wstring logName = std::wstring(unique) + L"-log";
    if (!log.Create(logName) || !instance.Create(std::wstring(unique) + L"-instance", L"soak")) return 1;
    SetEnvironmentVariableW(kPlayerLogVariable, logName.c_str());
    const RECT area = {0, 0, 800, 600};
    tb::StandInShell shell;
    if (!shell.Start(area)) return 1;
    InstanceBlock* block = instance.block();
    block->desktopParent = shell.parent();
    block->captureWindow = shell.captureWindow();
    tb::TextTables tables;
    tables.InstallInto(block);
    tb::EngineParamsBuilder builder;
    builder.Index(0).DataFolder(data).Instance(block).Monitors({{0, 0, 800, 600, 0}});
    EngineParams& params = builder.params();
    strcpy(params.ChildModuleName, kPlayer);

    // The baseline: one engine run up and down, so what stays for the
    // process's life (GDI+, window classes, the C runtime) is counted in.
    {
        cSrcHost* warm = engine::Create(log.log(), &params);
        if (!warm) return 1;
        engine::Start(warm);
        Pump(3000);
        engine::Destroy(warm);
        Pump(1000);
    }
    // Taken with no engine alive, as `after` is, so the two snapshots compare like with like.
    const Figures before = Take();

    cSrcHost* host = engine::Create(log.log(), &params);
    engine::Start(host);
    EngineSharedBlock* shared = params.sharedBlock;
    const DWORD end = GetTickCount() + static_cast<DWORD>(minutes) * 60000;
    long commands = 0, killed = 0, restarted = 0;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        // Each round waits 33 to 232 ms, about 132 on average, so ten minutes make roughly 4,500
        // rounds.
        Pump(33 + rand() % 200);
        const DWORD engineThread = shared ? shared->engineThreadId : 0;
        // The number of case labels sets the odds out of 20: next has 5 (25%), previous 3 (15%),
        // and 17 to 19 leave the round idle.
        switch (rand() % 20) {
        case 0: case 1: case 2: case 3: case 4:
            PostThreadMessageW(engineThread, MSG_ENG_COMMAND, kEngCommandNext, 0);
            break;
        case 5: case 6: case 7:
            PostThreadMessageW(engineThread, MSG_ENG_COMMAND, kEngCommandPrevious, 0);
            break;
        case 8: case 9: PostThreadMessageW(engineThread, MSG_ENG_COMMAND, kEngCommandPause, 0); break;
        case 10: case 11: PostThreadMessageW(engineThread, MSG_ENG_SET_QUICK, rand() % 2, 0); break;
        case 12: PostThreadMessageW(engineThread, MSG_ENG_SELECT_PLAYLIST, library.playlistNumber, 0); break;
        case 13: case 14: case 15:
            if (kills) {
                Players(true);
                ++killed;
            }
            break;
        case 16:
            // A second roll makes this rare: 1/20 times 1/20 is one round in 400, about 11
            // restarts in ten minutes. The block must get the new parent, as the old window is
            // gone.
            if (restarts && rand() % 20 == 0) {
                block->desktopParent = shell.RestartParent();
                ++restarted;
            }
            break;
        default: break;
        }
        ++commands;
    }
    engine::Destroy(host);
    Pump(2000);
    const Figures after = Take();

    std::vector<uint8_t> bytes;
    {
        // Read only after the engine was destroyed, under the same playlist number that the select
        // command posts.
        const std::wstring path = cLibrary::DefaultPlaylistFilePath(library.playlistNumber);
        UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        const DWORD size = file ? GetFileSize(file.get(), nullptr) : 0;
        bytes.resize(size);
        DWORD read = 0;
        if (size) ReadFile(file.get(), bytes.data(), size, &read, nullptr);
    }
    itemfile::Playlist playlist;
    const bool whole = itemfile::Parse(bytes.data(), bytes.size(), playlist);

    printf("soak: %d min, %ld commands, %ld players killed, %ld shell restarts\n", minutes, commands, killed,
           restarted);
    printf("%-24s %12s %12s\n", "", "before", "after");
    printf("%-24s %12d %12d\n", "player processes", before.players, after.players);
    printf("%-24s %12d %12d\n", "threads", before.counts.threads, after.counts.threads);
    printf("%-24s %12lu %12lu\n", "handles", before.counts.handles, after.counts.handles);
    printf("%-24s %12d %12d\n", "mapped views", before.counts.mappedViews, after.counts.mappedViews);
    printf("%-24s %12d %12d\n", "windows", before.counts.windows + before.counts.messageWindows,
           after.counts.windows + after.counts.messageWindows);
    printf("%-24s %12d %12d\n", "GDI objects", before.gdi, after.gdi);
    printf("%-24s %12zu %12zu\n", "private bytes", before.privateBytes, after.privateBytes);
    printf("playlist file: %s (%zu items)\n", whole ? "reads back whole" : "DAMAGED", playlist.items.size());
    // Players must be gone altogether, and threads and views may not grow. Handles, GDI objects
    // and private bytes get a small allowance: 210 handles before passes with 218 after and fails
    // with 219. The window count is printed but does not enter the verdict.
    const bool flat = after.players == 0 && after.counts.threads <= before.counts.threads &&
                      after.counts.mappedViews <= before.counts.mappedViews &&
                      after.counts.handles <= before.counts.handles + 8 && after.gdi <= before.gdi + 4 &&
                      after.privateBytes <= before.privateBytes + 4 * 1024 * 1024;
    printf("%s\n", flat && whole ? "flat" : "NOT FLAT");
    shell.Stop();
    // The exit code carries the verdict to a calling script: 0 needs both flat figures and a
    // playlist that parsed.
    return flat && whole ? 0 : 1;
}
