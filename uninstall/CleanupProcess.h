// The detached clean-up that removes the installation folder after the
// uninstaller has ended: its script in the temporary folder and the hidden,
// idle-priority interpreter process that runs it.
#pragma once

#include <string>

#include "CleanupPlan.h"

namespace uninstall {

// The folder of the module this code is linked into (not of the process that
// may have loaded it), without a trailing backslash.
std::wstring OwnModuleFolder();
// Where the product installs below the user's own program-files folder, and
// the vendor folder above it.
std::wstring ExpectedInstallFolder();
std::wstring ExpectedVendorFolder();

// The plan for this module: removal only when it lies in the expected folder.
cleanup::Plan PlanForThisModule();

// Writes the script below `temp` under a new name; its path, or empty. The
// file is closed when this returns, so the interpreter can open it.
std::wstring WriteCleanupScript(const std::wstring& temp);

// The system's command interpreter by its full path.
std::wstring InterpreterPath();

// Starts the interpreter on `commandLine` (hidden, detached, idle priority)
// and does not wait. False when it did not start.
bool StartCleanupProcess(const std::wstring& interpreter, const std::wstring& commandLine);

}  // namespace uninstall
