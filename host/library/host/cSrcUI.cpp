// The UI host's life: construction, building the page, destruction.
#include "cSrcUI.h"

#include <cwchar>

#include "EventRecorder.h"
#include "HostGlobals.h"
#include "OwnModule.h"
#include "PageNames.h"
#include "TextTables.h"
#include "UIEngineBinding.h"
#include "UIValues.h"

namespace {

// A fixed text field of the caller's blocks, which may lack its terminator.
template <size_t N>
void Bounded(const wchar_t (&field)[N], wchar_t (&out)[N + 1]) {
    // `out` has one unit more than the field, so a field filled to the end still gets its
    // terminator: four units without one are copied whole and out[4] is set to zero.
    const size_t n = wcsnlen(field, N);
    wmemcpy(out, field, n);
    out[n] = L'\0';
}

}  // namespace

cSrcUI::cSrcUI(EngineParams* p) {
    module = OwnModule();
    p->uiModule = module;
    params = p;
    instance = p->uiInstance;
    instanceIndex = p->instanceIndex;
    HostMode = instance ? instance->mode : kHostWallpaper;
    LogEventFormat(ActiveEventLog, logSource, 27, "ix:%d", instanceIndex);
    LogEvent(logSource, 28, nullptr);
}

// Also serves a host whose Construct failed, where DestroyHere never ran. After DestroyHere the
// pointers are null and the deletes do nothing.
cSrcUI::~cSrcUI() {
    FreeSamples();
    delete script;
    delete archive281;
    delete archive282;
    store.Close();
}

// Blocks its thread twice, first until the shared block can be opened and then until the engine
// reports its outcome. The engine must therefore be able to start without this thread.
bool cSrcUI::Construct() {
    archive281 = new cResourceArchive;
    archive281->Open(281, module);
    archive282 = new cResourceArchive;
    archive282->Open(282, module);

    wchar_t name[sizeof instance->instanceName / sizeof(wchar_t) + 1] = {};
    if (instance) Bounded(instance->instanceName, name);
    // A UI side started before the engine waits for the engine's block
    // rather than writing through a view it does not have.
    while (!(shared = store.Open(name, instanceIndex))) Sleep(1);
    shared->uiModule = module;

    LogEvent(logSource, 296, nullptr);
    int32_t ready;
    while ((ready = __atomic_load_n(&shared->engineReady, __ATOMIC_SEQ_CST)) == 0) Sleep(1);
    // Zero means not decided yet, a negative value a failed start. CreateUI deletes the object on
    // false.
    if (ready < 0) {
        LogEventFormat(ActiveEventLog, logSource, uihost::kEventStartFailed, "ix:%d", instanceIndex);
        return false;
    }
    LogEvent(logSource, 297, nullptr);
    LogEvent(logSource, 29, nullptr);
    return true;
}

void cSrcUI::RunOnPageThread(const std::function<void()>& work) {
    if (hwnd && buildThread_ && GetCurrentThreadId() != buildThread_ && IsWindow(hwnd)) {
        SendMessageW(hwnd, uihost::kMsgRunOnOwnThread, 0, reinterpret_cast<LPARAM>(&work));
        return;
    }
    work();
}

void cSrcUI::SetTextTables(void* fallback, void* current) {
    // The tables are read by every lookup on the page's thread: they are
    // swapped there, and the texts refreshed there.
    RunOnPageThread([&] {
        TextTableFallback = static_cast<CSimpleIniCaseW*>(fallback);
        TextTableCurrent = static_cast<CSimpleIniCaseW*>(current);
        if (!script) {
            // No page yet: kept, and put in place when it is built.
            tablesPending_ = true;
            pendingFallback_ = fallback;
            pendingCurrent_ = current;
            return;
        }
        RefreshTexts();
    });
}

void cSrcUI::BuildPage() {
    if (script) return;  // once only
    LogEvent(logSource, 55, nullptr);
    const HWND pageWindow = instance ? instance->pageWindow : nullptr;
    script = new cUIScript(params->scriptCallerName, pageWindow);
    buildThread_ = GetCurrentThreadId();

    if (tablesPending_) {
        TextTableFallback = static_cast<CSimpleIniCaseW*>(pendingFallback_);
        TextTableCurrent = static_cast<CSimpleIniCaseW*>(pendingCurrent_);
    } else if (instance) {
        TextTableFallback = static_cast<CSimpleIniCaseW*>(instance->uiTextFallback);
        TextTableCurrent = static_cast<CSimpleIniCaseW*>(instance->uiTextCurrent);
    }

    const UIEngineApi* api = GetUIEngineApi();
    UIElement root = nullptr, container = nullptr;
    if (api->GetRootElement(pageWindow, &root) == kUIOk) {
        uint32_t count = 0;
        if (api->SelectElements(root, page::kContainerSelector, &container, 1, &count) != kUIOk || !count)
            container = nullptr;
    }
    // The rest still runs (window, start call, samples), but no page will
    // come without the library element: that is told.
    if (!root) LogEvent(logSource, uihost::kEventPageNotBuilt, "root");
    else if (!container) LogEvent(logSource, uihost::kEventPageNotBuilt, "container");
    StartPage(container);
    if (container) api->ElementRelease(container);
    if (root) api->ElementRelease(root);
}

