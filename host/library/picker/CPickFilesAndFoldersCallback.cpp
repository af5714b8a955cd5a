#include "CPickFilesAndFoldersCallback.h"

#include "FilePicker.h"

// The dialog is the picker's own (the one these events come from), so the
// events reach it through the picker rather than through their arguments.
// No exception may leave an event into the shell: an allocation failure
// while a pick is taken becomes a failed event.

IFACEMETHODIMP CPickFilesAndFoldersCallback::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
        *object = static_cast<IFileDialogEvents*>(this);
    } else if (riid == IID_IFileDialogControlEvents) {
        *object = static_cast<IFileDialogControlEvents*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT CPickFilesAndFoldersCallback::Guarded(void (FilePicker::*event)()) {
    try {
        (picker_->*event)();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

IFACEMETHODIMP CPickFilesAndFoldersCallback::OnSelectionChange(IFileDialog*) {
    return Guarded(&FilePicker::OnSelectionChange);
}

IFACEMETHODIMP CPickFilesAndFoldersCallback::OnFileOk(IFileDialog*) { return Guarded(&FilePicker::Collect); }

IFACEMETHODIMP CPickFilesAndFoldersCallback::OnButtonClicked(IFileDialogCustomize*, DWORD id) {
    return id == addButtonId_ ? Guarded(&FilePicker::Collect) : S_OK;
}
