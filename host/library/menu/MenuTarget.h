// What an item menu is for: cPM's record that the page's selection handlers
// fill before the menu opens, and that the menu reads and edits.
#pragma once

#include <cstdint>

#include "MenuSettings.h"

namespace menu {

// pendingValues, in this order; -1: nothing chosen.
enum PendingValue : int {
    kPendingMode,
    kPendingPlayTime,
    kPendingSpeed,
    kPendingQuality,
    kPendingTimed,
    kPendingRate,
    kPendingOption,
    kPendingTurn,
    kPendingFirstFlip,
    kPendingSecondFlip,
    kPendingValues,
};
constexpr int32_t kNotChosen = -1;

struct MenuTarget {
    uint8_t multi = 0;              // several marked items
    int32_t targetId = 0;           // the item or tree node; 0 none
    SettingsBytes stateBytes = {};  // working copy of the target's settings; zero for several items
    uint8_t hasVideo = 0;
    uint8_t hasImage = 0;
    uint8_t hasAudio = 0;
    uint8_t hasWebVideo = 0;
    uint8_t hasAnimation = 0;       // GIFs and animations
    uint8_t isFolder = 0;           // a folder node of a folder tree
    int32_t pendingValues[kPendingValues] = {kNotChosen, kNotChosen, kNotChosen, kNotChosen, kNotChosen,
                                             kNotChosen, kNotChosen, kNotChosen, kNotChosen, kNotChosen};
};

}  // namespace menu
