// uninstall.exe: run from the command line, or loaded as a module by a
// caller that calls DO (interactive) or SI (silent).
#include <windows.h>

#include "Abi.h"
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

ORVN_EXTERN_C int ORVN_CALL UninstallDo() { return cUninstaller().Run(false); }
ORVN_EXTERN_C int ORVN_CALL UninstallSilent() { return cUninstaller().Run(true); }
