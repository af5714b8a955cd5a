/*
 * Sorts the launcher's argument by its length, then by its content, and fills the LaunchRecord
 * from which ModuleFileName picks the file to load. ParseArgument zeroes the record first, so
 * without a token the module name stays empty and the default module is chosen.
 */
#include "LaunchArgument.h"

#include <cstring>
#include <cwchar>

#include "ChildToken.h"
#include "InstallPaths.h"

namespace launch {

void CopyArgument(const wchar_t* argument, wchar_t (&buffer)[kArgumentChars]) {
    // A longer argument is cut to 128 characters and so arrives with the length of a token;
    // IsTokenText in ParseArgument then tells the two apart.
    const size_t n = argument ? wcsnlen(argument, kArgumentChars - 1) : 0;
    wmemcpy(buffer, argument ? argument : L"", n);
    buffer[n] = L'\0';
}

uint32_t ParseWindowDigits(const wchar_t* text) {
    uint32_t h = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned c = text[i] & 0xFF;
        unsigned v = 0;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        // Earlier digits move up four bits: "000004d2" gives 0x4D2, which is 1234. A character
        // that is no digit still takes up its place.
        h = h * 16 + v;
    }
    return h;
}

Step ParseArgument(bool hasArgument, const wchar_t* buffer, uint16_t key, LaunchRecord* record) {
    memset(record, 0, sizeof *record);
    if (!hasArgument) return Step::kLoad;
    // Relies on the terminator CopyArgument writes, as the bound of 130 is larger than its
    // 129-character buffer.
    switch (wcsnlen(buffer, 130)) {
    case 1:
        // An unknown letter is no error: the module is still loaded, with kLaunchNone.
        record->mode = buffer[0] == L'l' ? kLaunchLibrary
                     : buffer[0] == L'i' ? kLaunchInstall
                     : buffer[0] == L's' ? kLaunchShow
                                         : kLaunchNone;
        return Step::kLoad;
    case 8:
        record->mode = kLaunchWindow;
        record->blockKind = ParseWindowDigits(buffer);
        // Whether the window exists is left to the caller, which keeps this code free of platform
        // calls.
        return Step::kLoadIfWindow;
    case token::kLength:
        if (!token::IsTokenText(buffer)) return Step::kStop;
        token::Decode(buffer, key, record);
        return Step::kLoad;
    default:
        return Step::kStop;
    }
}

bool ModuleFileName(const LaunchRecord& record, wchar_t (&name)[32]) {
    if (record.moduleName[0] == '\0') {
        wcscpy(name, install::kAppModuleFile);
        return true;
    }
    // The name becomes part of a path that is loaded, so it is checked before it is formatted.
    if (!IsSafeModuleName(record.moduleName, sizeof record.moduleName)) return false;
    swprintf(name, 32, L"%hs.dll", record.moduleName);
    return true;
}

}  // namespace launch
