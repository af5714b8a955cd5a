/*
 * Waits without a time limit on one process handle; the wake mask of 0 keeps window messages from
 * ending the wait.
 */
#include "LauncherWait.h"

namespace saver {

bool WaitForProcess(HANDLE process) {
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, 0);
        if (r == WAIT_OBJECT_0) return true;
        if (r == WAIT_FAILED) return false;
    }
}

}  // namespace saver
