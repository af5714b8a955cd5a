// The playlist manager over the stand-in UI engine in this process: filling
// the page's playlist list of 10,000 playlists, and the manager's part of a
// switch between two playlists of 100,000 items, each against a walk of the
// same store records in the same run; a WM_COPYDATA import of 100,000 pairs
// (its longest hold of the write lock and its whole time) against the same
// records added plainly under one hold; the page's row pulls of a list of
// 100,000 items through the dispatcher, in order and by pages at random
// places, against walks that build the same rows; and how many UI-engine
// calls the manager made while this process held the store lock (none may).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchTimer.h"
#include "EngineMessages.h"
#include "ImportSender.h"
#include "PmBenchRig.h"
#include "StoreLock.h"

namespace {

void AddItems(cStore& store, StoreList* list, int count, int32_t firstId) {
    for (int i = 0; i < count; ++i) {
        int32_t index = -1;
        StoreItem* it = store.AllocItem(&index);
        it->id = firstId + i;
        wchar_t text[64];
        swprintf(text, 64, L"C:\\media\\clip-%06d.mp4", i);
        it->text = store.AddString(text);
        it->text2 = store.AddString(text + 9);
        store.ListAppend(list, it, index);
    }
}

// What the manager reads of the list, done plainly.
size_t WalkNames(cStore& store, EngineSharedBlock* shared, StoreList* list) {
    size_t units = 0;
    storelock::SharedGuard hold(shared);
    int32_t index = list->first;
    for (int i = 0; i < list->count && index >= 0; ++i) {
        StoreItem* e = store.GetItem(index);
        const wchar_t* name = store.GetString(e->text);
        std::wstring copy(name ? name : L"");
        units += copy.size() + static_cast<size_t>(e->text2 & 1);
        index = e->next;
    }
    return units;
}

}  // namespace

