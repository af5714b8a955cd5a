// The screen saver's command line and the launcher's argument it makes.
// Platform-free.
#pragma once

#include <cstdint>

namespace saver {

enum class Action { kShow, kSettings, kPreview };

struct Command {
    Action action = Action::kShow;
    int32_t window = 0;  // the parent window of the settings or the preview
};

// The letter after the first "/" or "-" picks the action ("c"/"C" settings,
// "p"/"P" preview, anything else or none the full-screen show); the settings
// and the preview read the first decimal number after the letter as their
// window (0 when there is none).
Command ParseCommandLine(const wchar_t* arguments);

constexpr int kLauncherArgumentChars = 16;  // at most 15 and the terminator
constexpr int kCommandLineChars = 260;

// The launcher's argument with its leading blank: " s" for the show, a blank
// and eight lower-case hex digits of the window for the settings.
void LauncherArgument(const Command& command, wchar_t (&out)[kLauncherArgumentChars]);

// `"launcherPath"` followed by the argument; false (and `out` empty) when it
// would not fit, so the launcher never starts from a cut line.
bool LauncherCommandLine(const wchar_t* launcherPath, const wchar_t* argument, wchar_t (&out)[kCommandLineChars]);

}  // namespace saver
