// A small timer for benchmarks: the best of several runs of a body, in
// nanoseconds per operation, so a figure and its baseline come from one run.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Handles.h"

namespace bench {

inline double NowSeconds() {
    static const double freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / freq;
}

// Best of `rounds` timings of `body`, which performs `ops` operations.
inline double BestNsPerOp(int rounds, long ops, const std::function<void()>& body) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = NowSeconds();
        body();
        const double ns = (NowSeconds() - t0) * 1e9 / static_cast<double>(ops);
        if (ns < best) best = ns;
    }
    return best;
}

// A folder of this run below the temporary folder, made if missing.
inline std::wstring TempFolder(const wchar_t* name) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Removes `folder` with everything in it.
inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    {
        UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &fd));
        if (find) {
            do {
                const std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring path = folder + L"\\" + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
                else DeleteFileW(path.c_str());
            } while (FindNextFileW(find.get(), &fd));
        }
    }
    RemoveDirectoryW(folder.c_str());
}

// One line of the report: name, our figure, the baseline's, their ratio and
// the goal it is held against.
inline void Report(const char* name, double ours, double baseline, double goal) {
    const double ratio = baseline > 0 ? ours / baseline : 0;
    printf("%-48s %10.1f ns  baseline %10.1f ns  ratio %5.2f  goal <= %.2f  %s\n", name, ours, baseline, ratio,
           goal, ratio <= goal ? "ok" : "OVER");
}

}  // namespace bench
