#include "TreeFixture.h"

#include "EngineSharedBlock.h"
#include "FailingAllocation.h"
#include "FolderLinks.h"
#include "GoldenBytes.h"
#include "MediaKind.h"
#include "TreeRecords.h"

namespace {

using lt::TreeTest;
using Paths = std::vector<std::wstring>;

TEST_F(TreeTest, ItemsComeDepthFirstEachFolderItsSubFoldersFirst) {
    Make({L"z.jpg", L"A\\b.mp4", L"A\\a.mp4", L"A\\S\\c.mp4"});
    WriteTree({root_});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(Items(), (Paths{L"T\\A\\S\\c.mp4", L"T\\A\\a.mp4", L"T\\A\\b.mp4", L"T\\z.jpg"}));
    EXPECT_EQ(Folders(), (Paths{L"T", L"T\\A", L"T\\A\\S"}));
    EXPECT_EQ(shared()->progressPending, 2) << "folders found below the root";
    EXPECT_EQ(shared()->progressCount, 4);
    EXPECT_EQ(shared()->lastEntryId, 3);
    EXPECT_EQ(shared()->lastItemId, 4);
    for (int code : {262, 263, 274, 276, 275}) EXPECT_TRUE(Logged(code)) << code;

    // Each folder's children: its files in ascending order, then its
    // sub-folders; node ids and item ids as the scan handed them out.
    const StoreItem* top = store_.GetItem(shared()->treeNodeList.first);
    ASSERT_GE(top->item.parentEntry, 0);
    const StoreLink* children = store_.GetLink(top->item.parentEntry);
    ASSERT_EQ(children->count, 2);
    const StoreItem* first = store_.GetItem(children->first);
    const StoreItem* second = store_.GetItem(first->next);
    EXPECT_EQ(first->item.flags43, 0) << "z.jpg";
    EXPECT_EQ(second->item.flags43, 1) << "A";
    EXPECT_EQ(second->id, 2);
    const StoreItem* item = store_.GetItem(shared()->itemList.first);
    EXPECT_EQ(item->item.mediaKind[1], MEDIA_VIDEO);
    EXPECT_EQ(item->text2, -1);
}

TEST_F(TreeTest, LaterRootsComeFirstAndAMissingRootKeepsItsNode) {
    const std::wstring other = dir_.File(L"U");
    CreateDirectoryW(other.c_str(), nullptr);
    lt::WriteBytes(other + L"\\u.mp4", lt::Bytes{1});
    Make({L"t.mp4"});
    WriteTree({root_, dir_.File(L"missing"), other});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    ASSERT_EQ(shared()->itemList.count, 2);
    EXPECT_STREQ(store_.GetString(store_.GetItem(shared()->itemList.first)->text), (other + L"\\u.mp4").c_str());
    EXPECT_EQ(shared()->treeNodeList.count, 3);
    // Each root record names its node.
    std::vector<int32_t> ids = IdsOf(shared()->rootFolderList);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
}

// What a folder scan keeps and leaves out.
TEST_F(TreeTest, DollarFoldersHiddenFilesAndKindsAreLeftOut) {
    Make({L"$skip\\a.mp4", L"H\\h.mp4", L"hidden.mp4", L"song.mp3", L"doc.txt", L"pic.png", L"anim.gif"});
    SetFileAttributesW((root_ + L"\\H").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW((root_ + L"\\hidden.mp4").c_str(), FILE_ATTRIBUTE_HIDDEN);
    struct Case {
        uint8_t mask;
        Paths items;
    } cases[] = {
        {3, {L"T\\H\\h.mp4", L"T\\anim.gif", L"T\\pic.png"}},
        {2, {L"T\\anim.gif", L"T\\pic.png"}},
        {4, {L"T\\song.mp3"}},
    };
    for (const Case& c : cases) {
        WriteTree({root_}, {}, c.mask);
        ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
        EXPECT_EQ(Items(), c.items) << int(c.mask);
        lib_.UnloadPlaylist();
    }
}

// Empty folders leave the tree, their parents with them when that leaves
// them empty; '$' folders count as nothing; a pruned root takes no count
// below zero.
TEST_F(TreeTest, EmptyFoldersArePrunedUpToTheRoot) {
    Make({L"E\\Inner\\", L"D\\$x\\y.mp4", L"K\\k.mp4", L"K\\Gone\\"});
    WriteTree({root_});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(Folders(), (Paths{L"T", L"T\\K"}));
    EXPECT_EQ(shared()->progressPending, 1);
    const StoreItem* k = store_.GetItem(store_.GetItem(shared()->treeNodeList.first)->next);
    ASSERT_GE(k->item.parentEntry, 0);
    EXPECT_EQ(store_.GetLink(k->item.parentEntry)->count, 1) << "only k.mp4 left below K";
    lib_.UnloadPlaylist();

    const std::wstring empty = dir_.File(L"Empty");
    CreateDirectoryW(empty.c_str(), nullptr);
    CreateDirectoryW((empty + L"\\Sub").c_str(), nullptr);
    WriteTree({empty});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(shared()->treeNodeList.count, 0);
    EXPECT_EQ(shared()->progressPending, 0);
}

// Saved states: a folder's left-out bit removes the files below it, a
// file's own bit removes the file; the bytes reach the nodes and items.
TEST_F(TreeTest, SavedStatesLeaveOutAndReachTheItems) {
    Make({L"Media\\x.mp4", L"Media\\Sub\\y.mp4", L"MediaOld\\z.mp4", L"Keep\\a.mp4", L"Keep\\b.mp4"});
    lt::SavedState media = {root_ + L"\\Media", {0, 0, 0x80}};
    lt::SavedState own = {root_ + L"\\Keep\\b.mp4", {5, 0, 0x80}};
    lt::SavedState keep = {root_ + L"\\Keep", {3, 1, 0}};
    WriteTree({root_}, {media, own, keep});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(Items(), (Paths{L"T\\Keep\\a.mp4", L"T\\MediaOld\\z.mp4"}));
    // The Keep node carries its own state bytes.
    for (int32_t i = shared()->treeNodeList.first; i >= 0;) {
        StoreItem* node = store_.GetItem(i);
        if (std::wstring(store_.GetString(node->text)) == root_ + L"\\Keep") EXPECT_EQ(node->item.settings[0], 3);
        i = node->next;
    }
    StoreItem* a = store_.GetItem(shared()->itemList.first);
    const uint8_t* inherited = lib_.FindFolderState(a);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited[0], 3);
    EXPECT_EQ(inherited[1], 1);
}

// Which saved state an item path falls under: the first, in list order,
// whose path is a proper head of it ending at a separator.
TEST_F(TreeTest, FolderStateOfAnItemPath) {
    struct State {
        const wchar_t* path;
        uint8_t tag;
    } states[] = {{L"C:\\Media", 1}, {L"C:\\Media\\Sub", 2}, {L"D:\\", 3}, {L"", 4}, {L"E:/x", 5}};
    std::vector<lt::SavedState> saved;
    for (const State& s : states) saved.push_back({s.path, {s.tag}});
    WriteTree({}, saved);
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    struct Case {
        const wchar_t* item;
        int tag;  // 0: none
    } cases[] = {
        {L"C:\\Media\\x.mp4", 1},       {L"C:\\Media\\Sub\\y.mp4", 1}, {L"C:\\MediaOld\\z.mp4", 0},
        {L"C:\\Media", 0},               {L"c:\\Media\\x.mp4", 0},      {L"D:\\x.mp4", 3},
        {L"D:\\", 0},                    {L"\\server\\a.mp4", 4},       {L"E:/x/y.mp4", 5},
        {L"E:/x\\y.mp4", 5},             {L"E:/xy.mp4", 0},
    };
    for (const Case& c : cases) {
        const int32_t index = AddItem(100, c.item);
        const uint8_t* state = lib_.FindFolderState(store_.GetItem(index));
        EXPECT_EQ(state ? state[0] : 0, c.tag) << c.item;
        store_.ListRemove(&shared()->itemList, 100);
    }
}

TEST_F(TreeTest, SavesWhatItReadAndANewFileCarriesKindMaskThree) {
    Make({L"a.mp4"});
    WriteTree({root_, L"C:\\elsewhere"}, {{root_ + L"\\a.mp4", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
              5);
    const lt::Bytes written = lt::ReadBytes(PlaylistPath(7));
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(shared()->treeKindMask, 5);
    shared()->playlistDirty = 1;
    ASSERT_EQ(lib_.SavePlaylist(), res::kOk);
    EXPECT_EQ(lt::ReadBytes(PlaylistPath(7)), written);
    EXPECT_TRUE(Logged(265) && Logged(266));

    ASSERT_TRUE(lib_.CreateTreePlaylistFile(8, L"New"));
    const lt::Bytes fresh = lt::ReadBytes(PlaylistPath(8));
    const lt::Bytes expected = golden::File().head(0x10004).header(L"New", 4).rec(32).u8(0).u8(0).u8(16).zeros(29)
                                   .rec(32).u32(0).u32(0).u8(3).zeros(23);
    EXPECT_EQ(fresh, expected);
}

// The reader's requirements; a rejected file leaves the playlist unloaded
// and every record given back.
TEST_F(TreeTest, RejectedFilesLeaveNothingBehind) {
    const lt::Usage baseline = lt::UsageOf(store_);
    auto tree = [](uint32_t roots, uint32_t states) {
        golden::File f;
        f.head(0x10004).header(L"T", 4).rec(32).zeros(32).rec(32).u32(roots).u32(states).u8(3).zeros(23);
        return f;
    };
    struct Case {
        const char* what;
        lt::Bytes bytes;
    } cases[] = {
        {"two states counted, one present",
         tree(1, 2).rec(8).u16(4).zeros(6).units(L"C:\\").zeros(2).rec(20).u16(2).u16(0).zeros(16).units(L"a").zeros(2)},
        {"a root counted, none present", tree(1, 0)},
        {"a root path of 32,768 units", tree(1, 0).rec(8).u16(32768).zeros(6).zeros(65536)},
        {"a state path of 40,000 units", tree(0, 1).rec(20).u16(40000).u16(0).zeros(16).zeros(80000)},
        {"a header record of 523 bytes", golden::File().head(0x10004).rec(523).zeros(523)},
        {"the item playlist's version", golden::File().head(0x10003).header(L"T", 4).rec(32).zeros(32).rec(32).zeros(32)},
    };
    for (const Case& c : cases) {
        lt::WriteBytes(PlaylistPath(7), c.bytes);
        EXPECT_EQ(lib_.LoadPlaylist(), res::kFail) << c.what;
        EXPECT_EQ(shared()->rootFolderList.count, 0) << c.what;
        EXPECT_EQ(shared()->folderStateList.count, 0) << c.what;
        EXPECT_EQ(lt::UsageOf(store_), baseline) << c.what;
        EXPECT_TRUE(Logged(264)) << c.what;
    }
}

// Tree records keep state bytes and indices where items keep a title: an
// unload must not free those as strings, and must free the saved states;
// rebuilding twice leaks nothing.
TEST_F(TreeTest, UnloadAndRebuildGiveEveryRecordBack) {
    const lt::Usage baseline = lt::UsageOf(store_);
    const int32_t nameIndex = store_.GetItem(shared()->playlistList.first)->text;
    ASSERT_EQ(nameIndex, 0) << "the state bytes below name this string";
    Make({L"a.mp4", L"A\\b.mp4", L"A\\B\\c.mp4", L"A\\Empty\\"});
    WriteTree({root_}, {{root_ + L"\\A", {0}}, {root_ + L"\\a.mp4", {0}}});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    const lt::Usage loaded = lt::UsageOf(store_);
    ASSERT_EQ(lib_.RebuildFolderTree(), res::kOk);
    EXPECT_EQ(lt::UsageOf(store_), loaded) << "a second rebuild frees the first tree";
    lib_.UnloadPlaylist();
    EXPECT_EQ(lt::UsageOf(store_), baseline);
    EXPECT_STREQ(store_.GetString(nameIndex), L"P") << "the playlist's name survives";
    EXPECT_EQ(shared()->folderStateList.count, 0);
    EXPECT_EQ(shared()->treeFileList.count, 0);
}

// A load starts from empty lists, the file nodes among them, whatever the
// previous playlist left.
TEST_F(TreeTest, LoadStartsFromAnEmptyFileList) {
    Make({L"a.mp4"});
    WriteTree({root_});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    shared()->treeFileList = {12345, 12345, 7};  // left behind, as by a caller that did not unload
    shared()->treeNodeList = {12345, 12345, 7};
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(Items(), (Paths{L"T\\a.mp4"}));
    EXPECT_EQ(shared()->treeFileList.count, 1);
}

// A stop request ends the scan; the rebuild reports it, the item list is
// not rebuilt and an unload gives every record back. The request comes
// from the store's growth, so it lands at the same point every run.
TEST_F(TreeTest, StopRequestMidScanLeavesNothingBehind) {
    for (int f = 0; f < 30; ++f) {
        const std::wstring folder = root_ + L"\\F" + std::to_wstring(f);
        CreateDirectoryW(folder.c_str(), nullptr);
        for (int k = 0; k < 30; ++k) lt::WriteBytes(folder + L"\\" + std::to_wstring(k) + L".mp4", lt::Bytes{1});
    }
    WriteTree({root_});
    const lt::Usage baseline = lt::UsageOf(store_);
    store_.onCreate = [&](cStoreCore::Pool pool, int) {
        if (pool == cStoreCore::kItemPool) instance_->stopRequest = 1;
    };
    EXPECT_EQ(lib_.LoadPlaylist(), res::kCancelled);
    EXPECT_TRUE(Logged(103));
    EXPECT_FALSE(Logged(276)) << "no item list after a stop";
    EXPECT_GT(shared()->treeFileList.count, 0);
    EXPECT_LT(shared()->treeFileList.count, 900);
    EXPECT_EQ(shared()->itemList.count, 0);
    store_.onCreate = nullptr;
    lib_.UnloadPlaylist();
    const lt::Usage after = lt::UsageOf(store_);
    EXPECT_EQ(after.links, baseline.links);
    EXPECT_EQ(after.strings, baseline.strings);
    EXPECT_EQ(after.items, baseline.items);
}

// Links to folders are followed, but never back into the walk.
TEST_F(TreeTest, LinksAreFollowedButNeverIntoACycle) {
    Make({L"a.mp4", L"S\\b.mp4", L"P\\p.mp4"});
    const std::wstring outside = dir_.File(L"X");
    CreateDirectoryW(outside.c_str(), nullptr);
    lt::WriteBytes(outside + L"\\x.mp4", lt::Bytes{1});
    const std::wstring mutual = dir_.File(L"M");
    CreateDirectoryW(mutual.c_str(), nullptr);
    lt::WriteBytes(mutual + L"\\m.mp4", lt::Bytes{1});
    lt::FolderLinks links;
    const std::wstring made[] = {root_ + L"\\S\\loop", root_ + L"\\S\\self", root_ + L"\\ext", root_ + L"\\P\\toM",
                                 mutual + L"\\toP"};
    ASSERT_TRUE(links.Make(made[0], root_));
    ASSERT_TRUE(links.Make(made[1], root_ + L"\\S"));
    ASSERT_TRUE(links.Make(made[2], outside));
    ASSERT_TRUE(links.Make(made[3], mutual));
    ASSERT_TRUE(links.Make(made[4], root_ + L"\\P"));
    WriteTree({root_});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(Items(), (Paths{L"T\\ext\\x.mp4", L"T\\P\\toM\\m.mp4", L"T\\P\\p.mp4", L"T\\S\\b.mp4", L"T\\a.mp4"}));
    // The links go without taking what they name along, so the test's
    // folder can be removed whole.
    EXPECT_TRUE(links.RemoveAll());
    for (const std::wstring& link : made) EXPECT_EQ(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
    for (const std::wstring& kept : {outside + L"\\x.mp4", mutual + L"\\m.mp4", root_ + L"\\P\\p.mp4"})
        EXPECT_NE(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Paths longer than MAX_PATH are scanned whole.
TEST_F(TreeTest, DeepPathsBeyondMaxPathAreScanned) {
    std::wstring rel;
    while (root_.size() + rel.size() < 320) rel += L"folder_with_a_long_name\\";
    rel += L"deep.mp4";
    Make({rel.c_str()});
    WriteTree({root_});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(Items(), (Paths{L"T\\" + rel}));
}

TEST_F(TreeTest, FindItemByPathIsExact) {
    AddItem(1, L"C:\\a\\b.mp4");
    AddItem(2, L"C:\\a\\B.mp4");
    ASSERT_NE(lib_.FindItemByPath(L"C:\\a\\B.mp4"), nullptr);
    EXPECT_EQ(lib_.FindItemByPath(L"C:\\a\\B.mp4")->id, 2);
    EXPECT_EQ(lib_.FindItemByPath(L"C:\\a\\b.mp"), nullptr);
}

}  // namespace

namespace {

using lt::TreeTest;

// With no list head to be had for a folder's children the rebuild ends
// with 0x80040103 and event 103; an unload still gives every record back.
TEST_F(TreeTest, NoListHeadForChildrenEndsTheRebuild) {
    Make({L"a.mp4"});
    WriteTree({root_});
    const lt::Usage baseline = lt::UsageOf(store_);
    // Every list head taken, and no block for more.
    std::vector<int32_t> taken;
    store_.creationFails = true;
    for (int32_t link; store_.AllocLink(&link);) taken.push_back(link);
    store_.ClearError();
    EXPECT_EQ(lib_.LoadPlaylist(), res::kStoreAllocFailed);
    EXPECT_TRUE(Logged(103));
    store_.creationFails = false;
    for (int32_t link : taken) store_.FreeLink(link);
    lib_.UnloadPlaylist();
    EXPECT_EQ(lt::UsageOf(store_), baseline);
}

}  // namespace

namespace {

using lt::TreeTest;

// Trees bigger than the store's budget (item pool capped at 2 blocks, one
// kept back; a file costs a node, a child record and an item): the rebuild
// stops where the store would give no more, in the scan or in the item
// list, with 0x80040103 and event 103, never setting storeError; the tree's
// file still saves, the reserve serves what comes after, and an unload
// gives every record back.
TEST_F(TreeTest, TreesBiggerThanTheStoreStopWithinItsBudget) {
    store_.SetPoolCap(cStoreCore::kItemPool, 2);
    struct Case {
        const char* where;
        int files;  // in three folders
    } cases[] = {{"the item list", 600}, {"the scan", 800}};
    int made = 0;
    for (const Case& c : cases) {
        for (; made < c.files; ++made)
            Make({(L"F" + std::to_wstring(made % 3) + L"\\" + std::to_wstring(made) + L".mp4").c_str()});
        WriteTree({root_});
        const lt::Usage baseline = lt::UsageOf(store_);
        const size_t mark = log_.Decode().size();
        EXPECT_EQ(lib_.LoadPlaylist(), res::kStoreAllocFailed) << c.where;
        const auto records = log_.Decode();
        bool logged = false;
        for (size_t i = mark; i < records.size(); ++i) logged = logged || (records[i].code == 103 && records[i].tag == 22);
        EXPECT_TRUE(logged) << c.where;
        EXPECT_FALSE(store_.storeError()) << c.where;
        for (const StoreList* list : {&shared()->itemList, &shared()->treeNodeList, &shared()->treeFileList})
            for (int32_t i = list->first; i >= 0; i = store_.GetItem(i)->next)
                ASSERT_EQ(store::ItemBlockOf(i), 0) << c.where << ": a record in the reserve's block";
        shared()->playlistDirty = 1;
        EXPECT_EQ(lib_.SavePlaylist(), res::kOk) << c.where;
        int32_t index;
        store_.AllocItem(&index);
        EXPECT_GE(index, 0) << c.where;
        store_.FreeItem(index);
        lib_.UnloadPlaylist();
        EXPECT_EQ(lt::UsageOf(store_), baseline) << c.where;
    }
}

// Out of memory at any allocation of a tree's load (its file, the scan, the
// item list): the load ends with 0x8007000E and event 103, never with the
// process, and an unload gives every record back.
TEST_F(TreeTest, RunningOutOfMemoryAnywhereInALoadEndsItCleanly) {
    Make({L"z.jpg", L"A\\b.mp4", L"A\\a.mp4", L"A\\S\\c.mp4", L"E\\"});
    lt::SavedState keep = {root_ + L"\\A", {3, 1, 0}};
    WriteTree({root_}, {keep});
    const lt::Usage baseline = lt::UsageOf(store_);
    bool through = false;
    int failed = 0;
    for (long nth = 1; !through && nth < 3000; ++nth) {
        Result r;
        {
            ts::FailingAllocation fail(GetCurrentThreadId(), nth);
            r = lib_.LoadPlaylist();
            through = !fail.hit();
        }
        // Some allocations may fail and be done without (a sort's buffer).
        if (through || r == res::kOk) EXPECT_EQ(Items().size(), 4u) << nth;
        else {
            ++failed;
            ASSERT_EQ(r, res::kOutOfMemory) << nth;
        }
        EXPECT_FALSE(store_.storeError()) << nth;
        lib_.UnloadPlaylist();
        ASSERT_EQ(lt::UsageOf(store_), baseline) << nth;
    }
    EXPECT_TRUE(through);
    EXPECT_GT(failed, 10) << "allocations that ended a load";
    EXPECT_TRUE(Logged(103));
}

}  // namespace
