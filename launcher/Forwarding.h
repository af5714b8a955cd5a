// Hands document paths to the window of a running instance.
#pragma once

#include <windows.h>

namespace launch {

// How long a forward waits for a running instance that answers slowly; one
// that does not answer at all (hung) is given up at once.
constexpr unsigned kForwardTimeoutMs = 5000;

// When every argument (argv[1] ... argv[argc - 1]) names an existing file or
// folder and a running instance's window exists, sends it the whole command
// line with WM_COPYDATA (identifier 1, UTF-16 with its terminator), bounded
// so a hung instance cannot hold the launch. True when the message was sent.
bool ForwardToRunningInstance(const wchar_t* commandLine, wchar_t** argv, int argc);

// The message itself, to a given window: false for an empty line.
bool SendCommandLine(HWND instance, const wchar_t* commandLine);

}  // namespace launch
