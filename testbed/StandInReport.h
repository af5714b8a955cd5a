// What the stand-in modules that the launcher loads (appcore, a player
// module) report back to the test that started the launcher: the record and
// the argument they were called with. The test names the file through the
// environment and chooses the entry's result the same way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Abi.h"
#include "LaunchRecord.h"

namespace tb {

constexpr const wchar_t* kReportFileVariable = L"ORVN_TB_REPORT";  // where the report goes
constexpr const wchar_t* kExitCodeVariable = L"ORVN_TB_EXIT";      // decimal result of `_`

#pragma pack(push, 1)
struct StandInReport {
    char module[16];          // which stand-in was called
    LaunchRecord record;
    wchar_t argument[129];
    uint32_t processId;
};
#pragma pack(pop)
ORVN_FIELD_AT(StandInReport, record, 16);
ORVN_FIELD_AT(StandInReport, argument, 112);
ORVN_SIZE_IS(StandInReport, 374);

// The stand-in's side: writes the report (when the variable names a file)
// and returns the chosen result (0 when none is set).
int ReportLaunch(const char* module, const LaunchRecord* record, const wchar_t* argument);

// The test's side.
bool ReadStandInReport(const std::wstring& path, StandInReport* report);

}  // namespace tb
