// The screen saver's wait for the launcher it started.
#pragma once

#include <windows.h>

namespace saver {

// Waits until the process ends; a wait that fails (a handle that is no
// longer valid) ends it too instead of spinning. True when the process ended.
bool WaitForProcess(HANDLE process);

}  // namespace saver
