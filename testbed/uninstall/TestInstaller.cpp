/*
 * Builds a per-user installation on disk and in the registry, and takes snapshots of both for
 * comparison. PlantInstallation resolves the folders, clears what an earlier run left, then plants
 * files, shortcuts and keys through small helpers. Each helper records what it made in the set it
 * is given; a null set marks things that are not the product's. Recorded paths have the same form
 * as those from ListFiles and ListKeys, full file paths and keys relative to HKEY_CURRENT_USER, so
 * the sets can be compared directly. The steps run in order, parents before children, and the
 * first failure skips the rest.
 */
#include "TestInstaller.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "BoundedFormat.h"
#include "Handles.h"
#include "InstallPaths.h"
#include "KnownFolders.h"
#include "ProductNames.h"

namespace tb {

namespace {

std::wstring Join(const std::wstring& a, const std::wstring& b) { return a + L"\\" + b; }

// GetTempPathW ends its path with a backslash and Join adds its own, so trailing ones are cut to
// keep the joined paths in the form a listing gives. Empty when the call fails, which
// PlantInstallation checks.
std::wstring TempFolder() {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    std::wstring path(temp, n);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

// A folder that already exists counts as made and is recorded too. CreateDirectoryW makes only the
// last level, so the parent must be there first.
bool MakeFolder(const std::wstring& path, std::set<std::wstring>* ours) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (ours) ours->insert(path);
    return true;
}

// Replaces an existing file and writes the bytes without their terminator: "notes" makes a file of
// 5 bytes.
bool WriteText(const std::wstring& path, const char* text, std::set<std::wstring>* ours) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    WriteFile(file.get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    if (ours) ours->insert(path);
    return true;
}

bool Copy(const std::wstring& from, const std::wstring& to, std::set<std::wstring>* ours) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
    if (ours) ours->insert(to);
    return true;
}

// A real shell link to `target`, as an installer makes one.
bool MakeShortcut(const std::wstring& path, const std::wstring& target, std::set<std::wstring>* ours) {
    // Needs COM initialised on this thread, which PlantInstallation does first. The path is
    // recorded only after the link has been saved, and both interfaces are released on failure as
    // well.
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return false;
    }
    link->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
        hr = file->Save(path.c_str(), TRUE);
        file->Release();
    }
    link->Release();
    if (FAILED(hr)) return false;
    if (ours) ours->insert(path);
    return true;
}

// RegCreateKeyExW also makes the missing keys in between, which is why the loop below records more
// than the path itself. When `ours` is given, the path must lie at or below install::kRegistryKey.
bool MakeKey(const std::wstring& path, std::set<std::wstring>* ours) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    UniqueRegKey owned(key);
    // The size is in bytes and includes the terminator: 7 characters and a NUL, 2 bytes each, make
    // 16.
    RegSetValueExW(key, L"Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"planted"), 16);
    if (ours) {
        // The key and every key between it and the product's root.
        for (std::wstring k = path; k.size() >= wcslen(install::kRegistryKey); k = k.substr(0, k.rfind(L'\\'))) {
            // For root\Settings\Window this inserts that path, then root\Settings, then root, and
            // stops there. A second key below the same root inserts the root again, which the set
            // ignores.
            ours->insert(k);
            if (k.size() == wcslen(install::kRegistryKey)) break;
        }
    }
    return true;
}

void ListFilesInto(const std::wstring& folder, std::set<std::wstring>* out) {
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return;
    do {
        const std::wstring name = entry.cFileName;
        // Entering these two entries would make the recursion run for ever.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = Join(folder, name);
        out->insert(path);
        // Links to folders elsewhere (Wine's profile links) are listed, not entered.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            ListFilesInto(path, out);
        }
    } while (FindNextFileW(find.get(), &entry));
}

// `path` is relative to `parent`, which stays the same at every depth. A key that cannot be opened
// is still listed by its parent's pass, but nothing below it is.
void ListKeysInto(HKEY parent, const std::wstring& path, std::set<std::wstring>* out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    UniqueRegKey owned(key);
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        // Registry key names have at most 255 characters, so 256 leaves room for the terminator.
        // `chars` is set anew in each round because the call overwrites it with the length found.
        wchar_t name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // At the top the name stands alone, so the list has "Software" and not "\Software", as in
        // the paths MakeKey records.
        children.push_back(path.empty() ? name : path + L"\\" + name);
    }
    for (const std::wstring& child : children) {
        out->insert(child);
        ListKeysInto(parent, child, out);
    }
}

}  // namespace

// Empties the folder depth first, since RemoveDirectoryW takes only empty ones. A folder that does
// not exist is passed over quietly, which lets PlantInstallation call this without looking first.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    {
        // The inner scope closes the search handle before the folder is removed; an open one would
        // keep the folder in use.
        UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
        if (find) {
            do {
                const std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring path = Join(folder, name);
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(path);
                } else {
                    // DeleteFileW refuses a read-only file, so the attributes are reset first.
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(find.get(), &entry));
        }
    }
    RemoveDirectoryW(folder.c_str());
}

