// What a process holds, counted so a test can tell that create and destroy
// leave nothing behind: kernel handles, threads, mapped views, windows.
#pragma once

#include <windows.h>

#include <string>

namespace tb {

struct ResourceCounts {
    DWORD handles = 0;
    int threads = 0;
    int mappedViews = 0;
    int messageWindows = 0;  // message-only windows of this process
    int windows = 0;         // top-level windows of this process

    static ResourceCounts Take();
    std::string Describe() const;
};

// Processes this process started that still run, by their image name
// ("orvnview.exe").
int LiveChildProcesses(const wchar_t* imageName);

}  // namespace tb
