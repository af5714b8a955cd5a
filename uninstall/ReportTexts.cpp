/*
 * Formats the strings of the report and decides which address receives it. The formatters refuse a
 * text over its limit with an empty result instead of cutting it, since a shortened payload could
 * still look complete. ReportAddress lets an override through only if IsLoopbackAddress accepts
 * its whole form; otherwise the built-in service address stands.
 */
#include "ReportTexts.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "BoundedFormat.h"

namespace report {

namespace {

constexpr size_t kPayloadChars = 255;
constexpr size_t kAddressChars = 8189;

bool IsAddressChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
           c == '-' || c == '_';
}

}  // namespace

bool IsLoopbackAddress(const char* address) {
    static const char kPrefix[] = "http://127.0.0.1:";
    if (!address || strncmp(address, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* p = address + sizeof kPrefix - 1;
    // At least one digit and then '/' must follow, so ":8080/r" passes while ":80@x/" stops at the
    // '@'.
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p != '/') return false;
    // A plain path: no query, user part or fragment of its own.
    for (; *p; ++p) {
        if (!IsAddressChar(*p)) return false;
    }
    return strlen(address) < 200;
}

const char* ReportAddress(const char* override) {
    return IsLoopbackAddress(override) ? override : kReportServiceAddress;
}

std::wstring FormatPayloadA(const wchar_t* uiLocaleName) {
    wchar_t text[kPayloadChars + 1];
    if (!FormatBounded(text, L"l=%ls", uiLocaleName)) return {};
    return text;
}

std::string FormatPayloadB(const std::string& machineIdText, const char* osVersionA, uint32_t productVersion) {
    char text[kPayloadChars + 1];
    // Version 0x01020300 on Windows 7 gives "ID|2|1|7|OrvnVideo|1.2.3", with ID for the
    // identifier's text. snprintf returns the length the whole text needs, so 256 or more reveals
    // a cut.
    const int n = snprintf(text, sizeof text, "%s|%d|%d|%s|%s|%u.%u.%u", machineIdText.c_str(), kReportKind,
                           kReportFormVersion, osVersionA, kReportProductText, unsigned(productVersion >> 24),
                           unsigned((productVersion >> 16) & 0xFF), unsigned((productVersion >> 8) & 0xFF));
    if (n < 0 || n > static_cast<int>(kPayloadChars)) return {};
    return text;
}

std::string FormatReportAddress(const char* service, const std::string& encodedA, const std::string& encodedB) {
    // The encoded texts consist of letters, digits, '-' and '_', so they need no percent-escaping.
    std::string address = std::string(service) + "?a=" + encodedA + "&b=" + encodedB;
    if (address.size() > kAddressChars) return {};
    return address;
}

}  // namespace report
