// Links to folders for the walk tests: a symbolic link where the system
// makes one, else (Wine, whose CreateSymbolicLinkW makes nothing) a link of
// the host file system, which Wine lists as a reparse-point folder. Wine
// cannot delete a host link either, so the links go as they came: through
// a host program, before the test's folder is removed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Handles.h"

namespace lt {

inline std::string UnixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return std::string();
    char* unix = toUnix(path.c_str());
    if (!unix) return std::string();
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Starts a program of the host and waits for it (bounded); false when it
// did not start. What it did is seen in the file system afterwards.
inline bool RunHost(std::wstring line) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(pi.hProcess, 30000);
    return true;
}

// The handle of a host program may signal before the program is done: waits
// until `path` exists (or, with `gone`, no longer does).
inline DWORD AttributesOnceSettled(const std::wstring& path, bool gone) {
    DWORD a = INVALID_FILE_ATTRIBUTES;
    for (int i = 0; i < 3000; ++i) {
        a = GetFileAttributesW(path.c_str());
        if ((a == INVALID_FILE_ATTRIBUTES) == gone) break;
        Sleep(10);
    }
    return a;
}

// The links a test makes; those made on the host are removed on the host
// when it goes (the link itself, never what it names).
class FolderLinks {
public:
    FolderLinks() = default;
    FolderLinks(const FolderLinks&) = delete;
    FolderLinks& operator=(const FolderLinks&) = delete;
    ~FolderLinks() { RemoveAll(); }

    bool Make(const std::wstring& link, const std::wstring& target) {
        if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
            GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
            own_.push_back(link);
            return true;
        }
        const std::wstring parent = link.substr(0, link.find_last_of(L'\\'));
        const std::string from = UnixPath(target), folder = UnixPath(parent);
        if (from.empty() || folder.empty()) return false;
        const std::wstring name = link.substr(link.find_last_of(L'\\') + 1);
        const std::wstring unixLink = Wide(folder) + L"/" + name;
        if (!RunHost(L"/bin/ln -s " + Wide(from) + L" " + unixLink)) return false;
        host_.push_back(unixLink);
        hostPaths_.push_back(link);
        const DWORD a = AttributesOnceSettled(link, false);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }

    // True when every link is gone.
    bool RemoveAll() {
        bool all = true;
        for (const std::wstring& link : own_)
            if (!RemoveDirectoryW(link.c_str()) && !DeleteFileW(link.c_str())) all = false;
        own_.clear();
        for (size_t i = 0; i < host_.size(); ++i) {
            RunHost(L"/bin/rm -f " + host_[i]);
            if (AttributesOnceSettled(hostPaths_[i], true) != INVALID_FILE_ATTRIBUTES) all = false;
        }
        host_.clear();
        hostPaths_.clear();
        return all;
    }

private:
    std::vector<std::wstring> own_;        // made by the system: removed by it
    std::vector<std::wstring> host_;       // host paths of the host's links
    std::vector<std::wstring> hostPaths_;  // the same links as this process names them
};

}  // namespace lt
