// The folder tree of the page as the playlist manager answers it, over the
// in-memory stand-in engine and a real folder tree on disk that the engine's
// side scans: the roots after a load, one level of a folder, a node's name
// and flags, leaving a node out and in, removing a root, opening the tree to
// the playing item, a node's menu target, and the index of nodes by id.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>

#include "FailingAllocation.h"
#include "Handles.h"
#include "MenuStream.h"
#include "PmFixture.h"
#include "SavedStates.h"
#include "SharedOpener.h"
#include "TestSupport.h"
#include "TreeRecords.h"
#include "cFolderTree.h"

namespace {

using pmtest::PM;
using pmtest::PumpUntil;

// Another process that takes the store's write lock once the test lets it
// go, says so, and keeps it until told to release it.
TS_CHILD(tree_write_holder) {
    tb::SharedOpener store;
    if (!store.Open(args.at(0), 0)) return 2;
    UniqueHandle held(OpenEventW(EVENT_MODIFY_STATE, FALSE, args.at(3).c_str()));
    UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, args.at(4).c_str()));
    if (!held || !release) return 3;
    if (!ts::WaitAtStartLine(args.at(1), args.at(2))) return 4;
    storelock::LockExclusive(store.shared());
    SetEvent(held.get());
    const DWORD waited = WaitForSingleObject(release.get(), 120000);
    storelock::UnlockExclusive(store.shared());
    return waited == WAIT_OBJECT_0 ? 0 : 5;
}

class PmTreePage : public PM {
protected:
    // On disk, below the test's folder:
    //   Tree\z.jpg  Tree\A\{a.mp4, b.mp4, anim.gif, song.mp3}  Tree\A\S\c.mp4
    //   Tree\Ab\d.mp4 (a name that begins as A's)  Tree\Empty\ (nothing: pruned)
    //   EmptyRoot\notes.txt (no media: pruned)  Missing (not there)
    void SetUp() override {
        PM::SetUp();
        tree_ = dir_.File(L"Tree");
        for (const wchar_t* folder : {L"Tree", L"Tree\\A", L"Tree\\A\\S", L"Tree\\Ab", L"Tree\\Empty", L"EmptyRoot"})
            CreateDirectoryW(dir_.File(folder).c_str(), nullptr);
        for (const wchar_t* file : {L"Tree\\z.jpg", L"Tree\\A\\a.mp4", L"Tree\\A\\b.mp4", L"Tree\\A\\anim.gif",
                                    L"Tree\\A\\song.mp3", L"Tree\\A\\S\\c.mp4", L"Tree\\Ab\\d.mp4",
                                    L"EmptyRoot\\notes.txt"})
            std::ofstream(dir_.File(file).c_str(), std::ios::binary) << "x";
    }
    // The folder tree playlist current, scanned as the engine's load does.
    void LoadTree(const std::vector<std::wstring>& roots = {}) {
        playlist_ = AddPlaylist(L"T", PLT_TREE);
        storelock::ExclusiveGuard hold(shared_);
        shared_->currentPlaylist = playlist_;
        shared_->playlistHeader.type = PLT_TREE;
        shared_->playlistLoaded = 1;
        shared_->treeKindMask = 7;
        cFolderTree tree(engineStore_, StopSignal());
        for (const std::wstring& r : roots.empty() ? std::vector<std::wstring>{tree_} : roots)
            ASSERT_TRUE(tree.AddRoot(r.c_str(), static_cast<int>(r.size())));
        ASSERT_EQ(engineLib_.RebuildFolderTree(), res::kOk);
    }
    void Start() {
        StartManager();
        TakeAll(MSG_ENG_SELECT_PLAYLIST);
        engine_.ClearCalls(pageWindow_);
    }
    // The node of this path (below the test's folder) in the folder or file
    // list; 0 when none.
    int32_t Id(const wchar_t* relative, bool folder) {
        const std::wstring path = dir_.File(relative);
        storelock::SharedGuard hold(shared_);
        const StoreList& list = folder ? shared_->treeNodeList : shared_->treeFileList;
        int32_t index = list.first;
        for (int32_t n = list.count; index >= 0 && n > 0; --n) {
            StoreItem* r = engineStore_.GetItem(index);
            if (path == engineStore_.GetString(r->text)) return r->id;
            index = r->next;
        }
        return 0;
    }
    int32_t Folder(const wchar_t* relative) { return Id(relative, true); }
    int32_t File(const wchar_t* relative) { return Id(relative, false); }
    std::string Ask(const char* name, int32_t id) { return Call(name, {uivalue::Int(id)}); }
    std::string Toggle(int mode, int32_t id) { return Call("TIS_TreeRS", {uivalue::Int(mode), uivalue::Int(id)}); }
    // The file names of the item list, in order.
    std::vector<std::wstring> Items() {
        std::vector<std::wstring> out;
        storelock::SharedGuard hold(shared_);
        int32_t index = shared_->itemList.first;
        for (int32_t n = shared_->itemList.count; index >= 0 && n > 0; --n) {
            StoreItem* it = engineStore_.GetItem(index);
            const std::wstring p = engineStore_.GetString(it->text);
            out.push_back(p.substr(p.find_last_of(L'\\') + 1));
            index = it->next;
        }
        return out;
    }
    // The page element `selector` matches, as markup; "(none)" when none.
    std::string Markup(const char* selector) {
        UIElement e = engine_.Find(pageWindow_, selector);
        if (!e) return "(none)";
        const std::string text = engine_.RenderElement(e);
        api_->ElementRelease(e);
        return text;
    }
    // The page's own part of a folder element: the "sub" its children go in.
    void AddSub(int32_t folder) {
        const std::string selector = "lf[i=" + std::to_string(folder) + "]";
        UIElement lf = engine_.Find(pageWindow_, selector.c_str());
        ASSERT_NE(lf, nullptr) << selector;
        UIElement sub = nullptr;
        ASSERT_EQ(api_->CreateElement("sub", nullptr, &sub), kUIOk);
        ASSERT_EQ(api_->InsertElement(sub, lf, kUIAppend), kUIOk);
        api_->ElementRelease(sub);
        api_->ElementRelease(lf);
    }
    // An element the test inserts as the page would: a folder under `parent`.
    void AddFolderElement(const char* parent, int32_t id) {
        UIElement p = engine_.Find(pageWindow_, parent);
        ASSERT_NE(p, nullptr);
        UIElement lf = nullptr;
        api_->CreateElement("lf", nullptr, &lf);
        api_->SetAttribute(lf, "i", std::to_wstring(id).c_str());
        api_->InsertElement(lf, p, kUIAppend);
        api_->ElementRelease(lf);
        api_->ElementRelease(p);
    }
    int Logged(int code) { return static_cast<int>(Records(pm::kLogSource, code).size()); }
    // The saved state of this path, or null.
    const uint8_t* Saved(const std::wstring& path) {
        StoreItem* s = savedstates::Find(engineStore_, path.c_str(), static_cast<int32_t>(path.size()));
        return s ? tree::SavedState(s) : nullptr;
    }

