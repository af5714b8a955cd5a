// Which records each menu level holds: the playlist menu and its sub-menus
// and lists (numbers 0, 4 to 35), the menu of one item or tree node (1, 38 to
// 55) and of several items (1, 58 to 77). Everything comes in as plain
// values, read beforehand; building takes no lock and touches no store.
#pragma once

#include <cstdint>

#include "MenuLists.h"
#include "MenuRecords.h"
#include "MenuTarget.h"
#include "MenuTexts.h"
#include "PlaylistRecords.h"

namespace menu {

enum class MenuScope {
    kPlaylist,      // 0 and 4 to 35: needs no selection
    kOneItem,       // 1 and 38 to 55 while one item (or tree node) is the target
    kSeveralItems,  // 1 and 58 to 77 while several are
    kUnlisted,      // anything else: the answer is the undefined value
};
MenuScope ScopeOf(int32_t number, bool multi);

// The video sub-menu's mode and play-time rows: inactive while the
// playlist's timed switch is off.
constexpr int32_t kTimedRows[] = {9, 10};

// The two bytes of the one selected item's record a menu reads (StoreItem
// bytes 40 and 43); zero for a folder node.
struct ItemRecordBits {
    uint8_t flags = 0;      // kItemShortClip
    uint8_t flags43 = 0;    // kItemPlayerInfo0
};

// Whether a video item that follows the playlist's timed switch ends after
// its play time: the playlist's on or off, and on auto a short clip is timed.
bool TimedByPlaylist(const PlaylistSettings& settings, const ItemRecordBits& item);

struct MenuInputs {
    uint8_t playlistType = 0;       // PLT_*
    PlaylistSettings settings = {};
    MenuTarget target;
    ItemRecordBits item;
    int32_t editHold = 0;           // non-zero: a video item's rows are two plain rows
    HeightRange offered;            // of the playing web video
};

// Appends the records of menu `number`; a number of its scope without
// contents appends nothing (an empty array). False, with nothing appended,
// for an unlisted number.
bool BuildMenu(int32_t number, const MenuInputs& in, const MenuTexts& texts, MenuText& menuText, iMenuSink& values);

}  // namespace menu
