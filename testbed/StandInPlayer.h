// What the stand-in player module ("tbplayer") and the tests that start it
// share: its module name, where it finds the caller's log, and the events it
// records there so a test can see what a player child did and received.
#pragma once

namespace tbplayer {
constexpr const char* kModuleName = "tbplayer";
// The caller's log mapping (tb::CallerLog) the player records into; the
// player inherits it through the engine process's environment.
constexpr const wchar_t* kLogVariable = L"ORVN_TB_LOG";

// Where the scripts of items that are no files (URLs) lie: the folder this
// names holds "<last part of the URL>.tbp", the last part being what follows
// the last "/" or "=".
constexpr const wchar_t* kSideFolderVariable = L"ORVN_TB_SIDE";

constexpr int kLogTag = 61;
enum Event {
    kStarted = 1,        // "slot path"
    kUp = 2,             // "slot": the windows are up and reported
    kStopRequest = 3,    // "slot": stopRequest seen
    kQuit = 4,           // "slot": WM_QUIT seen
    kLeaving = 5,        // "slot"
    kNoBlock = 6,        // the LayerBlock could not be opened
    kFailed = 7,         // "slot status"
    kFinished = 8,       // "slot": childState 4 and MSG_LAYER_CHILD_DONE
};
// A MSG_PLAYER_* message received: code 100 + its low byte, text the slot.
constexpr int ReceivedCode(unsigned message) { return 100 + static_cast<int>(message & 0xFF); }
}  // namespace tbplayer
