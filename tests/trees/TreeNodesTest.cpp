// What the library page's tree asks of the folder tree in the store: which
// paths lie above which, the item list when several saved states cover a
// file, nodes by id through an index, and a node's state written into the
// saved folder states.
#include "TreeFixture.h"

#include "EngineSharedBlock.h"
#include "PathHeads.h"
#include "SavedStates.h"
#include "TreeNodeIndex.h"
#include "TreeRecords.h"

namespace {

using lt::TreeTest;
using Paths = std::vector<std::wstring>;

TEST(PathHeads, AFolderAboveAPathIsAHeadThatEndsAtASeparator) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* path;
        bool above;
    } const cases[] = {
        {L"C:\\Media", L"C:\\Media\\x.mp4", true},
        {L"C:\\Media", L"C:\\Media\\Sub\\y.mp4", true},
        {L"C:\\Media", L"C:\\MediaOld\\z.mp4", false},
        {L"C:\\", L"C:\\x.mp4", true},  // a drive root ends at its own separator
        {L"C:\\Media\\", L"C:\\Media\\x.mp4", true},
        {L"C:/Media", L"C:/Media/x.mp4", true},
        {L"C:\\Media", L"C:\\Media", false},  // a path is not above itself
        {L"C:\\media", L"C:\\Media\\x.mp4", false},  // case counts
        {L"", L"\\x.mp4", true},
        {L"", L"x.mp4", false},
        {L"C:\\Media\\x.mp4", L"C:\\Media", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pathheads::IsAbove(c.folder, c.path), c.above) << c.folder << " " << c.path;
}

