#include "MemoryEngine.h"

#include "ModuleExports.h"

namespace tb {

bool MemoryEngine::Load() {
    module_.reset(LoadLibraryW((ProgramFolder() + L"memory.dll").c_str()));
    if (!module_) return false;
    HMODULE m = module_.get();
    UIEngineApiExportFn get = nullptr;
    if (!Resolve(m, "JIHuYBjSY", get)) return false;
    api_ = get();
    return api_ && Resolve(m, "MemCreateDocument", CreateDocument) &&
           Resolve(m, "MemDestroyDocument", DestroyDocument) && Resolve(m, "MemDefineFunction", DefineFunction) &&
           Resolve(m, "MemCallCount", CallCount) && Resolve(m, "MemCallText", CallTextRaw) &&
           Resolve(m, "MemCallArg", CallArg) && Resolve(m, "MemCallOnOwnThread", CallOnOwnThread) &&
           Resolve(m, "MemClearCalls", ClearCalls) && Resolve(m, "MemInvokeScriptCall", InvokeScriptCall) &&
           Resolve(m, "MemRenderValue", RenderValueRaw) && Resolve(m, "MemRenderElement", RenderElementRaw) &&
           Resolve(m, "MemHandlerCount", HandlerCount) && Resolve(m, "MemElementState", ElementState) && Resolve(m, "MemLiveCounts", LiveCountsRaw) &&
           Resolve(m, "MemThreadViolations", ThreadViolations) &&
           Resolve(m, "MemWatchWord", WatchWord) && Resolve(m, "MemWatchedCalls", WatchedCallsRaw) && Resolve(m, "MemImageInfo", ImageInfo) &&
           Resolve(m, "MemLoadFrame", LoadFrame) && Resolve(m, "MemSelectCount", SelectCount);
}

std::string MemoryEngine::CallText(HWND window, int index) const {
    return SizedText(CallTextRaw(window, index, nullptr, 0),
                 [&](char* b, uint32_t c) { return CallTextRaw(window, index, b, c); });
}

std::string MemoryEngine::RenderValue(const UIValue& value) const {
    return SizedText(RenderValueRaw(&value, nullptr, 0), [&](char* b, uint32_t c) { return RenderValueRaw(&value, b, c); });
}

std::string MemoryEngine::RenderElement(UIElement element) const {
    return SizedText(RenderElementRaw(element, nullptr, 0),
                 [&](char* b, uint32_t c) { return RenderElementRaw(element, b, c); });
}

MemoryEngine::Live MemoryEngine::LiveCounts() const {
    Live live;
    LiveCountsRaw(&live.elements, &live.values, &live.images);
    return live;
}

UIElement MemoryEngine::Find(HWND window, const char* selector) const {
    UIElement root = nullptr, found = nullptr;
    if (api_->GetRootElement(window, &root) != kUIOk) return nullptr;
    uint32_t count = 0;
    api_->SelectElements(root, selector, &found, 1, &count);
    // The root is needed only for the search and is released whether or not something matched; the
    // caller has to release the element returned.
    api_->ElementRelease(root);
    return count ? found : nullptr;
}

void MemoryEngine::DefineAnswer(HWND window, const char* name, const UIValue& answer) const {
    DefineFunction(window, name, kMemAnswer, &answer, nullptr);
}
void MemoryEngine::DefineRecord(HWND window, const char* name) const {
    DefineFunction(window, name, kMemRecord, nullptr, nullptr);
}
void MemoryEngine::DefineThrow(HWND window, const char* name, const wchar_t* message) const {
    DefineFunction(window, name, kMemThrow, nullptr, message);
}

std::string Describe(const MemoryEngine::Live& live) {
    return "elements " + std::to_string(live.elements) + ", values " + std::to_string(live.values) + ", images " +
           std::to_string(live.images);
}

}  // namespace tb
