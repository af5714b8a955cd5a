// The exports DO (interactive) and SI (silent) for a caller that loads the
// uninstaller as a module; names from uninstall.def.
#include "Abi.h"
#include "cUninstaller.h"

ORVN_EXTERN_C int ORVN_CALL UninstallDo() { return cUninstaller().Run(false); }
ORVN_EXTERN_C int ORVN_CALL UninstallSilent() { return cUninstaller().Run(true); }
