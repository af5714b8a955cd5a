// The item list of a folder tree of 60,000 files in 3,000 folders with
// 5,000 saved states (half on folders, half on files, none leaving a file
// out, so both builds make the same 60,000 items) beside the same build
// with no states. For scale, the look-up the build used to make: every
// file compared with every state.
#include <windows.h>

#include <cstdio>
#include <string>

#include "BenchTimer.h"
#include "EngineSharedBlock.h"
#include "HeapStore.h"
#include "TreeRecords.h"
#include "cFolderTree.h"

namespace {

constexpr int kFolders = 3000;
constexpr int kFilesPerFolder = 20;
constexpr int kFiles = kFolders * kFilesPerFolder;
constexpr int kStates = 5000;

std::wstring FolderPath(int f) {
    return L"C:\\Users\\Jo\\Videos\\group" + std::to_wstring(f / 100) + L"\\folder" + std::to_wstring(f);
}

std::wstring FilePath(int f, int k) { return FolderPath(f) + L"\\clip_" + std::to_wstring(k) + L".mp4"; }

void AddFileNode(HeapStore& store, int32_t id, const std::wstring& path) {
    int32_t index;
    StoreItem* r = store.AllocItem(&index);
    r->id = id;
    r->text = store.AddString(path.c_str(), path.size());
    r->text2 = store::kNone;
    r->item.mediaKind[0] = 1;
    r->item.mediaKind[1] = 1;
    store.ListAppend(&store.block()->treeFileList, r, index);
}

}  // namespace

int wmain() {
    HeapStore store;
    EngineSharedBlock* shared = store.block();
    cFolderTree tree(store, nullptr);
    int32_t id = 0;
    for (int f = 0; f < kFolders; ++f)
        for (int k = 0; k < kFilesPerFolder; ++k) AddFileNode(store, ++id, FilePath(f, k));

    long items = 0;
    auto build = [&] {
        tree.BuildItemList();
        items = shared->itemList.count;
    };
    const double none = bench::BestNsPerOp(3, kFiles, build);
    const long itemsWithout = items;

    // Settings only (byte 0), so every file stays an item: a folder state on
    // every other folder, a file state on one file of each of 2,500 folders.
    const uint8_t settings[16] = {3, 1};
    for (int s = 0; s < kStates / 2; ++s) {
        const std::wstring folder = FolderPath(s * 2 % kFolders);
        tree.AddState(folder.c_str(), static_cast<int>(folder.size()), settings);
        const std::wstring file = FilePath((s * 2 + 1) % kFolders, s % kFilesPerFolder);
        tree.AddState(file.c_str(), static_cast<int>(file.size()), settings);
    }
    const double states = bench::BestNsPerOp(3, kFiles, build);
    const long itemsWith = items;

    // What each file used to cost on top: a walk of every state.
    long covered = 0;
    const double linear = bench::BestNsPerOp(1, kFiles, [&] {
        for (int32_t i = shared->treeFileList.first; i >= 0;) {
            const StoreItem* file = store.GetItem(i);
            covered += tree.FindFolderState(store.GetString(file->text)) != nullptr;
            i = file->next;
        }
    });

    printf("folder states: %d files, %d states; %ld items without, %ld with, %ld files under a folder state\n", kFiles,
           shared->folderStateList.count, itemsWithout, itemsWith, covered);
    bench::Report("item list with 5,000 states (per file)", states, none, 2.0);
    printf("%-48s %10.1f ns  (every state walked for each file, for scale)\n", "one linear look-up (per file)", linear);
    return itemsWith == itemsWithout && itemsWith == kFiles ? 0 : 1;
}
