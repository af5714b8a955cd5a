/*
 * Quotes only the program path, so that blanks cannot split it, and passes on FormatBounded's
 * verdict on the length.
 */
#include "InstallCommand.h"

#include "BoundedFormat.h"

namespace saversetup {

bool InstallCommandLine(const wchar_t* rundll32Path, const wchar_t* saverPath, wchar_t (&out)[kCommandLineChars]) {
    return FormatBounded(out, L"\"%ls\" desk.cpl,InstallScreenSaver %ls", rundll32Path, saverPath);
}

}  // namespace saversetup
