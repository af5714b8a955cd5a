// The test bed's build of host.dll (testbed/hooked/host.dll): the same
// libraries and exports as host.dll and one export more, through which a
// process of the test bed puts a file dialog of its own behind the picker's
// seam, so that the page's add buttons open a scripted dialog. host.dll
// itself has no such export (its exports come from host.def alone, and the
// hook's code is built only into the test bed's copy), so no normal run can
// reach it.
#pragma once

#include <windows.h>

#include "Abi.h"
#include "PickerDialog.h"

namespace tb {

// Makes one dialog, or null for none; host.dll owns and deletes it.
using PickerDialogMaker = picker::iPickerDialog* (ORVN_CALL*)();
using UsePickerDialogsFn = void(ORVN_CALL*)(PickerDialogMaker make);
constexpr const char* kUsePickerDialogs = "tbUsePickerDialogs";

// The picker of the loaded `host` makes its dialogs with `make` from now on
// (null: the shell's dialog again). false when `host` has no hook.
bool UsePickerDialogs(HMODULE host, PickerDialogMaker make);

}  // namespace tb
