/*
 * Turns stored setting values into the text a menu row shows and into the option list offered for
 * the same setting. A text function returns a pointer from the texts tables or formats into the
 * caller's buffer, so a formatted result lasts only until that buffer is written again. The list
 * functions send a head and then the options straight to the sink, so the option count must be
 * known before the first option goes out. Rates and qualities pass through shared rounding
 * helpers, which keeps a row and its list in agreement.
 */
#include "MenuLists.h"

#include <cwchar>

#include "QualityTable.h"

namespace menu {

namespace {

constexpr int32_t kMixed = -1;
constexpr int32_t kInherit = 0;
constexpr int32_t kNormalSpeed = 100;
constexpr int32_t kSpeedStep = 25;
constexpr int32_t kSpeeds = 8;  // 25 to 200
// The largest value the seven rate bits can hold; it stands for normal speed, not for a number of
// frames.
constexpr int32_t kNormalRate = 127;
// AddRateList counts these four plus the normal rate as a fixed 5, and ShownRate has the same
// steps written out; a new rate has to go into all three.
constexpr int32_t kRates[] = {15, 20, 30, 60};
constexpr int kQualityLabelChars = 32;
constexpr const wchar_t* kTurnTexts[4] = {L"0\u00B0", L"90\u00B0", L"180\u00B0", L"-90\u00B0"};

// The options that open most lists: mixed, then inherit (or auto).
void AddLeadingOptions(iMenuSink& values, const MenuTexts& texts, bool withMixed, bool withInherit) {
    // Each option sent here must already be in the count of the caller's list head, under the same
    // two flags.
    if (withMixed) AddMenuOption(values, kMixed, texts.mixed);
    if (withInherit) AddMenuOption(values, kInherit, texts.inherit);
}

// The speed's factor, as "%g" of the single-precision product.
const wchar_t* SpeedFactor(MenuText& out, int32_t speed) {
    // %g drops trailing zeros and rounds to six digits, which hides the float error: 75 gives
    // "0.75", 200 gives "2".
    const float factor = static_cast<float>(speed) * 0.01f;
    swprintf(out, kMenuTextChars, L"%g", static_cast<double>(factor));
    return out;
}

const wchar_t* RateNumber(const MenuTexts& texts, MenuText& out, int32_t rate) {
    // A null string for %ls is undefined, hence the empty text in its place.
    swprintf(out, kMenuTextChars, L"%d %ls", static_cast<int>(rate), texts.rateUnit ? texts.rateUnit : L"");
    return out;
}

// A rate as the rows and lists show it: 15, 20, 30, 60 or 127.
int32_t ShownRate(int32_t r) {
    // Rounds down to the next listed rate, so 29 gives 20 and 59 gives 30. Below 15 and above 60
    // there is no such step and the normal rate stands.
    if (r <= 14) return kNormalRate;
    if (r < 20) return 15;
    if (r < 30) return 20;
    if (r < 60) return 30;
    if (r == 60) return 60;
    return kNormalRate;
}

// A quality byte as a key of the table, 0 for none (auto or inherit).
int32_t QualityKeyOf(int32_t byte) {
    // The low four bits are no part of the key. A key above that of the table's first row counts
    // as none.
    const int32_t key = byte & 0xF0;
    return key > itemdata::kQualityTable[0].key ? 0 : key;
}

}  // namespace

const wchar_t* ModeText(const MenuTexts& texts, int32_t mode, bool withInherit, bool withModes45) {
    int32_t m = mode & 0xFF;
    if (withInherit && m == 0) return texts.inherit;
    // Modes outside the list fall back to mode 1, as in AddModeList; so does 0 when there is
    // nothing to inherit from.
    if (m == 0 || m > 5 || ((m == 4 || m == 5) && !withModes45)) m = 1;
    return texts.modes[m - 1];
}

const wchar_t* SpeedText(const MenuTexts& texts, MenuText& out, int32_t speed, bool withInherit) {
    if (withInherit && speed == 0) return texts.inherit;
    // Whole steps of 25: 60 gives step 2 and the text "0.5". Step 4 is 100, shown by name, and
    // from 225 up the text stays at 200's "2".
    const int32_t q = speed / kSpeedStep;
    if (q <= 0 || q == 4) return texts.normal;
    return SpeedFactor(out, q >= 9 ? 200 : q * kSpeedStep);
}

const wchar_t* PlayTimeText(const MenuTexts& texts, uint32_t seconds, bool withInherit) {
    if (withInherit && seconds == 0) return texts.inherit;
    if (seconds == 0) seconds = kDefaultPlayTime;
    // Takes the first entry not below the value, which rounds up and relies on the table being in
    // ascending order.
    for (int i = 0; i < kPlayTimes; ++i)
        if (kPlayTimeTable[i] >= seconds) return texts.durations[i];
    return texts.durations[kPlayTimes - 1];
}

const wchar_t* RateText(const MenuTexts& texts, MenuText& out, int32_t rate, bool withInherit) {
    // Bit 7 is not part of the rate, so 0x80 counts as 0.
    const int32_t r = rate & 0x7F;
    if (withInherit && r == 0) return texts.inherit;
    const int32_t shown = ShownRate(r);
    return shown == kNormalRate ? texts.normal : RateNumber(texts, out, shown);
}

const wchar_t* OptionText(const MenuTexts& texts, int32_t value) {
    if (value == 1) return texts.off;
    if (value == 2) return texts.on;
    return texts.inherit;
}

const wchar_t* QualityText(const MenuTexts& texts, MenuText& out, int32_t qualityByte, bool withInherit) {
    // Only a byte of zero inherits; one with just low bits set, such as 0x05, has key 0 and ends
    // at the auto text.
    if (withInherit && qualityByte == 0) return texts.inherit;
    const int32_t key = QualityKeyOf(qualityByte);
    for (const itemdata::QualityRow& row : itemdata::kQualityTable)
        if (key != 0 && row.key == key) {
            // wcsncpy writes no terminator when the label fills the limit, so the last place is
            // set by hand.
            wcsncpy(out, row.label, kQualityLabelChars - 1);
            out[kQualityLabelChars - 1] = L'\0';
            return out;
        }
    return texts.autoText;
}

const wchar_t* TimedText(const MenuTexts& texts, int32_t value) {
    // Here 1 is on and 2 is off, the reverse of OptionText.
    switch (value & 3) {
    case 2: return texts.off;
    case 1: return texts.on;
    default: return texts.autoText;
    }
}

void AddModeList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                 bool withModes45, bool withMixed) {
    // Must match the options sent below: three modes, two more with modes 4 and 5, and the leading
    // ones.
    const int32_t count = 3 + (withMixed ? 1 : 0) + (withInherit ? 1 : 0) + (withModes45 ? 2 : 0);
    // With the mixed option the current value goes out untouched, since -1 is then a valid choice.
    if (!withMixed) {
        if (current < 1 && !withInherit) current = 1;
        if (current > 5 || ((current == 4 || current == 5) && !withModes45)) current = 1;
    }
    AddMenuListHead(values, listId, count, current);
    AddLeadingOptions(values, texts, withMixed, withInherit);
    for (int32_t m = 1; m <= (withModes45 ? 5 : 3); ++m) AddMenuOption(values, m, texts.modes[m - 1]);
}

