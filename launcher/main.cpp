// orvnview: reads its one argument into a LaunchRecord, forwards document
// paths to a running instance, then loads the application module (or the
// module that a child token names) from the installation folder and calls
// its entry. Every failure ends quietly with exit code 0.
#include <windows.h>

#include "ArgumentArray.h"
#include "ChildTokenKey.h"
#include "Forwarding.h"
#include "Handles.h"
#include "InstallPaths.h"
#include "KnownFolders.h"
#include "LaunchArgument.h"

namespace {

int Launch() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const wchar_t* commandLine = GetCommandLineW();
    wchar_t argument[launch::kArgumentChars] = {};
    bool hasArgument = false;
    {
        ArgumentArray args(commandLine);
        if (!args.argv) return 0;
        if (args.argc > 1) launch::ForwardToRunningInstance(commandLine, args.argv, args.argc);
        if (args.argc > 2) return 0;
        hasArgument = args.argc == 2;
        if (hasArgument) launch::CopyArgument(args.argv[1], argument);
    }

    const std::wstring programFiles = GetUserProgramFilesFolder();
    if (programFiles.empty()) return 0;
    LaunchRecord record;
    const launch::Step step = launch::ParseArgument(hasArgument, argument, ChildTokenKeyFor(programFiles), &record);
    if (step == launch::Step::kStop) return 0;
    if (step == launch::Step::kLoadIfWindow && !IsWindow(reinterpret_cast<HWND>(record.blockKind))) return 0;

    wchar_t fileName[32];
    wchar_t path[MAX_PATH];
    if (!launch::ModuleFileName(record, fileName) || !install::InstallPath(programFiles, fileName, path)) return 0;
    UniqueModule module(LoadLibraryW(path));
    if (!module) return 0;
    // FARPROC is a placeholder type; the export is a LaunchEntry.
    auto entry = reinterpret_cast<LaunchEntry>(reinterpret_cast<void*>(GetProcAddress(module.get(), "_")));
    return entry ? entry(&record, argument) : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Launch(); }
