// The engine's layers with real player children (the stand-in player through
// the launcher):
// 1. Item-change latency: from MSG_ENG_COMMAND (next) to the new layer's
//    child started, and on to the child's first report (its window up),
//    beside the stand-in child's own cold start (CreateProcess to its
//    window) with a block of this benchmark's own, measured in the same run.
//    The engine's share should be a small fraction of the child's start.
// 2. Stress: 1,000 next commands at 30 a second, then 1,000 as fast as they
//    can be posted (quick mode, so every layer starts its child at once):
//    processes, handles, threads and mapped views before and after, and
//    every child ended.
// Arguments: [latency rounds] [paced commands] [fast commands].
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "CallerLog.h"
#include "ChildCommandLine.h"
#include "EngineMessages.h"
#include "EventRecorder.h"
#include "InstallPaths.h"
#include "KnownFolders.h"
#include "LayerBlockMapping.h"
#include "ResourceCounts.h"
#include "StandInCaller.h"
#include "StandInPlayer.h"
#include "StoreLock.h"
#include "UiRecorder.h"
#include "cLibrary.h"
#include "cSrcHost.h"

namespace {

constexpr DWORD kWaitMs = 60000;

std::vector<char> ReadAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The launcher and the stand-in player in the installation folder, copied
// from the test folder beside this one.
bool Install() {
    wchar_t self[MAX_PATH];
    if (!install::BesideModule(nullptr, L"..\\tests\\", self)) return false;
    const std::wstring programFiles = GetUserProgramFilesFolder();
    std::wstring dir = programFiles;
    for (const wchar_t* part : {install::kVendorFolder, install::kProductFolder}) {
        dir += L"\\";
        dir += part;
        CreateDirectoryW(dir.c_str(), nullptr);
    }
    for (const wchar_t* file : {L"orvnview.exe", L"tbplayer.dll"}) {
        const std::wstring source = std::wstring(self) + file;
        wchar_t target[MAX_PATH];
        if (!install::InstallPath(programFiles, file, target)) return false;
        const std::vector<char> built = ReadAll(source);
        if (built.empty()) return false;
        if (ReadAll(target) == built) continue;
        if (!CopyFileW(source.c_str(), target, FALSE)) return false;
    }
    return true;
}

int LiveChildren() { return tb::LiveChildProcesses(L"orvnview.exe"); }

template <class Done>
bool WaitUntil(Done done, DWORD ms = kWaitMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(0);
    }
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The stand-in's cold start with a block of our own: CreateProcess of the
// launcher to the player's display window in the block.
double ColdStartSeconds(const std::wstring& instanceName, const std::wstring& script, uint32_t layerNumber) {
    LayerBlockMapping mapping;
    if (res::Failed(mapping.Create(LayerBlockName(0, layerNumber, instanceName.c_str())))) return -1;
    wcscpy(mapping.block()->itemPath, script.c_str());
    wchar_t line[childline::kCommandLineChars] = {}, token[childline::kTokenChars] = {};
    if (res::Failed(BuildChildCommandLine(line, token, kLaunchChild, kRoleChild, 0, layerNumber, 0,
                                          instanceName.c_str(), tbplayer::kModuleName)))
        return -1;
    PROCESS_INFORMATION pi = {};
    const double t0 = bench::NowSeconds();
    if (!StartChildProcess(line, STARTF_FORCEOFFFEEDBACK, &pi)) return -1;
    const bool up = WaitUntil([&] { return mapping.block()->displayWindow[0] != nullptr; });
    const double t1 = bench::NowSeconds();
    layerblock::SetByte(&mapping.block()->stopRequest[0], 1);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return up ? t1 - t0 : -1;
}

struct Engine {
    tb::CallerLog log;
    tb::InstanceMapping instance;
    tb::EngineParamsBuilder builder;
    tb::UiRecorder ui;
    cSrcHost* host = nullptr;
    std::wstring folder, instanceName;

    bool Start(const std::vector<std::wstring>& items) {
        wchar_t name[64];
        swprintf(name, 64, L"bench_layers_log_%lx", GetCurrentProcessId());
        if (!log.Create(name)) return false;
        SetEnvironmentVariableW(tbplayer::kLogVariable, name);
        folder = bench::TempFolder(L"orvn-bench-layers");
        cLibrary::SetDefaultLibraryBase(folder.c_str());
        swprintf(name, 64, L"bl%lx", GetCurrentProcessId());
        instanceName = name;
        if (!instance.Create(instanceName + L"m", instanceName)) return false;
        builder.Index(0).DataFolder(folder).Instance(instance.block()).Monitors({{0, 0, 320, 240, 0}});
        strcpy(builder.params().ChildModuleName, tbplayer::kModuleName);
        host = engine::Create(log.log(), &builder.params());
        if (!host || !ui.Start()) return false;
        host->shared()->uiWindow = ui.window();
        engine::Start(host);
        if (!ui.WaitFor(MSG_UI_PLAYLIST_LOADED, 1, kWaitMs)) return false;
        {
            storelock::ExclusiveGuard lock(&host->shared()->storeLock);
            host->library.ClearList(&host->shared()->itemList);
            host->shared()->playlistHeader.type = PLT_ITEMS;
            int32_t id = 0;
            for (const std::wstring& path : items) {
                int32_t index;
                StoreItem* r = host->store.AllocItem(&index);
                r->id = ++id;
                r->text = host->store.AddString(path.c_str());
                r->text2 = -1;
                r->item.mediaKind[0] = SRC_FILE;
                r->item.mediaKind[1] = MEDIA_VIDEO;
                host->store.ListAppend(&host->shared()->itemList, r, index);
            }
            host->shared()->lastItemId = id;
        }
        Post(MSG_ENG_SET_QUICK, 1);
        Post(MSG_ENG_LIST_CHANGED);
        return ui.WaitFor(MSG_UI_PLAYLIST_LOADED, 2, kWaitMs);
    }
    void Post(UINT message, WPARAM w = 0) { PostThreadMessageW(host->shared()->engineThreadId, message, w, 0); }
    // A round trip through the engine thread.
    bool Settle() {
        const int before = ui.Count(MSG_UI_VOLUME_CHANGED);
        Post(MSG_ENG_MENU_COMMAND, kMenuMute);
        Post(MSG_ENG_MENU_COMMAND, kMenuMute);
        return ui.WaitFor(MSG_UI_VOLUME_CHANGED, before + 2, 10 * kWaitMs);
    }
    void Stop() {
        if (host) engine::Destroy(host);
        host = nullptr;
        ui.Stop();
        cLibrary::SetDefaultLibraryBase(nullptr);
        SetEnvironmentVariableW(tbplayer::kLogVariable, nullptr);
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 15;
    const int paced = argc > 2 ? _wtoi(argv[2]) : 1000;
    const int fast = argc > 3 ? _wtoi(argv[3]) : 1000;
    if (!Install()) {
        printf("the launcher and the stand-in player could not be installed\n");
        return 1;
    }
    const std::wstring scripts = bench::TempFolder(L"orvn-bench-layer-items");
    std::vector<std::wstring> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(scripts + L"\\item" + std::to_wstring(i) + L".tbp");
        std::ofstream(items.back().c_str(), std::ios::binary) << "up\nduration 300\n";
    }

