#include "MenuChoices.h"

#include <cstring>

#include "MediaKind.h"

namespace menu {

namespace {

constexpr int32_t kFlipOn = 2;  // flip options: 1 off, 2 on

ChoiceEffect PlaylistChoice(int32_t listId, int32_t value, PlaylistSettings& ps) {
    ChoiceEffect e;
    e.postItemSettings = true;
    if (value < 0) return e;
    const uint32_t seconds = static_cast<uint32_t>(value);
    switch (listId) {
    case 5: SetPlaylistMode(ps, value); e.rowTextId = 4; break;
    case 7: SetPlaylistSpeed(ps, value); e.rowTextId = 6; break;
    case 12: SetPlaylistVideoMode(ps, value); e.rowTextId = 9; break;
    case 13: ps.videoPlayTime = seconds; e.rowTextId = 10; break;
    case 14:
        SetPlaylistTimed(ps, value);
        e.rowTextId = 11;
        // Off makes the video sub-menu's mode and play time rows inactive.
        e.setRowStates = true;
        e.rowStateFlag = PlaylistTimed(ps) & kTimedOff;
        break;
    case 19: ps.webVideoPlayTime = seconds; e.rowTextId = 17; break;
    case 20: SetPlaylistQuality(ps, value); e.rowTextId = 18; break;
    case 25: SetPlaylistImageMode(ps, value); e.rowTextId = 22; break;
    case 26: ps.imagePlayTime = seconds; e.rowTextId = 23; break;
    case 33: SetPlaylistAnimationMode(ps, value); e.rowTextId = 29; break;
    case 34: ps.animationPlayTime = seconds; e.rowTextId = 30; break;
    case 35: SetPlaylistRate(ps, value); e.rowTextId = 31; break;
    default: break;
    }
    return e;
}

ChoiceEffect OneItemChoice(int32_t listId, int32_t value, MenuTarget& t) {
    ChoiceEffect e;
    if (t.multi) return e;
    e.commit = true;
    if (value < 0) return e;
    SettingsBytes& s = t.stateBytes;
    switch (listId) {
    case 39: SetItemMode(s, value); e.rowTextId = 38; break;
    case 41: SetItemSpeed(s, value); e.rowTextId = 40; break;
    case 43: SetItemQuality(s, value); e.rowTextId = 42; break;
    case 45: SetItemPlayTime(s, static_cast<uint32_t>(value)); e.rowTextId = 44; break;
    case 49: SetItemTimed(s, value); e.rowTextId = 48; break;
    case 51: SetItemPlayTime(s, static_cast<uint32_t>(value)); e.rowTextId = 50; break;
    case 53: SetItemRate(s, value); e.rowTextId = 52; break;
    case 55: SetItemOption(s, value); e.rowTextId = 54; break;
    default: break;
    }
    return e;
}

ChoiceEffect SeveralItemChoice(int32_t listId, int32_t value, MenuTarget& t) {
    struct Slot {
        int32_t listId;
        PendingValue slot;
    };
    static constexpr Slot kSlots[] = {
        {59, kPendingMode},  {61, kPendingSpeed},     {63, kPendingQuality},     {65, kPendingPlayTime},
        {67, kPendingTimed}, {69, kPendingTurn},      {71, kPendingFirstFlip},   {73, kPendingSecondFlip},
        {75, kPendingRate},  {77, kPendingOption},
    };
    ChoiceEffect e;
    for (const Slot& s : kSlots)
        if (s.listId == listId) {
            // The mixed option (or any negative value) leaves each item as it is.
            t.pendingValues[s.slot] = value < 0 ? kNotChosen : value;
            e.rowTextId = listId - 1;
        }
    return e;
}

// Box 47's value for the item's timed switch: checked means timed. What the
// item would do when following the playlist needs no value of its own.
int32_t TimedFromBox(bool checked, const PlaylistSettings& ps, const ItemRecordBits& item) {
    const bool followsOn = TimedByPlaylist(ps, item);
    if (checked) return followsOn ? 0 : kTimedOn;
    return followsOn ? kTimedOff : 0;
}

}  // namespace

ChoiceRange ChoiceRangeOf(int32_t id) {
    if (id >= 4 && id <= 35) return ChoiceRange::kPlaylist;
    if (id >= 38 && id <= 55) return ChoiceRange::kOneItem;
    if (id >= 58 && id <= 77) return ChoiceRange::kSeveralItems;
    return ChoiceRange::kNone;
}

ChoiceEffect ApplyListChoice(int32_t listId, int32_t value, PlaylistSettings& settings, MenuTarget& target) {
    switch (ChoiceRangeOf(listId)) {
    case ChoiceRange::kPlaylist: return PlaylistChoice(listId, value, settings);
    case ChoiceRange::kOneItem: return OneItemChoice(listId, value, target);
    case ChoiceRange::kSeveralItems: return SeveralItemChoice(listId, value, target);
    case ChoiceRange::kNone: break;
    }
    return ChoiceEffect{};
}

ChoiceEffect ApplyCheckbox(int32_t boxId, int32_t state, PlaylistSettings& settings, MenuTarget& target,
                           const ItemRecordBits& item) {
    ChoiceEffect e;
    switch (ChoiceRangeOf(boxId)) {
    case ChoiceRange::kPlaylist:
        if (boxId == 24) SetPlaylistImageOption(settings, state >= 1);
        if (boxId == 32) SetPlaylistAnimationOption(settings, state >= 1);
        e.postItemSettings = true;
        break;
    case ChoiceRange::kOneItem:
        if (target.multi) break;
        if (boxId == 47) SetItemTimed(target.stateBytes, TimedFromBox(state != 0, settings, item));
        e.commit = true;
        break;
    default: break;
    }
    return e;
}

ChoiceEffect ApplyTurnFlip(int32_t value, MenuTarget& target) {
    ChoiceEffect e;
    if (target.multi) return e;
    if (value >= 0) SetItemTurnFlip(target.stateBytes, value);
    e.commit = true;
    return e;
}

void ResetMenuFields(SettingsBytes& s, bool gifOrAnimation) {
    SetItemMode(s, 0);
    SetItemOption(s, 0);
    // A GIF's byte 1 is its rate below bit 7, which is none of the menu's.
    if (gifOrAnimation)
        SetItemRate(s, 0);
    else
        SetItemSpeed(s, 0);
    SetItemTimed(s, 0);
    SetItemQuality(s, 0);
    SetItemPlayTime(s, 0);
}

bool HasPendingValues(const MenuTarget& target) {
    if (!target.multi) return false;
    for (int32_t v : target.pendingValues)
        if (v >= 0) return true;
    return false;
}

void ApplyPendingValues(const int32_t (&pv)[kPendingValues], SettingsBytes& s) {
    auto chosen = [&](PendingValue slot) { return pv[slot] >= 0; };
    if (chosen(kPendingMode)) SetItemMode(s, pv[kPendingMode]);
    if (chosen(kPendingPlayTime)) SetItemPlayTime(s, static_cast<uint32_t>(pv[kPendingPlayTime]));
    if (chosen(kPendingSpeed)) SetItemSpeed(s, pv[kPendingSpeed]);
    if (chosen(kPendingQuality)) SetItemQuality(s, pv[kPendingQuality]);
    if (chosen(kPendingTimed)) SetItemTimed(s, pv[kPendingTimed]);
    if (chosen(kPendingRate)) SetItemRate(s, pv[kPendingRate]);
    if (chosen(kPendingOption)) SetItemOption(s, pv[kPendingOption]);
    // The turn options 16 to 19 carry the quarter turns in their low bits.
    if (chosen(kPendingTurn)) SetItemTurns(s, pv[kPendingTurn]);
    if (chosen(kPendingFirstFlip)) SetItemFirstFlip(s, (pv[kPendingFirstFlip] & kFlipOn) != 0);
    if (chosen(kPendingSecondFlip)) SetItemSecondFlip(s, (pv[kPendingSecondFlip] & kFlipOn) != 0);
}

namespace {

// The change `change` makes, read off what it makes of all clear and of all
// set bits: a bit set from clear is set, one kept from set is kept.
template <class Change>
BitChange BitChangeOf(const Change& change) {
    SettingsBytes clear = {}, full;
    memset(full, 0xFF, sizeof full);
    change(clear);
    change(full);
    uint8_t keep[kSettingsBytes];
    for (int i = 0; i < kSettingsBytes; ++i) keep[i] = static_cast<uint8_t>(full[i] & ~clear[i]);
    BitChange c;
    memcpy(c.set, clear, sizeof c.set);
    memcpy(c.keep, keep, sizeof c.keep);
    for (int i = 0; i < kSettingsBytes / 4; ++i) c.touches[i] = c.keep[i] != 0xFFFFFFFFu || c.set[i] != 0;
    return c;
}

}  // namespace

BitChange PendingValuesChange(const int32_t (&pending)[kPendingValues]) {
    return BitChangeOf([&](SettingsBytes& s) { ApplyPendingValues(pending, s); });
}

BitChange ResetChange(bool gifOrAnimation) {
    return BitChangeOf([&](SettingsBytes& s) { ResetMenuFields(s, gifOrAnimation); });
}

}  // namespace menu
