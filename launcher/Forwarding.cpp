/*
 * Checks that the arguments name existing paths, finds the running instance's window and passes it
 * the command line unchanged.
 */
#include "Forwarding.h"

#include <windows.h>

#include <cwchar>

#include "InstallPaths.h"

namespace launch {

bool ForwardToRunningInstance(const wchar_t* commandLine, wchar_t** argv, int argc) {
    if (argc < 2) return false;
    for (int i = 1; i < argc; ++i) {
        // One argument that names nothing on disk, such as a lone option letter, stops the whole
        // forward.
        if (GetFileAttributesW(argv[i]) == INVALID_FILE_ATTRIBUTES) return false;
    }
    HWND instance = FindWindowW(install::kInstanceWindowClass, install::kInstanceWindowTitle);
    return instance && SendCommandLine(instance, commandLine);
}

bool SendCommandLine(HWND instance, const wchar_t* commandLine) {
    if (!commandLine || !commandLine[0]) return false;
    COPYDATASTRUCT data = {};
    data.dwData = 1;
    // Counted in bytes with the terminator: a line of 10 characters gives 22.
    data.cbData = static_cast<DWORD>(2 * wcslen(commandLine) + 2);
    data.lpData = const_cast<wchar_t*>(commandLine);
    // A hung instance must not hang every launch after it.
    DWORD_PTR answer = 0;
    // WM_COPYDATA has to be sent, not posted, because the receiver may read the data only while it
    // handles the message.
    SendMessageTimeoutW(instance, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                        kForwardTimeoutMs, &answer);
    return true;
}

}  // namespace launch
