// A stand-in for a running instance of the product, planted into a test
// installation (also under the product's image names):
//   obey READY MUTEX CLASS     holds MUTEX, shows a window of CLASS and ends
//                              with 0 when asked to close (WM_USER + 10)
//   stubborn READY MUTEX CLASS the same, but ignores every request to end
//   idle READY                 holds nothing and waits to be ended
// READY names an event it sets once it holds its mutex and its window exists.
// Started under the name cmd.exe it is a false command interpreter: it only
// records that it ran, in the file that TB_FALSE_INTERPRETER_MARK names.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>

#include "ArgumentArray.h"
#include "Handles.h"
#include "ProductNames.h"

namespace {

bool obeys = false;
HANDLE heldMutex = nullptr;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == install::kCloseInstanceMessage && obeys) {
        ReleaseMutex(heldMutex);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int RunFalseInterpreter() {
    wchar_t mark[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"TB_FALSE_INTERPRETER_MARK", mark, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        UniqueHandle file(CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        WriteFile(file.get(), GetCommandLineW(), static_cast<DWORD>(wcslen(GetCommandLineW()) * 2), &written, nullptr);
    }
    return 0;
}

void SetReady(const wchar_t* name) {
    UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
    SetEvent(ready.get());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (lstrcmpiW(PathFindFileNameW(self), L"cmd.exe") == 0) return RunFalseInterpreter();

    ArgumentArray args(GetCommandLineW());
    if (!args.argv || args.argc < 3) return 2;
    const wchar_t* mode = args.argv[1];
    if (wcscmp(mode, L"idle") == 0) {
        SetReady(args.argv[2]);
        for (;;) Sleep(INFINITE);
    }
    if (args.argc < 5) return 2;
    obeys = wcscmp(mode, L"obey") == 0;
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, args.argv[3]));
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 3;
    heldMutex = mutex.get();

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = args.argv[4];
    if (!RegisterClassExW(&wc)) return 4;
    // Top-level and hidden: FindWindowW finds it, nobody sees it.
    HWND window = CreateWindowExW(0, args.argv[4], L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    if (!window) return 5;
    SetReady(args.argv[2]);

    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) return 6;
        if (got == 0) {
            if (obeys) return 0;
            continue;  // a stubborn instance outlives WM_QUIT
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
