/*
 * Builds the library page in a window of its own and takes it down again. Open creates the window
 * and the caller's document, lets the UI table build its frame there, then loads the page's files
 * into that frame through Serve and Free. When a step fails, what was made so far stays until
 * Close.
 */
#include "LibraryPage.h"

#include <cstring>
#include <cwchar>

namespace tb {

namespace {

// Serve and Free are plain callbacks without a table argument, so they read it here; each Open
// replaces it for the whole process.
const UITable* gTable = nullptr;

void* ORVN_CALL Serve(void* ui, uint32_t* size, const wchar_t* name) {
    return gTable->GetPageResource(static_cast<cSrcUI*>(ui), size, name);
}
void ORVN_CALL Free(void* buffer) { gTable->FreePageResource(buffer); }

}  // namespace

bool LibraryPage::Open(DomEngine& engine, const UITable* table, CallerLog& log, InstanceBlock* instance,
                       int32_t mode, const std::wstring& dataFolder, std::string* error) {
    engine_ = &engine;
    table_ = gTable = table;
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window_) return *error = "no page window", false;
    if (engine.CreateDocument(window_, kDomCallerPage) != 0) return *error = "no caller's document", false;
    instance->pageWindow = window_;
    instance->mode = mode;
    builder_.Index(0).DataFolder(dataFolder).Instance(instance);
    strcpy(builder_.params().scriptCallerName, kFrameSelector);
    wcscpy(builder_.params().pageId, L"lib");
    wcscpy(builder_.params().pageEid, L"e7");
    ui_ = table->CreateUI(log.log(), &builder_.params());
    if (!ui_) return *error = "CreateUI failed", false;
    table->BuildUIPage(ui_);
    UIElement root = nullptr, frame = nullptr;
    uint32_t count = 0;
    if (engine.api()->GetRootElement(window_, &root) == kUIOk)
        engine.api()->SelectElements(root, kFrameSelector, &frame, 1, &count);
    if (root) engine.api()->ElementRelease(root);
    // The count is also still 0 when the root element could not be had.
    if (!count) return *error = "host made no frame", false;
    char report[512] = {};
    const int served = engine.LoadFrame(frame, &Serve, &Free, ui_, report, sizeof report);
    engine.api()->ElementRelease(frame);
    if (served <= 0) return *error = std::string("the page's files: ") + report, false;
    return true;
}

void LibraryPage::Close() {
    // The UI goes first, while the document it was built into still exists, and the window last,
    // since the document is looked up by it. The null tests let Close follow a failed Open or
    // another Close.
    if (ui_) table_->DestroyUI(ui_);
    ui_ = nullptr;
    if (window_ && engine_) engine_->DestroyDocument(window_);
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
}

nlohmann::json LibraryPage::Request(nlohmann::json request) const {
    request["w"] = static_cast<int64_t>(reinterpret_cast<uintptr_t>(window_));
    // A frame named by the caller is kept.
    if (!request.contains("frame")) request["frame"] = kFrameSelector;
    return engine_->Request(request);
}

std::string LibraryPage::Serialize() const {
    const nlohmann::json r = Request({{"op", "serialize"}});
    return r.contains("v") && r["v"].is_string() ? r["v"].get<std::string>() : std::string();
}

}  // namespace tb
