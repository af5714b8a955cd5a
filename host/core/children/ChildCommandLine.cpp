/*
 * Turns the launcher's path and an encoded LaunchRecord into a child's command line, starts a
 * process from such a line and writes one back to the event log in readable form. Building goes
 * from the launch site to the record, then to the token, then to the quoted line. Starting takes
 * the program path back out of the quotes. The logging side reverses the build with the same site
 * key, so a token made with another key does not decode to the fields it was built from. The
 * functions keep no state between calls.
 */
#include "ChildCommandLine.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "ArgumentArray.h"
#include "BoundedFormat.h"
#include "ChildToken.h"
#include "ChildTokenKey.h"
#include "EventRecorder.h"
#include "InstallPaths.h"
#include "KnownFolders.h"

namespace {

// Puts a short reason for a failed build under the tag and code that all refusals share.
void Refuse(const char* why) {
    LogEventFormat(ActiveEventLog, childline::kLogTag, childline::kEvRefused, "DPC!%s", why);
}

}  // namespace

// The key is derived from the folder, so without a folder there is none, and the caller must not
// use the site after false.
bool GetChildLaunchSite(ChildLaunchSite* site) {
    site->programFiles = GetUserProgramFilesFolder();
    if (site->programFiles.empty()) return false;
    site->key = ChildTokenKeyFor(site->programFiles);
    return true;
}

bool FillChildRecord(LaunchRecord* record, uint8_t mode, uint8_t role, uint32_t blockKind, uint32_t blockNumber,
                     uint8_t instanceIndex, const wchar_t* instanceName, const char* moduleName) {
    // Clearing first matters twice: short names end in zero bytes, and a record refused below has
    // no module name in it.
    memset(record, 0, sizeof *record);
    record->role = role;
    record->instanceIndex = instanceIndex;
    record->mode = mode;
    record->blockKind = blockKind;
    record->blockNumber = blockNumber;
    // Up to the terminator only: the caller's text may end right after it.
    for (int i = 0; instanceName && i < static_cast<int>(sizeof record->instanceTail) && instanceName[i]; ++i) {
        // Keeps the low byte alone, so a character 0x0141 is stored as 0x41.
        record->instanceTail[i] = static_cast<char>(instanceName[i] & 0xFF);
    }
    if (moduleName && moduleName[0]) {
        // The check has to come before the copy, because strcpy has no bound of its own.
        if (!IsSafeModuleName(moduleName)) return false;
        strcpy(record->moduleName, moduleName);
    }
    return true;
}

Result BuildChildCommandLineAt(const ChildLaunchSite& site, wchar_t* commandLine, wchar_t* token, uint8_t mode,
                               uint8_t role, uint32_t blockKind, uint32_t blockNumber, uint8_t instanceIndex,
                               const wchar_t* instanceName, const char* moduleName) {
    // Record, path, symbols and line are all built in locals, so a failure at any step leaves the
    // caller's two buffers alone.
    LaunchRecord record;
    if (!FillChildRecord(&record, mode, role, blockKind, blockNumber, instanceIndex, instanceName, moduleName)) {
        // The name cannot be null here, since a null or empty one is never refused. At most 21
        // characters of it are logged.
        LogEventFormat(ActiveEventLog, childline::kLogTag, childline::kEvRefused, "DPC!m:%.21s", moduleName);
        return res::FromWin32(ERROR_INVALID_NAME);
    }
    wchar_t launcher[MAX_PATH];
    if (!install::InstallPath(site.programFiles, install::kLauncherFile, launcher)) {
        Refuse("path");
        return res::FromWin32(ERROR_FILENAME_EXCED_RANGE);
    }
    wchar_t symbols[token::kLength + 1];
    token::Encode(record, site.key, symbols);
    wchar_t line[childline::kCommandLineChars];
    // With a token of 128 symbols, two quotes, a space and the terminator, 260 characters leave
    // 128 for the launcher's path.
    if (!FormatBounded(line, L"\"%ls\" %ls", launcher, symbols)) {
        Refuse("len");
        return res::FromWin32(ERROR_INSUFFICIENT_BUFFER);
    }
    wcscpy(token, symbols);
    wcscpy(commandLine, line);
    return res::kOk;
}

