/*
 * Copies shell folder paths into strings and turns a failed lookup into an empty one, which is
 * what sends the program-files lookup on to its fallback.
 */
#include "KnownFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) result = path;
    // The shell's buffer is the caller's to free, even after a failure; null is accepted.
    CoTaskMemFree(path);
    return result;
}

std::wstring GetUserProgramFilesFolder() {
    std::wstring folder = KnownFolder(FOLDERID_UserProgramFiles);
    if (!folder.empty()) return folder;
    folder = KnownFolder(FOLDERID_LocalAppData);
    if (folder.empty()) return folder;
    return folder + L"\\Programs";
}