    std::wstring tree_;
    int32_t playlist_ = 0;
};

std::string Row(const std::string& name, int flags) { return "[\"" + name + "\"," + std::to_string(flags) + "]"; }

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

TEST_F(PmTreePage, AfterALoadTheRootsBecomeTheTreesElements) {
    LoadTree({tree_, dir_.File(L"Missing"), dir_.File(L"EmptyRoot")});
    shared_->currentItemId = File(L"Tree\\A\\a.mp4");
    shared_->viewState.pageValue2 = 22;  // the first view value
    shared_->viewState.pageValue1 = 11;  // the second
    StartManager();
    const int32_t root = Folder(L"Tree"), missing = Folder(L"Missing");
    ASSERT_GT(root, 0);
    ASSERT_GT(missing, 0);
    EXPECT_EQ(Folder(L"EmptyRoot"), 0) << "pruned by the scan";
    const std::string current = std::to_string(shared_->currentItemId);
    const std::vector<std::string> calls = PageCalls();
    const auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    ASSERT_LT(at("nc_TreeBegin(" + current + ")"), static_cast<long>(calls.size()));
    EXPECT_EQ(at("nc_TreeView(22,11)"), at("nc_TreeBegin(" + current + ")") + 1);
    EXPECT_TRUE(CallsOf(page::kListView).empty()) << "a tree has no list view";
    // The pruned root has no node, so no element; the missing one keeps its
    // childless node and shows it.
    EXPECT_EQ(Markup("ul.tree"), "<ul id=\"tree\" class=\"tree hidden\"><lf i=\"" + std::to_string(root) +
                                     "\" r=\"1\"></lf><lf i=\"" + std::to_string(missing) + "\" r=\"1\"></lf></ul>");
    struct Case {
        int32_t id;
        int32_t state;
    } const cases[] = {{root, 0}, {missing, kUIStateEmpty}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        UIElement e = engine_.Find(pageWindow_, ("lf[i=" + std::to_string(c.id) + "]").c_str());
        ASSERT_NE(e, nullptr);
        int32_t redraws = -1;
        EXPECT_EQ(engine_.ElementState(e, &redraws), c.state);
        EXPECT_EQ(redraws, 0) << "no repaint asked";
        api_->ElementRelease(e);
    }
    EXPECT_EQ(engine_.WatchedCalls(), 0);
}

