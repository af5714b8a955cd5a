// The page's folder tree end to end (LibraryWindow.h): a folder-tree
// playlist of real folders on disk (testbed/DemoTree: a Japanese and a very
// long folder name among them, two roots) opened, left out and taken in,
// cut by a root, and opened down to the playing item by a user on the
// page's own scripts, with the store, the engine and the playlist's file
// following.
#include "LibraryWindow.h"

#include <fstream>
#include <iterator>

#include "DemoTree.h"
#include "TreeRecords.h"

namespace {

using nlohmann::json;

class TreeWindow : public LibraryWindow {
protected:
    void PrepareLibrary() override {
        std::string error;
        ASSERT_TRUE(tb::AddDemoTree(library_, tree_, error)) << error;
    }
    // Chooses the tree and waits until the engine loaded it and the page
    // shows its roots.
    void ChooseTree() {
        ASSERT_TRUE(Click(Row(tree_.number)));
        ASSERT_TRUE(Until([&] {
            return shared()->currentPlaylist == tree_.number && shared()->playlistLoaded > 0 &&
                   Count("#tree > lf") == static_cast<int>(tree_.roots.size());
        })) << "roots shown: " << Count("#tree > lf");
        ASSERT_EQ(Count("#tree.hidden"), 0);
    }
    // The selector of the node whose name (its title) is the last element
    // of `path`: its tag and id, as the page holds them.
    std::string Node(const std::wstring& path) {
        const std::string name = Utf8(path.substr(path.find_last_of(L'\\') + 1));
        const json r = Probe("for (const n of document.querySelectorAll('#tree lf, #tree li'))"
                             "  if (n.title === " + json(name).dump() + ")"
                             "    return '#tree ' + n.tagName.toLowerCase() + '[i=\"' + n.getAttribute('i') + '\"]';"
                             "return '';");
        return r.is_string() ? r.get<std::string>() : std::string();
    }
    std::string Open(const std::wstring& folder) {
        const std::string node = Node(folder);
        EXPECT_FALSE(node.empty()) << Utf8(folder);
        EXPECT_TRUE(Click(node + " > .row")) << node;
        EXPECT_EQ(Count(node + ".open"), 1) << node;
        return node;
    }
    // The item list's paths, read under a hold.
    std::vector<std::wstring> ItemPaths() {
        std::vector<std::wstring> out;
        cStore& store = opener_.store();
        storelock::SharedGuard hold(shared());
        int32_t index = shared()->itemList.first;
        for (int32_t n = shared()->itemList.count; index >= 0 && n > 0; --n) {
            StoreItem* it = store.GetItem(index);
            out.push_back(store.GetString(it->text));
            index = it->next;
        }
        return out;
    }
    bool HasItem(const std::wstring& path) {
        const std::vector<std::wstring> items = ItemPaths();
        return std::find(items.begin(), items.end(), path) != items.end();
    }
    // The tree's playlist file holds this path (as a root or a saved state).
    bool FileHolds(const std::wstring& path) {
        std::ifstream in(cLibrary::DefaultPlaylistFilePath(tree_.number).c_str(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string units(reinterpret_cast<const char*>(path.data()), path.size() * sizeof(wchar_t));
        return bytes.find(units) != std::string::npos;
    }
    // The id of the file node of this path; 0 when none.
    int32_t FileNode(const std::wstring& path) {
        cStore& store = opener_.store();
        storelock::SharedGuard hold(shared());
        int32_t index = shared()->treeFileList.first;
        for (int32_t n = shared()->treeFileList.count; index >= 0 && n > 0; --n) {
            StoreItem* it = store.GetItem(index);
            if (path == store.GetString(it->text)) return it->id;
            index = it->next;
        }
        return 0;
    }
    std::string Active() {
        const json r = Probe("const a = document.activeElement; return a && a.title ? a.title : '';");
        return r.is_string() ? r.get<std::string>() : std::string();
    }
    void ExpectNoNativeFault() {
        const json counts = NativeCounts();
        EXPECT_EQ(counts.value("threadViolations", -1), 0) << counts.dump();
        EXPECT_EQ(counts.value("watchedCalls", -1), 0) << counts.dump();
    }

    tb::DemoTree tree_;
};

TEST_F(TreeWindow, OpensTwoLevelsDeepByMouseAndByKeyboard) {
    ChooseTree();
    const std::wstring& root = tree_.roots[0];
    EXPECT_EQ(Attr("#tree > lf:nth-of-type(1)", "title"), Utf8(root.substr(root.find_last_of(L'\\') + 1)));
    EXPECT_EQ(Attr("#tree > lf:nth-of-type(2)", "title"), "More");
    EXPECT_EQ(Count("#tree lf.empty"), 0) << "both roots have children";
    // Nothing below a root is in the page before it is opened.
    EXPECT_EQ(Count("#tree lf lf, #tree li"), 0);

    const std::string top = Open(root);
    EXPECT_EQ(Count(top + " > sub > lf"), 3);
    EXPECT_EQ(Count(top + " > sub > li"), 1);
    EXPECT_EQ(Count(top + " > sub > lf:last-of-type ~ li"), 1) << "sub-folders first, then files";
    const std::string longFolder = Node(tree_.longName);
    ASSERT_FALSE(longFolder.empty());
    EXPECT_EQ(Text(longFolder + " > .row .name"), Utf8(tree_.longName.substr(tree_.longName.find_last_of(L'\\') + 1)));

    const std::string japanese = Open(tree_.japanese);
    EXPECT_EQ(Attr(japanese, "aria-level"), "2");
    EXPECT_EQ(Count(japanese + " > sub > lf"), 1);
    EXPECT_EQ(Count(japanese + " > sub > li"), 2);

    // The folder inside, by keyboard: right opens it, right again goes to
    // its first file, down to the next, left back to the folder, left
    // closes it.
    const std::string kyoto = Node(tree_.kyoto);
    ASSERT_FALSE(kyoto.empty());
    ASSERT_TRUE(Dispatch(kyoto, "keydown", nullptr, nullptr, {{"key", "ArrowRight"}}));
    EXPECT_EQ(Count(kyoto + ".open"), 1);
    EXPECT_EQ(Count(kyoto + " > sub > li"), 2);
    EXPECT_EQ(Attr(kyoto + " > sub > li", "aria-level"), "4");
    ASSERT_TRUE(Dispatch(kyoto, "keydown", nullptr, nullptr, {{"key", "ArrowRight"}}));
    const std::string firstFile = Attr(kyoto + " > sub > li:nth-of-type(1)", "title");
    EXPECT_EQ(Active(), firstFile);
    ASSERT_TRUE(Dispatch(kyoto + " > sub > li:nth-of-type(1)", "keydown", nullptr, nullptr, {{"key", "ArrowDown"}}));
    EXPECT_EQ(Active(), Attr(kyoto + " > sub > li:nth-of-type(2)", "title"));
    ASSERT_TRUE(Dispatch(kyoto + " > sub > li:nth-of-type(2)", "keydown", nullptr, nullptr, {{"key", "ArrowLeft"}}));
    EXPECT_EQ(Active(), Utf8(tree_.kyoto.substr(tree_.kyoto.find_last_of(L'\\') + 1)));
    ASSERT_TRUE(Dispatch(kyoto, "keydown", nullptr, nullptr, {{"key", "ArrowLeft"}}));
    EXPECT_EQ(Count(kyoto + ".open"), 0);
    // Opened again, it is not filled twice.
    ASSERT_TRUE(Dispatch(kyoto, "keydown", nullptr, nullptr, {{"key", "Enter"}}));
    EXPECT_EQ(Count(kyoto + " > sub > li"), 2);
    ExpectNoNativeFault();
}

TEST_F(TreeWindow, LeavingOutAndTakingInFollowTheStoreAndThePlaylistFile) {
    ChooseTree();
    const size_t all = tree_.files.size();
    ASSERT_TRUE(Until([&] { return ItemPaths().size() == all; }));
    Open(tree_.roots[0]);
    const std::string clips = Node(tree_.clips);
    ASSERT_TRUE(Click(clips + " > .row .out"));
    EXPECT_EQ(Count(clips + ".left-out"), 1);
    EXPECT_EQ(Attr(clips + " > .row .out", "aria-pressed"), "true");
    EXPECT_EQ(ItemPaths().size(), all - 2) << "the folder's two clips leave the list the engine plays";
    for (const std::wstring& f : tree_.files)
        if (f.compare(0, tree_.clips.size() + 1, tree_.clips + L"\\") == 0) EXPECT_FALSE(HasItem(f)) << Utf8(f);
    // The engine's round saves the playlist with the folder's state in it.
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0 && FileHolds(tree_.clips); }));

