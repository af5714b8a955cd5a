// The engine's timer round and its list-changed handler over a loaded
// playlist of 100,000 items, driven on this thread while no engine thread
// runs: the round against the same round over an empty playlist (it must not
// grow with the playlist), the handler against a plain scan of the same
// paths in an array.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "CallerLog.h"
#include "EventRecorder.h"
#include "HostGlobals.h"
#include "StandInCaller.h"
#include "StoreLock.h"
#include "cSrcHost.h"

namespace {

constexpr int kItems = 100000;
constexpr int kRounds = 7;


std::wstring ItemPath(int i) {
    wchar_t p[96];
    swprintf(p, 96, L"C:\\Videos\\Collection\\folder%03d\\clip%06d.mp4", i % 977, i);
    return p;
}

void FillItems(cSrcHost& host, int count) {
    EngineSharedBlock* shared = host.shared();
    storelock::ExclusiveGuard lock(shared);
    for (int i = 1; i <= count; ++i) {
        int32_t index;
        StoreItem* item = host.store.AllocItem(&index);
        item->id = i;
        item->text = host.store.AddString(ItemPath(i).c_str());
        host.store.ListAppend(&shared->itemList, item, index);
    }
    shared->lastItemId = count;
}

}  // namespace

int main() {
    tb::CallerLog log;
    wchar_t name[64];
    swprintf(name, 64, L"bench_engine_log_%lx", GetCurrentProcessId());
    if (!log.Create(name)) return 1;
    const std::wstring folder = bench::TempFolder(L"orvn-bench-engine");
    tb::InstanceMapping instance;
    swprintf(name, 64, L"bench_engine_inst_%lx", GetCurrentProcessId());
    if (!instance.Create(std::wstring(name) + L"m", name)) return 1;
    tb::EngineParamsBuilder builder;
    builder.Index(0).DataFolder(folder).Instance(instance.block()).Monitors({{0, 0, 640, 480, 0}});

    cSrcHost* host = engine::Create(log.log(), &builder.params());
    if (!host) return 1;
    host->OpenLibrary();
    host->sandwich.rect = {0, 0, 640, 480};
    host->sandwich.Start();  // the round checks its window

    const double emptyRound = bench::BestNsPerOp(kRounds, 2000, [&] {
        for (int i = 0; i < 2000; ++i) host->TimerRound();
    });
    FillItems(*host, kItems);
    const double fullRound = bench::BestNsPerOp(kRounds, 2000, [&] {
        for (int i = 0; i < 2000; ++i) host->TimerRound();
    });
    bench::Report("timer round, 100,000 items vs none", fullRound, emptyRound, 1.5);

    // The current path is the last item's: the handler scans the whole list.
    const std::wstring last = ItemPath(kItems);
    host->library.SetCurrentItemText(last.c_str());
    const double changed = bench::BestNsPerOp(kRounds, 1, [&] { host->ListChanged(false); });
    std::vector<std::wstring> paths;
    paths.reserve(kItems);
    for (int i = 1; i <= kItems; ++i) paths.push_back(ItemPath(i));
    volatile int found = -1;
    const double scan = bench::BestNsPerOp(kRounds, 1, [&] {
        for (size_t i = 0; i < paths.size(); ++i)
            if (wcscmp(paths[i].c_str(), last.c_str()) == 0) {
                found = static_cast<int>(i);
                break;
            }
    });
    bench::Report("list changed, 100,000 items vs array scan", changed, scan, 3.0);
    if (host->shared()->currentItemId != kItems) printf("list changed found the wrong item\n");

    host->sandwich.Stop();
    engine::Destroy(host);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
