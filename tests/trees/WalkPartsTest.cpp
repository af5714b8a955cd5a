// The pieces the folder walks share: joining paths, the order of names,
// the working path lists.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "NameOrder.h"
#include "PathJoin.h"
#include "PathList.h"

namespace {

TEST(PathJoin, JoinsWithinTheLongPathBoundAndRefusesWhatDoesNotFit) {
    // The folder ends in no separator, so joining adds one: 32,760 + 1 + 5 gives 32,766, which
    // still fits, while a name of six characters gives 32,767 and is refused.
    const std::wstring longFolder(32760, L'a');
    struct Case {
        std::wstring folder;
        const wchar_t* name;
        bool joined;
        std::wstring result;
    } cases[] = {
        {L"C:\\v", L"a.mp4", true, L"C:\\v\\a.mp4"},
        {L"C:\\", L"a.mp4", true, L"C:\\a.mp4"},
        {L"C:/v/", L"a.mp4", true, L"C:/v/a.mp4"},
        {std::wstring(300, L'x'), L"a.mp4", true, std::wstring(300, L'x') + L"\\a.mp4"},
        {longFolder, L"12345", true, longFolder + L"\\12345"},  // 32,766 characters
        {longFolder, L"123456", false, L"untouched"},
        {L"", L"a.mp4", false, L"untouched"},  // never a path from the drive's root
        {L"C:\\v", L"", false, L"untouched"},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a refused join is seen to leave the output alone and a
        // successful one to replace it, not append to it.
        std::wstring out = L"untouched";
        EXPECT_EQ(pathjoin::Join(out, c.folder, c.name), c.joined) << c.folder.size();
        EXPECT_EQ(out, c.result) << c.folder.size();
    }
}

// Walks that keep their paths in the store join no longer than it holds
// (31,739 units); a bound above the long-path one counts as that one.
TEST(PathJoin, ABoundOfTheStoredLengthRefusesLongerPaths) {
    // 31,733 + 1 + 5 is exactly 31,739. The six-character name makes 31,740, too long for the
    // stored bound but within the long-path one.
    const std::wstring folder(31733, L'a');
    struct Case {
        const wchar_t* name;
        size_t bound;
        bool joined;
    } cases[] = {
        {L"12345", 31739, true},   // 31,739 characters
        {L"123456", 31739, false},
        {L"123456", 32766, true},
        {L"123456", 100000, true},
    };
    for (const Case& c : cases) {
        std::wstring out;
        EXPECT_EQ(pathjoin::Join(out, folder, c.name, c.bound), c.joined) << c.name << " " << c.bound;
        if (c.joined) EXPECT_EQ(out.size(), folder.size() + 1 + wcslen(c.name));
    }
    EXPECT_EQ(pathjoin::kMaxStoredChars, 31739u);
}

// Sorting gives the order of picking the smallest name again and again,
// the one listed first among equal names.
TEST(NameOrder, StableSortIsTheOrderOfRepeatedSmallestPicks) {
    // The names hold pairs that differ only in case, such as b.mp4 and B.MP4, so the sort meets
    // names that are equal but not identical.
    const std::vector<std::wstring> names = {L"b.mp4", L"A.mp4", L"a.mp4", L"B.MP4", L"ä.mp4", L"10.mp4",
                                             L"2.mp4", L"_x.mp4", L"a-b.mp4", L"ab.mp4"};
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<std::wstring, int>> listed;
        // The number i marks the place in the listing. Twelve draws from ten names repeat at least
        // one, and the number shows whether equal names kept their order.
        for (int i = 0; i < 12; ++i) listed.push_back({names[rng() % names.size()], i});
        std::vector<std::pair<std::wstring, int>> picked, rest = listed;
        while (!rest.empty()) {
            size_t smallest = 0;
            for (size_t k = 1; k < rest.size(); ++k)
                if (nameorder::Less(rest[k].first, rest[smallest].first)) smallest = k;
            picked.push_back(rest[smallest]);
            rest.erase(rest.begin() + static_cast<long>(smallest));
        }
        // The written return type hands the sort a reference to the name; without it the lambda
        // would return a copy of the string.
        nameorder::Sort(listed, [](const std::pair<std::wstring, int>& p) -> const std::wstring& { return p.first; });
        ASSERT_EQ(listed, picked) << round;
    }
    EXPECT_TRUE(nameorder::Less(L"a.mp4", L"B.mp4"));
    // Neither of the two is less than the other, which is what makes them equal for the sort.
    EXPECT_FALSE(nameorder::Less(L"A.mp4", L"a.mp4"));
    EXPECT_FALSE(nameorder::Less(L"a.mp4", L"A.mp4"));
}

// The three rounds take out the first, the middle and the last node, since each touches different
// links: first, a next pointer, or last.
TEST(PathList, RemoveAtUnlinksAnyPositionAndKeepsTheEnds) {
    for (int at = 0; at < 3; ++at) {
        PathList* list = new PathList();
        for (const wchar_t* t : {L"a", L"b", L"c"}) PathListAppend(list, new PathNode(t));
        // Only the first node has children. In round 0 they leave with the removed node and go to
        // DeletePathNode; in the other rounds they stay in the list given to DeletePathList.
        list->first->children = new PathList();
        PathListAppend(list->first->children, new PathNode(L"child"));
        PathNode* gone = PathListRemoveAt(list, at);
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->text, std::wstring(1, static_cast<wchar_t>(L'a' + at)));
        EXPECT_EQ(gone->next, nullptr);
        EXPECT_EQ(list->count, 2);
        std::wstring left;
        for (PathNode* n = list->first; n; n = n->next) left += n->text;
        // The expected rest is the text abc without the removed letter: for at = 1 it is ac.
        EXPECT_EQ(left, std::wstring(L"abc").erase(static_cast<size_t>(at), 1));
        EXPECT_EQ(list->last->next, nullptr);
        EXPECT_EQ(list->last->text, at == 2 ? L"b" : L"c");
        DeletePathNode(gone);
        // Two nodes are left, so index 2 is just past the end and must give null without changing
        // the list.
        EXPECT_EQ(PathListRemoveAt(list, 2), nullptr);
        DeletePathList(list);
    }
}

}  // namespace
