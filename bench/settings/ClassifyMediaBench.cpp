// ClassifyMedia and its extension lookup over 100,000 file names, beside the
// same case-insensitive work done plainly (fold, then compare each row) in
// the same run.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "MediaKind.h"

namespace {

volatile unsigned sink;

// The baseline: the extension folded to lower case with towlower, then
// wcscmp against each row, so upper-case names match as they do for ours.
uint8_t PlainFoldedLookup(const wchar_t* ext) {
    wchar_t folded[8];
    int n = 0;
    for (; ext[n] && n < 7; ++n) folded[n] = static_cast<wchar_t>(towlower(ext[n]));
    if (ext[n]) return 0;  // longer than any row
    folded[n] = 0;
    for (int i = 0; i < kExtensionTableSize; ++i)
        if (wcscmp(folded, kExtensionTable[i].extension) == 0) return kExtensionTable[i].media;
    return 0;
}

}  // namespace

int main() {
    const wchar_t* extras[] = {L"txt", L"doc", L"htm", L"exe"};
    std::vector<std::wstring> names;
    for (int i = 0; i < 100000; ++i) {
        std::wstring ext = (i % 5 == 4) ? extras[i % 4] : kExtensionTable[i % kExtensionTableSize].extension;
        if (i % 3 == 0)
            for (auto& c : ext) c = static_cast<wchar_t>(towupper(c));
        names.push_back(L"C:\\Users\\me\\Videos\\clip " + std::to_wstring(i) + L"." + ext);
    }
    const long ops = static_cast<long>(names.size());
    auto over = [&](uint8_t (*lookup)(const wchar_t*)) {
        return [&, lookup] {
            unsigned sum = 0;
            for (const auto& n : names) {
                const wchar_t* dot = FindExtension(n.c_str());
                if (dot) sum += lookup(dot + 1);
            }
            sink = sum;
        };
    };
    const double plain = bench::BestNsPerOp(5, ops, over(&PlainFoldedLookup));
    const double locale = bench::BestNsPerOp(5, ops, over(&MediaOfExtensionLocale));
    const double folded = bench::BestNsPerOp(5, ops, over(&MediaOfExtension));
    const double classify = bench::BestNsPerOp(5, ops, [&] {
        unsigned sum = 0;
        for (const auto& n : names) {
            MediaKind k;
            ClassifyMedia(&k, n.c_str(), true);
            sum += k.media;
        }
        sink = sum;
    });
    bench::Report("extension lookup, lstrcmpiW (vs plain fold+compare)", locale, plain, 5.0);
    bench::Report("extension lookup, folded once (vs plain fold+compare)", folded, plain, 5.0);
    bench::Report("ClassifyMedia, skip-check (vs plain fold+compare)", classify, plain, 5.0);
    return 0;
}
