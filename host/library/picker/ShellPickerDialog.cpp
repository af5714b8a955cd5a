// The real dialog behind the picker's seam: the shell's file-open dialog,
// its customisation interface and its folder view.
#include <windows.h>
#include <shobjidl.h>
#include <shlobj.h>

#include "ComHandles.h"
#include "PickerDialog.h"

namespace picker {

namespace {

// A text the shell allocated, freed once.
class CoText {
public:
    ~CoText() { CoTaskMemFree(text_); }
    wchar_t** put() { return &text_; }
    const wchar_t* get() const { return text_; }

private:
    wchar_t* text_ = nullptr;
};

class ShellDialog final : public iPickerDialog {
public:
    explicit ShellDialog(IFileOpenDialog* dialog) : dialog_(dialog) {}
    ~ShellDialog() override { Unadvise(); }

    HRESULT Advise(IFileDialogEvents* sink) override {
        const HRESULT hr = dialog_->Advise(sink, &cookie_);
        advised_ = SUCCEEDED(hr);
        return hr;
    }
    void Unadvise() override {
        if (advised_) dialog_->Unadvise(cookie_);
        advised_ = false;
    }
    HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) override { return dialog_->GetOptions(options); }
    HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) override { return dialog_->SetOptions(options); }
    HRESULT SetTitle(const wchar_t* title) override { return dialog_->SetTitle(title); }
    HRESULT AddProminentButton(DWORD id, const wchar_t* caption) override {
        IFileDialogCustomize* c = Customization();
        if (!c) return E_NOINTERFACE;
        const HRESULT hr = c->AddPushButton(id, caption);
        return SUCCEEDED(hr) ? c->MakeProminent(id) : hr;
    }
    HRESULT SetFolder(const wchar_t* path) override {
        UniqueCom<IShellItem> item;
        const HRESULT hr = SHCreateItemFromParsingName(path, nullptr, IID_IShellItem, reinterpret_cast<void**>(item.put()));
        return SUCCEEDED(hr) ? dialog_->SetFolder(item.get()) : hr;
    }
    HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* filters) override {
        return dialog_->SetFileTypes(count, filters);
    }
    HRESULT SetFileTypeIndex(UINT index) override { return dialog_->SetFileTypeIndex(index); }
    HRESULT Show(HWND owner) override { return dialog_->Show(owner); }

    bool HasCustomization() override { return Customization() != nullptr; }
    HRESULT SetControlState(DWORD id, CDCONTROLSTATEF state) override {
        IFileDialogCustomize* c = Customization();
        return c ? c->SetControlState(id, state) : E_NOINTERFACE;
    }
    HRESULT GetSelection(bool noneMeansFolder, std::vector<SelectedItem>* items) override {
        items->clear();
        UniqueCom<IServiceProvider> services;
        HRESULT hr = dialog_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.put()));
        if (FAILED(hr)) return hr;
        UniqueCom<IFolderView2> view;
        hr = services->QueryService(SID_SFolderView, IID_IFolderView2, reinterpret_cast<void**>(view.put()));
        if (FAILED(hr)) return hr;
        UniqueCom<IShellItemArray> selection;
        hr = view->GetSelection(noneMeansFolder ? TRUE : FALSE, selection.put());
        if (FAILED(hr)) return hr;
        if (!selection) return E_FAIL;
        DWORD count = 0;
        if (FAILED(selection->GetCount(&count))) count = 0;
        for (DWORD i = 0; i < count; ++i) {
            UniqueCom<IShellItem> item;
            if (FAILED(selection->GetItemAt(i, item.put())) || !item) break;
            SelectedItem out;
            CoText path;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) && path.get()) {
                out.hasPath = true;
                out.path = path.get();
            }
            items->push_back(std::move(out));
        }
        return S_OK;
    }
    HRESULT GetFileTypeIndex(UINT* index) override { return dialog_->GetFileTypeIndex(index); }
    HRESULT GetFolderPath(std::wstring* path) override {
        UniqueCom<IShellItem> folder;
        HRESULT hr = dialog_->GetFolder(folder.put());
        if (FAILED(hr) || !folder) return FAILED(hr) ? hr : E_FAIL;
        CoText text;
        hr = folder->GetDisplayName(SIGDN_FILESYSPATH, text.put());
        if (SUCCEEDED(hr) && text.get()) *path = text.get();
        return hr;
    }
    HRESULT Close(HRESULT result) override { return dialog_->Close(result); }
    HWND Window() override {
        UniqueCom<IOleWindow> window;
        HWND hwnd = nullptr;
        if (SUCCEEDED(dialog_->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(window.put()))))
            window->GetWindow(&hwnd);
        return hwnd;
    }

private:
    IFileDialogCustomize* Customization() {
        if (!customize_)
            dialog_->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(customize_.put()));
        return customize_.get();
    }

    UniqueCom<IFileOpenDialog> dialog_;
    UniqueCom<IFileDialogCustomize> customize_;
    DWORD cookie_ = 0;
    bool advised_ = false;
};

DialogFactory g_factory = nullptr;

}  // namespace

std::unique_ptr<iPickerDialog> CreateShellDialog() {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog))) ||
        !dialog)
        return nullptr;
    return std::unique_ptr<iPickerDialog>(new ShellDialog(dialog));
}

void SetDialogFactory(DialogFactory factory) { g_factory = factory; }

DialogFactory CurrentDialogFactory() { return g_factory ? g_factory : &CreateShellDialog; }

}  // namespace picker