    // Space on the folder takes it in again; its state goes from the file.
    ASSERT_TRUE(Dispatch(clips, "keydown", nullptr, nullptr, {{"key", " "}}));
    EXPECT_EQ(Count(clips + ".left-out"), 0);
    EXPECT_EQ(ItemPaths().size(), all);
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0 && !FileHolds(tree_.clips); }));

    // One file of a folder two levels down.
    Open(tree_.japanese);
    Open(tree_.kyoto);
    const std::wstring clip = tree_.kyoto + L"\\\u96E8\u306E\u65E5.mp4";
    const std::string file = Node(clip);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(Click(file + " > .row .out"));
    EXPECT_EQ(Count(file + ".left-out"), 1);
    EXPECT_FALSE(HasItem(clip));
    EXPECT_EQ(ItemPaths().size(), all - 1);
    ASSERT_TRUE(Until([&] { return shared()->playlistDirty == 0 && FileHolds(clip); }));
    ExpectNoNativeFault();
}

TEST_F(TreeWindow, RemovingARootAsksFirstThenTheTreeIsScannedWithoutIt) {
    ChooseTree();
    const std::string more = Node(tree_.roots[1]);
    ASSERT_FALSE(more.empty());
    ASSERT_TRUE(Click(more + " > .row .remove"));
    EXPECT_EQ(Count("#confirm.hidden"), 0) << "a confirmation shows";
    EXPECT_NE(Text("#confirm-text").find("More"), std::string::npos) << Text("#confirm-text");
    ASSERT_TRUE(Click("#confirm-no"));
    EXPECT_EQ(shared()->rootFolderList.count, 2) << "nothing is removed before the answer";
    EXPECT_EQ(Count("#tree > lf"), 2);

    ASSERT_TRUE(Click(more + " > .row .remove"));
    ASSERT_TRUE(Click("#confirm-yes"));
    EXPECT_EQ(Count("#confirm.hidden"), 1);
    ASSERT_TRUE(Until([&] { return shared()->rootFolderList.count == 1 && ItemPaths().size() == tree_.files.size() - 2; }));
    for (const std::wstring& p : ItemPaths()) EXPECT_EQ(p.compare(0, tree_.roots[0].size(), tree_.roots[0]), 0) << Utf8(p);
    // The engine takes the new list and frees the change lock; the page
    // shows the tree it reloaded.
    ASSERT_TRUE(Until([&] { return shared()->changeLock == 0 && Count("#tree > lf") == 1; }));
    EXPECT_EQ(Attr("#tree > lf", "r"), "1");
    EXPECT_FALSE(FileHolds(tree_.roots[1])) << "the file was written without the root";
    EXPECT_TRUE(FileHolds(tree_.roots[0]));
    ExpectNoNativeFault();
}

