/*
 * Cuts a path down to its root and reads the serial of the volume there. The output is written
 * only on success, so a caller's preset value survives a failure.
 */
#include "VolumeSerial.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>

bool GetVolumeSerialOf(const wchar_t* path, uint32_t* serial) {
    if (!path || !serial) return false;
    wchar_t root[MAX_PATH];
    if (wcslen(path) >= MAX_PATH) return false;
    wcscpy(root, path);
    if (!PathStripToRootW(root)) return false;
    // GetVolumeInformationW wants the root with its trailing backslash.
    const size_t n = wcslen(root);
    if (n == 0 || n + 2 > MAX_PATH) return false;
    if (root[n - 1] != L'\\') {
        root[n] = L'\\';
        root[n + 1] = L'\0';
    }
    DWORD value = 0;
    if (!GetVolumeInformationW(root, nullptr, 0, &value, nullptr, nullptr, nullptr, 0)) return false;
    *serial = value;
    return true;
}
