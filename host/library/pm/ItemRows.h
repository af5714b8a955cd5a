// What the page's item rows carry of an item and what an item menu is made
// for: the row class and flags, the text that names a single marked item,
// and the kinds among the marked items. No locks, no UI engine.
#pragma once

#include <cstdint>

#include "MediaKind.h"
#include "MenuTarget.h"
#include "StoreRecords.h"

namespace itemrows {

constexpr int32_t kMarkedFlag = 256;

// 1 video, 2 still image, GIF or animation, 4 video-service video, 3 audio,
// 5 any other link, 0 anything else (the first that holds).
int32_t RowClass(const MediaKind& kind);
// The class, plus kMarkedFlag when the row is marked.
int32_t RowFlags(const StoreItem& item);
MediaKind KindOf(const StoreItem& item);

// Which text names one marked item in its menu: the second text (samples,
// items whose second text is their source, video-service videos), the path
// (items of no entry), or the source path joined from the entry.
enum class NameText { kSecondText, kPath, kSource };
NameText NameOf(const StoreItem& item, const wchar_t* path);

// A marked item's kind among the menu's kind flags.
void NoteKind(menu::MenuTarget& target, const MediaKind& kind);

}  // namespace itemrows
