#include "StandInReport.h"

#include <cstring>
#include <cwchar>

#include "Handles.h"

namespace tb {

int ReportLaunch(const char* module, const LaunchRecord* record, const wchar_t* argument) {
    StandInReport report = {};
    strncpy(report.module, module, sizeof report.module - 1);
    if (record) report.record = *record;
    if (argument) wcsncpy(report.argument, argument, 128);
    report.processId = GetCurrentProcessId();

    wchar_t path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(kReportFileVariable, path, MAX_PATH);
    // Without a usable path no file is written, but the exit code below is still honoured.
    if (n > 0 && n < MAX_PATH) {
        UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (file) WriteFile(file.get(), &report, sizeof report, &written, nullptr);
    }
    wchar_t code[16];
    const DWORD c = GetEnvironmentVariableW(kExitCodeVariable, code, 16);
    // With "7" c is 1 and the result is 7. A value too long for the buffer gives c of 16 or more
    // and counts as unset.
    return c > 0 && c < 16 ? static_cast<int>(wcstol(code, nullptr, 10)) : 0;
}

bool ReadStandInReport(const std::wstring& path, StandInReport* report) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD read = 0;
    return file && ReadFile(file.get(), report, sizeof *report, &read, nullptr) && read == sizeof *report;
}

}  // namespace tb
