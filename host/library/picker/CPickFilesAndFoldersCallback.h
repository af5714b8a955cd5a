// The event sink advised to the picker's dialog, made for one
// FilePicker::Run on its stack: selection changes, the dialog's own OK and
// the "Add" button reach the picker; every other event is not implemented.
// Its reference counts are a formality: nothing deletes it through them.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include "PickRequest.h"

class FilePicker;

class CPickFilesAndFoldersCallback final : public IFileDialogEvents, public IFileDialogControlEvents {
public:
    CPickFilesAndFoldersCallback(FilePicker* picker, DWORD addButtonId, PickMode mode)
        : picker_(picker), addButtonId_(addButtonId), mode_(mode) {}
    virtual ~CPickFilesAndFoldersCallback() = default;

    // IUnknown (both interfaces share these)
    IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override;
    IFACEMETHODIMP_(ULONG) AddRef() override { return 3; }
    IFACEMETHODIMP_(ULONG) Release() override { return 2; }

    // IFileDialogEvents
    IFACEMETHODIMP OnFileOk(IFileDialog* dialog) override;
    IFACEMETHODIMP OnFolderChanging(IFileDialog*, IShellItem*) override { return E_NOTIMPL; }
    IFACEMETHODIMP OnFolderChange(IFileDialog*) override { return E_NOTIMPL; }
    IFACEMETHODIMP OnSelectionChange(IFileDialog* dialog) override;
    IFACEMETHODIMP OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
        return E_NOTIMPL;
    }
    IFACEMETHODIMP OnTypeChange(IFileDialog*) override { return E_NOTIMPL; }
    IFACEMETHODIMP OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }

    // IFileDialogControlEvents
    IFACEMETHODIMP OnItemSelected(IFileDialogCustomize*, DWORD, DWORD) override { return E_NOTIMPL; }
    IFACEMETHODIMP OnButtonClicked(IFileDialogCustomize* customize, DWORD id) override;
    IFACEMETHODIMP OnCheckButtonToggled(IFileDialogCustomize*, DWORD, BOOL) override { return E_NOTIMPL; }
    IFACEMETHODIMP OnControlActivating(IFileDialogCustomize*, DWORD) override { return E_NOTIMPL; }

private:
    // The picker's event, with no exception let out into the shell.
    HRESULT Guarded(void (FilePicker::*event)());

    FilePicker* picker_;
    DWORD addButtonId_;
    PickMode mode_;
};