TEST_F(PmTreePage, AFolderLevelPutsItsSubFoldersFirstAndLooksItsPlaceUpOnce) {
    LoadTree({tree_, dir_.File(L"Missing")});
    Start();
    const int32_t root = Folder(L"Tree"), a = Folder(L"Tree\\A"), s = Folder(L"Tree\\A\\S");
    // The child list of A as the store could hold it, folders and files
    // mixed: S second.
    {
        storelock::ExclusiveGuard hold(shared_);
        int32_t index = -1;
        StoreItem* node = engineStore_.ListFind(&shared_->treeNodeList, a, &index);
        StoreLink* children = engineStore_.GetLink(tree::ChildrenOf(node));
        const int last = children->count - 1;
        StoreItem* child = engineStore_.ListAt(children, last, &index);
        ASSERT_EQ(child->id, s);
        const int32_t moved = engineStore_.ListRemoveAt(children, last);
        engineStore_.ListInsertAt(children, 1, engineStore_.GetItem(moved), moved);
    }
    AddSub(root);
    int before = engine_.SelectCount();
    EXPECT_EQ(Ask("TIS_OnFillTreeSubFolder", root), "undefined");
    const int rootSelects = engine_.SelectCount() - before;
    const std::string r = std::to_string(root);
    EXPECT_EQ(Markup(("lf[i=" + r + "]").c_str()),
              "<lf i=\"" + r + "\" r=\"1\"><sub><lf i=\"" + std::to_string(a) + "\"></lf><lf i=\"" +
                  std::to_string(Folder(L"Tree\\Ab")) + "\"></lf><li i=\"" + std::to_string(File(L"Tree\\z.jpg")) +
                  "\"></li></sub></lf>");
    AddSub(a);
    before = engine_.SelectCount();
    Ask("TIS_OnFillTreeSubFolder", a);
    EXPECT_EQ(engine_.SelectCount() - before, rootSelects) << "one look-up for a level of 5 as for one of 3";
    std::string expected = "<sub><lf i=\"" + std::to_string(s) + "\"></lf>";
    for (const wchar_t* f : {L"Tree\\A\\a.mp4", L"Tree\\A\\anim.gif", L"Tree\\A\\b.mp4", L"Tree\\A\\song.mp3"})
        expected += "<li i=\"" + std::to_string(File(f)) + "\"></li>";
    EXPECT_EQ(Markup(("lf[i=" + std::to_string(a) + "] sub").c_str()), expected + "</sub>");
    EXPECT_EQ(Logged(223), 2);

    // Nothing goes in for a folder without children, an id no folder has,
    // or a folder whose element has no place for them (Ab has no sub).
    const int32_t missing = Folder(L"Missing"), ab = Folder(L"Tree\\Ab");
    AddSub(missing);
    AddFolderElement("ul.tree", 4242);
    AddSub(4242);
    const std::string abBefore = Markup(("lf[i=" + std::to_string(ab) + "]").c_str());
    for (int32_t id : {missing, 4242, ab}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Ask("TIS_OnFillTreeSubFolder", id), "undefined");
    }
    EXPECT_EQ(Markup(("lf[i=" + std::to_string(missing) + "] sub").c_str()), "<sub></sub>");
    EXPECT_EQ(Markup("lf[i=4242]"), "<lf i=\"4242\"><sub></sub></lf>");
    EXPECT_EQ(Markup(("lf[i=" + std::to_string(ab) + "]").c_str()), abBefore);
    EXPECT_EQ(engine_.WatchedCalls(), 0);
}

TEST_F(PmTreePage, ANodeRowGivesItsNameAndFlags) {
    LoadTree();
    shared_->currentItemId = File(L"Tree\\A\\b.mp4");
    Start();
    struct Case {
        const char* call;
        std::vector<UIValue> args;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"TIS_OnGetTreeFolder", {uivalue::Int(Folder(L"Tree"))}, Row("Tree", 0)},
        {"TIS_OnGetTreeFolder", {uivalue::Int(Folder(L"Tree\\A\\S"))}, Row("S", 0)},
        {"TIS_OnGetTreeFolder", {uivalue::Text(L"one")}, Row("Tree", 0)},  // no integer: 1, the first root
        {"TIS_OnGetTreeFolder", {uivalue::Int(9999)}, "undefined"},
        {"TIS_OnGetTreeItem", {uivalue::Int(File(L"Tree\\A\\a.mp4"))}, Row("a.mp4", 1)},
        {"TIS_OnGetTreeItem", {uivalue::Int(File(L"Tree\\A\\b.mp4"))}, Row("b.mp4", 1 + 32)},
        {"TIS_OnGetTreeItem", {uivalue::Int(File(L"Tree\\z.jpg"))}, Row("z.jpg", 2)},
        {"TIS_OnGetTreeItem", {uivalue::Int(File(L"Tree\\A\\anim.gif"))}, Row("anim.gif", 2)},
        {"TIS_OnGetTreeItem", {uivalue::Int(File(L"Tree\\A\\song.mp3"))}, Row("song.mp3", 3)},
        {"TIS_OnGetTreeItem", {uivalue::Int(9999)}, "undefined"},
        {"TIS_OnGetTreeItem", {uivalue::Int(0)}, "undefined"},
    };
    ASSERT_EQ(Folder(L"Tree"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(Call(c.call, c.args), c.answer);
    }
    EXPECT_EQ(Logged(222), 4);
    EXPECT_EQ(Logged(221), 7);
    EXPECT_EQ(engine_.WatchedCalls(), 0);
}