void AddSpeedList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                  bool withMixed) {
    const int32_t count = kSpeeds + (withInherit ? 1 : 0) + (withMixed ? 1 : 0);
    if (!withMixed) {
        if (current == 0) {
            current = withInherit ? 0 : kNormalSpeed;
        } else {
            // Rounds down to a listed speed and then clamps: 110 gives 100, 10 gives 0 and then
            // 25, 255 gives 250 and then 200.
            current = current / kSpeedStep * kSpeedStep;
            if (current < kSpeedStep) current = kSpeedStep;
            if (current > kSpeeds * kSpeedStep) current = kSpeeds * kSpeedStep;
        }
    }
    AddMenuListHead(values, listId, count, current);
    AddLeadingOptions(values, texts, withMixed, withInherit);
    // One buffer serves all the options because the sink copies each text at once.
    MenuText text;
    for (int32_t speed = kSpeedStep; speed <= kSpeeds * kSpeedStep; speed += kSpeedStep)
        AddMenuOption(values, speed, speed == kNormalSpeed ? texts.normal : SpeedFactor(text, speed));
}

void AddPlayTimeList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                     bool withMixed) {
    const int32_t count = kPlayTimes + (withInherit ? 1 : 0) + (withMixed ? 1 : 0);
    // Only zero is replaced; other play times go out as stored, without the rounding PlayTimeText
    // does.
    if (current == 0 && !withInherit && !withMixed) current = static_cast<int32_t>(kDefaultPlayTime);
    AddMenuListHead(values, listId, count, current);
    AddLeadingOptions(values, texts, withMixed, withInherit);
    for (int i = 0; i < kPlayTimes; ++i)
        AddMenuOption(values, static_cast<int32_t>(kPlayTimeTable[i]), texts.durations[i]);
}

