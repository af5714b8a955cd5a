// The engine's soak with real player children, as a benchmark: random next,
// previous, pause, quick-mode and selection commands at up to 30 a second,
// players killed at random and the shell's parent destroyed now and then.
// The baseline is taken after a warm-up with the same commands against an
// engine of its own (what Wine keeps once per process, such as a window DC
// per painting thread, is in it); the same commands then run against a new
// engine. The figure is the growth of our objects per 1,000 operations:
// handles by kind (Wine's own keys of the display devices, which it leaves
// after a killed child, are reported apart), threads, mapped views, windows,
// GDI objects and player processes; the goal is 0. Wine's cache of window
// DCs is reported apart too when it meets a new high. Committed bytes come
// from PagefileUsage (PrivateUsage stays 0 under Wine); a census files
// them by owner: ours (the C runtime's heap, thread stacks, other committed
// memory) and Wine's (its heaps, and the Unix side's malloc of win32u and
// the X11 driver). A plain baseline then makes the same Windows calls in
// this process (a layered child window painted by GDI+ on a thread of its
// own, a child process ended, a named mapping), so the committed growth per
// 1,000 operations stands beside the platform's per 1,000 rounds.
//
// scripts/bench runs the short form; by hand:
//   wine build/cross/bench/bench_soak.exe [--operations N] [--warmup N]
//        [--minutes N] [--no-kill] [--no-restart] [--only next,previous,
//        pause,quick,select,kill,restart] [--baseline ROUNDS]
//        [--baseline-parts window,child,mapping,thread]
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "DemoLibrary.h"
#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "InstallPaths.h"
#include "ItemPlaylistFile.h"
#include "MemoryCensus.h"
#include "ResourceCounts.h"
#include "ScreenCheck.h"
#include "SoakBaseline.h"
#include "StandInCaller.h"
#include "StandInShell.h"
#include "cLibrary.h"
#include "cRecordFile.h"
#include "cSrcHost.h"

namespace {

constexpr char kPlayer[] = "tbplayer";
constexpr wchar_t kPlayerLogVariable[] = L"ORVN_TB_LOG";

struct Figures {
    int players = 0;
    tb::ResourceCounts counts;
    int gdi = 0;
    std::map<int, int> gdiTypes;
    tb::MemoryCensus memory;
};

// Our launcher children still alive.
std::vector<DWORD> Players() {
    std::vector<DWORD> ids;
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W e = {sizeof e};
    for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
        if (e.th32ParentProcessID == GetCurrentProcessId() && !_wcsicmp(e.szExeFile, install::kLauncherFile))
            ids.push_back(e.th32ProcessID);
    return ids;
}

// Ends one player at random; true when one was ended.
bool KillOne() {
    const std::vector<DWORD> ids = Players();
    if (ids.empty()) return false;
    UniqueHandle p(OpenProcess(PROCESS_TERMINATE, FALSE, ids[rand() % ids.size()]));
    return p && TerminateProcess(p.get(), 9);
}

Figures Take() {
    Figures f;
    f.players = static_cast<int>(Players().size());
    f.counts = tb::ResourceCounts::Take();
    f.gdi = tb::GdiObjectCount();
    f.gdiTypes = tb::GdiObjectTypes();
    f.memory = tb::MemoryCensus::Take();
    return f;
}

void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

struct Run {
    long operations = 0, killed = 0, restarted = 0;
};

struct Soak {
    tb::DemoLibrary* library;
    tb::StandInShell* shell;
    InstanceBlock* block;
    bool kills, restarts;
    unsigned kinds = ~0u;  // bit per command kind (--only)

