#include "InstallCommand.h"

#include <cwchar>

namespace saversetup {

bool InstallCommandLine(const wchar_t* rundll32Path, const wchar_t* saverPath, wchar_t (&out)[kCommandLineChars]) {
    const int n = swprintf(out, kCommandLineChars, L"\"%ls\" desk.cpl,InstallScreenSaver %ls", rundll32Path, saverPath);
    if (n < 0 || n >= kCommandLineChars) {
        out[0] = L'\0';
        return false;
    }
    return true;
}

}  // namespace saversetup
