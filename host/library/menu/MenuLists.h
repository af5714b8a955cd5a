// The option lists of the menus and the value texts their rows show. Each
// list appends one MENU_LIST: its id, option count, current value (normalised
// as told below, only when the list has no mixed option) and its options.
// Option values: -1 mixed (several items; each keeps its own), 0 inherit (or
// auto where a list says so), any other the setting's own value.
#pragma once

#include <cstdint>

#include "MenuRecords.h"
#include "MenuTexts.h"

namespace menu {

// cPM's menuText: formatted value texts live here until the next one.
constexpr int kMenuTextChars = 128;
using MenuText = wchar_t[kMenuTextChars];

// The heights the playing web video offers (0 to 0: none reported yet).
struct HeightRange {
    int32_t lowest = 0;
    int32_t highest = 0;
};

constexpr int32_t kDefaultQualityListId = 20;
constexpr int32_t kTurnListId = 69;
constexpr int32_t kTurnOptionBase = 16;  // options 16 to 19: 0 to 3 quarter turns

// Value texts. Each returns a table text, `out` or null (a text the tables
// lack; the row then shows the placeholder). Every value maps to some text.
const wchar_t* ModeText(const MenuTexts& texts, int32_t mode, bool withInherit, bool withModes45);
const wchar_t* SpeedText(const MenuTexts& texts, MenuText& out, int32_t speed, bool withInherit);
// Above the longest play time the longest text stands.
const wchar_t* PlayTimeText(const MenuTexts& texts, uint32_t seconds, bool withInherit);
const wchar_t* RateText(const MenuTexts& texts, MenuText& out, int32_t rate, bool withInherit);
const wchar_t* OptionText(const MenuTexts& texts, int32_t value);
const wchar_t* QualityText(const MenuTexts& texts, MenuText& out, int32_t qualityByte, bool withInherit);
const wchar_t* TimedText(const MenuTexts& texts, int32_t value);

// The lists.
void AddModeList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                 bool withModes45, bool withMixed);
void AddSpeedList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                  bool withMixed);
void AddPlayTimeList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                     bool withMixed);
void AddRateList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                 bool withMixed);
void AddOptionList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withMixed);
void AddDefaultQualityList(iMenuSink& values, const MenuTexts& texts, int32_t current);
// Without the mixed option only the qualities within `offered` are listed.
void AddQualityList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withMixed,
                    const HeightRange& offered);
void AddTimedList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withMixed);
void AddTurnList(iMenuSink& values, const MenuTexts& texts, int32_t current);
void AddFlipList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current);

}  // namespace menu