TEST_F(PmTreePage, AFileLeftOutAndTakenInAgainLeavesNoSavedState) {
    LoadTree();
    Start();
    const int32_t b = File(L"Tree\\A\\b.mp4");
    const std::wstring path = dir_.File(L"Tree\\A\\b.mp4");
    const std::vector<std::wstring> all = Items();
    ASSERT_EQ(all.size(), 7u);
    shared_->shuffleValid = 1;
    shared_->playlistDirty = 0;
    EXPECT_EQ(Toggle(1, b), "true");
    std::vector<std::wstring> without = all;
    without.erase(std::find(without.begin(), without.end(), L"b.mp4"));
    EXPECT_EQ(Items(), without);
    ASSERT_NE(Saved(path), nullptr);
    EXPECT_EQ(Saved(path)[2] & 0x80, 0x80);
    EXPECT_EQ(shared_->shuffleValid, 0);
    EXPECT_EQ(shared_->playlistDirty, 1);
    EXPECT_EQ(Ask("TIS_OnGetTreeItem", b), Row("b.mp4", 1 + 128));
    EXPECT_EQ(Toggle(1, b), "false");
    EXPECT_EQ(Items(), all);
    EXPECT_EQ(Saved(path), nullptr) << "all its bytes are zero again";
    for (int code : {224, 225}) EXPECT_EQ(Logged(code), 2) << code;
    for (int code : {229, 230}) EXPECT_EQ(Logged(code), 1) << code;
    // An id no node has changes nothing and answers false.
    EXPECT_EQ(Toggle(1, 9999), "false");
    EXPECT_EQ(Toggle(0, 9999), "false");
    EXPECT_EQ(Toggle(7, b), "false");
    EXPECT_EQ(Items(), all);
}

TEST_F(PmTreePage, AFolderLeftOutTakesEveryFileBelowItButNotANeighbourOfALikeName) {
    LoadTree();
    Start();
    const int32_t a = Folder(L"Tree\\A");
    EXPECT_EQ(Toggle(0, a), "true");
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"d.mp4", L"z.jpg"}));
    EXPECT_EQ(Ask("TIS_OnGetTreeFolder", a), Row("A", 128));
    ASSERT_NE(Saved(dir_.File(L"Tree\\A")), nullptr);
    // A sub-folder left out below a folder whose saved state is not a
    // left-out one: its files go too.
    EXPECT_EQ(Toggle(0, a), "false");
    {
        storelock::ExclusiveGuard hold(shared_);
        const std::wstring folder = dir_.File(L"Tree\\A");
        const uint8_t settings[16] = {2};  // a mode of its own for the folder's items
        ASSERT_TRUE(cFolderTree(engineStore_, StopSignal()).AddState(folder.c_str(), static_cast<int>(folder.size()), settings));
    }
    EXPECT_EQ(Toggle(0, Folder(L"Tree\\A\\S")), "true");
    const std::vector<std::wstring> items = Items();
    EXPECT_EQ(std::count(items.begin(), items.end(), L"c.mp4"), 0);
    EXPECT_EQ(items.size(), 6u);
}

TEST_F(PmTreePage, ToggleOnAnotherKindOfPlaylistChangesNothing) {
    const int32_t a = AddPlaylist(L"A", PLT_ITEMS);
    MakeCurrent(a, PLT_ITEMS, 3);
    Start();
    shared_->playlistDirty = 0;
    EXPECT_EQ(Toggle(1, 1), "false");
    EXPECT_EQ(Toggle(0, 1), "false");
    EXPECT_EQ(Toggle(2, 1), "undefined");
    EXPECT_EQ(shared_->itemList.count, 3) << "the item list is not rebuilt from no tree";
    EXPECT_EQ(shared_->playlistDirty, 0);
    EXPECT_EQ(shared_->changeLock, 0);
    EXPECT_TRUE(TakeAll(MSG_ENG_LIST_CHANGED).empty());
}

