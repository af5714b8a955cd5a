// The translated texts of the menus, looked up once per menu call: labels,
// the value and option texts, one duration text per play time. A text the
// tables lack stays null here: an empty label or option text, and a row's
// missing value text becomes the placeholder symbol.
#pragma once

#include <cstdint>

namespace menu {

constexpr const wchar_t* kSectionMenu = L"Menu";
constexpr const wchar_t* kSectionShared = L"S";  // off and on
constexpr const wchar_t* kSectionDurations = L"MenuTime";
// Keys of section "Menu" (the caller's translation tables use the same).
namespace key {
constexpr const wchar_t* kModeLabel = L"ModeLabel";
constexpr const wchar_t* kSpeedLabel = L"SpeedLabel";
constexpr const wchar_t* kPlayTimeLabel = L"TimeLabel";
constexpr const wchar_t* kQualityLabel = L"QualityLabel";
constexpr const wchar_t* kRateLabel = L"RateLabel";
constexpr const wchar_t* kOptionLabel = L"OptionLabel";
constexpr const wchar_t* kTimedLabel = L"TimedLabel";
constexpr const wchar_t* kImageMenuLabel = L"ImageLabel";
constexpr const wchar_t* kTurnLabel = L"TurnLabel";
constexpr const wchar_t* kFirstFlipLabel = L"Flip1Label";
constexpr const wchar_t* kSecondFlipLabel = L"Flip2Label";
constexpr const wchar_t* kYouTube = L"YouTube";
constexpr const wchar_t* kQuality = L"Quality";
constexpr const wchar_t* kInherit = L"Inherit";
constexpr const wchar_t* kMixed = L"Mixed";
constexpr const wchar_t* kAuto = L"Auto";
constexpr const wchar_t* kModes[5] = {L"Mode1", L"Mode2", L"Mode3", L"Mode4", L"Mode5"};
constexpr const wchar_t* kNormal = L"Normal";
constexpr const wchar_t* kRateUnit = L"RateUnit";
// Section "S".
constexpr const wchar_t* kOff = L"Off";
constexpr const wchar_t* kOn = L"On";
// Section "MenuTime": the seconds written with "%d"; the longest play time
// has a key of its own.
constexpr const wchar_t* kLongestDuration = L"Year";
}  // namespace key

// Two sub-menu labels are fixed, not translated.
constexpr const wchar_t* kVideoMenuLabel = L"Video";
constexpr const wchar_t* kAnimationMenuLabel = L"GIF / Animation";

// The play times the lists offer, in seconds; the last is the longest.
constexpr int kPlayTimes = 20;
inline constexpr uint32_t kPlayTimeTable[kPlayTimes] = {10,   15,   20,    30,    60,    120,   180,
                                                        300,  600,  900,   1200,  1800,  3600,  7200,
                                                        10800, 14400, 21600, 43200, 86400, 31536000};
constexpr uint32_t kDefaultPlayTime = 300;

struct MenuTexts {
    // Labels.
    const wchar_t* mode = nullptr;
    const wchar_t* speed = nullptr;
    const wchar_t* playTime = nullptr;
    const wchar_t* quality = nullptr;
    const wchar_t* rate = nullptr;
    const wchar_t* option = nullptr;
    const wchar_t* timed = nullptr;
    const wchar_t* imageMenu = nullptr;
    const wchar_t* turn = nullptr;
    const wchar_t* firstFlip = nullptr;
    const wchar_t* secondFlip = nullptr;
    const wchar_t* youTube = nullptr;      // "YouTube" of "Menu"
    const wchar_t* qualityRow = nullptr;   // "Quality" of "Menu"
    // Value and option texts.
    const wchar_t* inherit = nullptr;
    const wchar_t* mixed = nullptr;
    const wchar_t* autoText = nullptr;
    const wchar_t* modes[5] = {};          // modes 1 to 5
    const wchar_t* normal = nullptr;       // speed 100, rate 127
    const wchar_t* rateUnit = nullptr;
    const wchar_t* durations[kPlayTimes] = {};  // in kPlayTimeTable's order
    const wchar_t* off = nullptr;
    const wchar_t* on = nullptr;
};

// Every text through LookupText; the pointers live as long as the tables.
MenuTexts LookupMenuTexts();

}  // namespace menu
