// The seam between the picker and the system's common file dialog: the calls
// FilePicker::Run and its event sink make, nothing more. The real one is the
// shell's file-open dialog with its customisation interface; tests put a
// scripted dialog in its place.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <memory>
#include <string>
#include <vector>

namespace picker {

// One item of the dialog's selection as the picker reads it.
struct SelectedItem {
    bool hasPath = false;   // the item has a file-system path
    std::wstring path;
};

class iPickerDialog {
public:
    virtual ~iPickerDialog() = default;  // releases the dialog

    // What Run does with the dialog, in its order.
    virtual HRESULT Advise(IFileDialogEvents* sink) = 0;
    virtual void Unadvise() = 0;
    virtual HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) = 0;
    virtual HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) = 0;
    virtual HRESULT SetTitle(const wchar_t* title) = 0;
    // A push button of the customisation interface, made the prominent control.
    virtual HRESULT AddProminentButton(DWORD id, const wchar_t* caption) = 0;
    // Fails when no shell item can be made from the path.
    virtual HRESULT SetFolder(const wchar_t* path) = 0;
    virtual HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* filters) = 0;
    virtual HRESULT SetFileTypeIndex(UINT index) = 0;
    // Modal over `owner`; returns when the dialog is closed.
    virtual HRESULT Show(HWND owner) = 0;

    // What the event sink asks while the dialog is shown.
    virtual bool HasCustomization() = 0;
    virtual HRESULT SetControlState(DWORD id, CDCONTROLSTATEF state) = 0;
    // The folder view's selection, in order, up to the first item that cannot
    // be had. With `noneMeansFolder` an empty selection gives the folder
    // itself. Fails when the folder view or its selection cannot be had.
    virtual HRESULT GetSelection(bool noneMeansFolder, std::vector<SelectedItem>* items) = 0;
    virtual HRESULT GetFileTypeIndex(UINT* index) = 0;
    virtual HRESULT GetFolderPath(std::wstring* path) = 0;
    virtual HRESULT Close(HRESULT result) = 0;
    virtual HWND Window() = 0;
};

// Makes a dialog, or null when none can be had.
using DialogFactory = std::unique_ptr<iPickerDialog> (*)();

// The shell's file-open dialog; needs COM on the calling thread.
std::unique_ptr<iPickerDialog> CreateShellDialog();
// The factory FilePicker::Run uses: the shell's dialog unless a test put
// another in its place; null restores it.
void SetDialogFactory(DialogFactory factory);
DialogFactory CurrentDialogFactory();

}  // namespace picker