TEST_F(PmTreePage, RemovingARootSavesThePlaylistAndRebuildsTheTree) {
    LoadTree({tree_, dir_.File(L"Missing")});
    Start();
    // The rebuild job holds the write lock on the manager's thread while this
    // one pumps: no hazard, so the watch is off while it may run.
    engine_.WatchLockWord(nullptr);
    const int32_t root = Folder(L"Tree");
    EXPECT_EQ(Toggle(2, root), "undefined");
    EXPECT_EQ(shared_->changeLock, 1);
    std::vector<MSG> posted;
    const auto changed = [&] {
        return std::count_if(posted.begin(), posted.end(), [](const MSG& m) { return m.message == MSG_ENG_LIST_CHANGED; });
    };
    ASSERT_TRUE(PumpUntil([&] { return changed() == 1; }, &posted));
    EXPECT_EQ(shared_->rootFolderList.count, 1);
    EXPECT_TRUE(Items().empty()) << "only the missing root is left";
    EXPECT_EQ(Logged(226), 1);
    {
        // The file was written at once, without the removed root.
        storelock::ExclusiveGuard hold(shared_);
        wchar_t file[cLibrary::kPathChars];
        ASSERT_TRUE(engineLib_.GetPlaylistFilePath(file, playlist_));
        ASSERT_EQ(engineLib_.LoadTreePlaylistFile(file), res::kOk);
        EXPECT_EQ(shared_->rootFolderList.count, 1);
        EXPECT_STREQ(engineStore_.GetString(engineStore_.GetItem(shared_->rootFolderList.first)->text),
                     dir_.File(L"Missing").c_str());
    }
    // An id no root carries still saves and rebuilds.
    posted.clear();
    EXPECT_EQ(Toggle(2, 4242), "undefined");
    ASSERT_TRUE(PumpUntil([&] { return changed() == 1; }, &posted));
    EXPECT_EQ(shared_->rootFolderList.count, 1);
}

// The rebuild of a root's removal keeps changeLock until the engine has the
// new list; when it never gets there, nobody else would free it.
TEST_F(PmTreePage, ARootRemovalWhoseRebuildDoesNotRunFreesTheChangeLock) {
    LoadTree();
    Start();
    engine_.WatchLockWord(nullptr);
    // Refused: the playlist is no longer the one the job was made for.
    std::unique_ptr<cPM::Job> job = pm_->MakeJob(pm::MSG_PM_REBUILD_TREE, nullptr, nullptr, nullptr, 7);
    job->playlist += 1;
    job->freesChangeLock = true;
    shared_->changeLock = 1;
    ASSERT_TRUE(pm_->PostJob(std::move(job)));
    std::vector<MSG> posted;
    ASSERT_TRUE(PumpUntil([&] { return shared_->changeLock == 0; }, &posted)) << "a refused rebuild keeps it";
    // Not posted: the manager's thread is gone.
    ASSERT_TRUE(pm_->Stop());
    shared_->changeLock = 0;
    EXPECT_EQ(Toggle(2, Folder(L"Tree")), "undefined");
    EXPECT_EQ(shared_->changeLock, 0);
}

TEST_F(PmTreePage, TheTreeOpensDownToThePlayingItemAndMarksThePath) {
    LoadTree();
    const int32_t c = File(L"Tree\\A\\S\\c.mp4");
    shared_->currentItemId = c;
    Start();
    const int32_t root = Folder(L"Tree"), a = Folder(L"Tree\\A"), s = Folder(L"Tree\\A\\S"), ab = Folder(L"Tree\\Ab");
    EXPECT_EQ(Call("TIS_TreeExpand"), "undefined");
    EXPECT_EQ(CallsOf(page::kExpandFolder),
              (std::vector<std::string>{"nc_ExpandFolder(" + std::to_string(root) + ")",
                                        "nc_ExpandFolder(" + std::to_string(a) + ")",
                                        "nc_ExpandFolder(" + std::to_string(s) + ")"}));
    struct Case {
        const char* call;
        int32_t id;
        std::string answer;
    };
    const Case marked[] = {
        {"TIS_OnGetTreeFolder", root, Row("Tree", 8)},
        {"TIS_OnGetTreeFolder", a, Row("A", 8)},
        {"TIS_OnGetTreeFolder", s, Row("S", 8)},
        {"TIS_OnGetTreeFolder", ab, Row("Ab", 0)},
        {"TIS_OnGetTreeItem", c, Row("c.mp4", 1 + 32 + 8)},
        {"TIS_OnGetTreeItem", File(L"Tree\\A\\a.mp4"), Row("a.mp4", 1)},
    };
    for (const Case& k : marked) EXPECT_EQ(Ask(k.call, k.id), k.answer) << k.id;
    EXPECT_EQ(Logged(291), 1);
    EXPECT_EQ(Logged(292), 1);

    // A playing item that is not in the list opens nothing and keeps the path.
    engine_.ClearCalls(pageWindow_);
    shared_->currentItemId = 9999;
    Call("TIS_TreeExpand");
    EXPECT_TRUE(CallsOf(page::kExpandFolder).empty());
    EXPECT_EQ(Ask("TIS_OnGetTreeFolder", a), Row("A", 8));
    // A new playing item clears the path, and so does a load.
    SendMessageW(ui_->hwnd, MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(File(L"Tree\\A\\a.mp4")), 0);
    EXPECT_EQ(CallsOf(page::kTreeCurrent), (std::vector<std::string>{"nc_TreeCurrent(" +
                                                                     std::to_string(File(L"Tree\\A\\a.mp4")) + ")"}));
    EXPECT_EQ(Ask("TIS_OnGetTreeFolder", a), Row("A", 0));
    shared_->currentItemId = c;
    Call("TIS_TreeExpand");
    ASSERT_EQ(Ask("TIS_OnGetTreeFolder", a), Row("A", 8));
    SendMessageW(ui_->hwnd, MSG_UI_PLAYLIST_LOADED, 0, 0);
    EXPECT_EQ(Ask("TIS_OnGetTreeFolder", a), Row("A", 0));
    EXPECT_EQ(Ask("TIS_OnGetTreeItem", c), Row("c.mp4", 1 + 32));
    EXPECT_EQ(engine_.WatchedCalls(), 0);
}

