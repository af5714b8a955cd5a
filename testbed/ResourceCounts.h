// What a process holds, counted so a test can tell that create and destroy
// leave nothing behind: kernel handles, threads, mapped views, windows.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace tb {

struct ResourceCounts {
    DWORD handles = 0;
    int threads = 0;
    int mappedViews = 0;
    int messageWindows = 0;  // message-only windows of this process
    int windows = 0;         // top-level windows of this process
    // The handles by the kind of object they name ("Event", "Key", ...),
    // without Wine's own keys of the display devices: a child killed during
    // its display start-up makes Wine leave three of those per rebuild of
    // the display devices, which is no object of ours.
    std::map<std::wstring, int> handleTypes;
    int wineDeviceKeys = 0;

    static ResourceCounts Take();
    std::string Describe() const;
    // The kinds whose count differs from `before`'s, as "Event +1, Key -2".
    std::string TypeChanges(const ResourceCounts& before) const;
    // This system's handles: all but Wine's device keys.
    DWORD OwnHandles() const { return handles - static_cast<DWORD>(wineDeviceKeys); }
};

// Processes this process started that still run, by their image name
// ("orvnview.exe").
int LiveChildProcesses(const wchar_t* imageName);

}  // namespace tb