// Looks the site up on each call. A caller with several lines to build can fetch it once and use
// BuildChildCommandLineAt.
Result BuildChildCommandLine(wchar_t* commandLine, wchar_t* token, uint8_t mode, uint8_t role, uint32_t blockKind,
                             uint32_t blockNumber, uint8_t instanceIndex, const wchar_t* instanceName,
                             const char* moduleName) {
    ChildLaunchSite site;
    if (!GetChildLaunchSite(&site)) {
        Refuse("UPF");
        return res::kFail;
    }
    return BuildChildCommandLineAt(site, commandLine, token, mode, role, blockKind, blockNumber, instanceIndex,
                                   instanceName, moduleName);
}

bool StartChildProcess(const wchar_t* commandLine, DWORD startFlags, PROCESS_INFORMATION* process) {
    if (!commandLine || commandLine[0] != L'"') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // For "C:\a.exe" in quotes the closing quote is at index 9, which gives 8 path characters. A
    // missing closing quote gives 0 and is refused like an empty path.
    const wchar_t* close = wcschr(commandLine + 1, L'"');
    const size_t appChars = close ? static_cast<size_t>(close - commandLine - 1) : 0;
    if (appChars == 0 || appChars >= MAX_PATH || wcslen(commandLine) >= childline::kCommandLineChars) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    wchar_t application[MAX_PATH];
    wmemcpy(application, commandLine + 1, appChars);
    application[appChars] = L'\0';
    wchar_t line[childline::kCommandLineChars];  // CreateProcessW may write into it
    wcscpy(line, commandLine);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = startFlags;
    // No handles are inherited, and the child gets this process's environment and current
    // directory. On success the caller owns both handles in `process` and has to close them.
    return CreateProcessW(application, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, process) != FALSE;
}

void LogChildCommandLineAt(const ChildLaunchSite* site, int tag, const wchar_t* commandLine) {
    ArgumentArray args(commandLine);
    if (!args.argv) {
        LogEventFormatW(ActiveEventLog, tag, 329, L"DPC:%ls", commandLine);
        return;
    }
    // The program and the token make exactly two arguments. The quotes keep a launcher path with
    // spaces in one piece.
    if (args.argc != 2) {
        LogEventFormatW(ActiveEventLog, tag, 330, L"DPC:%ls", commandLine);
        return;
    }
    if (!site) {
        LogEvent(tag, 0, "UPF");
        return;
    }
    const wchar_t* text = args.argv[1];
    // The bound sorts the lengths: 130 or more, or a null argument, is logged as 331, while 129 or
    // anything shorter than a token falls through to 332.
    const size_t length = text ? wcsnlen(text, 130) : 130;
    if (length >= 130) {
        LogEventFormatW(ActiveEventLog, tag, 331, L"DPC:%ls", commandLine);
        return;
    }
    if (length != token::kLength) {
        LogEventFormatW(ActiveEventLog, tag, 332, L"DPC:%ls", commandLine);
        return;
    }
    LaunchRecord record = {};
    token::Decode(text, site->key, &record);
    LogEventFormatW(ActiveEventLog, tag, 329, L"%ls", commandLine);
    // One byte longer than the field, so the text is terminated even when the name fills the whole
    // field.
    char module[sizeof record.moduleName + 1] = {};
    memcpy(module, record.moduleName, sizeof record.moduleName);
    LogEventFormat(ActiveEventLog, tag, 6, "%x|%x|%x|%x|%x|%s", record.role, record.instanceIndex, record.mode,
                   static_cast<unsigned>(record.blockKind), static_cast<unsigned>(record.blockNumber), module);
}

void LogChildCommandLine(int tag, const wchar_t* commandLine) {
    ChildLaunchSite site;
    const bool found = GetChildLaunchSite(&site);
    // A missing site is passed on as null rather than ending here, so a malformed line is still
    // logged as such before the site is missed.
    LogChildCommandLineAt(found ? &site : nullptr, tag, commandLine);
}
