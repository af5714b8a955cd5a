#include "FilePicker.h"

#include <cwchar>
#include <string>

#include "BoundedCopy.h"
#include "CPickFilesAndFoldersCallback.h"
#include "ComHandles.h"
#include "PathList.h"
#include "PickedPaths.h"

namespace {

constexpr wchar_t kDefaultCaption[] = L"Add";
constexpr int kOkButtonId = 1;
constexpr int kCancelButtonId = 2;

// The options each mode adds to the dialog's own.
FILEOPENDIALOGOPTIONS ModeOptions(PickMode mode) {
    switch (mode) {
    case PICK_FILES: return FOS_ALLOWMULTISELECT;
    case PICK_FOLDER: return FOS_PICKFOLDERS;
    case PICK_FOLDERS: return FOS_PICKFOLDERS | FOS_ALLOWMULTISELECT;
    default: return 0;
    }
}

}  // namespace

void FilePicker::Run(PickMode pickMode, PickRequest* req) {
    mode = pickMode;
    request = req;
    CopyTerminated(buttonCaption, kDefaultCaption, picker::kCaptionChars);
    cancelCaption[0] = L'\0';
    cancelCaptionSet_ = false;
    okButton = nullptr;
    taken_ = false;
    cancelled_ = false;
    // COM for this call when the thread has none; a thread already in an
    // apartment keeps it as it is.
    ComApartment com;
    std::unique_ptr<picker::iPickerDialog> dialog = picker::CurrentDialogFactory()();
    CPickFilesAndFoldersCallback sink(this, picker::kAddButtonId, mode);
    if (dialog && SUCCEEDED(dialog->Advise(static_cast<IFileDialogEvents*>(&sink)))) {
        dialog_ = dialog.get();
        FILEOPENDIALOGOPTIONS options = 0;
        if (SUCCEEDED(dialog->GetOptions(&options))) {
            const std::wstring padded = L"   " + std::wstring(request->buttonText ? request->buttonText : L"") + L"   ";
            CopyTerminated(buttonCaption, padded.c_str(), picker::kCaptionChars);
            CopyTerminated(cancelCaption, request->cancelText, picker::kCaptionChars);
            cancelCaptionSet_ = true;
            dialog->SetTitle(request->title ? request->title : L"");
            dialog->SetOptions(options | ModeOptions(mode));
        }
        dialog->AddProminentButton(picker::kAddButtonId, buttonCaption);
        if (request->folder.length()) dialog->SetFolder(request->folder.text());

        wchar_t names[picker::kFilterCount][picker::kFilterNameChars + 1] = {};
        COMDLG_FILTERSPEC filters[picker::kFilterCount];
        for (int i = 0; i < picker::kFilterCount; ++i) {
            CopyTerminated(names[i], request->filterNames[i], picker::kFilterNameChars + 1);
            filters[i] = {names[i], picker::kFilterPatterns[i]};
        }
        if (mode == PICK_FILES) {
            if (SUCCEEDED(dialog->SetFileTypes(picker::kFilterCount, filters))) dialog->SetFileTypeIndex(0);
        } else if (mode == PICK_ZIP) {
            if (SUCCEEDED(dialog->SetFileTypes(1, &filters[picker::kZipFilter]))) dialog->SetFileTypeIndex(0);
        }
        if (!cancelled_) dialog->Show(request->owner);
        dialog->Unadvise();
        dialog_ = nullptr;
    }
    dialog.reset();
    cancelled_ = false;
    PostMessageW(request->owner, picker::MSG_CALLER_PICKER, 0, 0);
}

void FilePicker::Cancel() {
    cancelled_ = true;
    if (dialog_) dialog_->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
}

bool FilePicker::AddEnabled(const std::vector<picker::SelectedItem>& items) {
    if (items.empty()) return false;
    switch (mode) {
    case PICK_FILES: {
        UINT type = 0;
        if (FAILED(dialog_->GetFileTypeIndex(&type)) || type != picker::kZipFilter + 1) return true;
        for (const picker::SelectedItem& item : items)
            if (item.hasPath && picker::EndsInZip(item.path.c_str())) return true;
        return false;
    }
    case PICK_ZIP:
        return items[0].hasPath && picker::EndsInZip(items[0].path.c_str());
    default:
        return true;
    }
}

