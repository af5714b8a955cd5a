// saversetup: hands screensaver.scr, which lies beside it, to the control
// panel's screen-saver installation and ends. Arguments are ignored; the exit
// code is always 0.
#include <windows.h>

#include <cwchar>

#include "Handles.h"
#include "InstallCommand.h"
#include "InstallPaths.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t saver[MAX_PATH];
    if (!install::BesideModule(nullptr, install::kScreenSaverFile, saver)) return 0;
    // By its full path: the search order would try the current folder first.
    wchar_t rundll32[MAX_PATH];
    const UINT n = GetSystemDirectoryW(rundll32, MAX_PATH);
    if (n == 0 || n + 14 >= MAX_PATH) return 0;
    wcscat(rundll32, L"\\rundll32.exe");
    wchar_t line[saversetup::kCommandLineChars];
    if (!saversetup::InstallCommandLine(rundll32, saver, line)) return 0;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(rundll32, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        UniqueHandle process(pi.hProcess), thread(pi.hThread);
    }
    return 0;
}
