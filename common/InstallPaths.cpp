/*
 * Builds file paths in fixed MAX_PATH buffers, either below the program-files folder or beside a
 * loaded module. Both functions empty the buffer first and leave it empty when they fail.
 */
#include "InstallPaths.h"

#include <shlwapi.h>

#include <cwchar>

namespace install {

bool InstallPath(const std::wstring& programFiles, const wchar_t* fileName, wchar_t (&out)[MAX_PATH]) {
    out[0] = L'\0';
    if (programFiles.empty() || programFiles.size() >= MAX_PATH) return false;
    wcscpy(out, programFiles.c_str());
    if (PathAppendW(out, kVendorFolder) && PathAppendW(out, kProductFolder) && PathAppendW(out, fileName)) {
        return true;
    }
    // An earlier append may have succeeded, so the partial path is wiped.
    out[0] = L'\0';
    return false;
}

bool BesideModule(HMODULE module, const wchar_t* fileName, wchar_t (&out)[MAX_PATH]) {
    out[0] = L'\0';
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, self, MAX_PATH);
    // A return of MAX_PATH means that the name was cut.
    if (n == 0 || n >= MAX_PATH) return false;
    wchar_t* slash = wcsrchr(self, L'\\');
    if (!slash) return false;
    slash[1] = L'\0';
    if (wcslen(self) + wcslen(fileName) >= MAX_PATH) return false;
    wcscpy(out, self);
    wcscat(out, fileName);
    return true;
}

}  // namespace install