int wmain() {
    bench::PmRig rig;
    if (!rig.Open(L"orvn-bench-pm")) return 1;
    tb::MemoryEngine& engine = rig.engine;
    HWND page = rig.page;
    cStore& store = rig.store;
    EngineSharedBlock* shared = rig.shared;
    // The engine's side: the store with 10,000 playlists and one current.
    {
        storelock::ExclusiveGuard hold(shared);
        AddItems(store, &shared->playlistList, 10000, 1);
        shared->currentPlaylist = 1;
        shared->playlistHeader.type = PLT_ITEMS;
    }
    // UI-engine calls made while this process holds the lock are counted by
    // the stand-in, which looks at the lock word on every call; it watches
    // only while the manager works (the baselines below hold it on purpose).
    const int& watched = rig.watched;
    auto watch = [&] { rig.Watch(); };
    auto unwatch = [&] { rig.Unwatch(); };
    watch();
    if (!rig.StartManager()) return 1;
    cSrcUI* ui = rig.ui;
    cPM* pm = rig.pm;
    unwatch();

    // Best of five, the stand-in's record of calls emptied outside the timing.
    const auto best = &bench::PmRig::Best;
    auto clear = [&] { engine.ClearCalls(page); };
    watch();
    const double fill = best(10000, clear, [&] { pm->FillSequence(); });
    unwatch();
    size_t sink = 0;
    const double walk = best(10000, clear, [&] { sink += WalkNames(store, shared, &shared->playlistList); });
    // The same walk with the one page call per row made plainly, through the
    // engine's API on the library's root held once.
    const double plain = best(10000, clear, [&] {
        UIElement root = nullptr, lib = nullptr;
        engine.api()->GetRootElement(page, &root);
        uint32_t n = 0;
        engine.api()->SelectElements(root, "#lib", &lib, 1, &n);
        UIElement first = nullptr;
        engine.api()->GetNthChild(lib, 0, &first);
        storelock::SharedGuard hold(shared);
        StoreList* list = &shared->playlistList;
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* e = store.GetItem(index);
            UIValue args[3] = {uivalue::Int(e->id), uivalue::Int(e->text2), uivalue::Text(store.GetString(e->text))};
            UIValue result = uivalue::Empty();
            engine.api()->CallElementFunction(first, page::kAddPlaylistRow, args, 3, &result);
            for (UIValue& v : args) uivalue::Clear(v);
            uivalue::Clear(result);
            index = e->next;
        }
        engine.api()->ElementRelease(first);
        engine.api()->ElementRelease(lib);
        engine.api()->ElementRelease(root);
    });
    // The same through cUIScript, which finds the library's root for every call.
    const double scripted = best(10000, clear, [&] {
        storelock::SharedGuard hold(shared);
        StoreList* list = &shared->playlistList;
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* e = store.GetItem(index);
            UIValue r = ui->script->Call3(page::kAddPlaylistRow, uivalue::Int(e->id), uivalue::Int(e->text2),
                                          uivalue::Text(store.GetString(e->text)));
            uivalue::Clear(r);
            index = e->next;
        }
    });
    bench::Report("fill 10,000 rows / store walk alone", fill, walk, 2.0);
    bench::Report("fill 10,000 rows / walk + cUIScript calls", fill, scripted, 2.0);
    bench::Report("fill 10,000 rows / walk + plain page calls", fill, plain, 2.0);

    // Two playlists of 100,000 items, made current in turn as the engine's
    // load does; the manager's handling of the notification is timed.
    StoreList lists[2] = {{-1, -1, 0}, {-1, -1, 0}};
    {
        storelock::ExclusiveGuard hold(shared);
        AddItems(store, &lists[0], 100000, 1);
        AddItems(store, &lists[1], 100000, 1);
    }
    int which = 0;
    auto makeCurrent = [&] {
        storelock::ExclusiveGuard hold(shared);
        shared->itemList = lists[which];
        shared->currentItemId = 1;
        which ^= 1;
    };
    auto switchTo = [&] {
        makeCurrent();
        clear();
    };
    watch();
    const double notice = best(1, switchTo, [&] { pm->OnWindowMessage(MSG_UI_PLAYLIST_LOADED, 0, 0); });
    unwatch();
    const double itemWalk = best(1, switchTo, [&] { sink += WalkNames(store, shared, &shared->itemList); });
    bench::Report("switch between 100,000-item playlists", notice, itemWalk, 2.0);

    // The page's row pulls through the dispatcher, over one of those lists:
    // every row in order, and pages of 50 rows at 1,000 random places; each
    // against the walk that builds the same row values plainly.
    {
        storelock::ExclusiveGuard hold(shared);
        shared->itemList = lists[0];
    }
    pm->OnWindowMessage(MSG_UI_PLAYLIST_LOADED, 0, 0);
    const int rows = shared->itemList.count;
    std::vector<UIValue> positions;
    for (int p = 0; p < rows; ++p) positions.push_back(uivalue::Int(p));
    auto pull = [&](int p) {
        cUIValue row;
        pm->OnScriptCall(nullptr, "TIS_GetPLItem", 1, &positions[p], row.get());
        sink += uivalue::TypeOf(row.value());
    };
    // The row as the page gets it, built from a record.
    auto build = [&](StoreItem* it) {
        const wchar_t* text = store.GetString(it->text2);
        const std::wstring copy(text ? text : L"");
        UIValue row = uivalue::Array({uivalue::Text(copy.c_str()), uivalue::Int((it->item.mark ? 256 : 0) + 1),
                                      uivalue::Int(it->id)});
        sink += uivalue::TypeOf(row);
        uivalue::Clear(row);
    };
    watch();
    const double inOrder = best(rows, clear, [&] {
        for (int p = 0; p < rows; ++p) pull(p);
    });
    unwatch();
    const double oneWalk = best(rows, clear, [&] {
        storelock::SharedGuard hold(shared);
        StoreList* list = &shared->itemList;
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* it = store.GetItem(index);
            build(it);
            index = it->next;
        }
    });
    bench::Report("100,000 rows pulled in order / one walk", inOrder, oneWalk, 2.0);
    std::vector<int> places;
    srand(7);
    for (int i = 0; i < 1000; ++i) places.push_back(static_cast<int>((rand() * 32768LL + rand()) % (rows - 50)));
    watch();
    const double paged = best(1000 * 50, clear, [&] {
        for (int place : places)
            for (int p = place; p < place + 50; ++p) pull(p);
    });
    unwatch();
    const double walkTo = best(1000 * 50, clear, [&] {
        for (int place : places) {
            storelock::SharedGuard hold(shared);
            StoreList* list = &shared->itemList;
            int32_t index = list->first;
            for (int i = 0; i < place && index >= 0; ++i) index = store.GetItem(index)->next;
            for (int i = 0; i < 50 && index >= 0; ++i) {
                StoreItem* it = store.GetItem(index);
                build(it);
                index = it->next;
            }
        }
    });
    bench::Report("pages of 50 at 1,000 places / a walk to each", paged, walkTo, 2.0);
    for (UIValue& v : positions) uivalue::Clear(v);
    {
        storelock::ExclusiveGuard hold(shared);
        shared->itemList = {-1, -1, 0};
    }

    // 100,000 pairs by WM_COPYDATA into the current item playlist. A thread
    // that reads the lock word all along times the write holds.
    {
        const int kPairs = 100000;
        std::vector<tb::ImportPair> pairs;
        for (int i = 0; i < kPairs; ++i) {
            wchar_t path[64];
            swprintf(path, 64, L"C:\\media\\pair-%06d.mp4", i);
            pairs.push_back({path, path + 9});
        }
        shared->playlistLoaded = 1;
        // A first pair maps the store's blocks into the UI side's views, as
        // the baseline's store has them already.
        tb::SendImportPairs(ui->hwnd, {{L"C:\\warm.mp4", L"warm"}});
        {
            storelock::ExclusiveGuard hold(shared);
            shared->itemList = {-1, -1, 0};
        }
        std::atomic<bool> sampling{true};
        double longest = 0;
        std::thread sampler([&] {
            double since = -1;
            while (sampling.load()) {
                const bool held = (__atomic_load_n(&shared->storeLock, __ATOMIC_SEQ_CST) & 1) != 0;
                const double now = bench::NowSeconds();
                if (held && since < 0) since = now;
                if (!held && since >= 0) {
                    longest = std::max(longest, now - since);
                    since = -1;
                }
            }
        });
        watch();
        const double t0 = bench::NowSeconds();
        tb::SendImportPairs(ui->hwnd, pairs);
        const double whole = bench::NowSeconds() - t0;
        unwatch();
        sampling = false;
        sampler.join();
        const int imported = shared->itemList.count;
        // The same records made plainly under one hold (and one batch).
        StoreList plainList = {-1, -1, 0};
        const double p0 = bench::NowSeconds();
        {
            storelock::ExclusiveGuard hold(shared);
            cStoreCore::Batch batch(store);
            for (const tb::ImportPair& p : pairs) {
                int32_t index = -1;
                StoreItem* it = store.AllocItem(&index);
                it->id = ++shared->lastItemId;
                it->text = store.AddString(p.path.data(), p.path.size());
                it->text2 = store.AddString(p.title.data(), p.title.size());
                store.ListAppend(&plainList, it, index);
            }
        }
        const double oneHold = bench::NowSeconds() - p0;
        printf("%-48s %d of %d\n", "pairs imported", imported, kPairs);
        bench::Report("longest write hold of the import / one hold", longest * 1e9, oneHold * 1e9, 0.1);
        bench::Report("whole import / one hold", whole * 1e9, oneHold * 1e9, 2.0);
        storelock::ExclusiveGuard hold(shared);
        shared->itemList = {-1, -1, 0};
    }

    // Calls that take the write lock: deletion and moves, then an emptied list.
    watch();
    for (int i = 0; i < 20; ++i) {
        UIElement from = engine.Find(page, "#lib");
        UIValue args[2] = {uivalue::Int(i), uivalue::Int(1)};
        cUIValue result;
        int32_t handled = 0;
        engine.InvokeScriptCall(from, "TIS_LPL_Move", args, 2, result.get(), &handled);
        engine.api()->ElementRelease(from);
        for (UIValue& v : args) uivalue::Clear(v);
    }
    {
        UIElement from = engine.Find(page, "#lib");
        cUIValue result;
        int32_t handled = 0;
        engine.InvokeScriptCall(from, "TIS_LPL_OnEmpty", nullptr, 0, result.get(), &handled);
        engine.api()->ElementRelease(from);
    }
    unwatch();
    printf("%-48s %d (goal 0)\n", "UI-engine calls under a store hold", watched);

    rig.Close();
    return sink == 0 ? 1 : 0;
}
