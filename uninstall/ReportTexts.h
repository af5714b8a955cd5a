// The report's texts: the two payloads and the address that carries them.
// The report service reads exactly these forms.
#pragma once

#include <cstdint>
#include <string>

namespace report {

// The one place that names the report service. Under the reserved .invalid
// domain, nothing leaves the machine until a real service is configured here.
constexpr const char* kReportServiceAddress = "https://report.orvn.invalid/uninstall";

// A loopback address that may stand in for the service (for the tests'
// receivers): taken from this environment variable, and used only when it is
// an http address on 127.0.0.1, so it can never send a report elsewhere.
constexpr const char* kReportAddressVariable = "ORVN_REPORT_ADDRESS";
bool IsLoopbackAddress(const char* address);
// The service address, or `override` when it is a loopback address.
const char* ReportAddress(const char* override);

constexpr const char* kReportAgent = "OrvnVideoUninstall/1";
constexpr const char* kReportProductText = "OrvnVideo";
constexpr int kReportKind = 2;
constexpr int kReportFormVersion = 1;

// Payload A: the interface language; empty when it does not fit 255 characters.
std::wstring FormatPayloadA(const wchar_t* uiLocaleName);
// Payload B: identifier, kind, form, system version, product and its version;
// empty when it does not fit 255 characters.
std::string FormatPayloadB(const std::string& machineIdText, const char* osVersionA, uint32_t productVersion);
// The request address; empty when it does not fit 8,189 characters.
std::string FormatReportAddress(const char* service, const std::string& encodedA, const std::string& encodedB);

}  // namespace report
