// How a run was asked for: silent or interactive, and the target an
// interactive run hands to the shell.
#pragma once

#include <string>

namespace uninstall {

// "SI", "/SILENT" or "/VERYSILENT", ignoring case.
bool IsSilentArgument(const wchar_t* argument);
// The first argument decides; none gives an interactive run.
bool IsSilentRun(int argc, wchar_t** argv);

// The page opened after an interactive run, with the product and system
// versions; empty when it would not fit 259 characters.
std::wstring FarewellTarget(const std::wstring& versionText, const wchar_t* osVersion);

}  // namespace uninstall
