// What the stand-in player does with one item: a small script read from the
// item's own file (one command a line, '#' starts a comment; "@N " before a
// command limits it to child slot N). Platform-free.
//
//   up                 make the windows and report them (MSG_LAYER_CHILD_1/2/3)
//   duration S         write `duration` (seconds)
//   title TEXT         write reportedTitle and post MSG_LAYER_TITLE
//   kind N             post MSG_LAYER_MEDIA_KIND with wParam N
//   info0 N            write playerInfo0 (and so on for info1 ... info4)
//   heights MIN MAX PLAYED   write the three heights (PLAYED 0: the requested
//                      videoHeight, held within MIN and MAX)
//   status HEX [TEXT]  write status (and errorText) and post MSG_LAYER_STATUS
//   wait MS            keep playing for MS milliseconds
//   end                childState 4, MSG_LAYER_CHILD_DONE, and leave
//   hang               ignore WM_QUIT and stopRequest from now on, forever
//   die                end the process at once, before anything more
//   lockdie            take the event ring's lock, then end the process
//   lockhang           take the event ring's lock, then hang
//
// A file without any command (or none at all) plays as "up".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tb {

struct PlayerStep {
    enum Kind { kUp, kDuration, kTitle, kKind, kInfo, kHeights, kStatus, kWait, kEnd, kHang, kDie, kLockDie,
                kLockHang };
    Kind kind = kUp;
    int slot = -1;                 // -1: every slot
    int32_t value = 0;             // kind, info index, status, wait ms, min height
    int32_t value2 = 0;            // info value, max height
    int32_t value3 = 0;            // played height
    float seconds = 0.0f;          // duration
    std::wstring text;             // title, error text
};

// The steps of `text` that apply to `slot`; unknown lines are skipped.
std::vector<PlayerStep> ParsePlayerScript(const std::string& text, int slot);

}  // namespace tb
