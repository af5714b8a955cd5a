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

// The modules we load and what they load come from the system folder and
// our own folder, never from the current folder or the search path. Looked
// up at run time: Windows 7 has it only with its loader update.
void RestrictModuleSearch() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kSystem32 = 0x00000800;        // LOAD_LIBRARY_SEARCH_SYSTEM32
    constexpr DWORD kApplicationDir = 0x00000200;  // LOAD_LIBRARY_SEARCH_APPLICATION_DIR
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto set = reinterpret_cast<SetDirectories>(
        reinterpret_cast<void*>(kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr));
    if (set) set(kSystem32 | kApplicationDir);
}

int Launch() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    RestrictModuleSearch();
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
