// The engine's timer round and its list-changed handler over a loaded
// playlist of 100,000 items, driven on this thread while no engine thread
// runs: the round against the same round over an empty playlist (it must not
// grow with the playlist), the round that saves the dirty playlist against
// the replace helper writing the same bytes, and the handler against a
// plain scan of the same paths in an array.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "CallerLog.h"
#include "EventRecorder.h"
#include "FileReplace.h"
#include "HostGlobals.h"
#include "StandInCaller.h"
#include "StoreLock.h"
#include "cLibrary.h"
#include "cRecordFile.h"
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
    storelock::ExclusiveGuard lock(&shared->storeLock);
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
    // Playlist files below the bench's own folder, not the prefix's.
    cLibrary::SetDefaultLibraryBase(folder.c_str());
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

    // The round that finds the playlist dirty writes all 100,000 items.
    EngineSharedBlock* shared = host->shared();
    shared->currentPlaylist = -1;
    for (int i = 0; i < shared->playlistList.count; ++i) {
        const StoreItem* r = host->store.ListAt(&shared->playlistList, i, nullptr);
        if (r && r->text2 == PLT_ITEMS) shared->currentPlaylist = r->id;
    }
    wchar_t file[MAX_PATH] = {};
    host->library.GetPlaylistFilePath(file, shared->currentPlaylist);
    bool saved = true;
    const double dirtyRound = bench::BestNsPerOp(kRounds, 1, [&] {
        shared->playlistDirty = 1;
        host->TimerRound();
        saved = saved && shared->playlistDirty == 0;
    });
    std::vector<uint8_t> bytes;
    if (!saved || shared->currentPlaylist < 0 || !cRecordFile::ReadAll(file, bytes) || bytes.empty()) {
        printf("the dirty round did not save the playlist\n");
    } else {
        const std::wstring copy = folder + L"\\replaced.bin";
        const double replace = bench::BestNsPerOp(kRounds, 1, [&] {
            WriteFileReplacing(copy.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
        });
        printf("playlist file: %u bytes\n", static_cast<unsigned>(bytes.size()));
        bench::Report("timer round saving it vs replace of its bytes", dirtyRound, replace, 3.0);
        DeleteFileW(copy.c_str());
    }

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
    cLibrary::SetDefaultLibraryBase(nullptr);
    bench::RemoveTree(folder);
    return 0;
}
