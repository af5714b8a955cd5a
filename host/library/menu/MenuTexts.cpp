#include "MenuTexts.h"

#include <cwchar>

#include "TextTables.h"

namespace menu {

namespace {

const wchar_t* Menu(const wchar_t* name) { return LookupText(kSectionMenu, name); }

}  // namespace

MenuTexts LookupMenuTexts() {
    MenuTexts t;
    t.mode = Menu(key::kModeLabel);
    t.speed = Menu(key::kSpeedLabel);
    t.playTime = Menu(key::kPlayTimeLabel);
    t.quality = Menu(key::kQualityLabel);
    t.rate = Menu(key::kRateLabel);
    t.option = Menu(key::kOptionLabel);
    t.timed = Menu(key::kTimedLabel);
    t.imageMenu = Menu(key::kImageMenuLabel);
    t.turn = Menu(key::kTurnLabel);
    t.firstFlip = Menu(key::kFirstFlipLabel);
    t.secondFlip = Menu(key::kSecondFlipLabel);
    t.youTube = Menu(key::kYouTube);
    t.qualityRow = Menu(key::kQuality);
    t.inherit = Menu(key::kInherit);
    t.mixed = Menu(key::kMixed);
    t.autoText = Menu(key::kAuto);
    for (int i = 0; i < 5; ++i) t.modes[i] = Menu(key::kModes[i]);
    t.normal = Menu(key::kNormal);
    t.rateUnit = Menu(key::kRateUnit);
    for (int i = 0; i < kPlayTimes; ++i) {
        wchar_t name[32];
        if (i == kPlayTimes - 1)
            wcscpy(name, key::kLongestDuration);
        else
            swprintf(name, 32, L"%d", static_cast<int>(kPlayTimeTable[i]));
        t.durations[i] = LookupText(kSectionDurations, name);
    }
    t.off = LookupText(kSectionShared, key::kOff);
    t.on = LookupText(kSectionShared, key::kOn);
    return t;
}

}  // namespace menu
