/*
 * Shuts down the product in two passes, first by request and then by force. Probe learns from a
 * named mutex whether an instance exists, posts a message to its window, waits for the mutex and
 * calls EndJob. The process snapshot is taken only after that, so it shows what is left, and
 * EndByImage ends what matches by name and path.
 */
#include "StopRunningInstances.h"

#include <windows.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <cwchar>

#include "Handles.h"

namespace uninstall {

namespace {

// Nine 4-byte fields and 260 wide characters make the 32-bit layout. A 64-bit build has a larger
// record and stops here.
static_assert(sizeof(PROCESSENTRY32W) == 556, "the process record of the scan");

// Ends the instance's job, unless this process runs inside it: the
// uninstaller would end itself before its work is done.
void EndJob(const char* jobName) {
    UniqueHandle job(OpenJobObjectA(JOB_OBJECT_TERMINATE | JOB_OBJECT_QUERY, FALSE, jobName));
    if (!job) return;
    // Starts as TRUE, and a failed query returns too: in doubt the job is left alone.
    BOOL inside = TRUE;
    if (!IsProcessInJob(GetCurrentProcess(), job.get(), &inside) || inside) return;
    TerminateJobObject(job.get(), kJobExitCode);
    Sleep(kAfterJobMs);
}

void Probe(const install::InstanceProbe& probe) {
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, probe.mutexName));
    // Must be read before another call can change it. It tells an existing mutex from a new one,
    // which this thread owns at once and has to release.
    const DWORD error = GetLastError();
    if (!mutex) return;
    if (error != ERROR_ALREADY_EXISTS) {
        ReleaseMutex(mutex.get());
        return;
    }
    if (HWND window = FindWindowW(probe.windowClass, nullptr)) PostMessageW(window, probe.message, 0, 0);
    // Both results tested below make this thread the owner; abandoned means the owner ended
    // without releasing. After a timeout the code still goes on to EndJob.
    const DWORD waited = WaitForSingleObject(mutex.get(), kInstanceWaitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex.get());
    mutex.reset();
    EndJob(probe.jobName);
}

void EndByImage(const PROCESSENTRY32W& entry, const install::ProductImage& image) {
    if (wcscmp(entry.szExeFile, image.imageName) != 0) return;
    UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    if (!process) return;
    wchar_t path[261];
    DWORD size = 261;
    if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return;
    // The path must match as well, so another program with the same image name is left running.
    if (StrStrW(path, image.pathFragment)) TerminateProcess(process.get(), kImageExitCode);
}

}  // namespace

bool StopRunningInstances(const install::InstanceNames& names) {
    for (const install::InstanceProbe& probe : names.probes) Probe(probe);

    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0));
    if (!snapshot) return true;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        // A caller that loaded the uninstaller as a module may carry a product name.
        if (entry.th32ProcessID == self) continue;
        for (const install::ProductImage& image : names.images) EndByImage(entry, image);
    }
    return true;
}

}  // namespace uninstall