void FilePicker::OnSelectionChange() {
    if (!dialog_ || !dialog_->HasCustomization()) return;
    std::vector<picker::SelectedItem> items;
    if (FAILED(dialog_->GetSelection(false, &items))) items.clear();
    dialog_->SetControlState(picker::kAddButtonId,
                             AddEnabled(items) ? CDCS_ENABLEDVISIBLE : CDCS_INACTIVE);

    // A window of 0 would tell the owner that the picker has finished.
    const HWND window = dialog_->Window();
    if (!window) return;
    PostMessageW(request->owner, picker::MSG_CALLER_PICKER, reinterpret_cast<WPARAM>(window), 0);
    // Without its caption from the request the Cancel button keeps its own.
    if (cancelCaptionSet_)
        if (HWND cancel = GetDlgItem(window, kCancelButtonId)) SetWindowTextW(cancel, cancelCaption);
    okButton = GetDlgItem(window, kOkButtonId);
    // With no OK button there is no place to move to: "Add" stays where it is.
    if (!okButton) return;
    SetWindowTextW(okButton, L"");
    ShowWindow(okButton, SW_HIDE);
    EnumChildWindows(window, &MoveAddButton, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK MoveAddButton(HWND window, LPARAM param) {
    auto* picker = reinterpret_cast<FilePicker*>(param);
    wchar_t className[16] = {};
    if (!GetClassNameW(window, className, 16) || lstrcmpiW(className, L"Button") != 0) return TRUE;
    wchar_t text[picker::kCaptionChars + 1] = {};
    GetWindowTextW(window, text, picker::kCaptionChars + 1);
    if (wcscmp(text, picker->buttonCaption) != 0) return TRUE;
    RECT ok, own;
    if (!picker->okButton || !GetWindowRect(picker->okButton, &ok) || !GetWindowRect(window, &own)) return FALSE;
    POINT topLeft = {own.left, own.top};
    ScreenToClient(GetAncestor(window, GA_PARENT), &topLeft);
    SetWindowPos(window, HWND_TOP, topLeft.x + (ok.right - own.right), topLeft.y, 0, 0, SWP_NOSIZE);
    return FALSE;
}

void FilePicker::Collect() {
    if (!dialog_) return;
    if (taken_) {
        // A second OK or "Add" before the dialog went: the first pick stands.
        dialog_->Close(S_OK);
        return;
    }
    if (mode == PICK_FILES) {
        UINT type = 0;
        dialog_->GetFileTypeIndex(&type);
        request->kindMask = picker::KindMaskOfTypeIndex(type);
        request->typeIndex = static_cast<int32_t>(type);
    }
    std::vector<picker::SelectedItem> items;
    if (SUCCEEDED(dialog_->GetSelection(true, &items))) {
        SortSelection(items);
        taken_ = true;
        dialog_->Close(S_OK);
    }
    std::wstring folder;
    // A folder too long to keep would empty the one the caller had.
    if (SUCCEEDED(dialog_->GetFolderPath(&folder)) && folder.size() > 2 && folder.size() < cWideString::kTooLong)
        request->folder.Assign(folder.c_str());
}

void FilePicker::SortSelection(const std::vector<picker::SelectedItem>& items) {
    picker::PickedPaths picked;
    for (const picker::SelectedItem& item : items)
        if (item.hasPath) picked.Add(item.path, picker::IsFolderPath(item.path.c_str()));
    // A kind with no path leaves the request's list of it as it was.
    const auto store = [](PathList** slot, PathList* list) {
        if (!list) return;
        DeletePathList(*slot);
        *slot = list;
    };
    store(&request->folders, picked.TakeFolders());
    store(&request->zips, picked.TakeZips());
    store(&request->files, picked.TakeFiles());
}
