#include "Forwarding.h"

#include <windows.h>

#include <cwchar>

#include "InstallPaths.h"

namespace launch {

bool ForwardToRunningInstance(const wchar_t* commandLine, wchar_t** argv, int argc) {
    if (argc < 2) return false;
    for (int i = 1; i < argc; ++i) {
        if (GetFileAttributesW(argv[i]) == INVALID_FILE_ATTRIBUTES) return false;
    }
    HWND instance = FindWindowW(install::kInstanceWindowClass, install::kInstanceWindowTitle);
    if (!instance || !commandLine || !commandLine[0]) return false;
    COPYDATASTRUCT data = {};
    data.dwData = 1;
    data.cbData = static_cast<DWORD>(2 * wcslen(commandLine) + 2);
    data.lpData = const_cast<wchar_t*>(commandLine);
    SendMessageW(instance, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return true;
}

}  // namespace launch
