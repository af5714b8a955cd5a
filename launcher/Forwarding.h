// Hands document paths to the window of a running instance.
#pragma once

namespace launch {

// When every argument (argv[1] ... argv[argc - 1]) names an existing file or
// folder and a running instance's window exists, sends it the whole command
// line with WM_COPYDATA (identifier 1, UTF-16 with its terminator).
// True when the message was sent.
bool ForwardToRunningInstance(const wchar_t* commandLine, wchar_t** argv, int argc);

}  // namespace launch