    // One engine up, `operations` commands (or until `deadline` when it is
    // not 0), and down again.
    Run Commands(tb::CallerLog& log, EngineParams& params, long operations, DWORD deadline) {
        Run run;
        cSrcHost* host = engine::Create(log.log(), &params);
        if (!host) return run;
        engine::Start(host);
        EngineSharedBlock* shared = params.sharedBlock;
        while (deadline ? static_cast<int>(deadline - GetTickCount()) > 0 : run.operations < operations) {
            Pump(33 + rand() % 200);
            const DWORD engineThread = shared ? shared->engineThreadId : 0;
            int pick = rand() % 20;
            // The kind of each pick, as --only names them.
            static const int kKindOf[20] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5, 5, 6, 7, 7, 7};
            if (!(kinds & (1u << kKindOf[pick]))) pick = 19;
            switch (pick) {
            case 0: case 1: case 2: case 3: case 4:
                PostThreadMessageW(engineThread, MSG_ENG_COMMAND, kEngCommandNext, 0);
                break;
            case 5: case 6: case 7:
                PostThreadMessageW(engineThread, MSG_ENG_COMMAND, kEngCommandPrevious, 0);
                break;
            case 8: case 9: PostThreadMessageW(engineThread, MSG_ENG_COMMAND, kEngCommandPause, 0); break;
            case 10: case 11: PostThreadMessageW(engineThread, MSG_ENG_SET_QUICK, rand() % 2, 0); break;
            case 12: PostThreadMessageW(engineThread, MSG_ENG_SELECT_PLAYLIST, library->playlistNumber, 0); break;
            case 13: case 14: case 15:
                if (kills && KillOne()) ++run.killed;
                break;
            case 16:
                if (restarts && rand() % 20 == 0) {
                    block->desktopParent = shell->RestartParent();
                    ++run.restarted;
                }
                break;
            default: break;
            }
            ++run.operations;
        }
        engine::Destroy(host);
        Pump(2000);
        return run;
    }
};

// Growth of a count, as a figure per 1,000 operations.
double Per1000(long long growth, long operations) {
    return operations > 0 ? static_cast<double>(growth) * 1000.0 / static_cast<double>(operations) : 0.0;
}

struct Growth {
    long long ours = 0, wine = 0;  // resident KiB
};

// What the census says grew between two takes, with the size classes of
// the heaps that changed; ours is what this system's code allocates (the
// C runtime's heap, thread stacks, other committed memory), Wine's is its
// own heaps and the Unix side (win32u, the X11 driver, Xlib, fonts).
Growth PrintMemory(const tb::MemoryCensus& before, const tb::MemoryCensus& after, long done, const char* unit) {
    const HANDLE runtime = tb::MemoryCensus::RuntimeHeap(), process = GetProcessHeap();
    for (const tb::HeapCensus& a : after.heaps) {
        const tb::HeapCensus* b = before.Find(a.heap);
        if (!b) {
            printf("heap %p new: %zu committed, %d blocks\n", a.heap, a.committed, a.busyBlocks);
            continue;
        }
        if (b->busyBlocks == a.busyBlocks && b->committed == a.committed) continue;
        printf("heap %p%s%s: committed %zu -> %zu, busy %zu -> %zu bytes, %d -> %d blocks%s\n", a.heap,
               a.heap == runtime ? " (C runtime)" : "", a.heap == process ? " (process)" : "", b->committed,
               a.committed, b->busyBytes, a.busyBytes, b->busyBlocks, a.busyBlocks,
               a.walked && b->walked ? "" : " (walk cut short)");
        const std::string classes = tb::MemoryCensus::SizeClassChanges(*b, a);
        if (!classes.empty()) printf("   size classes: %s\n", classes.c_str());
    }
    Growth g;
    const tb::ResidentParts& rb = before.resident;
    const tb::ResidentParts& ra = after.resident;
    if (!rb.Read() || !ra.Read()) {
        printf("resident parts: not read\n");
        return g;
    }
    char head[32];
    snprintf(head, sizeof head, "per 1,000 %s", unit);
    printf("%-28s %12s %12s %14s\n", "resident KiB", "before", "after", head);
    const auto row = [&](const char* name, long long b, long long a) {
        printf("%-28s %12lld %12lld %+14.2f\n", name, b, a, Per1000(a - b, done));
    };
    row("  C runtime heap", rb.runtimeHeap, ra.runtimeHeap);
    row("  thread stacks", rb.threadStacks, ra.threadStacks);
    row("  other committed", rb.otherWindows, ra.otherWindows);
    row("  Wine's heaps", rb.otherHeaps, ra.otherHeaps);
    row("  Unix malloc arenas", rb.unixArenas, ra.unixArenas);
    row("  Unix other", rb.unixOther, ra.unixOther);
    printf("  Unix thread arenas: %d -> %d\n", before.unixArenaCount, after.unixArenaCount);
    std::map<std::string, long long> d = after.unixByName;
    for (const auto& [n, kb] : before.unixByName) d[n] -= kb;
    for (const auto& [n, kb] : d)
        if (kb) printf("     %s %+lld\n", n.c_str(), kb);
    g.ours = (ra.runtimeHeap - rb.runtimeHeap) + (ra.threadStacks - rb.threadStacks) +
             (ra.otherWindows - rb.otherWindows);
    g.wine = (ra.otherHeaps - rb.otherHeaps) + (ra.unixArenas - rb.unixArenas) + (ra.unixOther - rb.unixOther);
    return g;
}

