// What a choice in an open menu changes. Playlist-menu choices (ids 4 to 35)
// change PlaylistSettings at once; one-item choices (38 to 55) change the
// target's working copy of its settings, which the caller then commits;
// several-item choices (58 to 77) only remember the value until the menu
// closes, when ApplyPendingValues merges them into each item prepared for
// the menu. Every value lands in its own field: a negative value changes
// nothing, a larger one is cut to its field.
#pragma once

#include <cstdint>
#include <cstring>

#include "MediaKind.h"
#include "MenuContents.h"
#include "MenuSettings.h"
#include "MenuTarget.h"
#include "PlaylistRecords.h"

namespace menu {

enum class ChoiceRange { kPlaylist, kOneItem, kSeveralItems, kNone };
ChoiceRange ChoiceRangeOf(int32_t id);

// What the caller does after a choice, once the store is released.
struct ChoiceEffect {
    int32_t rowTextId = 0;         // the row that shows the page's text of the choice; 0 none
    bool setRowStates = false;     // kTimedRows: inactive when rowStateFlag is non-zero
    int32_t rowStateFlag = 0;
    bool postItemSettings = false;  // tell the engine thread (MSG_ENG_ITEM_SETTINGS)
    bool commit = false;            // write the target's settings into the store
};

// A list choice. One-item choices are refused while the target is several
// items: there is no one item's settings to change then.
ChoiceEffect ApplyListChoice(int32_t listId, int32_t value, PlaylistSettings& settings, MenuTarget& target);

// A check box: 24 and 32 of the playlist menu, 47 (a video item's timed
// switch) of the one-item menu. `item` is the target item's record, read
// before (the caller answers at once when the item is gone).
ChoiceEffect ApplyCheckbox(int32_t boxId, int32_t state, PlaylistSettings& settings, MenuTarget& target,
                           const ItemRecordBits& item);

// The turn-and-flip control of a still image: the page's byte (bits 0-1
// quarter turns, bit 2 first flip, bit 3 second flip) into the target's
// byte 1; bits 4-7 keep theirs.
ChoiceEffect ApplyTurnFlip(int32_t value, MenuTarget& target);

// The reset button, on one item's settings: every field a menu sets goes
// back to following the playlist (byte 0 bits 0-2 and 4-5, byte 1, byte 2
// bits 0-1, byte 4, bytes 8-11). A GIF's or animation's bit 7 of byte 1,
// the left-out mark (byte 2 bit 7) and the bytes no menu uses stay.
void ResetMenuFields(SettingsBytes& s, bool gifOrAnimation);
inline bool IsGifOrAnimation(uint8_t media) { return media == MEDIA_GIF || media == MEDIA_ANIMATION; }

// At the close of a several-item menu: whether anything was chosen, and the
// chosen values merged into one item's settings in their fixed order (mode,
// play time, speed, quality, timed switch, rate, option, turn, flips).
bool HasPendingValues(const MenuTarget& target);
void ApplyPendingValues(const int32_t (&pending)[kPendingValues], SettingsBytes& s);

// The merge of pending values and the reset each set, clear or keep every
// bit whatever the others hold; so a pass over many items applies either as
// one mask and one value per byte, made once from the changes above.
struct BitChange {
    uint32_t keep[kSettingsBytes / 4] = {};
    uint32_t set[kSettingsBytes / 4] = {};
    // The words the change touches (the others keep every bit).
    bool touches[kSettingsBytes / 4] = {};
    void Apply(SettingsBytes& s) const {
        ApplyWord(s, 0);
        ApplyWord(s, 1);
        ApplyWord(s, 2);
        ApplyWord(s, 3);
    }

private:
    void ApplyWord(SettingsBytes& s, int i) const {
        if (!touches[i]) return;
        uint32_t v;
        memcpy(&v, s + 4 * i, sizeof v);
        v = (v & keep[i]) | set[i];
        memcpy(s + 4 * i, &v, sizeof v);
    }
};
static_assert(kSettingsBytes == 16, "BitChange applies four words");
BitChange PendingValuesChange(const int32_t (&pending)[kPendingValues]);
BitChange ResetChange(bool gifOrAnimation);

}  // namespace menu
