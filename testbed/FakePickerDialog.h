// A scripted stand-in for the system's file dialog behind the picker's seam:
// what the picker tells it is recorded, and its Show plays a list of steps
// (selections, the chosen filter, selection changes, clicks, the dialog's
// own OK, and any code, such as script calls of the page) through the real
// event sink, as the dialog's modal loop would.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <functional>
#include <string>
#include <vector>

#include "PickRequest.h"
#include "PickerDialog.h"

namespace fake {

struct Step {
    enum Kind { kSelect, kChooseFilter, kSelectionChange, kClick, kOk, kRun };
    Kind kind = kRun;
    std::vector<picker::SelectedItem> items;  // kSelect
    UINT filter = 1;                          // kChooseFilter: 1-based
    DWORD control = picker::kAddButtonId;     // kClick
    std::function<void()> run;                // kRun
    // Played also once the dialog has been closed (an event already on its way).
    bool late = false;
};

picker::SelectedItem Path(const std::wstring& path);
picker::SelectedItem NoPath();
Step Select(std::vector<picker::SelectedItem> items);
Step ChooseFilter(UINT filter);
Step SelectionChange();
Step Click(DWORD control = picker::kAddButtonId);
Step Ok();
Step Run(std::function<void()> body);
Step Late(Step step);

// One test's dialog: what it answers and what it was told.
struct Script {
    // What the dialog does.
    bool failCreate = false, failAdvise = false, failOptions = false, failFileTypes = false;
    bool noCustomization = false, failSelection = false, failFolderPath = false;
    FILEOPENDIALOGOPTIONS ownOptions = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
    std::wstring folderPath;                   // the folder it shows
    HWND window = nullptr;                     // its window
    std::vector<Step> steps;

    // What it was told.
    int created = 0, released = 0;
    bool advised = false, unadvised = false, shown = false;
    HWND shownOver = nullptr;
    bool optionsSet = false;
    FILEOPENDIALOGOPTIONS options = 0;
    bool titleSet = false;
    std::wstring title;
    DWORD buttonId = 0;
    std::wstring buttonCaption;
    bool folderSet = false;
    std::wstring folder;
    std::vector<std::pair<std::wstring, std::wstring>> filters;  // name, pattern
    bool typeIndexSet = false;
    UINT typeIndexSetTo = 0;
    std::vector<CDCONTROLSTATEF> states;       // of the "Add" button, in order
    int closes = 0;
    HRESULT closedWith = S_OK;
    HRESULT shownResult = S_OK;
    HRESULT comInShow = E_FAIL;                // CoInitializeEx inside Show

    // State while shown.
    std::vector<picker::SelectedItem> selection;
    UINT filter = 1;
    IFileDialogEvents* sink = nullptr;
};

// The wParams of the MSG_CALLER_PICKER messages waiting for `owner`, in
// order, taken from its queue.
std::vector<WPARAM> TakePickerMessages(HWND owner);

// The script the factory's dialogs play; null makes no dialog.
void Use(Script* script);
// The factory to hand to picker::SetDialogFactory.
std::unique_ptr<picker::iPickerDialog> Create();

// Puts the fake in place for a scope, and the shell's dialog back after.
class Installed {
public:
    explicit Installed(Script* script) {
        Use(script);
        picker::SetDialogFactory(&Create);
    }
    ~Installed() {
        picker::SetDialogFactory(nullptr);
        Use(nullptr);
    }
};

}  // namespace fake
