// The per-user parts of an installation that the uninstaller removes
// itself: the Start-menu folder, the desktop shortcut, the key tree and the
// two temporary folders. Each takes the folder it works below, so nothing
// runs on a relative path when a folder is unknown.
#pragma once

#include <string>

namespace uninstall {

// Deletes the plain files of `folder`: not hidden ones, not sub-folders.
// False when the folder cannot be listed (and is left alone).
bool DeleteFilesInFolder(const std::wstring& folder);

// `programs` + the product's Start-menu folder: its plain files, then the
// folder when nothing else is left in it.
void RemoveStartMenuFolder(const std::wstring& programs);
// `desktop` + the shortcut's name + ".lnk".
void RemoveDesktopShortcut(const std::wstring& desktop);
// The two product folders below `temp`: their plain files, then the folders.
bool CleanTempFolders(const std::wstring& temp);

// Deletes `subkey` of HKEY_CURRENT_USER with everything below it; a key that
// does not exist counts as deleted. Writes "Key not found.\n" or "Error
// opening key.\n" to standard output as the run's only trace.
bool DeleteRegistryTree(const wchar_t* subkey);

// `base` + `name` joined; empty when `base` is empty or the path would not fit.
std::wstring JoinPath(const std::wstring& base, const std::wstring& name);

}  // namespace uninstall
