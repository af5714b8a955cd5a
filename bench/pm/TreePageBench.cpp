// The page's folder tree over the stand-in UI engine in this process, in a
// tree of 100,000 files in the store: opening a folder of 10,000 files (its
// level filled into the page, then every file's name and flags asked as the
// page asks them) against one walk of the file-node list plus 10,000 bare
// inserts into the stand-in's document; and leaving a file out and in again
// ("TIS_TreeRS", which rebuilds the item list) with 1,000 saved states
// against the same with none. And how many UI-engine calls the manager
// made while this process held the store lock (none may).
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "BenchTimer.h"
#include "EngineMessages.h"
#include "MediaKind.h"
#include "PmBenchRig.h"
#include "StoreLock.h"
#include "TreeRecords.h"
#include "cFolderTree.h"

namespace {

// Builds the tree's records as a scan leaves them.
class TreeMaker {
public:
    TreeMaker(cStore& store, EngineSharedBlock* shared) : store_(store), shared_(shared) {}

    int32_t Folder(const std::wstring& path, int32_t parent, int32_t* id) {
        int32_t index = -1;
        StoreItem* node = store_.AllocItem(&index);
        node->id = *id = ++shared_->lastEntryId;
        node->text = store_.AddString(path.c_str());
        tree::ParentOf(node) = parent;
        tree::ChildrenOf(node) = store::kNone;
        node->item.flags43 = tree::kFolderMark;
        store_.ListAppend(&shared_->treeNodeList, node, index);
        if (parent >= 0) Child(parent, node->id, true);
        return index;
    }
    int32_t File(const std::wstring& path, int32_t parent) {
        int32_t index = -1;
        StoreItem* file = store_.AllocItem(&index);
        file->id = ++shared_->lastItemId;
        file->text = store_.AddString(path.c_str());
        file->text2 = store::kNone;
        file->item.mediaKind[0] = SRC_FILE;
        file->item.mediaKind[1] = MEDIA_VIDEO;
        store_.ListAppend(&shared_->treeFileList, file, index);
        Child(parent, file->id, false);
        return file->id;
    }

private:
    void Child(int32_t parent, int32_t id, bool folder) {
        StoreItem* p = store_.GetItem(parent);
        if (tree::ChildrenOf(p) < 0) {
            int32_t link = -1;
            store_.AllocLink(&link);
            tree::ChildrenOf(store_.GetItem(parent)) = link;
        }
        int32_t index = -1;
        StoreItem* child = store_.AllocItem(&index);
        child->id = id;
        child->text = store::kNone;
        child->text2 = store::kNone;
        child->item.flags43 = folder ? tree::kFolderMark : 0;
        store_.ListAppend(store_.GetLink(tree::ChildrenOf(store_.GetItem(parent))), child, index);
    }

    cStore& store_;
    EngineSharedBlock* shared_;
};

std::wstring Numbered(const wchar_t* format, int n) {
    wchar_t text[96];
    swprintf(text, 96, format, n);
    return text;
}

}  // namespace

