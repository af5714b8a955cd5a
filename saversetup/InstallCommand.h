// The control panel's screen-saver installation, as saversetup starts it.
// Platform-free.
#pragma once

namespace saversetup {

constexpr int kCommandLineChars = 1040;

// `rundll32Path` (the system folder's, in quotes) + " desk.cpl,InstallScreenSaver "
// + the screen saver's path as it stands: the entry takes the rest of the line
// as the path. False (and `out` empty) when it would not fit.
bool InstallCommandLine(const wchar_t* rundll32Path, const wchar_t* saverPath, wchar_t (&out)[kCommandLineChars]);

}  // namespace saversetup
