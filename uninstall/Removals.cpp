/*
 * Deletes shortcuts, temporary folders and a registry tree of the current user. Paths below a base
 * folder go through JoinPath, whose empty result makes the callers skip the deletion.
 * DeleteFilesInFolder clears the plain files, and its callers then try RemoveDirectoryW, which
 * succeeds only on an empty folder. Failures of single file deletions are passed over.
 */
#include "Removals.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>

#include "BoundedFormat.h"
#include "Handles.h"
#include "ProductNames.h"

namespace uninstall {

std::wstring JoinPath(const std::wstring& base, const std::wstring& name) {
    // The length check keeps wcscpy within `path`, terminator included.
    if (base.empty() || name.empty() || base.size() >= MAX_PATH) return {};
    wchar_t path[MAX_PATH];
    wcscpy(path, base.c_str());
    if (!PathAppendW(path, name.c_str())) return {};
    return path;
}

bool DeleteFilesInFolder(const std::wstring& folder) {
    wchar_t pattern[MAX_PATH];
    if (folder.empty() || !FormatBounded(pattern, L"%ls\\*.*", folder.c_str())) return false;
    WIN32_FIND_DATAW entry;
    // Closed on return, before the callers remove the folder; an open search could keep the folder
    // in use.
    UniqueFind find(FindFirstFileW(pattern, &entry));
    if (!find) return false;
    do {
        // In a do-while loop `continue` goes to the condition, so the next entry is still fetched.
        // The directory test also skips "." and "..".
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
        const std::wstring path = JoinPath(folder, entry.cFileName);
        if (!path.empty()) DeleteFileW(path.c_str());
    } while (FindNextFileW(find.get(), &entry));
    return true;
}

void RemoveStartMenuFolder(const std::wstring& programs) {
    const std::wstring folder = JoinPath(programs, install::kStartMenuFolder);
    if (folder.empty()) return;
    // Fails, and leaves the folder, while sub-folders or hidden files remain.
    if (DeleteFilesInFolder(folder)) RemoveDirectoryW(folder.c_str());
}

void RemoveDesktopShortcut(const std::wstring& desktop) {
    const std::wstring shortcut = JoinPath(desktop, std::wstring(install::kShortcutName) + L".lnk");
    if (!shortcut.empty()) DeleteFileW(shortcut.c_str());
}

bool CleanTempFolders(const std::wstring& temp) {
    for (const wchar_t* format : install::kTempFolderFormats) {
        wchar_t name[MAX_PATH];
        if (!FormatBounded(name, format, install::kProductName)) continue;
        const std::wstring folder = JoinPath(temp, name);
        if (folder.empty()) continue;
        DeleteFilesInFolder(folder);
        RemoveDirectoryW(folder.c_str());
    }
    return true;
}

bool DeleteRegistryTree(const wchar_t* subkey) {
    // Without a name the deletion would be aimed at HKEY_CURRENT_USER itself.
    if (!subkey || !*subkey) return false;
    // Enough for a key without subkeys. With subkeys it fails, and opening the key then tells a
    // missing key from one that cannot be opened.
    if (RegDeleteKeyW(HKEY_CURRENT_USER, subkey) == ERROR_SUCCESS) return true;
    HKEY opened = nullptr;
    const LONG open = RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &opened);
    if (open == ERROR_FILE_NOT_FOUND) {
        fputs("Key not found.\n", stdout);
        return true;
    }
    if (open != ERROR_SUCCESS) {
        fputs("Error opening key.\n", stdout);
        return false;
    }
    UniqueRegKey(opened).reset();
    // The system walks the tree, however deep and long its paths are, and
    // removes the key itself last.
    return RegDeleteTreeW(HKEY_CURRENT_USER, subkey) == ERROR_SUCCESS;
}

}  // namespace uninstall
