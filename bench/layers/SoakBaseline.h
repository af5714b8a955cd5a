// The soak's plain baseline: the Windows calls a layer switch and a killed
// player make, done directly, so the soak can tell the platform's growth
// from ours in the same run.
#pragma once

#include <windows.h>

namespace soak {

// `rounds` rounds, each: a thread that makes a layered child window of
// `parent` the size of `area`, paints it through GDI+ and destroys it; a
// child process of `childCommand` ended with TerminateProcess after a short
// bounded wait; a named mapping made, mapped and closed (the parts that
// `parts` names). Returns the rounds done.
// kThread alone: a thread that only turns into a GUI thread (one message
// peek) and ends, to tell a thread's cost from its window's.
enum Parts : unsigned { kWindow = 1, kChild = 2, kMapping = 4, kAll = 7, kThread = 8 };
long BaselineRounds(HWND parent, const RECT& area, const wchar_t* childCommand, long rounds, unsigned parts = kAll);

}  // namespace soak
