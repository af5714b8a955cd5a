/*
 * Reads a screen saver's arguments into a Command and builds from it what the launcher is started
 * with. LauncherArgument's text brings its own leading blank, so LauncherCommandLine can append it
 * directly after the quoted path.
 */
#include "SaverCommandLine.h"

#include <cwchar>

#include "BoundedFormat.h"

namespace saver {

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Skips whatever stands before the first digit, so "/p 1234" and "/c:1234" both give 1234, and
// text without digits gives 0.
int32_t ReadWindowAfter(const wchar_t* p) {
    while (*p && !IsDigit(*p)) ++p;
    uint32_t value = 0;  // wraps like the 32-bit handle it stands for
    for (; IsDigit(*p); ++p) value = value * 10 + static_cast<uint32_t>(*p - L'0');
    return static_cast<int32_t>(value);
}

}  // namespace

Command ParseCommandLine(const wchar_t* arguments) {
    Command command;
    if (!arguments) return command;
    const wchar_t* p = arguments;
    while (*p && *p != L'/' && *p != L'-') ++p;
    if (!*p) return command;
    // At worst this is the terminator, which matches no letter, so a lone "/" keeps the default
    // show. Once a letter has matched, p + 2 is still inside the string.
    const wchar_t letter = p[1];
    if (letter == L'c' || letter == L'C') {
        command.action = Action::kSettings;
        command.window = ReadWindowAfter(p + 2);
    } else if (letter == L'p' || letter == L'P') {
        command.action = Action::kPreview;
        command.window = ReadWindowAfter(p + 2);
    }
    return command;
}

void LauncherArgument(const Command& command, wchar_t (&out)[kLauncherArgumentChars]) {
    if (command.action == Action::kSettings) {
        // Window 1234 gives " 000004d2". The padding matters: the launcher recognises a window by
        // exactly eight characters.
        swprintf(out, kLauncherArgumentChars, L" %08x", static_cast<unsigned>(command.window));
    } else {
        wcscpy(out, L" s");
    }
}

bool LauncherCommandLine(const wchar_t* launcherPath, const wchar_t* argument, wchar_t (&out)[kCommandLineChars]) {
    return FormatBounded(out, L"\"%ls\"%ls", launcherPath, argument);
}

}  // namespace saver
