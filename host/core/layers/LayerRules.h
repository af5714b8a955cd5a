// The media layer's decisions as plain arithmetic: fade lengths by kind, the
// fade-in length, the remaining time of an item, whether an item is timed
// and which usage counters its play time goes to.
#pragma once

#include <cstdint>

namespace layerrules {

// Fade-out kinds (who sets each is the engine's business).
enum FadeOutKind : int32_t {
    kOwnEnd = 0,        // the layer at the end of its item
    kPromoted = 1,      // a prepared next layer was promoted
    kPromotedNow = 2,   // immediate promotion
    kRetiredAll = 3,    // every layer retired for a new item
    kEndWallpaper = 4,  // engine end in wallpaper mode
    kEndFullScreen = 5, // engine end in full-screen mode
};

// Seconds a fade-out of `kind` lasts.
double FadeOutSeconds(int32_t kind, double exitFadeSeconds);
// Whether the display window's opacity follows the level (else only the
// level written for the player falls).
bool FadeOutSetsOpacity(int32_t kind);
// Seconds after the request at which the fade-out begins.
double FadeOutDelay(int32_t kind);

// The fade-in's length; the later rules win: 2 s; 4 s in quick mode for an
// item the user did not choose; the exit fade for a start layer; 0.3 s for a
// chosen item, 0.6 s when chosen in quick mode.
double FadeInSeconds(bool quick, bool chosen, bool startLayer, double exitFadeSeconds);
// How long the loading overlay waits: 5 s, 9 s in quick mode for an item not chosen.
float LoadingDelay(bool quick, bool chosen);

struct RemainingInput {
    float duration, position;
    bool timed;
    float playTime;
    double playClock;
    bool playerInfo0;
    bool messageShown;   // a message overlay stands in for the player
    bool emptyStatus;    // status -2
};
// Seconds left of the item, never negative.
double Remaining(const RemainingInput& in);

struct TimedInput {
    uint8_t settingsByte1;  // PlaylistSettings byte 1: bit 6 clips timed, bit 7 clips by item
    uint8_t itemFlags26;    // bit 0 timed, bit 1 the item decides
    bool shortClip;         // item flag byte 40, bit 1
    bool webVideo;
    float playTime;
    bool still;
};
bool IsTimed(const TimedInput& in);

// Where d seconds of play go (offsets into the caller's log control block).
struct UsageTargets {
    bool usageTable = false;  // the entry of the item's usage key
    int counterA = -1;        // -1: none
    int counterB = -1;
    bool total = false;       // InstanceBlock's usage seconds
};
struct UsageInput {
    uint8_t sourceForm;
    bool still;
    uint8_t media;   // MEDIA_*
    uint8_t source;  // SRC_*
    bool webVideo;
    bool playerInfo1;
};
UsageTargets UsageFor(const UsageInput& in);

}  // namespace layerrules
