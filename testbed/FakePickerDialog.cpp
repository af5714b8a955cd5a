/*
 * Plays a scripted file dialog: Create makes a Dialog over the Script last given to Use, and the
 * Dialog answers from that Script and records in it what it is told. Show runs the steps in order,
 * and Play turns each into a state change, a call of the advised sink or a call of the test's own
 * code. The Script is held by plain pointer and written even by the Dialog's destructor, so it
 * must outlive every dialog made from it.
 */
#include "FakePickerDialog.h"

namespace fake {

namespace {

Script* g_script = nullptr;

class Dialog final : public picker::iPickerDialog {
public:
    explicit Dialog(Script* s) : s_(s) { ++s_->created; }
    ~Dialog() override { ++s_->released; }

    HRESULT Advise(IFileDialogEvents* sink) override {
        if (s_->failAdvise) return E_FAIL;
        s_->advised = true;
        s_->sink = sink;
        return S_OK;
    }
    void Unadvise() override {
        // Steps played after this find no sink and skip their notification. The pointer is kept
        // without AddRef, so the caller must unadvise before its sink goes away.
        s_->unadvised = true;
        s_->sink = nullptr;
    }
    HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) override {
        if (s_->failOptions) return E_FAIL;
        *options = s_->ownOptions;
        return S_OK;
    }
    HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) override {
        s_->optionsSet = true;
        s_->options = options;
        return S_OK;
    }
    HRESULT SetTitle(const wchar_t* title) override {
        s_->titleSet = true;
        s_->title = title ? title : L"(null)";
        return S_OK;
    }
    HRESULT AddProminentButton(DWORD id, const wchar_t* caption) override {
        if (s_->noCustomization) return E_NOINTERFACE;
        s_->buttonId = id;
        s_->buttonCaption = caption;
        return S_OK;
    }
    HRESULT SetFolder(const wchar_t* path) override {
        s_->folderSet = true;
        s_->folder = path;
        return S_OK;
    }
    HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* filters) override {
        if (s_->failFileTypes) return E_FAIL;
        for (UINT i = 0; i < count; ++i) s_->filters.emplace_back(filters[i].pszName, filters[i].pszSpec);
        return S_OK;
    }
    HRESULT SetFileTypeIndex(UINT index) override {
        s_->typeIndexSet = true;
        s_->typeIndexSetTo = index;
        return S_OK;
    }
    HRESULT Show(HWND owner) override {
        s_->shown = true;
        s_->shownOver = owner;
        // Records the thread's COM state as Show finds it: S_OK when COM was not yet initialized,
        // S_FALSE when it already was in this mode, RPC_E_CHANGED_MODE in a multithreaded
        // apartment. Both success codes need the matching CoUninitialize.
        s_->comInShow = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(s_->comInShow)) CoUninitialize();
        for (const Step& step : s_->steps) {
            // Once closed, the first step that isn't late ends the play, even if late ones follow.
            // With Ok, Late(Click), Select, Late(Click), a close at Ok lets only the first click
            // through.
            if (s_->closes && !step.late) break;
            Play(step);
        }
        // Steps that run out without a close count as the user cancelling.
        s_->shownResult = s_->closes ? s_->closedWith : HRESULT_FROM_WIN32(ERROR_CANCELLED);
        return s_->shownResult;
    }

    bool HasCustomization() override { return !s_->noCustomization; }
    HRESULT SetControlState(DWORD id, CDCONTROLSTATEF state) override {
        // Only the add button's states are kept; a call for another control succeeds unrecorded.
        if (id == picker::kAddButtonId) s_->states.push_back(state);
        return S_OK;
    }
    HRESULT GetSelection(bool noneMeansFolder, std::vector<picker::SelectedItem>* items) override {
        if (s_->failSelection) return E_FAIL;
        *items = s_->selection;
        // The folder goes into the caller's copy only, so the script's own selection stays empty.
        if (items->empty() && noneMeansFolder) items->push_back(Path(s_->folderPath));
        return S_OK;
    }
    HRESULT GetFileTypeIndex(UINT* index) override {
        *index = s_->filter;
        return S_OK;
    }
    HRESULT GetFolderPath(std::wstring* path) override {
        if (s_->failFolderPath) return E_FAIL;
        *path = s_->folderPath;
        return S_OK;
    }
    HRESULT Close(HRESULT result) override {
        // The first result wins, while closes counts further calls too: Close(S_OK) and then
        // Close(E_FAIL) leaves closedWith at S_OK and closes at 2.
        if (!s_->closes) s_->closedWith = result;
        ++s_->closes;
        return S_OK;
    }
    HWND Window() override { return s_->window; }

private:
    void Play(const Step& step) {
        switch (step.kind) {
        case Step::kSelect:
            // Sets the selection silently; the sink hears of it only from a separate
            // SelectionChange step.
            s_->selection = step.items;
            break;
        case Step::kChooseFilter:
            s_->filter = step.filter;
            break;
        case Step::kSelectionChange:
            if (s_->sink) s_->sink->OnSelectionChange(nullptr);
            break;
        case Step::kClick: {
            IFileDialogControlEvents* controls = nullptr;
            if (s_->sink &&
                SUCCEEDED(s_->sink->QueryInterface(IID_IFileDialogControlEvents, reinterpret_cast<void**>(&controls)))) {
                controls->OnButtonClicked(nullptr, step.control);
                controls->Release();
            }
            break;
        }
        // The closes test comes after OnFileOk because the sink may call Close from inside it;
        // tested earlier, such a close would be counted twice.
        case Step::kOk:
            // The dialog's own OK closes it unless the sink refuses.
            if (s_->sink && s_->sink->OnFileOk(nullptr) == S_OK && !s_->closes) Close(S_OK);
            break;
        case Step::kRun:
            if (step.run) step.run();
            break;
        }
    }

    Script* s_;
};

}  // namespace

picker::SelectedItem Path(const std::wstring& path) { return {true, path}; }
picker::SelectedItem NoPath() { return {false, L""}; }

namespace {
Step Of(Step::Kind kind) {
    Step s;
    s.kind = kind;
    return s;
}
}  // namespace

Step Select(std::vector<picker::SelectedItem> items) {
    Step s = Of(Step::kSelect);
    s.items = std::move(items);
    return s;
}
Step ChooseFilter(UINT filter) {
    Step s = Of(Step::kChooseFilter);
    s.filter = filter;
    return s;
}
Step SelectionChange() { return Of(Step::kSelectionChange); }
Step Click(DWORD control) {
    Step s = Of(Step::kClick);
    s.control = control;
    return s;
}
Step Ok() { return Of(Step::kOk); }
Step Run(std::function<void()> body) {
    Step s = Of(Step::kRun);
    s.run = std::move(body);
    return s;
}
Step Late(Step step) {
    step.late = true;
    return step;
}

void Use(Script* script) { g_script = script; }

std::vector<WPARAM> TakePickerMessages(HWND owner) {
    std::vector<WPARAM> out;
    MSG m;
    // The equal lower and upper bounds leave the owner's other messages queued. PeekMessageW sees
    // only the calling thread's queue, so call this on the owner's thread.
    while (PeekMessageW(&m, owner, picker::MSG_CALLER_PICKER, picker::MSG_CALLER_PICKER, PM_REMOVE))
        out.push_back(m.wParam);
    return out;
}

std::unique_ptr<picker::iPickerDialog> Create() {
    if (!g_script || g_script->failCreate) return nullptr;
    return std::unique_ptr<picker::iPickerDialog>(new Dialog(g_script));
}

}  // namespace fake
