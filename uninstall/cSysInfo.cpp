/*
 * Gathers the Windows version, architecture, language, names, battery state and time zone into the
 * object's fields. The constructor runs the queries in order: ReadVersion comes first because it
 * fills osVersion, from which osName and the narrow copies are made, and its false result ends the
 * collection. CopyCut and Append keep texts within their fixed arrays by cutting them.
 * ReadMachineText is the shared registry reader, which LoadMachineId uses too.
 */
#include "cSysInfo.h"

#define SECURITY_WIN32
#include <security.h>
#include <secext.h>
#include <shlwapi.h>

#include <cwchar>

#include "Handles.h"

namespace {

template <size_t N>
void CopyCut(wchar_t (&out)[N], const wchar_t* text) {
    // wcsncpy writes no terminator when the text fills the count, hence the next line.
    wcsncpy(out, text, N - 1);
    out[N - 1] = 0;
}

template <size_t N>
void Append(wchar_t (&out)[N], const wchar_t* text) {
    const size_t used = wcslen(out);
    if (used + 1 >= N) return;
    // The count is of characters to add, not the array's size; the 1 leaves room for the
    // terminator.
    wcsncat(out, text, N - 1 - used);
}

}  // namespace

cSysInfo::cSysInfo() {
    if (!ReadVersion()) return;  // older than Windows 7: the version query is all
    CopyCut(osName, L"Win");
    Append(osName, osVersion);
    WideCharToMultiByte(CP_ACP, 0, osName, -1, osNameA, sizeof osNameA, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, 0, osVersion, -1, osVersionA, sizeof osVersionA, nullptr, nullptr);
    // A conversion that does not fit can leave no terminator, so the last byte is set.
    osNameA[sizeof osNameA - 1] = 0;
    osVersionA[sizeof osVersionA - 1] = 0;

    ReadArchitecture();

    uiLanguage = GetUserDefaultUILanguage();
    LocaleName(uiLanguage, uiLocaleName);
    LOCALESIGNATURE signature = {};
    // The size is passed in wide characters although the result is a structure: 32 bytes count as
    // 16.
    if (GetLocaleInfoW(MAKELCID(uiLanguage, SORT_DEFAULT), LOCALE_FONTSIGNATURE, reinterpret_cast<wchar_t*>(&signature),
                       sizeof signature / sizeof(wchar_t))) {
        // Bit 123 of the Unicode subset field (3 * 32 + 27) marks a right-to-left layout.
        rtl = (signature.lsUsb[3] >> 27) & 1;
    }

    wchar_t name[256] = {};
    DWORD size = 255;
    if (GetComputerNameExW(ComputerNamePhysicalDnsHostname, name, &size)) CopyCut(computerName, name);
    name[0] = 0;
    size = 255;
    // An account without a display name falls back to its logon name. `size` is set again because
    // the failed call may have changed it.
    if (!GetUserNameExW(NameDisplay, name, &size) || name[0] == 0) {
        name[0] = 0;
        size = 255;
        GetUserNameW(name, &size);
    }
    CopyCut(userName, name);

    SYSTEM_POWER_STATUS power = {};
    // Flag 128 means that the system has no battery.
    if (GetSystemPowerStatus(&power) && (power.BatteryFlag & 128)) battery = 0;
    TIME_ZONE_INFORMATION zone = {};
    GetTimeZoneInformation(&zone);
    // Bias is UTC minus local time in minutes, so UTC+2 has -120 and gives -2. Part hours are
    // dropped: -330 gives -5.
    timeZoneHours = zone.Bias / 60;
}

bool cSysInfo::ReadVersion() {
    OSVERSIONINFOEXW v = {};
    v.dwOSVersionInfoSize = sizeof v;
    // The manifest's supported versions make this the real version.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return false;
#pragma GCC diagnostic pop
    const DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion;
    // 6.0 is Windows Vista; 6.1, Windows 7, is the first version accepted.
    if (major < 6 || (major == 6 && minor == 0)) return false;
    if (major == 6) {
        if (minor == 1) osKind = 0, CopyCut(osVersion, L"7");
        else if (minor == 2) osKind = 1, CopyCut(osVersion, L"8");
        else if (minor == 3) osKind = 2, CopyCut(osVersion, L"8.1");
        return true;
    }
    // Windows 10 and 11 both report major version 10, so the build number in the registry has to
    // tell them apart.
    osKind = 3;
    wchar_t release[64] = {}, build[64] = {};
    ReadMachineText(kVersionKey, kReleaseValue, release, 64);
    ReadMachineText(kVersionKey, kBuildValue, build, 64);
    TenOrLater(build, release, osVersion);
    return true;
}

void cSysInfo::TenOrLater(const wchar_t* build, const wchar_t* release, wchar_t (&out)[32]) {
    // Windows 11 starts at build 22000. Build "22631" with release "2009" gives "112009", without
    // a separator.
    CopyCut(out, StrToIntW(build) >= 22000 ? L"11" : L"10");
    Append(out, release);
}

void cSysInfo::ReadArchitecture() {
    const wchar_t* name = L"x86";
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    auto wow64 = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    // Looked up at run time because older Windows versions lack it; a direct import would keep the
    // module from loading there.
    auto wow64v2 = reinterpret_cast<IsWow64Process2Fn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process2")));
    BOOL onWow64 = FALSE;
    if (wow64 && wow64(GetCurrentProcess(), &onWow64) && onWow64) name = L"x64";
    USHORT processMachine = 0, nativeMachine = 0;
    // 0xAA64 is ARM64. Tested last so that it overrides the "x64" that the WOW64 test can also
    // give on such a machine.
    if (wow64v2 && wow64v2(GetCurrentProcess(), &processMachine, &nativeMachine) && nativeMachine == 0xAA64) {
        name = L"arm";
    }
    CopyCut(arch, name);
    WideCharToMultiByte(CP_ACP, 0, arch, -1, archA, sizeof archA, nullptr, nullptr);
}

void cSysInfo::LocaleName(LANGID language, wchar_t (&out)[LOCALE_NAME_MAX_LENGTH]) {
    if (!LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), out, LOCALE_NAME_MAX_LENGTH, 0)) out[0] = 0;
}

void cSysInfo::ReadMachineText(const wchar_t* key, const wchar_t* value, wchar_t* out, DWORD chars) {
    // Set first so that a failure to open the key leaves an empty text.
    out[0] = 0;
    HKEY opened = nullptr;
    // KEY_WOW64_64KEY selects the 64-bit registry view; a 32-bit process would otherwise be
    // redirected to its own view of some keys.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_WOW64_64KEY | KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return;
    UniqueRegKey handle(opened);
    // RegGetValueW terminates what it returns; a value too long fails and stays empty.
    DWORD bytes = chars * sizeof(wchar_t);
    if (RegGetValueW(handle.get(), nullptr, value, RRF_RT_REG_SZ, nullptr, out, &bytes) != ERROR_SUCCESS) out[0] = 0;
}
