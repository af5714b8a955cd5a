/*
 * Builds the uninstall report and sends it as a single web request through WinINet.
 * SendUninstallReport obtains the machine identifier, turns payload A into UTF-8 and packs it;
 * SendReportRequest then packs payload B, forms the address from both and opens it. An empty
 * string from a formatting or packing step ends the work without a request, while an empty machine
 * identifier does not.
 */
#include "ReportSender.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "Handles.h"
#include "MachineIdFile.h"
#include "PackPayload.h"
#include "ProductNames.h"
#include "ReportCodec.h"
#include "ReportTexts.h"

namespace report {

namespace {

// Lets UniqueResource own WinINet handles, which need InternetCloseHandle rather than CloseHandle.
struct InternetTraits {
    using Type = HINTERNET;
    static Type Empty() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { InternetCloseHandle(h); }
};
using UniqueInternet = UniqueResource<InternetTraits>;

std::string AddressOverride() {
    char value[256];
    // Gives 0 for an unset variable and the needed size, not a copied length, when the buffer is
    // too small; both end in an empty override.
    const DWORD n = GetEnvironmentVariableA(kReportAddressVariable, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

}  // namespace

void SendUninstallReport(const cSysInfo& info, uint32_t productVersion, const std::wstring& localAppData) {
    ReportAlphabet();
    const std::string machineIdText = LoadMachineId(localAppData, install::kMachineIdFolder);
    const std::wstring payloadA = FormatPayloadA(info.uiLocaleName);
    if (payloadA.empty()) return;
    // The count includes the terminator: "l=en-US" gives 8, and the 7 bytes before it are packed.
    // A count of 1 is an empty text, 0 a failure.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, payloadA.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return;
    std::vector<char> utf8(bytes);
    if (!WideCharToMultiByte(CP_UTF8, 0, payloadA.c_str(), -1, utf8.data(), bytes, nullptr, nullptr)) return;
    const std::string encodedA = PackPayload(reinterpret_cast<const uint8_t*>(utf8.data()), bytes - 1, true);
    if (encodedA.empty()) return;
    SendReportRequest(encodedA, info.osVersionA, machineIdText, productVersion);
}

bool SendReportRequest(const std::string& encodedA, const char* osVersionA, const std::string& machineIdText,
                       uint32_t productVersion) {
    const std::string payloadB = FormatPayloadB(machineIdText, osVersionA, productVersion);
    if (payloadB.empty()) return false;
    const std::string encodedB =
        PackPayload(reinterpret_cast<const uint8_t*>(payloadB.data()), payloadB.size(), true);
    if (encodedB.empty()) return false;
    // ReportAddress may return a pointer into this string, so it must outlive the next statement.
    const std::string override = AddressOverride();
    const std::string address = FormatReportAddress(ReportAddress(override.c_str()), encodedA, encodedB);
    if (address.empty()) return false;

    UniqueInternet session(InternetOpenA(kReportAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return false;
    constexpr DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE |
                             INTERNET_FLAG_NO_COOKIES | FTP_TRANSFER_TYPE_BINARY;
    static_assert(kFlags == 0xA4080002, "the request's flags");
    // This call sends the request itself. `request` is declared after `session` and so is closed
    // first.
    UniqueInternet request(InternetOpenUrlA(session.get(), address.c_str(), nullptr, 0, kFlags, 0));
    return static_cast<bool>(request);
}

}  // namespace report