// A file is left out by any saved state of a folder above it that leaves
// it out, wherever that state stands in the list; what it inherits still
// comes from the first state that covers it.
TEST_F(TreeTest, AnyLeftOutStateAboveAFileLeavesItOut) {
    Make({L"Media\\x.mp4", L"Media\\Sub\\y.mp4", L"Media\\Sub\\Deep\\w.mp4", L"MediaOld\\z.mp4"});
    const std::wstring media = root_ + L"\\Media", sub = media + L"\\Sub";
    const lt::SavedState settings = {media, {3, 1, 0}};    // a mode for the folder's items, not left out
    const lt::SavedState subOut = {sub, {0, 0, 0x80}};
    struct Case {
        const char* what;
        std::vector<lt::SavedState> states;
        Paths items;
    } const cases[] = {
        {"the folder's settings first", {settings, subOut}, {L"T\\Media\\x.mp4", L"T\\MediaOld\\z.mp4"}},
        {"the left-out state first", {subOut, settings}, {L"T\\Media\\x.mp4", L"T\\MediaOld\\z.mp4"}},
        {"a head that ends at its own separator", {settings, {media + L"\\", {0, 0, 0x80}}}, {L"T\\MediaOld\\z.mp4"}},
        {"a path that differs in case", {settings, {root_ + L"\\media\\sub", {0, 0, 0x80}}},
         {L"T\\Media\\Sub\\Deep\\w.mp4", L"T\\Media\\Sub\\y.mp4", L"T\\Media\\x.mp4", L"T\\MediaOld\\z.mp4"}},
        {"a state of a file, not of a folder", {settings, {media + L"\\x.mp4\\", {0, 0, 0x80}}},
         {L"T\\Media\\Sub\\Deep\\w.mp4", L"T\\Media\\Sub\\y.mp4", L"T\\Media\\x.mp4", L"T\\MediaOld\\z.mp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTree({root_}, c.states);
        ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
        EXPECT_EQ(Items(), c.items);
        // x.mp4's node (also when it is no item).
        StoreItem* x = nullptr;
        for (int32_t i = shared()->treeFileList.first; i >= 0;) {
            StoreItem* it = store_.GetItem(i);
            if (std::wstring(store_.GetString(it->text)) == media + L"\\x.mp4") x = it;
            i = it->next;
        }
        ASSERT_NE(x, nullptr);
        const uint8_t* inherited = lib_.FindFolderState(x);
        ASSERT_NE(inherited, nullptr);
        EXPECT_EQ(inherited[0], 3) << "from the first state that covers it";
        lib_.UnloadPlaylist();
    }
}

TEST_F(TreeTest, TheNodeIndexFindsNodesByIdAndFollowsTheLists) {
    Make({L"A\\a.mp4", L"A\\b.mp4", L"B\\c.mp4"});
    WriteTree({root_});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    TreeNodeIndex index;
    int32_t at = -1;
    // Sub-folders take their ids in name order (A 2, B 3); B is read first,
    // so its file is item 1.
    StoreItem* a = index.Folder(store_, 2, &at);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::wstring(store_.GetString(a->text)), root_ + L"\\A");
    EXPECT_EQ(store_.GetItem(at), a);
    ASSERT_NE(index.File(store_, 1), nullptr);
    EXPECT_EQ(std::wstring(store_.GetString(index.File(store_, 1)->text)), root_ + L"\\B\\c.mp4");
    struct Miss {
        bool folder;
        int32_t id;
    } const misses[] = {{true, 4}, {false, 4}, {true, 0}, {false, -1}};
    for (const Miss& m : misses) EXPECT_EQ(m.folder ? index.Folder(store_, m.id) : index.File(store_, m.id), nullptr) << m.id;
    EXPECT_EQ(index.builds(), 1) << "made once for every look-up";

    // A record that no longer holds what the index says (freed, or another
    // node's) is no hit, whatever the lists' heads still say.
    StoreItem* file = index.File(store_, 2);
    ASSERT_NE(file, nullptr);
    file->id = 7;
    EXPECT_EQ(index.File(store_, 2), nullptr);
    EXPECT_EQ(index.builds(), 2);
    EXPECT_EQ(index.File(store_, 7), file) << "found again by what it holds now";
    file->id = 2;
    // Lists that changed make it anew; a dropped one too.
    lib_.UnloadPlaylist();
    EXPECT_EQ(index.Folder(store_, 2), nullptr);
    EXPECT_EQ(index.builds(), 3);
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_NE(index.Folder(store_, 2), nullptr);
    EXPECT_EQ(index.builds(), 4);
    index.Drop();
    EXPECT_NE(index.Folder(store_, 2), nullptr);
    EXPECT_EQ(index.builds(), 5);
}

TEST_F(TreeTest, ANodesStateIsSavedByItsExactPathAndDroppedWhenAllZero) {
    Make({L"A\\a.mp4"});
    const std::wstring a = root_ + L"\\A";
    WriteTree({root_}, {{root_ + L"\\a", {9}}});  // another path, by case
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    TreeNodeIndex index;
    StoreItem* node = index.Folder(store_, 2);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(std::wstring(store_.GetString(node->text)), a);
    uint8_t* bytes = tree::NodeState(node);
    struct Step {
        uint8_t byte2;
        savedstates::Change change;
        int states;
    } const steps[] = {
        {0, savedstates::Change::kNone, 1},
        {0x80, savedstates::Change::kAdded, 2},
        {0x81, savedstates::Change::kUpdated, 2},
        {0, savedstates::Change::kRemoved, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.byte2));
        bytes[2] = s.byte2;
        EXPECT_EQ(savedstates::Save(store_, node), s.change);
        EXPECT_EQ(shared()->folderStateList.count, s.states);
        StoreItem* saved = savedstates::Find(store_, a.c_str(), static_cast<int32_t>(a.size()));
        ASSERT_EQ(saved != nullptr, s.states == 2);
        if (saved) {
            EXPECT_EQ(tree::SavedState(saved)[2], s.byte2);
            EXPECT_EQ(tree::SavedPathLength(saved), static_cast<int32_t>(a.size()));
        }
    }
    // The state of the other path is untouched.
    EXPECT_EQ(tree::SavedState(store_.GetItem(shared()->folderStateList.first))[0], 9);
}

}  // namespace
