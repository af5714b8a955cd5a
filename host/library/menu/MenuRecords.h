// The records of a menu as the library page reads them: one flat stream of
// values, each record opened by its kind, nothing between records. The model
// writes the stream into an iMenuSink; on the UI side MenuValues turns it into
// the engine's array value, a test into a list it decodes.
#pragma once

#include <cstdint>

namespace menu {

enum RecordKind : int32_t {
    MENU_ROW = 1,           // id, label, value text or the placeholder
    MENU_CHECKBOX = 2,      // id, label, checked
    MENU_LIST = 3,          // id, option count n, current value, n {value, text} pairs
    MENU_CHECKBOX_ROW = 4,  // box id 47, row id 50, row label, row text, box label, checked
    MENU_MARK = 5,          // 0
    MENU_TURN_FLIP = 7,     // id 46, the image's turn-and-flip byte
};

constexpr int32_t kCheckboxRowBoxId = 47;
constexpr int32_t kCheckboxRowRowId = 50;
constexpr int32_t kTurnFlipId = 46;
// Added to a row id, it shows the row inactive; the page still asks by the id
// without it.
constexpr int32_t kInactiveRow = 0x8000;

// Where the records go, value by value.
class iMenuSink {
public:
    virtual ~iMenuSink() = default;
    virtual void Int(int32_t value) = 0;
    virtual void Bool(bool value) = 0;
    // Takes a copy at once: the model formats texts into one reused buffer.
    // Null is an empty text.
    virtual void Text(const wchar_t* text) = 0;
    // The placeholder symbol: a row without a value text.
    virtual void Placeholder() = 0;
};

// A null label is an empty one; a null value text gives the placeholder.
void AddMenuRow(iMenuSink& values, int32_t rowId, const wchar_t* label, const wchar_t* valueText);
void AddMenuCheckbox(iMenuSink& values, int32_t boxId, const wchar_t* label, bool checked);
void AddMenuCheckboxRow(iMenuSink& values, const wchar_t* rowLabel, const wchar_t* rowText, const wchar_t* boxLabel,
                        bool checked);
void AddMenuMark(iMenuSink& values);
void AddMenuTurnFlip(iMenuSink& values, uint8_t turnFlipByte);
// The head of a list; `count` option pairs must follow.
void AddMenuListHead(iMenuSink& values, int32_t listId, int32_t count, int32_t current);
// One option pair; a null text is an empty one.
void AddMenuOption(iMenuSink& values, int32_t optionValue, const wchar_t* text);

}  // namespace menu
