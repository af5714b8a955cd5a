// Paths sorted by kind (folders by their attributes on disk, zipped folders
// by name, the rest files), each kind in name order.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <random>

#include "NameOrder.h"
#include "PathKinds.h"
#include "TestSupport.h"

namespace {

// Follows the next links and never reads count, so a wrong count has to be checked apart. A null
// list gives an empty vector, the same as a list without nodes, which is why the tests compare
// absent kinds with nullptr directly.
std::vector<std::wstring> Texts(const PathList* list) {
    std::vector<std::wstring> out;
    for (const PathNode* n = list ? list->first : nullptr; n; n = n->next) out.push_back(n->text);
    return out;
}

// The stream is a temporary that is destroyed at the end of the statement, so the file is written
// and closed before the function returns.
void Touch(const std::wstring& path) { std::ofstream(path.c_str()) << "x"; }

TEST(PathKinds, AKindByTheDiskForFoldersAndByTheNameForZippedFolders) {
    ts::TempDir dir;
    CreateDirectoryW(dir.File(L"clips").c_str(), nullptr);
    CreateDirectoryW(dir.File(L"old.ZIP").c_str(), nullptr);
    Touch(dir.File(L"a.ZIP"));
    Touch(dir.File(L"notes.zip.txt"));
    using pathkinds::Kind;
    const struct {
        std::wstring path;
        Kind kind;
    } cases[] = {
        {dir.File(L"clips"), Kind::kFolder},
        {dir.File(L"old.ZIP"), Kind::kFolder},  // a folder, whatever its name
        {dir.File(L"a.ZIP"), Kind::kZip},
        {dir.File(L"missing.Zip"), Kind::kZip},  // by its name alone
        {dir.File(L"notes.zip.txt"), Kind::kFile},
        {dir.File(L"gone"), Kind::kFile},  // attributes that cannot be read make no folder
        {dir.File(L"x.zipx"), Kind::kFile},
        {L"", Kind::kFile},
        {L"zip", Kind::kFile},
    };
    for (const auto& c : cases) EXPECT_EQ(pathkinds::KindOf(c.path), c.kind) << c.path;
}

TEST(PathKinds, TwoFoldersAZipInUpperCaseAndATextFileGiveThreeSortedLists) {
    ts::TempDir dir;
    // Zeta is made and given before alpha, and a plain comparison of character codes would also
    // put it first (Z is 0x5A, a is 0x61). Only an order that ignores case gives alpha, Zeta.
    for (const wchar_t* f : {L"Zeta", L"alpha"}) CreateDirectoryW(dir.File(f).c_str(), nullptr);
    Touch(dir.File(L"Photos.ZIP"));
    Touch(dir.File(L"readme.txt"));
    PathKinds kinds = pathkinds::SortByKind(
        {dir.File(L"Zeta"), dir.File(L"readme.txt"), dir.File(L"Photos.ZIP"), dir.File(L"alpha")});
    EXPECT_EQ(Texts(kinds.folders), (std::vector<std::wstring>{dir.File(L"alpha"), dir.File(L"Zeta")}));
    EXPECT_EQ(Texts(kinds.zips), (std::vector<std::wstring>{dir.File(L"Photos.ZIP")}));
    EXPECT_EQ(Texts(kinds.files), (std::vector<std::wstring>{dir.File(L"readme.txt")}));
    // Texts sees neither count nor last, so both are checked here on the list with two nodes.
    EXPECT_EQ(kinds.folders->count, 2);
    EXPECT_EQ(kinds.folders->last->text, dir.File(L"Zeta"));

    PathKinds none = pathkinds::SortByKind({dir.File(L"a.mp4")});
    EXPECT_EQ(none.folders, nullptr) << "a kind with no path has no list";
    EXPECT_EQ(none.zips, nullptr);
    ASSERT_NE(none.files, nullptr);
}

// The list's order is that of picking the smallest remaining path again and
// again, the first given among equal ones (equal without regard to case).
TEST(PathKinds, AListIsInTheOrderOfPickingTheSmallestFirstGivenAmongEquals) {
    // The fixed seed gives the same draws on every run, so a failing round can be repeated.
    std::mt19937 rng(11);
    const std::vector<std::wstring> names = {L"C:\\v\\b.mp4", L"C:\\v\\B.mp4", L"C:\\v\\a.mp4", L"C:\\V\\a.MP4",
                                             L"C:\\v\\\u00e9t\u00e9.mp4", L"C:\\v\\\u65e5\u672c.mp4",
                                             L"C:\\v\\a b.mp4", L"D:\\z"};
    for (int round = 0; round < 30; ++round) {
        std::vector<std::wstring> given;
        // The suffix is #0 for even i and #1 for odd i. Names that differ only in case stay equal
        // when their suffixes match, so ties come up often.
        for (int i = 0; i < 10; ++i) given.push_back(names[rng() % names.size()] + L"#" + std::to_wstring(i % 2));
        std::vector<std::wstring> rest = given, picked;
        while (!rest.empty()) {
            size_t smallest = 0;
            // Less is strict, so a later equal path does not replace the current pick: with
            // b.mp4#0 at 0 and B.mp4#0 at 2, index 0 stays.
            for (size_t k = 1; k < rest.size(); ++k)
                if (nameorder::Less(rest[k], rest[smallest])) smallest = k;
            picked.push_back(rest[smallest]);
            // Erasing keeps the others in their given order, which the tie rule needs in the next
            // pick.
            rest.erase(rest.begin() + static_cast<long>(smallest));
        }
        PathList* list = pathkinds::NameOrderedList(given);
        EXPECT_EQ(Texts(list), picked) << round;
        DeletePathList(list);
    }
    EXPECT_EQ(pathkinds::NameOrderedList({}), nullptr);
}

}  // namespace
