// A stand-in process of the uninstaller tests: started suspended (so that it
// can join a job before it runs), waited for until it says it is ready, and
// ended when the test leaves it running.
#pragma once

#include <windows.h>

#include <string>

#include "Handles.h"

namespace rt {

class StartedProcess {
public:
    StartedProcess() = default;
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    ~StartedProcess() {
        if (handle_ && WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(handle_.get(), 99);
    }

    // `readyName`: an event the process sets once it is ready (none: no wait).
    bool Start(std::wstring line, const std::wstring& readyName = L"", HANDLE job = nullptr) {
        UniqueHandle ready;
        if (!readyName.empty()) ready.reset(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started = {};
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                            &started)) {
            return false;
        }
        handle_.reset(started.hProcess);
        UniqueHandle thread(started.hThread);
        if (job && !AssignProcessToJobObject(job, handle_.get())) return false;
        ResumeThread(thread.get());
        if (!ready) return true;
        HANDLE both[] = {ready.get(), handle_.get()};
        return WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0;
    }

    // The exit code once it has ended within `waitMs`, else STILL_ACTIVE.
    DWORD ExitCode(DWORD waitMs) {
        if (WaitForSingleObject(handle_.get(), waitMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
        DWORD code = 0;
        GetExitCodeProcess(handle_.get(), &code);
        return code;
    }

private:
    UniqueHandle handle_;
};

inline std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace rt
