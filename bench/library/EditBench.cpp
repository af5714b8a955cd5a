// The page's edits of a 100,000-item list: removing its 10,000 marked items
// and moving them a step up and down, each beside one walk of the same list
// reading the marks, in the same run. (A drop's paths are sorted as a pick's
// are: bench_picker times that sort.)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "HeapLibrary.h"
#include "cLibrary.h"

namespace {

constexpr int kItems = 100000;
constexpr int kMarkEvery = 10;  // 10,000 marked

// Best of five timings of `body`, each after `prepare` (not timed).
double Best(const std::function<void()>& prepare, const std::function<void()>& body) {
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        prepare();
        const double t0 = bench::NowSeconds();
        body();
        best = std::min(best, (bench::NowSeconds() - t0) * 1e9);
    }
    return best;
}

void FillList(HeapStore& store, cLibrary& lib) {
    EngineSharedBlock* shared = store.block();
    lib.UnloadPlaylist();
    for (int i = 1; i <= kItems; ++i) {
        wchar_t path[96];
        swprintf(path, 96, L"C:\\Users\\someone\\Videos\\Holidays\\clip-%06d.mp4", i);
        int32_t index;
        StoreItem* r = store.AllocItem(&index);
        r->id = i;
        r->text = store.AddString(path);
        r->text2 = store.AddString(L"clip");
        r->item.mark = i % kMarkEvery == 0 ? 1 : 0;
        store.ListAppend(&shared->itemList, r, index);
    }
    shared->lastItemId = kItems;
}

// One walk of the list reading each record's mark: what any one-pass edit
// must do at least.
int WalkMarks(HeapStore& store) {
    int marked = 0;
    const StoreList& list = store.block()->itemList;
    int32_t at = list.first;
    for (int n = list.count; at >= 0 && n > 0; --n) {
        const StoreItem* r = store.GetItem(at);
        marked += r->item.mark;
        at = r->next;
    }
    return marked;
}

}  // namespace

int wmain() {
    const std::wstring folder = bench::TempFolder(L"orvn-bench-edit");
    bench::HeapLibrary bed(folder);
    HeapStore& store = bed.store;
    cLibrary& lib = bed.lib;
    EngineSharedBlock* shared = bed.shared();

    // The walk is timed before and after the edits; the better time counts.
    int marked = 0;
    double walk = Best([&] { FillList(store, lib); }, [&] { marked = WalkMarks(store); });
    int32_t left = 0;
    const double remove = Best([&] { FillList(store, lib); }, [&] { left = lib.RemoveMarkedItems(); });
    FillList(store, lib);
    int32_t direction = -1;
    const double move = Best([&] { direction = -direction; }, [&] { lib.MoveMarkedItems(direction); });
    walk = std::min(walk, Best([] {}, [&] { marked = WalkMarks(store); }));
    printf("marked %d of %d, %d left after the removal\n", marked, kItems, left);
    bench::Report("remove 10,000 marked of 100,000 / one walk", remove, walk, 3.0);
    bench::Report("move 10,000 marked of 100,000 a step / one walk", move, walk, 3.0);
    if (shared->itemList.count != kItems) printf("the moves lost items: %d\n", shared->itemList.count);

    lib.UnloadPlaylist();
    bench::RemoveTree(folder);
    return 0;
}
