// The stand-in for the thumbnail helper child (role 6 of a child token): it
// opens the caller's InstanceBlock and event log by names made from the
// instance name, serves pending ThumbSlot records from a local folder and
// ends after a quiet spell, saying so in the run-state byte. The test that
// starts it chooses through the environment how it behaves.
#pragma once

#include <string>

#include "LaunchRecord.h"

namespace tb {

constexpr const wchar_t* kThumbSourceVariable = L"ORVN_TB_THUMB_SOURCE";  // folder of the files to serve
constexpr const wchar_t* kThumbModeVariable = L"ORVN_TB_THUMB_MODE";      // serve, fail, stall, die
constexpr const wchar_t* kThumbQuietVariable = L"ORVN_TB_THUMB_QUIET_MS"; // quiet spell before it ends

// Names of the caller's mappings for an instance, shared by the test that
// makes them and the stand-in that opens them.
std::wstring InstanceMappingNameFor(const std::wstring& instanceName);
std::wstring LogMappingNameFor(const std::wstring& instanceName);

// The helper's work; returns its exit code.
int ServeThumbSlots(const LaunchRecord* record);

}  // namespace tb
