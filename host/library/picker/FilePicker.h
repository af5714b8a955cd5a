// The file and folder picker: the system's file-open dialog shown modally
// over the request's owner, its own OK button hidden and an "Add" button of
// ours in its place, enabled only while the selection suits the mode. The
// pick comes back sorted into folders, zipped folders and other files.
// Everything runs on the calling thread, the dialog's modal loop included.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "PickRequest.h"
#include "PickerDialog.h"

class FilePicker {
public:
    FilePicker() = default;
    FilePicker(const FilePicker&) = delete;
    FilePicker& operator=(const FilePicker&) = delete;

    // Shows the dialog and returns once it is closed; the results are in
    // `request`. MSG_CALLER_PICKER (0, 0) goes to the owner last, also
    // when no dialog could be made.
    void Run(PickMode mode, PickRequest* request);
    // From inside Run's modal loop (the page goes away): the dialog closes
    // as a Cancel would, or is not shown at all.
    void Cancel();
    bool running() const { return dialog_ != nullptr; }

    // The sink's events.
    void OnSelectionChange();
    // Takes the pick into the request and closes the dialog; a pick is taken
    // once, later calls only close.
    void Collect();
    // Builds, sorts and stores the three lists from the selection.
    void SortSelection(const std::vector<picker::SelectedItem>& items);

    PickMode mode = PICK_FILES;
    PickRequest* request = nullptr;
    wchar_t buttonCaption[picker::kCaptionChars] = {};
    wchar_t cancelCaption[picker::kCaptionChars] = {};
    HWND okButton = nullptr;

private:
    bool AddEnabled(const std::vector<picker::SelectedItem>& items);

    picker::iPickerDialog* dialog_ = nullptr;  // while Run shows it
    bool cancelCaptionSet_ = false;
    bool taken_ = false;
    bool cancelled_ = false;
};

// The window-enumeration callback that moves the "Add" button (a "Button"
// whose text is the picker's caption) into the place of the dialog's OK
// button; `picker` is the FilePicker.
BOOL CALLBACK MoveAddButton(HWND window, LPARAM picker);
