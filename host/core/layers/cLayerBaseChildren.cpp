// The layer's player children: start, bounded stop, and the recovery of the
// event log's locks after a kill.
#include "cLayerBase.h"

#include "ChildCommandLine.h"
#include "EventRecorder.h"

namespace {
constexpr DWORD kWaitStepMs = 100;
// How long a terminated child is given to be gone before its locks are looked at.
constexpr DWORD kTerminateWaitMs = 2000;
}  // namespace

bool cLayerBase::StartChild(int slot) {
    if (empty) return true;
    slot &= 3;
    LogEvent(logTag, 67, nullptr);
    if (view->childState[slot] != layerblock::kChildEmpty) StopChild(slot, 1);
    ChildSlot& c = children[slot];
    if (!c.mutex) c.mutex.reset(CreateMutexW(nullptr, TRUE, c.token));
    c.process.reset();
    c.thread.reset();
    c.processId = c.threadId = 0;
    LogChildCommandLine(logTag, c.commandLine);
    PROCESS_INFORMATION pi = {};
    if (!StartChildProcess(c.commandLine, STARTF_FORCEOFFFEEDBACK, &pi)) {
        LogEvent(logTag, 67, "FAIL!");
        return false;
    }
    c.process.reset(pi.hProcess);
    c.thread.reset(pi.hThread);
    c.processId = pi.dwProcessId;
    c.threadId = pi.dwThreadId;
    layerblock::SetByte(&view->childState[slot], layerblock::kChildStarted);
    return true;
}

void cLayerBase::StopChild(int slot, int waits) {
    slot &= 3;
    LogEvent(logTag, 68, nullptr);
    ChildSlot& c = children[slot];
    if (c.process) {
        bool ended = WaitForSingleObject(c.process.get(), 0) != WAIT_TIMEOUT;
        // A child that said it has finished is not waited for.
        const bool finished = layerblock::ReadByte(&view->childState[slot]) == layerblock::kChildFinished;
        for (int i = 0; !ended && !finished && i < waits && !__atomic_load_n(&destroying, __ATOMIC_SEQ_CST); ++i)
            ended = WaitForSingleObject(c.process.get(), kWaitStepMs) != WAIT_TIMEOUT;
        // Still there after its waits, or finished but still running: ended
        // here, and the log's locks it may have held are recovered.
        // The kill is logged once the locks it may have left are free, so
        // its record is not lost to them.
        if (!ended) {
            TerminateProcess(c.process.get(), layer::kKilledExitCode);
            WaitForSingleObject(c.process.get(), kTerminateWaitMs);
            RecoverLogLocks(ActiveEventLog);
            LogEventFormat(ActiveEventLog, logTag, 70, "u%x", layerNumber);
        }
        // The slot no longer names the process: its ids may be reused.
        c.process.reset();
        c.thread.reset();
        c.processId = c.threadId = 0;
    }
    layerblock::SetByte(&view->childState[slot], layerblock::kChildEmpty);
    layerblock::SetByte(&view->stopRequest[slot], 0);
    LogEvent(logTag, 69, nullptr);
}