void cSrcUI::StartPage(UIElement container) {
    const UIEngineApi* api = GetUIEngineApi();
    wchar_t pageId[sizeof params->pageId / sizeof(wchar_t) + 1];
    wchar_t pageEid[sizeof params->pageEid / sizeof(wchar_t) + 1];
    Bounded(params->pageId, pageId);
    Bounded(params->pageEid, pageEid);

    if (container && api->CreateElement(page::kLibraryTag, nullptr, &libraryElement_) != kUIOk) {
        libraryElement_ = nullptr;
        LogEvent(logSource, uihost::kEventPageNotBuilt, "frame");
    }
    if (container && libraryElement_) {
        wchar_t usage[16], source[64];
        swprintf(usage, 16, L"%d", params->countUsage);
        if (swprintf(source, 64, page::kSourceFormat, pageEid) < 0) source[0] = L'\0';
        api->SetAttribute(libraryElement_, "id", pageId);
        api->SetAttribute(libraryElement_, "eid", pageEid);
        api->SetAttribute(libraryElement_, "f", usage);
        api->SetAttribute(libraryElement_, "src", source);
        api->InsertElement(libraryElement_, container, kUIAppend);
        api->AttachEventHandler(libraryElement_, &cUIEventHandler::EventProc, static_cast<cUIEventHandler*>(this));
    }

    cBaseWindow::Create(module);
    params->uiWindow = hwnd;

    if (params->indexedInstance) {
        UIValue argv[2] = {uivalue::Text(pageId), uivalue::Int(instanceIndex)};
        cUIValue result;
        api->CallGlobalFunction(script->pageWindow(), page::kStartIndexed, argv, 2, result.get());
        for (UIValue& v : argv) uivalue::Clear(v);
    } else {
        UIValue result = CallPageFunction(page::kStart, uivalue::Text(pageId));
        uivalue::Clear(result);
    }
    LoadSamples();
    LogEvent(logSource, 56, nullptr);
}

// Takes over `argument` and clears it, so callers clear only the result.
UIValue cSrcUI::CallPageFunction(const char* name, UIValue argument) {
    UIValue result = uivalue::Empty();
    GetUIEngineApi()->CallGlobalFunction(script ? script->pageWindow() : nullptr, name, &argument, 1, &result);
    uivalue::Clear(argument);
    return result;
}

void cSrcUI::Destroy() {
    // The window's own thread must take it down. The object is gone after this.
    RunOnPageThread([this] { DestroyHere(); });
}

void cSrcUI::DestroyHere() {
    destroying_ = true;
    LogEvent(logSource, 57, nullptr);
    ClosePlaylistManager();

    const EventLogBlock* block = ActiveEventLog ? ActiveEventLog->block : nullptr;
    const uint8_t uiState = block ? __atomic_load_n(&block->uiState, __ATOMIC_SEQ_CST) : 0;
    // A manager left running may hold the store lock: the page is not
    // called then (a page that called back would wait on it).
    if (script && uiState != 3 && !managerLeft_) {
        wchar_t pageId[sizeof params->pageId / sizeof(wchar_t) + 1];
        Bounded(params->pageId, pageId);
        UIValue result = CallPageFunction(page::kClose, uivalue::Text(pageId));
        uivalue::Clear(result);
    }

    // No more script calls and no more MSG_UI_* once the window goes.
    if (libraryElement_) {
        GetUIEngineApi()->DetachEventHandler(libraryElement_, &cUIEventHandler::EventProc,
                                             static_cast<cUIEventHandler*>(this));
        GetUIEngineApi()->ElementRelease(libraryElement_);
        libraryElement_ = nullptr;
    }
    if (hwnd) {
        if (shared)
            InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&shared->uiWindow), nullptr, hwnd);
        if (params->uiWindow == hwnd) params->uiWindow = nullptr;
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    if (className[0]) UnregisterClassW(className, module);

    delete script;
    script = nullptr;
    LogEvent(logSource, 31, nullptr);
    delete archive281;
    delete archive282;
    archive281 = archive282 = nullptr;
    // A manager left running works on this object's store: both stay.
    if (managerLeft_) {
        LogEventFormat(ActiveEventLog, logSource, uihost::kEventManagerLeft, "ix:%d", instanceIndex);
        return;
    }
    store.Close();
    shared = nullptr;
    LogEvent(logSource, 32, nullptr);
    LogEventFormat(ActiveEventLog, logSource, 30, "ix:%d", instanceIndex);
    destroyRecorded_ = true;
    delete this;
}
