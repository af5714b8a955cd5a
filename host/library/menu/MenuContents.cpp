#include "MenuContents.h"

namespace menu {

namespace {

// The kinds among the selected items.
constexpr unsigned kV = 1, kW = 2, kA = 4, kG = 8, kI = 16;

// The rows of a several-item menu that only some mixes of kinds have.
struct KindRows {
    unsigned kinds;
    struct Row {
        int32_t id;
        const wchar_t* MenuTexts::*label;
    } rows[3];
};
constexpr KindRows kKindRows[] = {
    {kV, {{60, &MenuTexts::speed}, {66, &MenuTexts::timed}}},
    {kW, {{60, &MenuTexts::speed}, {62, &MenuTexts::quality}}},
    {kV | kW, {{60, &MenuTexts::speed}}},
    {kG, {{74, &MenuTexts::rate}, {76, &MenuTexts::option}}},
    {kI, {{68, &MenuTexts::turn}, {70, &MenuTexts::firstFlip}, {72, &MenuTexts::secondFlip}}},
};

unsigned KindsOf(const MenuTarget& t) {
    return (t.hasVideo ? kV : 0u) | (t.hasWebVideo ? kW : 0u) | (t.hasAudio ? kA : 0u) |
           (t.hasAnimation ? kG : 0u) | (t.hasImage ? kI : 0u);
}

void BuildPlaylistMenu(int32_t number, const MenuInputs& in, const MenuTexts& texts, MenuText& buffer,
                       iMenuSink& values) {
    const PlaylistSettings& ps = in.settings;
    switch (number) {
    case 0:
        AddMenuRow(values, 4, texts.mode, ModeText(texts, PlaylistMode(ps), false, false));
        AddMenuRow(values, 6, texts.speed, SpeedText(texts, buffer, PlaylistSpeed(ps), false));
        if (in.playlistType == PLT_YOUTUBE) {
            AddMenuRow(values, 18, texts.quality, QualityText(texts, buffer, PlaylistQuality(ps), false));
            AddMenuRow(values, 17, texts.playTime, PlayTimeText(texts, ps.webVideoPlayTime, true));
            break;
        }
        AddMenuRow(values, 8, kVideoMenuLabel, nullptr);
        if (in.playlistType == PLT_ITEMS) AddMenuRow(values, 15, texts.youTube, nullptr);
        AddMenuRow(values, 21, texts.imageMenu, nullptr);
        AddMenuRow(values, 28, kAnimationMenuLabel, nullptr);
        break;
    case 4: AddModeList(values, texts, 5, PlaylistMode(ps), false, false, false); break;
    case 6: AddSpeedList(values, texts, 7, PlaylistSpeed(ps), false, false); break;
    case 8: {
        // With the playlist's timed switch off, its videos play to their end:
        // mode and play time of the video sub-menu do not apply.
        const int32_t inactive = PlaylistTimedOff(ps) ? kInactiveRow : 0;
        AddMenuRow(values, kTimedRows[0] + inactive, texts.mode, ModeText(texts, PlaylistVideoMode(ps), true, false));
        AddMenuRow(values, kTimedRows[1] + inactive, texts.playTime, PlayTimeText(texts, ps.videoPlayTime, false));
        AddMenuRow(values, 11, texts.timed, TimedText(texts, PlaylistTimed(ps)));
        break;
    }
    case 9: AddModeList(values, texts, 12, PlaylistVideoMode(ps), true, false, false); break;
    case 10: AddPlayTimeList(values, texts, 13, static_cast<int32_t>(ps.videoPlayTime), false, false); break;
    case 11: AddTimedList(values, texts, 14, PlaylistTimed(ps), false); break;
    case 15:
        AddMenuRow(values, 17, texts.playTime, PlayTimeText(texts, ps.webVideoPlayTime, true));
        AddMenuRow(values, 18, texts.qualityRow, QualityText(texts, buffer, PlaylistQuality(ps), false));
        break;
    case 17: AddPlayTimeList(values, texts, 19, static_cast<int32_t>(ps.webVideoPlayTime), true, false); break;
    case 18: AddDefaultQualityList(values, texts, PlaylistQuality(ps)); break;
    case 21:
        AddMenuRow(values, 22, texts.mode, ModeText(texts, PlaylistImageMode(ps), true, true));
        AddMenuRow(values, 23, texts.playTime, PlayTimeText(texts, ps.imagePlayTime, false));
        AddMenuCheckbox(values, 24, texts.option, PlaylistImageOption(ps));
        break;
    case 22: AddModeList(values, texts, 25, PlaylistImageMode(ps), true, true, false); break;
    case 23: AddPlayTimeList(values, texts, 26, static_cast<int32_t>(ps.imagePlayTime), false, false); break;
    case 28:
        AddMenuRow(values, 29, texts.mode, ModeText(texts, PlaylistAnimationMode(ps), true, true));
        AddMenuRow(values, 30, texts.playTime, PlayTimeText(texts, ps.animationPlayTime, false));
        AddMenuRow(values, 31, texts.rate, RateText(texts, buffer, PlaylistRate(ps), false));
        AddMenuCheckbox(values, 32, texts.option, PlaylistAnimationOption(ps));
        break;
    case 29: AddModeList(values, texts, 33, PlaylistAnimationMode(ps), true, true, false); break;
    case 30: AddPlayTimeList(values, texts, 34, static_cast<int32_t>(ps.animationPlayTime), false, false); break;
    case 31: AddRateList(values, texts, 35, PlaylistRate(ps), false, false); break;
    default: break;
    }
}

// The timed switch a video item plays with: its own, else the playlist's.
bool EffectiveTimed(const SettingsBytes& s, const PlaylistSettings& ps, const ItemRecordBits& item) {
    if (ItemTimed(s) & kTimedOn) return true;
    if (ItemTimed(s) & kTimedOff) return false;
    return TimedByPlaylist(ps, item);
}

void BuildOneItemMenu(int32_t number, const MenuInputs& in, const MenuTexts& texts, MenuText& buffer,
                      iMenuSink& values) {
    const MenuTarget& t = in.target;
    const SettingsBytes& s = t.stateBytes;
    // A folder node is no item of any kind: its menu is built from its own
    // saved settings alone.
    const bool folder = t.isFolder != 0;
    const bool video = !folder && t.hasVideo, image = !folder && t.hasImage;
    const bool animation = !folder && t.hasAnimation, webVideo = !folder && t.hasWebVideo;
    const ItemRecordBits item = folder ? ItemRecordBits{} : in.item;
    // With the playlist's timed switch off a video's own play time cannot
    // follow the playlist's.
    const bool inheritTime = !PlaylistTimedOff(in.settings);
    switch (number) {
    case 1:
        AddMenuRow(values, 38, texts.mode, ModeText(texts, ItemMode(s), true, animation));
        if (!image && !animation && !(item.flags43 & kItemPlayerInfo0))
            AddMenuRow(values, 40, texts.speed, SpeedText(texts, buffer, ItemSpeed(s), true));
        if (!video) AddMenuRow(values, 44, texts.playTime, PlayTimeText(texts, ItemPlayTime(s), true));
        if (webVideo) AddMenuRow(values, 42, texts.quality, QualityText(texts, buffer, ItemQuality(s), true));
        if (animation) {
            AddMenuRow(values, 52, texts.rate, RateText(texts, buffer, ItemRate(s), true));
            AddMenuRow(values, 54, texts.option, OptionText(texts, ItemOption(s)));
        }
        if (image) AddMenuTurnFlip(values, ItemTurnFlip(s));
        if (video) {
            const wchar_t* timeText = PlayTimeText(texts, ItemPlayTime(s), inheritTime);
            if (in.editHold) {
                AddMenuRow(values, 48, texts.timed, TimedText(texts, ItemTimed(s)));
                AddMenuRow(values, 50, texts.playTime, timeText);
            } else {
                AddMenuMark(values);
                AddMenuCheckboxRow(values, texts.playTime, timeText, texts.timed,
                                   EffectiveTimed(s, in.settings, item));
            }
        }
        break;
    case 38: AddModeList(values, texts, 39, ItemMode(s), true, false, false); break;
    case 40: AddSpeedList(values, texts, 41, ItemSpeed(s), true, false); break;
    case 42: AddQualityList(values, texts, 43, ItemQuality(s), false, in.offered); break;
    case 44: AddPlayTimeList(values, texts, 45, static_cast<int32_t>(ItemPlayTime(s)), true, false); break;
    case 48: AddTimedList(values, texts, 49, ItemTimed(s), false); break;
    case 50: AddPlayTimeList(values, texts, 51, static_cast<int32_t>(ItemPlayTime(s)), inheritTime, false); break;
    case 52: AddRateList(values, texts, 53, ItemRate(s), true, false); break;
    case 54: AddOptionList(values, texts, 55, ItemOption(s), false); break;
    default: break;
    }
}

void BuildSeveralItemMenu(int32_t number, const MenuInputs& in, const MenuTexts& texts, iMenuSink& values) {
    const MenuTarget& t = in.target;
    const int32_t* pv = t.pendingValues;
    const unsigned kinds = KindsOf(t);
    switch (number) {
    case 1:
        // Each row shows the mixed text, also after a value was chosen.
        if (!t.hasAudio) AddMenuRow(values, 58, texts.mode, texts.mixed);
        AddMenuRow(values, 64, texts.playTime, texts.mixed);
        for (const KindRows& k : kKindRows)
            if (k.kinds == kinds)
                for (const KindRows::Row& row : k.rows)
                    if (row.id) AddMenuRow(values, row.id, texts.*row.label, texts.mixed);
        break;
    case 58: AddModeList(values, texts, 59, pv[kPendingMode], true, kinds == kG, true); break;
    case 60: AddSpeedList(values, texts, 61, pv[kPendingSpeed], true, true); break;
    case 62: AddQualityList(values, texts, 63, pv[kPendingQuality], true, in.offered); break;
    case 64: AddPlayTimeList(values, texts, 65, pv[kPendingPlayTime], true, true); break;
    case 66: AddTimedList(values, texts, 67, pv[kPendingTimed], true); break;
    case 68: AddTurnList(values, texts, pv[kPendingTurn]); break;
    case 70: AddFlipList(values, texts, 71, pv[kPendingFirstFlip]); break;
    case 72: AddFlipList(values, texts, 73, pv[kPendingSecondFlip]); break;
    case 74: AddRateList(values, texts, 75, pv[kPendingRate], true, true); break;
    case 76: AddOptionList(values, texts, 77, pv[kPendingOption], true); break;
    default: break;
    }
}

}  // namespace

bool TimedByPlaylist(const PlaylistSettings& settings, const ItemRecordBits& item) {
    if (PlaylistTimedOn(settings)) return true;
    if (PlaylistTimedOff(settings)) return false;
    return (item.flags & kItemShortClip) != 0;
}

MenuScope ScopeOf(int32_t number, bool multi) {
    if (number == 0 || (number >= 4 && number <= 35)) return MenuScope::kPlaylist;
    if (multi) return number == 1 || (number >= 58 && number <= 77) ? MenuScope::kSeveralItems : MenuScope::kUnlisted;
    return number == 1 || (number >= 38 && number <= 55) ? MenuScope::kOneItem : MenuScope::kUnlisted;
}

bool BuildMenu(int32_t number, const MenuInputs& in, const MenuTexts& texts, MenuText& menuText, iMenuSink& values) {
    switch (ScopeOf(number, in.target.multi != 0)) {
    case MenuScope::kPlaylist: BuildPlaylistMenu(number, in, texts, menuText, values); return true;
    case MenuScope::kOneItem: BuildOneItemMenu(number, in, texts, menuText, values); return true;
    case MenuScope::kSeveralItems: BuildSeveralItemMenu(number, in, texts, values); return true;
    case MenuScope::kUnlisted: break;
    }
    return false;
}

}  // namespace menu
