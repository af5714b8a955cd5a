// Command lines of the engine's child processes: the launcher's path and a
// child token that carries the child's LaunchRecord.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ChildToken.h"
#include "LaunchRecord.h"
#include "Result.h"

namespace childline {
constexpr int kCommandLineChars = 260;  // with the terminator
constexpr int kTokenChars = token::kLength + 1;  // the symbols and the terminator

// A refused command line is recorded under this source tag and code.
constexpr int kLogTag = 28;
constexpr int kEvRefused = 333;
}  // namespace childline

// Where children are started from on this machine: the user's program-files
// folder and the token key of its drive.
struct ChildLaunchSite {
    std::wstring programFiles;
    uint16_t key = 0;
};
bool GetChildLaunchSite(ChildLaunchSite* site);

// The record of a child: zeroed, the fields given, the instance name's low
// bytes (up to its terminator, at most 63) and the module name. False when
// `moduleName` is given, not empty and not a safe module name.
bool FillChildRecord(LaunchRecord* record, uint8_t mode, uint8_t role, uint32_t blockKind, uint32_t blockNumber,
                     uint8_t instanceIndex, const wchar_t* instanceName, const char* moduleName);

// Fills `commandLine` (260 characters) with the quoted launcher path and the
// token, and `token` (129 characters) with the token alone. On any failure
// (no program-files folder, an unsafe module name, a line that would not
// fit) both stay as the caller prepared them and the refusal is logged, so no
// child ever starts with a cut token.
Result BuildChildCommandLine(wchar_t* commandLine, wchar_t* token, uint8_t mode, uint8_t role, uint32_t blockKind,
                             uint32_t blockNumber, uint8_t instanceIndex, const wchar_t* instanceName,
                             const char* moduleName);
Result BuildChildCommandLineAt(const ChildLaunchSite& site, wchar_t* commandLine, wchar_t* token, uint8_t mode,
                               uint8_t role, uint32_t blockKind, uint32_t blockNumber, uint8_t instanceIndex,
                               const wchar_t* instanceName, const char* moduleName);

// Starts a child from a built command line with the launcher's path as the
// application name as well, so the system never searches for the program.
// `startFlags` goes to STARTUPINFOW.dwFlags. False for an empty or unquoted
// line or when CreateProcessW fails (its error stays in GetLastError).
bool StartChildProcess(const wchar_t* commandLine, DWORD startFlags, PROCESS_INFORMATION* process);

// Diagnostic: records a child's command line and the fields its token
// decodes to, under the caller's source `tag`.
void LogChildCommandLine(int tag, const wchar_t* commandLine);
void LogChildCommandLineAt(const ChildLaunchSite* site, int tag, const wchar_t* commandLine);