int wmain() {
    bench::PmRig rig;
    if (!rig.Open(L"orvn-bench-tree")) return 1;
    cStore& store = rig.store;
    EngineSharedBlock* shared = rig.shared;

    // The tree: a root with a folder of 10,000 files ("Big") and 90 folders
    // of 10 sub-folders of 100 files each; 100,000 files in all.
    const std::wstring root = L"C:\\tree";
    int32_t bigId = 0;
    std::vector<int32_t> bigFiles, subFolders;
    std::vector<std::wstring> subPaths, filePaths;
    {
        storelock::ExclusiveGuard hold(shared);
        cStoreCore::Batch batch(store);
        shared->currentPlaylist = 1;
        shared->playlistHeader.type = PLT_TREE;
        shared->playlistLoaded = 1;
        TreeMaker make(store, shared);
        int32_t rootId = 0;
        const int32_t rootIndex = make.Folder(root, store::kNone, &rootId);
        int32_t rootRecord = -1;
        StoreItem* r = store.AllocItem(&rootRecord);
        r->id = rootId;
        r->text = store.AddString(root.c_str());
        r->text2 = store::kNone;
        r->item.parentEntry = store::kNone;
        r->item.flags43 = tree::kFolderMark;
        store.ListAppend(&shared->rootFolderList, r, rootRecord);
        const int32_t big = make.Folder(root + L"\\Big", rootIndex, &bigId);
        for (int i = 0; i < 10000; ++i) bigFiles.push_back(make.File(Numbered(L"C:\\tree\\Big\\clip-%05d.mp4", i), big));
        for (int f = 0; f < 90; ++f) {
            int32_t id = 0;
            const std::wstring folder = Numbered(L"C:\\tree\\Folder %02d", f);
            const int32_t at = make.Folder(folder, rootIndex, &id);
            for (int s = 0; s < 10; ++s) {
                const std::wstring sub = folder + Numbered(L"\\Sub %d", s);
                const int32_t subAt = make.Folder(sub, at, &id);
                subFolders.push_back(id);
                subPaths.push_back(sub);
                for (int k = 0; k < 100; ++k) {
                    filePaths.push_back(sub + Numbered(L"\\file-%03d.mp4", k));
                    make.File(filePaths.back(), subAt);
                }
            }
        }
        cFolderTree(store, StopSignal()).BuildItemList();
    }
    printf("%-48s %d files, %d folders, %d items\n", "tree", shared->treeFileList.count, shared->treeNodeList.count,
           shared->itemList.count);
    if (!rig.StartManager()) return 1;
    const UIEngineApi* api = rig.engine.api();

    // The page's place for Big's level: a fresh "sub" in its folder element
    // for every round (the page makes it; the native side fills it).
    UIElement tree = rig.engine.Find(rig.page, "ul.tree");
    UIElement bigElement = nullptr, sub = nullptr;
    api->CreateElement("lf", nullptr, &bigElement);
    api->SetAttribute(bigElement, "i", std::to_wstring(bigId).c_str());
    api->InsertElement(bigElement, tree, kUIAppend);
    auto freshSub = [&] {
        if (sub) {
            api->DetachElement(sub);
            api->ElementRelease(sub);
        }
        api->CreateElement("sub", nullptr, &sub);
        api->InsertElement(sub, bigElement, kUIAppend);
    };
    size_t sink = 0;
    const auto best = &bench::PmRig::Best;
    // A load before each round: the page's tree is begun anew, the manager's
    // index of nodes made anew from the roots.
    auto load = [&] {
        rig.pm->OnWindowMessage(MSG_UI_PLAYLIST_LOADED, 0, 0);
        rig.engine.ClearCalls(rig.page);
        freshSub();
    };
    rig.Watch();
    const double open = best(10000, load, [&] {
        UIValue id = uivalue::Int(bigId);
        cUIValue filled(rig.Invoke("TIS_OnFillTreeSubFolder", &id, 1));
        for (int32_t file : bigFiles) {
            UIValue a = uivalue::Int(file);
            cUIValue row(rig.Invoke("TIS_OnGetTreeItem", &a, 1));
            sink += uivalue::TypeOf(row.value());
        }
    });
    rig.Unwatch();
    uint32_t children = 0;
    api->GetChildCount(sub, &children);
    // The floor: the file nodes walked once for their names and kinds, and
    // 10,000 bare elements into the document.
    const double plain = best(10000, freshSub, [&] {
        {
            storelock::SharedGuard hold(shared);
            int32_t index = shared->treeFileList.first;
            for (int32_t n = shared->treeFileList.count; index >= 0 && n > 0; --n) {
                StoreItem* f = store.GetItem(index);
                sink += wcslen(PathFindFileNameW(store.GetString(f->text))) + f->item.mediaKind[1];
                index = f->next;
            }
        }
        for (int i = 0; i < 10000; ++i) {
            UIElement e = nullptr;
            api->CreateElement("li", nullptr, &e);
            api->InsertElement(e, sub, kUIAppend);
            api->ElementRelease(e);
        }
    });
    printf("%-48s %u\n", "elements in the opened folder", children);
    bench::Report("open a folder of 10,000 in a tree of 100,000", open, plain, 3.0);

    // Leaving a file of Big out and in again, with 1,000 saved states (the
    // settings of 900 sub-folders, 100 files left out) and with none.
    auto toggle = [&] {
        for (int m = 0; m < 2; ++m) {
            UIValue args[2] = {uivalue::Int(1), uivalue::Int(bigFiles[5000])};
            cUIValue r(rig.Invoke("TIS_TreeRS", args, 2));
            sink += uivalue::TypeOf(r.value());
        }
    };
    auto nothing = [] {};
    rig.Watch();
    const double none = best(2, nothing, toggle);
    rig.Unwatch();
    {
        storelock::ExclusiveGuard hold(shared);
        cFolderTree states(store, StopSignal());
        uint8_t settings[16] = {1};
        for (const std::wstring& p : subPaths) states.AddState(p.c_str(), static_cast<int>(p.size()), settings);
        const uint8_t out[16] = {0, 0, 0x80};
        for (int i = 0; i < 100; ++i) {
            const std::wstring& p = filePaths[static_cast<size_t>(i) * 900];
            states.AddState(p.c_str(), static_cast<int>(p.size()), out);
        }
    }
    rig.Watch();
    const double many = best(2, nothing, toggle);
    rig.Unwatch();
    printf("%-48s %d saved states, %d items\n", "after the toggles", shared->folderStateList.count,
           shared->itemList.count);
    bench::Report("leave out and in with 1,000 saved states / none", many, none, 2.0);
    printf("%-48s %d (goal 0)\n", "UI-engine calls under a store hold", rig.watched);

    if (sub) api->ElementRelease(sub);
    api->ElementRelease(bigElement);
    api->ElementRelease(tree);
    rig.Close();
    return sink == 0 ? 1 : 0;
}