class PlayingTreeWindow : public TreeWindow {
protected:
    PlayingTreeWindow() { players_ = true; }
};

TEST_F(PlayingTreeWindow, ShowsThePlayingItemInItsOpenedFolders) {
    ChooseTree();
    // A click plays a picture two folders down; the change lock then keeps
    // the engine on it while the page looks.
    const int32_t playing = FileNode(tree_.kyoto + L"\\\u6E05\u6C34\u5BFA.png");
    ASSERT_GT(playing, 0);
    ASSERT_TRUE(Until([&] { return shared()->playerStatus == 2; })) << "an item plays";
    Open(tree_.roots[0]);
    Open(tree_.japanese);
    Open(tree_.kyoto);
    ASSERT_TRUE(Click(Node(tree_.kyoto + L"\\\u6E05\u6C34\u5BFA.png") + " > .row"));
    ASSERT_TRUE(Until([&] { return shared()->currentItemId == playing; }));
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared()->changeLock), 1);
    // Closed again below the first level; the button opens the rest.
    ASSERT_TRUE(Click(Node(tree_.japanese) + " > .row"));
    ASSERT_EQ(Count(Node(tree_.japanese) + ".open"), 0);
    ASSERT_TRUE(Click("#tree-expand"));
    ASSERT_EQ(Count("#tree li.playing"), 1);
    EXPECT_EQ(Attr("#tree li.playing", "i"), std::to_string(playing));
    EXPECT_EQ(Active(), Attr("#tree li.playing", "title")) << "the playing item has the keyboard";
    const json path = Probe(
        "const out = []; let n = document.querySelector('#tree li.playing');"
        "for (n = n.parentElement; n && n.id !== 'tree'; n = n.parentElement)"
        "  if (n.tagName.toLowerCase() === 'lf') out.push(n.classList.contains('open') && n.classList.contains('on-path'));"
        "return JSON.stringify(out);");
    ASSERT_TRUE(path.is_string());
    const json folders = json::parse(path.get<std::string>());
    ASSERT_GE(folders.size(), 2u) << "the playing item lies two folders deep or more";
    for (const json& f : folders) EXPECT_TRUE(f.get<bool>()) << path.dump();
    EXPECT_EQ(Count("#tree li.on-path"), 1);

    // The picture of the tree as a user left it.
    const json document = Request({{"op", "serialize"}});
    ASSERT_TRUE(document.is_string());
    const std::string html = document.get<std::string>();
    EXPECT_NE(html.find(Utf8(L"\u4EAC\u90FD")), std::string::npos);
    ASSERT_TRUE(SaveDocument(html, L"ORVN_LIVE_TREE_DOCUMENT", L"library-live-tree.html"));

    // The engine moves on: the page's mark follows, the opened path is
    // forgotten.
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared()->changeLock), 0);
    ASSERT_TRUE(Until([&] { return shared()->currentItemId != playing; }));
    ASSERT_TRUE(Until([&] { return Count("#tree li[i=\"" + std::to_string(playing) + "\"].playing") == 0; }));
    EXPECT_EQ(Count("#tree .on-path"), 0);
    ExpectNoNativeFault();
}

}  // namespace
