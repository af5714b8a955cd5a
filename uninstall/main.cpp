// uninstall.exe run from the command line: silent with "SI", "/SILENT" or
// "/VERYSILENT", interactive otherwise. The exports are in Entries.cpp.
#include <windows.h>

#include "ArgumentArray.h"
#include "RunOptions.h"
#include "cUninstaller.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    bool silent = false;
    {
        ArgumentArray args(GetCommandLineW());
        if (!args.argv) return 0;
        silent = uninstall::IsSilentRun(args.argc, args.argv);
    }
    return cUninstaller().Run(silent);
}
