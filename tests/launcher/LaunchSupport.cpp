#include "LaunchSupport.h"

#include <string>
#include <vector>

#include "Handles.h"
#include "InstallPaths.h"
#include "KnownFolders.h"

namespace lt {

namespace {

// Returns an empty vector for a file that is missing, cannot be opened or is empty; the caller
// treats these alike.
std::vector<char> ReadAll(const std::wstring& path) {
    std::vector<char> bytes;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return bytes;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) return bytes;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        bytes.clear();
    }
    return bytes;
}

}  // namespace

std::wstring Installed(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    return install::InstallPath(GetUserProgramFilesFolder(), file, path) ? path : L"";
}

// Only success is remembered, so a failed installation is tried again on the next call in this
// process.
bool InstallProducts() {
    static bool done = false;
    if (done) return true;
    // Shared by every test process of the run: one installs, the others wait.
    UniqueHandle lock(CreateMutexW(nullptr, FALSE, L"orvnt-install-products"));
    // If a holder died, the wait still grants the mutex, and the comparison of contents below
    // replaces a file it left half copied.
    if (!lock || WaitForSingleObject(lock.get(), 60000) == WAIT_TIMEOUT) return false;
    bool ok = true;
    const std::wstring folder = GetUserProgramFilesFolder();
    std::wstring dir = folder;
    // CreateDirectoryW makes one level at a time, so the path grows part by part. The results are
    // ignored because an existing folder also counts as a failure; a folder that is really missing
    // makes the copying fail.
    CreateDirectoryW(dir.c_str(), nullptr);
    for (const wchar_t* part : {install::kVendorFolder, install::kProductFolder}) {
        dir += L"\\";
        dir += part;
        CreateDirectoryW(dir.c_str(), nullptr);
    }
    for (const wchar_t* file : {L"orvnview.exe", L"appcore.dll", L"tbchild.dll", L"tbplayer.dll", L"tbnoentry.dll",
                                L"tbimport.dll",
                                L"screensaver.scr", L"saversetup.exe"}) {
        wchar_t source[MAX_PATH];
        install::BesideModule(nullptr, file, source);
        const std::wstring target = Installed(file);
        const std::vector<char> built = ReadAll(source);
        if (built.empty()) {
            // The remaining files are still installed, but the call reports failure.
            ok = false;
            continue;
        }
        if (ReadAll(target) == built) continue;  // never overwrite a program another test runs
        if (!CopyFileW(source, target.c_str(), FALSE)) ok = false;
    }
    ReleaseMutex(lock.get());
    done = ok;
    return ok;
}

// The variables belong to the whole test process, so two runs prepared at the same time would
// share one report path and result.
std::wstring PrepareReport(const ts::TempDir& dir, int entryResult) {
    const std::wstring report = dir.File(L"report.bin");
    SetEnvironmentVariableW(tb::kReportFileVariable, report.c_str());
    SetEnvironmentVariableW(tb::kExitCodeVariable, std::to_wstring(entryResult).c_str());
    return report;
}

// Takes over the process handle and closes it. A null handle, from a failed start, gives a Run
// with its default values. After a timeout exitCode stays STILL_ACTIVE.
Run Collect(HANDLE process, const std::wstring& reportPath) {
    Run run;
    if (!process) return run;
    UniqueHandle owned(process);
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        // TerminateProcess returns before the process is gone, so this waits for its end before
        // the report is read.
        WaitForSingleObject(process, 5000);
    } else {
        GetExitCodeProcess(process, &run.exitCode);
    }
    run.reported = tb::ReadStandInReport(reportPath, &run.report);
    return run;
}

bool StartProgram(const std::wstring& program, const std::wstring& arguments, DWORD flags,
                  PROCESS_INFORMATION* process) {
    const std::wstring line = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // CreateProcessW may write into the command line, so it gets a terminated copy of its own.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    return CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                          process) != FALSE;
}

Run RunProgram(const std::wstring& program, const std::wstring& arguments, int entryResult) {
    // The return type is spelled out because the two returns, nullptr and a HANDLE, would not
    // deduce to one type. The thread handle is closed here; the process handle passes to Collect.
    return RunWith(entryResult, [&]() -> HANDLE {
        PROCESS_INFORMATION pi = {};
        if (!StartProgram(program, arguments, 0, &pi)) return nullptr;
        CloseHandle(pi.hThread);
        return pi.hProcess;
    });
}

Run RunLauncher(const std::wstring& arguments, int entryResult) {
    return RunProgram(Installed(install::kLauncherFile), arguments, entryResult);
}

}  // namespace lt
