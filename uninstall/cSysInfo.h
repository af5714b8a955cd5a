// The system facts gathered at uninstall time. Only the interface language's
// locale name and the system version text go into the report.
#pragma once

#include <windows.h>

#include <cstdint>

class cSysInfo {
public:
    cSysInfo();

    int32_t osKind = -1;  // -1 not recognised, 0 Windows 7, 1 8, 2 8.1, 3 10 or later
    char osNameA[32] = {};
    char osVersionA[32] = {};
    char archA[8] = {};
    wchar_t osName[32] = {};
    wchar_t osVersion[32] = {};
    wchar_t arch[8] = {};
    // Room for the longest locale name there is ("bs-Latn-BA" already needs 11).
    wchar_t uiLocaleName[LOCALE_NAME_MAX_LENGTH] = {};
    wchar_t computerName[16] = {};
    wchar_t userName[32] = {};
    uint16_t uiLanguage = 0;
    int32_t timeZoneHours = 0;
    uint8_t rtl = 0;
    uint8_t battery = 1;

    // The version's key below HKEY_LOCAL_MACHINE and its two texts.
    static constexpr const wchar_t* kVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    static constexpr const wchar_t* kReleaseValue = L"ReleaseId";
    static constexpr const wchar_t* kBuildValue = L"CurrentBuildNumber";

    // The locale name of `language`, empty when there is none.
    static void LocaleName(LANGID language, wchar_t (&out)[LOCALE_NAME_MAX_LENGTH]);
    // A terminated text value of HKEY_LOCAL_MACHINE's 64-bit view, cut to
    // `chars` - 1 characters; empty when missing or not a text.
    static void ReadMachineText(const wchar_t* key, const wchar_t* value, wchar_t* out, DWORD chars);

    // The version text of Windows 10 or later from the build-number and release
    // texts: "11" from build 22000 on, else "10", then the release text.
    static void TenOrLater(const wchar_t* build, const wchar_t* release, wchar_t (&out)[32]);

private:
    bool ReadVersion();  // false: older than Windows 7
    void ReadArchitecture();
};
