// The several-item menu over 100,000 marked items: its close with three
// pending values and its reset, each the pass cPM makes over the list (the
// prepared ids met in list order; also with the list reordered since, when
// a second pass asks a set of the ids), beside one walk of the same list
// writing one byte per item, in the same run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "EngineSharedBlock.h"
#include "HeapLibrary.h"
#include "MediaKind.h"
#include "MenuItemsPass.h"

namespace {

constexpr int kItems = 100000;

// Best of seven timings of `body`, in nanoseconds.
double Best(const std::function<void()>& body) {
    double best = 1e300;
    for (int r = 0; r < 7; ++r) {
        const double t0 = bench::NowSeconds();
        body();
        best = std::min(best, (bench::NowSeconds() - t0) * 1e9);
    }
    return best;
}

// Every item marked and prepared for the menu: videos and GIFs by turns.
std::vector<int32_t> FillList(HeapStore& store) {
    EngineSharedBlock* shared = store.block();
    std::vector<int32_t> ids;
    ids.reserve(kItems);
    for (int i = 1; i <= kItems; ++i) {
        wchar_t path[96];
        swprintf(path, 96, L"C:\\Users\\someone\\Videos\\Holidays\\clip-%06d.%ls", i, i % 2 ? L"mp4" : L"gif");
        int32_t index;
        StoreItem* r = store.AllocItem(&index);
        r->id = i;
        r->text = store.AddString(path);
        r->item.mediaKind[1] = i % 2 ? MEDIA_VIDEO : MEDIA_GIF;
        r->item.mark = 1;
        store.ListAppend(&shared->itemList, r, index);
        ids.push_back(i);
    }
    shared->lastItemId = kItems;
    return ids;
}

// One walk of the list writing one byte of each item: the least a one-pass
// change of every item costs.
void WalkWriting(HeapStore& store, uint8_t value) {
    const StoreList& list = store.block()->itemList;
    int32_t at = list.first;
    for (int n = list.count; at >= 0 && n > 0; --n) {
        StoreItem* r = store.GetItem(at);
        r->item.settings[0] = value;
        at = r->next;
    }
}

}  // namespace

int wmain() {
    const std::wstring folder = bench::TempFolder(L"orvn-bench-menu");
    bench::HeapLibrary bed(folder);
    HeapStore& store = bed.store;
    EngineSharedBlock* shared = bed.shared();
    const std::vector<int32_t> ids = FillList(store);

    int32_t pending[menu::kPendingValues];
    std::fill(std::begin(pending), std::end(pending), menu::kNotChosen);
    pending[menu::kPendingMode] = 2;
    pending[menu::kPendingPlayTime] = 600;
    pending[menu::kPendingRate] = 30;
    bool current = false;
    uint8_t byte = 0;
    double walk = Best([&] { WalkWriting(store, ++byte); });
    const double close = Best([&] {
        current = menupass::ChangePreparedItems(store, shared->itemList, ids, menupass::Change::kPendingValues,
                                                pending, kItems / 2) || current;
    });
    const double reset = Best([&] {
        current = menupass::ChangePreparedItems(store, shared->itemList, ids, menupass::Change::kReset, pending,
                                                kItems / 2) || current;
    });
    // The items moved since the preparation: the ids no longer in order.
    std::vector<int32_t> moved = ids;
    std::swap(moved.front(), moved.back());
    const double reordered = Best([&] {
        current = menupass::ChangePreparedItems(store, shared->itemList, moved, menupass::Change::kPendingValues,
                                                pending, kItems / 2) || current;
    });
    walk = std::min(walk, Best([&] { WalkWriting(store, ++byte); }));
    printf("%d items, the current one among them: %s\n", shared->itemList.count, current ? "yes" : "no");
    bench::Report("close of a several-item menu, 3 values, 100,000 items / one walk writing a byte", close, walk, 2.0);
    bench::Report("reset of a several-item menu, 100,000 items / one walk writing a byte", reset, walk, 2.0);
    // Not held to the goal: the order of the list changed while the menu was open.
    printf("the same close after the list's order changed: ratio %.2f\n", walk > 0 ? reordered / walk : 0);

    bed.lib.UnloadPlaylist();
    bench::RemoveTree(folder);
    return 0;
}