std::set<std::wstring> ListFiles(const std::wstring& root) {
    std::set<std::wstring> out;
    ListFilesInto(root, &out);
    return out;
}

std::set<std::wstring> ListKeys() {
    std::set<std::wstring> out;
    ListKeysInto(HKEY_CURRENT_USER, L"", &out);
    return out;
}

bool PlantInstallation(const std::wstring& programs, Installation* p) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    *p = Installation();
    const std::wstring programFiles = GetUserProgramFilesFolder();
    const std::wstring startMenu = KnownFolder(FOLDERID_Programs);
    const std::wstring desktop = KnownFolder(FOLDERID_Desktop);
    const std::wstring temp = TempFolder();
    // Checked before anything is removed: with an empty base, Join would give a path at the root
    // of the drive, and RemoveTree would work there.
    if (programFiles.empty() || startMenu.empty() || desktop.empty() || temp.empty()) return false;
    p->vendorFolder = Join(programFiles, install::kVendorFolder);
    p->installFolder = Join(p->vendorFolder, install::kProductFolder);
    const std::wstring menu = Join(startMenu, install::kStartMenuFolder);
    const std::wstring shortcut = Join(desktop, std::wstring(install::kShortcutName) + L".lnk");
    std::wstring tempFolders[2];
    for (int i = 0; i < 2; ++i) {
        wchar_t name[MAX_PATH];
        FormatBounded(name, install::kTempFolderFormats[i], install::kProductName);
        tempFolders[i] = Join(temp, name);
    }

    // What an earlier plant or run left.
    RemoveTree(p->vendorFolder);
    RemoveTree(menu);
    DeleteFileW(shortcut.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, install::kRegistryKey);
    for (const std::wstring& folder : tempFolders) RemoveTree(folder);

    auto* ours = &p->paths;
    // The programs folder is shared with other software, so it is made when missing but not
    // recorded.
    bool ok = MakeFolder(programFiles, nullptr) && MakeFolder(p->vendorFolder, ours) &&
              MakeFolder(p->installFolder, ours);
    const std::wstring& in = p->installFolder;
    const std::wstring instance = Join(programs, L"tbinstance.exe");
    ok = ok && Copy(instance, Join(in, install::kLauncherFile), ours) &&
         Copy(instance, Join(in, install::kScreenSaverFile), ours) &&
         Copy(Join(programs, L"uninstall.exe"), Join(in, L"uninstall.exe"), ours) &&
         Copy(Join(programs, L"tbuninstall.dll"), Join(in, L"tbuninstall.dll"), ours) &&
         // A false interpreter where a search by name would look first.
         Copy(instance, Join(in, L"cmd.exe"), ours) && MakeFolder(Join(in, L"resources"), ours) &&
         WriteText(Join(in, L"resources\\archive.bin"), "resources", ours) &&
         WriteText(Join(in, L"readme & notes.txt"), "notes", ours);
    ok = ok && MakeFolder(menu, ours) && MakeShortcut(Join(menu, L"Orvn Video.lnk"), Join(in, install::kLauncherFile), ours) &&
         MakeShortcut(Join(menu, L"Uninstall Orvn Video.lnk"), Join(in, L"uninstall.exe"), ours) &&
         MakeShortcut(shortcut, Join(in, install::kLauncherFile), ours);
    // Keys go to their own set, apart from files and folders. The two calls record four keys: the
    // root, Settings, Settings\Window and Playlists.
    ok = ok && MakeKey(std::wstring(install::kRegistryKey) + L"\\Settings\\Window", &p->keys) &&
         MakeKey(std::wstring(install::kRegistryKey) + L"\\Playlists", &p->keys);
    ok = ok && MakeFolder(tempFolders[0], ours) && WriteText(Join(tempFolders[0], L"part1.bin"), "x", ours) &&
         MakeFolder(tempFolders[1], ours) && WriteText(Join(tempFolders[1], L"clip.part"), "x", ours);

    // Beside the product, not of it: all of these must stay.
    ok = ok && MakeKey(L"Software\\Orvn\\Other Product", nullptr) &&
         WriteText(Join(desktop, L"Other.lnk"), "other", nullptr) && MakeFolder(Join(startMenu, L"Other App"), nullptr) &&
         WriteText(Join(startMenu, L"Other App\\Other.lnk"), "other", nullptr) &&
         WriteText(Join(temp, L"unrelated.txt"), "other", nullptr) && MakeFolder(L"C:\\Elsewhere", nullptr) &&
         (GetFileAttributesW(L"C:\\Elsewhere\\orvnview.exe") != INVALID_FILE_ATTRIBUTES ||
          Copy(instance, L"C:\\Elsewhere\\orvnview.exe", nullptr));
    // False leaves whatever was made so far in place, and the sets name only the steps that
    // succeeded; the next plant clears the product's part.
    return ok;
}

}  // namespace tb