// Tree calls that run out of memory while they read under the read hold,
// at each of their allocations in turn: each answers, and the store can be
// written again.
TEST_F(PmTreePage, TreeCallsThatRunOutOfMemoryLetGoOfTheStore) {
    LoadTree();
    const int32_t a = Folder(L"Tree\\A"), c = File(L"Tree\\A\\S\\c.mp4");
    shared_->currentItemId = c;
    Start();
    struct Case {
        const char* name;
        std::vector<int32_t> args;
    };
    // The calls that allocate here (a node row's short name does not).
    const Case cases[] = {
        {"TIS_OnFillTreeSubFolder", {a}},
        {"TIS_TreeExpand", {}},
        {"TIS_TreePrepareSelected", {0, a}},
        {"TIS_TreePrepareSelected", {1, c}},
    };
    for (const Case& k : cases) {
        int failed = 0;
        for (long nth = 1; nth <= 60; ++nth) {
            std::vector<UIValue> argv;
            for (int32_t v : k.args) argv.push_back(uivalue::Int(v));
            UIValue result = uivalue::Empty();
            bool answered = false, hit = false;
            {
                ts::FailingAllocation fail(GetCurrentThreadId(), nth);
                answered = pm_->OnScriptCall(nullptr, k.name, static_cast<uint32_t>(argv.size()), argv.data(), &result);
                hit = fail.hit();
            }
            uivalue::Clear(result);
            for (UIValue& v : argv) uivalue::Clear(v);
            EXPECT_TRUE(answered) << k.name << " " << nth;
            ASSERT_TRUE(storelock::TryLockExclusive(shared_)) << k.name << " " << nth;
            storelock::UnlockExclusive(shared_);
            if (!hit) break;
            ++failed;
        }
        EXPECT_GT(failed, 0) << k.name;
    }
}

