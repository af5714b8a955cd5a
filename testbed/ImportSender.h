// The program outside the system that adds items to the current item
// playlist: it sends pairs "A*B*" by WM_COPYDATA to the UI side's window,
// field A (the path) scrambled with the value the UI side expects.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tb {

// The sender's own copy of the scrambling value; the UI side must match it.
constexpr uint16_t kSenderScramble = 0x0016;

struct ImportPair {
    std::wstring path;
    std::wstring title;
};

// The payload for these pairs, terminator included.
std::vector<wchar_t> ImportPayload(const std::vector<ImportPair>& pairs);

// Sends the payload to `window` and waits for the answer (a hang bound
// only); false when the message did not get through.
bool SendImportPairs(HWND window, const std::vector<ImportPair>& pairs, DWORD_PTR* answer = nullptr,
                     DWORD boundMs = 60000);

}  // namespace tb
