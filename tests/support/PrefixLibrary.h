// The library folder that engines inside host.dll use, for the tests that
// run such engines.
#pragma once

#include <windows.h>

#include <string>

#include "Handles.h"
#include "KnownFolders.h"

// The library folder of engines inside host.dll: LocalAppData of the Wine
// prefix, since host.dll links its own copy of the core and the library
// seam a test sets (cLibrary::SetDefaultLibraryBase) does not reach it. The tests that use it hold CTest's lock
// "prefix_library" (see PREFIX_LIBRARY in tests/CMakeLists.txt) and start
// and end with the folder empty, so no run sees what another left.
class PrefixLibrary {
public:
    PrefixLibrary() { Empty(); }
    ~PrefixLibrary() { Empty(); }
    PrefixLibrary(const PrefixLibrary&) = delete;
    PrefixLibrary& operator=(const PrefixLibrary&) = delete;
    static std::wstring Folder() { return KnownFolder(FOLDERID_LocalAppData) + L"\\Orvn\\Library\\Playlists"; }
    // The files in the folder now.
    static int FileCount() {
        int n = 0;
        WIN32_FIND_DATAW fd;
        UniqueFind find(FindFirstFileW((Folder() + L"\\*").c_str(), &fd));
        if (find) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
            } while (FindNextFileW(find.get(), &fd));
        }
        return n;
    }

private:
    static void Empty() {
        WIN32_FIND_DATAW fd;
        UniqueFind find(FindFirstFileW((Folder() + L"\\*").c_str(), &fd));
        if (!find) return;
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring file = Folder() + L"\\" + fd.cFileName;
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        } while (FindNextFileW(find.get(), &fd));
    }
};
