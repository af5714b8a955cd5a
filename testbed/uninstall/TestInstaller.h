// The uninstall bed's installer: plants a complete per-user installation of
// the product (program files, Start-menu folder, desktop shortcut, key tree,
// temporary folders) and things beside it that are not the product's, and
// lists a prefix's folders and keys to compare before and after.
#pragma once

#include <windows.h>

#include <set>
#include <string>

namespace tb {

struct Installation {
    std::wstring installFolder;  // ...\Programs\Orvn\Orvn Video
    std::wstring vendorFolder;
    std::set<std::wstring> paths;  // every folder and file planted as the product's
    std::set<std::wstring> keys;   // every key planted below HKEY_CURRENT_USER
};

// `programs`: the folder holding the built programs (uninstall.exe,
// tbinstance.exe, tbuninstall.dll). Removes what an earlier plant left, then
// plants anew; false when something could not be made.
bool PlantInstallation(const std::wstring& programs, Installation* planted);

// Every folder and file below `root`, as full paths.
std::set<std::wstring> ListFiles(const std::wstring& root);
// Every key below HKEY_CURRENT_USER, as paths.
std::set<std::wstring> ListKeys();

// Removes a folder with everything in it.
void RemoveTree(const std::wstring& folder);

}  // namespace tb
