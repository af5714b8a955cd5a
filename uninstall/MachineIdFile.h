// Loads the machine identifier from its file, or makes a new one and keeps it.
#pragma once

#include <string>

namespace report {

// The system's GUID-shaped machine value below HKEY_LOCAL_MACHINE.
constexpr const wchar_t* kMachineGuidKey = L"SOFTWARE\\Microsoft\\Cryptography";
constexpr const wchar_t* kMachineGuidValue = L"MachineGuid";

// `base` (the local application data folder) + `folderName` + the file. The
// identifier's report text, or empty when the file can neither be read nor made.
std::string LoadMachineId(const std::wstring& base, const wchar_t* folderName);

}  // namespace report