// The walk of the lists waits for a writer: another process holds the
// write lock until a moment after the call began.
TEST_F(PmTreePage, OpeningToThePlayingItemWaitsForAWriter) {
    LoadTree();
    shared_->currentItemId = File(L"Tree\\A\\S\\c.mp4");
    Start();
    ts::StartLine line(1);
    const std::wstring heldName = ts::UniqueName(L"held"), releaseName = ts::UniqueName(L"release");
    UniqueHandle held(CreateEventW(nullptr, TRUE, FALSE, heldName.c_str()));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    UniqueHandle child(ts::StartChild("tree_write_holder", {instanceName_, line.ready(0), line.go(), heldName, releaseName}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(line.Open({child.get()}));
    ASSERT_EQ(WaitForSingleObject(held.get(), 60000), WAIT_OBJECT_0);
    std::atomic<bool> released{false};
    UniqueHandle releaser(ts::StartThread([&] {
        Sleep(500);
        released = true;
        SetEvent(release.get());
    }));
    Call("TIS_TreeExpand");
    EXPECT_TRUE(released.load()) << "the lists were walked while another process wrote them";
    EXPECT_EQ(CallsOf(page::kExpandFolder).size(), 3u);
    WaitForSingleObject(releaser.get(), 60000);
    ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.get(), &code);
    EXPECT_EQ(code, 0u);
}

TEST_F(PmTreePage, PreparingANodesMenuFillsTheTargetOrLeavesNone) {
    LoadTree();
    Start();
    const int32_t a = Folder(L"Tree\\A");
    {
        storelock::ExclusiveGuard hold(shared_);
        StoreItem* node = engineStore_.ListFind(&shared_->treeNodeList, a, nullptr);
        tree::NodeState(node)[0] = 3;
    }
    struct Case {
        const char* what;
        UIValue kind;
        int32_t id;
        std::wstring text;  // empty: undefined
        int32_t target;
        uint8_t video, image, audio, animation, folder;
    };
    const std::wstring folderText = dir_.File(L"Tree\\A") + L"\\";
    const std::vector<Case> cases = {
        {"a folder", uivalue::Int(0), a, folderText, a, 0, 0, 0, 0, 1},
        {"a video", uivalue::Int(1), File(L"Tree\\A\\a.mp4"), dir_.File(L"Tree\\A\\a.mp4"), File(L"Tree\\A\\a.mp4"), 1, 0, 0, 0, 0},
        {"a picture, kind no integer", uivalue::Text(L"x"), File(L"Tree\\z.jpg"), dir_.File(L"Tree\\z.jpg"), File(L"Tree\\z.jpg"), 0, 1, 0, 0, 0},
        {"a sound", uivalue::Int(5), File(L"Tree\\A\\song.mp3"), dir_.File(L"Tree\\A\\song.mp3"), File(L"Tree\\A\\song.mp3"), 0, 0, 1, 0, 0},
        {"a GIF", uivalue::Int(1), File(L"Tree\\A\\anim.gif"), dir_.File(L"Tree\\A\\anim.gif"), File(L"Tree\\A\\anim.gif"), 0, 0, 0, 1, 0},
        {"no such folder", uivalue::Int(0), 9999, L"", 0, 0, 0, 0, 0, 1},
        {"no such file", uivalue::Int(1), 9999, L"", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A target of the call before, which a miss must not keep.
        pm_->menuTarget().targetId = 77;
        pm_->menuTarget().pendingValues[0] = 5;
        shared_->changeLock = 0;
        const std::string answer = Call("TIS_TreePrepareSelected", {c.kind, uivalue::Int(c.id)});
        const menu::MenuTarget& t = pm_->menuTarget();
        EXPECT_EQ(answer, c.text.empty() ? "undefined" : "\"" + Utf8(c.text) + "\"");
        EXPECT_EQ(t.targetId, c.target);
        EXPECT_EQ(shared_->changeLock, c.target ? 1 : 0);
        EXPECT_EQ(t.multi, 0);
        EXPECT_EQ(t.hasVideo, c.video);
        EXPECT_EQ(t.hasImage, c.image);
        EXPECT_EQ(t.hasAudio, c.audio);
        EXPECT_EQ(t.hasAnimation, c.animation);
        EXPECT_EQ(t.hasWebVideo, 0);
        EXPECT_EQ(t.isFolder, c.folder);
        EXPECT_EQ(t.stateBytes[0], c.target == a ? 3 : 0);
        // A folder's menu changes nothing until chosen; a file's keeps them.
        EXPECT_EQ(t.pendingValues[0], c.folder ? menu::kNotChosen : 5);
    }
    EXPECT_EQ(Logged(227), static_cast<int>(cases.size()));
}

TEST_F(PmTreePage, NodesAreFoundThroughAnIndexThatFollowsTheTree) {
    LoadTree();
    Start();
    const TreeNodeIndex& index = pm_->treeNodeIndex();
    const int builds = index.builds();
    for (const wchar_t* f : {L"Tree\\A\\a.mp4", L"Tree\\A\\b.mp4", L"Tree\\z.jpg"}) Ask("TIS_OnGetTreeItem", File(f));
    Ask("TIS_OnGetTreeFolder", Folder(L"Tree\\A"));
    EXPECT_EQ(index.builds(), builds) << "made once for every question";
    // The engine rebuilds the tree with a file whose name comes after c.mp4
    // (a folder's files take their ids from the greatest name down): the
    // ids move, and the page's next question is answered from the new tree.
    std::ofstream(dir_.File(L"Tree\\A\\S\\x.mp4").c_str(), std::ios::binary) << "x";
    const int32_t old = File(L"Tree\\A\\S\\c.mp4");
    {
        storelock::ExclusiveGuard hold(shared_);
        ASSERT_EQ(engineLib_.RebuildFolderTree(), res::kOk);
    }
    ASSERT_NE(File(L"Tree\\A\\S\\c.mp4"), old);
    EXPECT_EQ(Ask("TIS_OnGetTreeItem", old), Row("x.mp4", 1));
    EXPECT_EQ(index.builds(), builds + 1);
    // A load drops it.
    SendMessageW(ui_->hwnd, MSG_UI_PLAYLIST_LOADED, 0, 0);
    const int afterLoad = index.builds();
    Ask("TIS_OnGetTreeItem", old);
    EXPECT_GE(afterLoad, builds + 2) << "the load's roots were looked up in a new index";
    EXPECT_EQ(index.builds(), afterLoad);
}

// ---- the menus of nodes

class PmTreeMenu : public PmTreePage {
protected:
    // Menu `number` of the node prepared last; empty and `array` false when
    // the answer is no array.
    std::vector<mt::Record> Menu(int32_t number, bool* array = nullptr) {
        UIValue arg = uivalue::Int(number), result = uivalue::Empty();
        EXPECT_TRUE(pm_->OnScriptCall(nullptr, "TIS_Menu_Get", 1, &arg, &result));
        std::vector<mt::Token> tokens;
        const bool isArray = mt::ReadArray(result, &tokens);
        uivalue::Clear(arg);
        uivalue::Clear(result);
        if (array) *array = isArray;
        std::string error;
        std::vector<mt::Record> records = mt::Decode(tokens, &error);
        EXPECT_EQ(error, "");
        return records;
    }
    std::string Prepare(int kind, int32_t id) {
        return Call("TIS_TreePrepareSelected", {uivalue::Int(kind), uivalue::Int(id)});
    }
    void List(int32_t list, int32_t value) {
        Call("TIS_Menu_OnList", {uivalue::Int(list), uivalue::Int(0), uivalue::Int(value), uivalue::Text(L"t")});
    }
    uint8_t* NodeBytes(int32_t id, bool folder) {
        return tree::NodeState(engineStore_.ListFind(folder ? &shared_->treeNodeList : &shared_->treeFileList, id, nullptr));
    }
    static uint32_t PlayTime(const uint8_t* bytes) {
        uint32_t v = 0;
        memcpy(&v, bytes + 8, 4);
        return v;
    }
};

// A folder's menu is built from its own state, whatever item shares its
// number; a choice goes into the node and the saved state of its path.
TEST_F(PmTreeMenu, AFolderNodesMenuIsItsOwnAndItsChoicesAreSavedForItsPath) {
    LoadTree();
    Start();
    const int32_t a = Folder(L"Tree\\A");
    {
        storelock::ExclusiveGuard hold(shared_);
        NodeBytes(a, true)[0] = 2;
        // Every item's record would drop the speed row.
        for (int i = 0; i < shared_->itemList.count; ++i)
            engineStore_.ListAt(&shared_->itemList, i, nullptr)->item.flags43 = 0x02;
    }
    ASSERT_NE(Prepare(0, a), "undefined");
    EXPECT_EQ(mt::Shape(Menu(1)), (std::vector<std::string>{"R38", "R40", "R44"}));
    const std::vector<mt::Record> modes = Menu(38);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].current, 2) << "the folder's own mode";
    TakeAll(MSG_ENG_ITEM_SETTINGS);
    shared_->playlistDirty = 0;
    List(45, 600);
    EXPECT_EQ(PlayTime(NodeBytes(a, true)), 600u);
    const uint8_t* saved = Saved(dir_.File(L"Tree\\A"));
    ASSERT_NE(saved, nullptr) << "a saved folder state for the folder's path";
    EXPECT_EQ(PlayTime(saved), 600u);
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(shared_->playlistDirty, 1);
    EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u);
    // The reset: the state is all zero again and the saved state goes.
    Call("TIS_Menu_OnButton", {uivalue::Int(0)});
    EXPECT_EQ(Saved(dir_.File(L"Tree\\A")), nullptr);
}

