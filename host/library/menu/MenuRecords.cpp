/*
 * Writes each menu record as a run of values whose order is the format itself: no length or end
 * mark is sent, so a value left out or added shifts everything the reader takes after it.
 */
#include "MenuRecords.h"

namespace menu {

void AddMenuRow(iMenuSink& values, int32_t rowId, const wchar_t* label, const wchar_t* valueText) {
    values.Int(MENU_ROW);
    values.Int(rowId);
    values.Text(label);
    // Only null gives the placeholder; an empty string still goes out as text.
    if (valueText)
        values.Text(valueText);
    else
        values.Placeholder();
}

void AddMenuCheckbox(iMenuSink& values, int32_t boxId, const wchar_t* label, bool checked) {
    values.Int(MENU_CHECKBOX);
    values.Int(boxId);
    values.Text(label);
    values.Bool(checked);
}

void AddMenuCheckboxRow(iMenuSink& values, const wchar_t* rowLabel, const wchar_t* rowText, const wchar_t* boxLabel,
                        bool checked) {
    values.Int(MENU_CHECKBOX_ROW);
    values.Int(kCheckboxRowBoxId);
    values.Int(kCheckboxRowRowId);
    values.Text(rowLabel);
    values.Text(rowText);
    values.Text(boxLabel);
    values.Bool(checked);
}

void AddMenuMark(iMenuSink& values) {
    values.Int(MENU_MARK);
    // Fills the id's place, so that this record too has a value after its kind.
    values.Int(0);
}

void AddMenuTurnFlip(iMenuSink& values, uint8_t turnFlipByte) {
    values.Int(MENU_TURN_FLIP);
    values.Int(kTurnFlipId);
    values.Int(turnFlipByte);
}

// The count is not checked against the AddMenuOption calls that follow.
void AddMenuListHead(iMenuSink& values, int32_t listId, int32_t count, int32_t current) {
    values.Int(MENU_LIST);
    values.Int(listId);
    values.Int(count);
    values.Int(current);
}

void AddMenuOption(iMenuSink& values, int32_t optionValue, const wchar_t* text) {
    values.Int(optionValue);
    values.Text(text);
}

}  // namespace menu