    // 1. Latency, with the cold start measured between the engine's rounds.
    Engine e;
    if (!e.Start(items)) {
        printf("engine did not start\n");
        return 1;
    }
    if (!WaitUntil([&] { return LiveChildren() >= 1; })) printf("no first player\n");
    std::vector<double> share, total, cold;
    for (int r = 0; r < rounds; ++r) {
        cold.push_back(ColdStartSeconds(e.instanceName + L"c", items[0], 0x0FFFFF00u + r));
        const uint32_t number = static_cast<uint32_t>(e.host->layerCounter) + 1;
        LayerBlockMapping block;
        const double t0 = bench::NowSeconds();
        e.Post(MSG_ENG_COMMAND, kEngCommandNext);
        const std::wstring name = LayerBlockName(0, number, e.instanceName.c_str());
        if (!WaitUntil([&] { return !res::Failed(block.Open(name)); })) break;
        WaitUntil([&] { return layerblock::ReadByte(&block.block()->childState[0]) != 0; });
        const double t1 = bench::NowSeconds();
        WaitUntil([&] { return block.block()->displayWindow[0] != nullptr; });
        const double t2 = bench::NowSeconds();
        share.push_back(t1 - t0);
        total.push_back(t2 - t0);
        e.Settle();
    }
    const double coldMedian = Median(cold);
    bench::Report("item change: engine's share (to child started)", Median(share) * 1e9, coldMedian * 1e9, 0.25);
    bench::Report("item change: to the child's first report", Median(total) * 1e9, coldMedian * 1e9, 1.5);

    // 2. Stress. The ring of 32 retired layers keeps their threads' handles
    // and their blocks until each is pushed out: it is filled first, so
    // what is counted before and after differs only by what leaks.
    for (int i = 0; i < 40; ++i) e.Post(MSG_ENG_COMMAND, i % 2 ? kEngCommandPrevious : kEngCommandNext);
    e.Settle();
    WaitUntil([&] { return LiveChildren() <= 1; }, 10 * kWaitMs);
    Sleep(3000);  // the last layers' fades and overlays end
    const tb::ResourceCounts before = tb::ResourceCounts::Take();
    const int childrenBefore = LiveChildren();
    for (int i = 0; i < paced; ++i) {
        e.Post(MSG_ENG_COMMAND, i % 2 ? kEngCommandPrevious : kEngCommandNext);
        Sleep(33);
    }
    const double fastStart = bench::NowSeconds();
    for (int i = 0; i < fast; ++i) e.Post(MSG_ENG_COMMAND, i % 2 ? kEngCommandPrevious : kEngCommandNext);
    const bool answered = e.Settle();
    const double fastSeconds = bench::NowSeconds() - fastStart;
    // The last layer plays on; what the others started has ended.
    WaitUntil([&] { return LiveChildren() <= childrenBefore; }, 10 * kWaitMs);
    Sleep(3000);  // as before the run
    const tb::ResourceCounts after = tb::ResourceCounts::Take();
    printf("stress: %d paced + %d fast next commands; the fast ones handled in %.1f s; engine %s\n", paced, fast,
           fastSeconds, answered ? "answers" : "HUNG");
    printf("  before: %s, players %d\n", before.Describe().c_str(), childrenBefore);
    printf("  after:  %s, players %d\n", after.Describe().c_str(), LiveChildren());
    bench::Report("stress: handles after / before", after.handles, before.handles, 1.05);
    bench::Report("stress: threads after / before", after.threads, before.threads, 1.05);
    bench::Report("stress: mapped views after / before", after.mappedViews, before.mappedViews, 1.05);
    bench::Report("stress: players after / before", LiveChildren(), childrenBefore, 1.0);
    e.Stop();
    printf("players left after the engine's end: %d\n", LiveChildren());
    for (const std::wstring& item : items) DeleteFileW(item.c_str());
    RemoveDirectoryW(scripts.c_str());
    return 0;
}
