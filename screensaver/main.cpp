// screensaver.scr: hands the full-screen show and the settings to the
// launcher beside it and waits for it; draws the preview itself.
#include <windows.h>

#include "GdiHandles.h"
#include "Handles.h"
#include "InstallPaths.h"
#include "LauncherWait.h"
#include "SaverCommandLine.h"
#include "cHostP.h"

namespace {

int Preview(HWND parent) {
    // Locals are destroyed in reverse order, so GDI+ stays started until the preview object is
    // gone.
    GdiplusSession gdiplus;
    cHostP preview;
    return preview.Run(parent);
}

void RunLauncher(const saver::Command& command) {
    wchar_t launcher[MAX_PATH];
    // Every failed step just returns, and wWinMain still exits with 0.
    if (!install::BesideModule(nullptr, install::kLauncherFile, launcher)) return;
    wchar_t argument[saver::kLauncherArgumentChars];
    saver::LauncherArgument(command, argument);
    wchar_t line[saver::kCommandLineChars];
    if (!saver::LauncherCommandLine(launcher, argument, line)) return;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_FORCEOFFFEEDBACK;
    PROCESS_INFORMATION pi = {};
    // The executable is taken from the start of the command line, since no application name is
    // passed; that buffer must be writable, which the local array is.
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    // Owns both handles, so they are closed only after the wait below.
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    saver::WaitForProcess(pi.hProcess);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
    const saver::Command command = saver::ParseCommandLine(arguments);
    if (command.action == saver::Action::kPreview) {
        Preview(reinterpret_cast<HWND>(static_cast<intptr_t>(command.window)));
        return 0;
    }
    RunLauncher(command);
    return 0;
}