std::wstring SelfPath() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    long operations = 300, warmup = 300;
    int minutes = 0;
    std::wstring install;
    bool kills = true, restarts = true;  // --no-kill, --no-restart: to tell what a residue comes from
    unsigned kinds = ~0u;                // --only: which commands the soak sends
    long baselineRounds = 200;
    unsigned baselineParts = soak::kAll;  // --baseline-parts window,child,mapping,thread
    for (int i = 1; i < argc; ++i) {
        // The baseline's child: a process that only waits to be ended.
        if (!wcscmp(argv[i], L"--idle-child")) {
            Sleep(60000);
            return 0;
        }
        if (!wcscmp(argv[i], L"--operations") && i + 1 < argc) operations = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--warmup") && i + 1 < argc) warmup = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--minutes") && i + 1 < argc) minutes = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--install") && i + 1 < argc) install = argv[++i];
        else if (!wcscmp(argv[i], L"--no-kill")) kills = false;
        else if (!wcscmp(argv[i], L"--no-restart")) restarts = false;
        else if (!wcscmp(argv[i], L"--baseline") && i + 1 < argc) baselineRounds = _wtoi(argv[++i]);
        else if (!wcscmp(argv[i], L"--baseline-parts") && i + 1 < argc) {
            const std::wstring list = argv[++i];
            static const std::pair<const wchar_t*, unsigned> kParts[] = {
                {L"window", soak::kWindow}, {L"child", soak::kChild}, {L"mapping", soak::kMapping},
                {L"thread", soak::kThread}};
            baselineParts = 0;
            for (const auto& [name, bit] : kParts)
                if (list.find(name) != std::wstring::npos) baselineParts |= bit;
        }
        else if (!wcscmp(argv[i], L"--only") && i + 1 < argc) {
            // The kinds of Soak::Commands; a pick of another kind idles.
            static const wchar_t* const kNames[] = {L"next",   L"previous", L"pause",   L"quick",
                                                    L"select", L"kill",     L"restart", L"idle"};
            kinds = 1u << 7;
            const std::wstring list = argv[++i];
            for (unsigned k = 0; k < 7; ++k)
                if (list.find(kNames[k]) != std::wstring::npos) kinds |= 1u << k;
        }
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

    Soak soak{&library, &shell, block, kills, restarts, kinds};
    const Run warm = soak.Commands(log, params, warmup, 0);
    const Figures before = Take();
    const DWORD deadline = minutes > 0 ? GetTickCount() + static_cast<DWORD>(minutes) * 60000 : 0;
    const Run run = soak.Commands(log, params, operations, deadline);
    const Figures after = Take();

    std::vector<uint8_t> bytes;
    itemfile::Playlist playlist;
    const bool whole =
        cRecordFile::ReadAll(cLibrary::DefaultPlaylistFilePath(library.playlistNumber).c_str(), bytes) &&
        itemfile::Parse(bytes.data(), bytes.size(), playlist);

    printf("soak: warm-up %ld operations (%ld players killed), then %ld operations, %ld players killed, "
           "%ld shell restarts\n",
           warm.operations, warm.killed, run.operations, run.killed, run.restarted);
    printf("%-28s %12s %12s %14s\n", "", "after warm-up", "after", "per 1,000 ops");
    const auto row = [&](const char* name, long long b, long long a) {
        printf("%-28s %12lld %12lld %+14.2f\n", name, b, a, Per1000(a - b, run.operations));
    };
    row("player processes", before.players, after.players);
    row("threads", before.counts.threads, after.counts.threads);
    row("handles (ours)", before.counts.OwnHandles(), after.counts.OwnHandles());
    row("  Wine's device keys", before.counts.wineDeviceKeys, after.counts.wineDeviceKeys);
    row("mapped views", before.counts.mappedViews, after.counts.mappedViews);
    row("windows", before.counts.windows + before.counts.messageWindows,
        after.counts.windows + after.counts.messageWindows);
    row("GDI objects", before.gdi, after.gdi);
    row("committed KiB", static_cast<long long>(before.memory.pagefileUsage / 1024),
        static_cast<long long>(after.memory.pagefileUsage / 1024));
    const std::string changes = after.counts.TypeChanges(before.counts);
    printf("handle kinds that changed: %s\n", changes.empty() ? "none" : changes.c_str());
    std::string gdiChanges;
    std::map<int, int> gdiDelta = after.gdiTypes;
    for (const auto& [type, n] : before.gdiTypes) gdiDelta[type] -= n;
    for (const auto& [type, n] : gdiDelta)
        if (n) gdiChanges += (gdiChanges.empty() ? "" : ", ") + std::to_string(type) + (n > 0 ? " +" : " ") + std::to_string(n);
    printf("GDI kinds that changed (by type byte): %s\n", gdiChanges.empty() ? "none" : gdiChanges.c_str());
    printf("playlist file: %s (%zu items)\n", whole ? "reads back whole" : "DAMAGED", playlist.items.size());

    // Our objects: every count above but the memory, only where it grew.
    long long grown = 0;
    for (const auto& [type, n] : after.counts.handleTypes) {
        const auto was = before.counts.handleTypes.find(type);
        const int d = n - (was == before.counts.handleTypes.end() ? 0 : was->second);
        if (d > 0) grown += d;
    }
    const long long others[] = {after.players - before.players, after.counts.threads - before.counts.threads,
                                after.counts.mappedViews - before.counts.mappedViews,
                                (after.counts.windows + after.counts.messageWindows) -
                                    (before.counts.windows + before.counts.messageWindows),
                                after.gdi - before.gdi};
    for (long long d : others)
        if (d > 0) grown += d;
    // Wine's cache of window DCs keeps one DC, with its region and bitmap,
    // for the most painters it ever served at once, for the process's life:
    // when the DCs, regions and bitmaps grew by the same number and nothing
    // else of GDI did, that is the cache having met a new high, not ours.
    const auto grew = [&](int type) { return gdiDelta.count(type) ? gdiDelta[type] : 0; };
    int cache = 0;
    if (grew(1) > 0 && grew(1) == grew(4) && grew(1) == grew(5) && after.gdi - before.gdi == 3 * grew(1)) {
        cache = grew(1);
        grown -= 3 * cache;
    }
    if (cache) printf("Wine's window-DC cache met a new high: %d more (a DC, a region and a bitmap each)\n", cache);
    const Growth soakMemory = PrintMemory(before.memory, after.memory, run.operations, "ops");

    // The same Windows calls done plainly, in this process, after the soak:
    // what they grow is the platform's.
    const RECT baseArea = {0, 0, 800, 600};
    const std::wstring child = L"\"" + SelfPath() + L"\" --idle-child";
    const tb::MemoryCensus baseBefore = tb::MemoryCensus::Take();
    const long rounds = soak::BaselineRounds(shell.parent(), baseArea, child.c_str(), baselineRounds, baselineParts);
    const tb::MemoryCensus baseAfter = tb::MemoryCensus::Take();
    printf("baseline: %ld rounds of a layered child window painted by GDI+ on a thread of its own, a child process "
           "ended by TerminateProcess, a named mapping\n", rounds);
    const Growth baseMemory = PrintMemory(baseBefore, baseAfter, rounds, "rounds");
    printf("%-48s %8.1f KiB (Wine's %.1f)\n", "soak: committed growth per 1,000 operations",
           Per1000(soakMemory.ours + soakMemory.wine, run.operations), Per1000(soakMemory.wine, run.operations));
    printf("%-48s %8.1f KiB (Wine's %.1f)\n", "baseline: committed growth per 1,000 rounds",
           Per1000(baseMemory.ours + baseMemory.wine, rounds), Per1000(baseMemory.wine, rounds));
    printf("%-48s %8.1f KiB\n", "our committed growth per 1,000 operations", Per1000(soakMemory.ours, run.operations));
    const double figure = Per1000(grown, run.operations);
    printf("%-48s %8.2f (goal 0)\n", "our objects' growth per 1,000 operations", figure);
    shell.Stop();
    return grown == 0 && whole ? 0 : 1;
}
