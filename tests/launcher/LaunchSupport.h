// Runs the real launcher (and the screen saver) from the test prefix's
// installation folder, with the stand-in modules installed beside it.
#pragma once

#include <windows.h>

#include <string>

#include "StandInReport.h"
#include "TestSupport.h"

namespace lt {

// Copies the programs and stand-ins from beside the test executable into the
// installation folder below the user's program-files folder. Safe to call
// from concurrent test processes; a file already in place is left alone.
bool InstallProducts();
// The installed path of `file`.
std::wstring Installed(const wchar_t* file);

struct Run {
    DWORD exitCode = STILL_ACTIVE;
    bool reported = false;       // a stand-in module's entry was called
    tb::StandInReport report = {};
};

// Starts `program` with the command line `"program" arguments` and the
// given creation flags; the handles in `process` are the caller's to close.
bool StartProgram(const std::wstring& program, const std::wstring& arguments, DWORD flags,
                  PROCESS_INFORMATION* process);

// Starts `program` with the command line `"program" arguments` (the
// arguments as they stand, so a test can give any form), the stand-ins'
// result set to `entryResult` and their report going to a file of this call's
// own; waits up to 30 s.
Run RunProgram(const std::wstring& program, const std::wstring& arguments, int entryResult = 0);
Run RunLauncher(const std::wstring& arguments, int entryResult = 0);
// Starts a ready-made command line (application name taken from it by the
// caller's own starter), the same way: `start` gets the line and must return
// the process handle.
template <class Start>
Run RunWith(int entryResult, Start start);

// Points the stand-ins' report at a fresh file; returns its path.
std::wstring PrepareReport(const ts::TempDir& dir, int entryResult);
Run Collect(HANDLE process, const std::wstring& reportPath);

template <class Start>
Run RunWith(int entryResult, Start start) {
    ts::TempDir dir;
    const std::wstring report = PrepareReport(dir, entryResult);
    return Collect(start(), report);
}

}  // namespace lt