void AddRateList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withInherit,
                 bool withMixed) {
    const int32_t count = 5 + (withInherit ? 1 : 0) + (withMixed ? 1 : 0);
    if (!withMixed) {
        current &= 0x7F;
        // Zero has to be caught before ShownRate, which would turn an inherited 0 into 127.
        current = current == 0 ? (withInherit ? 0 : kNormalRate) : ShownRate(current);
    }
    AddMenuListHead(values, listId, count, current);
    AddLeadingOptions(values, texts, withMixed, withInherit);
    MenuText text;
    for (int32_t rate : kRates) AddMenuOption(values, rate, RateNumber(texts, text, rate));
    AddMenuOption(values, kNormalRate, texts.normal);
}

void AddOptionList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withMixed) {
    AddMenuListHead(values, listId, 3 + (withMixed ? 1 : 0), current);
    AddLeadingOptions(values, texts, withMixed, true);
    AddMenuOption(values, 1, texts.off);
    AddMenuOption(values, 2, texts.on);
}

void AddDefaultQualityList(iMenuSink& values, const MenuTexts& texts, int32_t current) {
    // Zero means auto in this list, as there is nothing above the playlist to inherit from.
    AddMenuListHead(values, kDefaultQualityListId, 1 + itemdata::kQualityRows, QualityKeyOf(current));
    AddMenuOption(values, 0, texts.autoText);
    for (const itemdata::QualityRow& row : itemdata::kQualityTable) AddMenuOption(values, row.key, row.label);
}

void AddQualityList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withMixed,
                    const HeightRange& offered) {
    // For several items the offered heights are ignored and the whole table is listed.
    if (withMixed) {
        AddMenuListHead(values, listId, 2 + itemdata::kQualityRows, current);
        AddLeadingOptions(values, texts, true, true);
        for (const itemdata::QualityRow& row : itemdata::kQualityTable) AddMenuOption(values, row.key, row.label);
        return;
    }
    auto admitted = [&](const itemdata::QualityRow& row) {
        return offered.lowest <= row.height && row.height <= offered.highest;
    };
    // A first pass counts the admitted rows, since the head goes out before them; both passes must
    // use the same test. A range of 0 to 0 admits no row with a height above 0.
    int32_t rows = 0;
    for (const itemdata::QualityRow& row : itemdata::kQualityTable) rows += admitted(row) ? 1 : 0;
    AddMenuListHead(values, listId, 1 + rows, QualityKeyOf(current));
    AddMenuOption(values, kInherit, texts.inherit);
    for (const itemdata::QualityRow& row : itemdata::kQualityTable)
        if (admitted(row)) AddMenuOption(values, row.key, row.label);
}

void AddTimedList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current, bool withMixed) {
    AddMenuListHead(values, listId, 3 + (withMixed ? 1 : 0), current);
    if (withMixed) AddMenuOption(values, kMixed, texts.mixed);
    AddMenuOption(values, 0, texts.autoText);
    // Off is sent before on although its value is higher; the values must stay those TimedText
    // reads.
    AddMenuOption(values, 2, texts.off);
    AddMenuOption(values, 1, texts.on);
}

void AddTurnList(iMenuSink& values, const MenuTexts& texts, int32_t current) {
    AddMenuListHead(values, kTurnListId, 5, current);
    AddMenuOption(values, kMixed, texts.mixed);
    // The base keeps "no turn" (16) apart from 0, and three quarter turns (19) read as -90°.
    for (int32_t i = 0; i < 4; ++i) AddMenuOption(values, kTurnOptionBase + i, kTurnTexts[i]);
}

// Has no inherit option, so the head counts mixed, off and on.
void AddFlipList(iMenuSink& values, const MenuTexts& texts, int32_t listId, int32_t current) {
    AddMenuListHead(values, listId, 3, current);
    AddMenuOption(values, kMixed, texts.mixed);
    AddMenuOption(values, 1, texts.off);
    AddMenuOption(values, 2, texts.on);
}

}  // namespace menu
