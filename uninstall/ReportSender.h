// Sends the uninstall report: one GET whose query carries the two payloads.
#pragma once

#include <cstdint>
#include <string>

#include "cSysInfo.h"

namespace report {

// Loads the machine identifier (below `localAppData`), builds payload A and
// sends the request; `productVersion` as the uninstaller read it.
void SendUninstallReport(const cSysInfo& info, uint32_t productVersion, const std::wstring& localAppData);

// Builds payload B and the address and sends the request. False when no
// request could be made (the reply is never read).
bool SendReportRequest(const std::string& encodedA, const char* osVersionA, const std::string& machineIdText,
                       uint32_t productVersion);

}  // namespace report