// A file node's choice reaches its node, its item and the saved states; a
// node left out of play has its menu too, and stays left out, also when it
// was left out after its menu opened.
TEST_F(PmTreeMenu, AFileNodesChoiceReachesItsItemAndALeftOutNodeStaysOut) {
    LoadTree();
    Start();
    const int32_t f = File(L"Tree\\A\\a.mp4");
    const std::wstring path = dir_.File(L"Tree\\A\\a.mp4");
    ASSERT_NE(Prepare(1, f), "undefined");
    EXPECT_EQ(mt::Shape(Menu(1)), (std::vector<std::string>{"R38", "R40", "M", "B47/50"}));
    TakeAll(MSG_ENG_ITEM_SETTINGS);
    List(41, 150);
    EXPECT_EQ(NodeBytes(f, false)[1], 150);
    EXPECT_EQ(engineLib_.FindItem(f)->item.settings[1], 150) << "the item of the node's id";
    ASSERT_NE(Saved(path), nullptr);
    EXPECT_EQ(Saved(path)[1], 150);
    EXPECT_EQ(TakeAll(MSG_ENG_ITEM_SETTINGS).size(), 1u);

    // Left out while its menu is open: the next choice keeps it out.
    EXPECT_EQ(Toggle(1, f), "true");
    List(39, 3);
    EXPECT_EQ(NodeBytes(f, false)[0] & 7, 3);
    EXPECT_TRUE(NodeBytes(f, false)[2] & 0x80) << "still left out";
    EXPECT_TRUE(Saved(path)[2] & 0x80);
    EXPECT_TRUE(TakeAll(MSG_ENG_ITEM_SETTINGS).empty()) << "a node left out plays nothing to tell";
    // Its menu opened anew (the list has no item for it now), then reset.
    ASSERT_NE(Prepare(1, f), "undefined");
    bool array = false;
    EXPECT_EQ(mt::Shape(Menu(1, &array)).front(), "R38");
    EXPECT_TRUE(array);
    Call("TIS_Menu_OnButton", {uivalue::Int(0)});
    EXPECT_EQ(NodeBytes(f, false)[0], 0);
    EXPECT_EQ(NodeBytes(f, false)[1], 0);
    EXPECT_EQ(NodeBytes(f, false)[2], 0x80) << "the reset keeps it left out";
    ASSERT_NE(Saved(path), nullptr) << "and its saved state with it";
    EXPECT_EQ(Saved(path)[2], 0x80);
    const std::vector<std::wstring> items = Items();
    EXPECT_EQ(std::count(items.begin(), items.end(), L"a.mp4"), 0);
}

}  // namespace
