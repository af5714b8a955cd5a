// Sorting a pick, and a drop (which sorts the same way): 20,000 paths into a
// name-ordered list beside a plain std::stable_sort of the same strings with
// the same comparator.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "NameOrder.h"
#include "PathList.h"
#include "PickedPaths.h"

namespace {

constexpr int kPaths = 20000;
constexpr int kRounds = 5;

// Names as a camera and a download folder give them, in a scrambled order.
std::vector<std::wstring> MakePaths() {
    std::vector<std::wstring> paths;
    paths.reserve(kPaths);
    unsigned seed = 12345;
    for (int i = 0; i < kPaths; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned n = (seed >> 8) % 100000;
        wchar_t name[96];
        swprintf(name, 96, L"D:\\Media\\%ls\\%ls_%05u.mp4", (seed & 1) ? L"Camera" : L"downloads",
                 (seed & 2) ? L"IMG" : L"clip", n);
        paths.push_back(name);
    }
    return paths;
}

// A drop's paths: several folders and drives, Japanese and accented names,
// mixed case, in a scrambled order.
std::vector<std::wstring> MakeDroppedPaths() {
    const wchar_t* folders[] = {L"C:\\Users\\Jo\\Videos\\Trip", L"d:\\media\\clips",
                                L"E:\\\u65e5\u672c\\\u52d5\u753b", L"C:\\Users\\Jo\\Pictures\\\u00c9t\u00e9"};
    const wchar_t* names[] = {L"Clip_%05u.MP4", L"clip %05u.mkv", L"IMG_%05u.jpg", L"\u5199\u771f%05u.png"};
    std::vector<std::wstring> paths;
    paths.reserve(kPaths);
    unsigned seed = 777;
    for (int i = 0; i < kPaths; ++i) {
        seed = seed * 1103515245u + 12345u;
        wchar_t name[64];
        swprintf(name, 64, names[(seed >> 4) & 3], (seed >> 8) % 30000);
        paths.push_back(std::wstring(folders[(seed >> 6) & 3]) + L"\\" + name);
    }
    return paths;
}

// The paths sorted into a list beside the plain sort, both timed here.
void Measure(const char* name, const std::vector<std::wstring>& paths, long* checksum) {
    std::vector<PathNode*> nodes;
    for (const std::wstring& p : paths) nodes.push_back(new PathNode(p));

    // Ours: the node pointers in the scrambled order, sorted into a list.
    const double ours = bench::BestNsPerOp(kRounds, kPaths, [&] {
        std::vector<PathNode*> work = nodes;
        PathList* list = picker::SortedList(work);
        *checksum += list->first->text.size();
        // The nodes stay for the next round; only the list object goes.
        *list = PathList();
        delete list;
    });
    // The baseline: the same strings by pointer, the same comparator.
    std::vector<const std::wstring*> pointers;
    for (const std::wstring& p : paths) pointers.push_back(&p);
    const double plain = bench::BestNsPerOp(kRounds, kPaths, [&] {
        std::vector<const std::wstring*> work = pointers;
        std::stable_sort(work.begin(), work.end(),
                         [](const std::wstring* a, const std::wstring* b) { return nameorder::Less(*a, *b); });
        *checksum += work.front()->size();
    });
    bench::Report(name, ours, plain, 1.5);
    for (PathNode* n : nodes) {
        n->next = nullptr;
        DeletePathNode(n);
    }
}

}  // namespace

int main() {
    long checksum = 0;
    Measure("sort 20,000 picked paths into a list", MakePaths(), &checksum);
    Measure("sort 20,000 dropped paths into a list", MakeDroppedPaths(), &checksum);
    printf("(checksum %ld)\n", checksum);
    return 0;
}
