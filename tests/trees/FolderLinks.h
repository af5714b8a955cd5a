// Links to folders for the walk tests: a symbolic link where the system
// makes one, else (Wine, whose CreateSymbolicLinkW makes nothing) a link of
// the host file system, which Wine lists as a reparse-point folder.
#pragma once

#include <windows.h>

#include <string>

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

inline bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
        GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const std::wstring parent = link.substr(0, link.find_last_of(L'\\'));
    const std::string from = UnixPath(target), folder = UnixPath(parent);
    if (from.empty() || folder.empty()) return false;
    const std::wstring name = link.substr(link.find_last_of(L'\\') + 1);
    std::wstring line = L"/bin/ln -s " + std::wstring(from.begin(), from.end()) + L" " +
                        std::wstring(folder.begin(), folder.end()) + L"/" + name;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(pi.hProcess, 30000);
    // The handle of a host program may signal before the program is done.
    for (int i = 0; i < 3000; ++i) {
        const DWORD a = GetFileAttributesW(link.c_str());
        if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        Sleep(10);
    }
    return false;
}

}  // namespace lt
