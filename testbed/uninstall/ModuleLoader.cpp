// A caller that loads a program as a module and calls one of its exports:
//   MODULE EXPORT
// Exits with the export's result, 90 when the module does not load, 91 when
// it lacks the export.
#include <windows.h>

#include "ArgumentArray.h"
#include "Handles.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ArgumentArray args(GetCommandLineW());
    if (!args.argv || args.argc < 3) return 2;
    UniqueModule module(LoadLibraryW(args.argv[1]));
    if (!module) return 90;
    char name[32];
    WideCharToMultiByte(CP_ACP, 0, args.argv[2], -1, name, sizeof name, nullptr, nullptr);
    using Entry = int(__cdecl*)();
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module.get(), name)));
    if (!entry) return 91;
    return entry();
}
