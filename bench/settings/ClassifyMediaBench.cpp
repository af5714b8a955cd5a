// ClassifyMedia and its extension lookup over 100,000 file names, beside an
// ordinal compare of the same extension table in the same run.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "MediaKind.h"

namespace {

volatile unsigned sink;

uint8_t OrdinalLookup(const wchar_t* ext) {
    for (int i = 0; i < kExtensionTableSize; ++i)
        if (wcscmp(ext, kExtensionTable[i].extension) == 0) return kExtensionTable[i].media;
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
    const double ordinal = bench::BestNsPerOp(5, ops, over(&OrdinalLookup));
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
    bench::Report("extension lookup, lstrcmpiW (vs ordinal)", locale, ordinal, 5.0);
    bench::Report("extension lookup, folded once (vs ordinal)", folded, ordinal, 5.0);
    bench::Report("ClassifyMedia, skip-check (vs ordinal lookup)", classify, ordinal, 5.0);
    return 0;
}
