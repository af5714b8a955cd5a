// Saved folder states by path: which states cover a path, the first of
// them, and the state of a path itself, as the item list asks for them.
#include "TreeFixture.h"

#include <random>

#include "EngineSharedBlock.h"
#include "FolderStateIndex.h"
#include "TreeRecords.h"
#include "cFolderTree.h"

namespace {

using lt::TreeTest;

class StateIndex : public TreeTest {
protected:
    // The states in list order, each tagged by its first state byte.
    void States(const std::vector<std::pair<std::wstring, uint8_t>>& states) {
        std::vector<lt::SavedState> saved;
        for (const auto& s : states) saved.push_back({s.first, {s.second}});
        WriteTree({}, saved);
        ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    }
    static std::vector<int> Tags(FolderStateIndex& index, const std::wstring& path) {
        std::vector<int> tags;
        index.ForEachCover(path, [&](StoreItem* s) { tags.push_back(tree::SavedState(s)[0]); });
        return tags;
    }
};

TEST_F(StateIndex, CoversAreTheHeadsOfAPathThatEndAtASeparatorInListOrder) {
    States({{L"C:\\Media", 1}, {L"C:\\Media\\Sub", 2}, {L"D:\\", 3}, {L"", 4}, {L"E:/x", 5}, {L"C:\\Media", 6},
            {L"C:\\", 7}});
    FolderStateIndex index(store_, shared()->folderStateList);
    struct Row {
        const wchar_t* path;
        std::vector<int> covers;  // tags in list order
        int exact;                // tag of the path's own state, 0 none
    } rows[] = {
        {L"C:\\Media\\x.mp4", {1, 6, 7}, 0},
        {L"C:\\Media\\Sub\\y.mp4", {1, 2, 6, 7}, 0},
        {L"C:\\Media\\Sub", {1, 6, 7}, 2},
        {L"C:\\MediaOld\\z.mp4", {7}, 0},
        {L"C:\\Media", {7}, 1},
        {L"C:\\Media\\", {1, 6, 7}, 0},
        {L"c:\\Media\\x.mp4", {}, 0},
        {L"D:\\x.mp4", {3}, 0},
        {L"D:\\", {}, 3},
        {L"\\server\\a.mp4", {4}, 0},
        {L"E:/x/y.mp4", {5}, 0},
        {L"E:/x\\y.mp4", {5}, 0},
        {L"E:/xy.mp4", {}, 0},
        {L"x.mp4", {}, 0},
        {L"", {}, 4},
    };
    // Twice over: the second pass asks with the folders already seen.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& r : rows) {
            EXPECT_EQ(Tags(index, r.path), r.covers) << r.path;
            StoreItem* first = index.FirstCover(r.path);
            EXPECT_EQ(first ? tree::SavedState(first)[0] : 0, r.covers.empty() ? 0 : r.covers.front()) << r.path;
            StoreItem* own = index.Exact(r.path);
            EXPECT_EQ(own ? tree::SavedState(own)[0] : 0, r.exact) << r.path;
        }
    }
}

// A state covers by its recorded length: one shorter than its text covers
// by that head, one longer covers nothing; as the single look-up does.
TEST_F(StateIndex, TheRecordedLengthIsWhatCovers) {
    States({{L"C:\\Zed", 1}, {L"C:\\Media", 2}});
    StoreItem* zed = store_.GetItem(shared()->folderStateList.first);
    tree::SetSavedPathLength(zed, 2);  // "C:"
    tree::SetSavedPathLength(store_.GetItem(zed->next), 40);
    FolderStateIndex index(store_, shared()->folderStateList);
    cFolderTree linear(store_, nullptr);
    for (const wchar_t* path : {L"C:\\Media\\x.mp4", L"C:\\Zed\\y.mp4", L"C:x.mp4", L"D:\\a.mp4"}) {
        const uint8_t* expected = linear.FindFolderState(path);
        StoreItem* first = index.FirstCover(path);
        EXPECT_EQ(first ? tree::SavedState(first) : nullptr, expected) << path;
    }
    EXPECT_EQ(Tags(index, L"C:\\Media\\x.mp4"), std::vector<int>{1});
}

// Many states and paths of a few short segments, so that heads, separators
// of both kinds and repeated paths meet often: the index gives the state
// the single look-up gives, for every path.
TEST_F(StateIndex, GivesWhatTheSingleLookUpGives) {
    std::mt19937 random(7);
    const wchar_t* parts[] = {L"a", L"b", L"ab", L"\\", L"/", L"C:", L"\\\\", L"a.mp4"};
    auto path = [&](int pieces) {
        std::wstring p;
        for (int k = 0; k < pieces; ++k) p += parts[random() % 8];
        return p;
    };
    std::vector<std::pair<std::wstring, uint8_t>> states;
    for (int i = 0; i < 300; ++i) states.push_back({path(1 + random() % 5), static_cast<uint8_t>(i)});
    States(states);
    FolderStateIndex index(store_, shared()->folderStateList);
    cFolderTree linear(store_, nullptr);
    int covered = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::wstring p = path(1 + random() % 7);
        const uint8_t* expected = linear.FindFolderState(p.c_str());
        StoreItem* first = index.FirstCover(p);
        ASSERT_EQ(first ? tree::SavedState(first) : nullptr, expected) << p;
        covered += expected != nullptr;
    }
    EXPECT_GT(covered, 300) << "the paths meet their states";
}

}  // namespace
