// The stand-in UI engine as a test drives it: memory.dll from this
// program's folder, its API table and its test-only exports.
#pragma once

#include <windows.h>

#include <string>

#include "Handles.h"
#include "MemoryTestApi.h"
#include "UIEngineApi.h"

namespace tb {

class MemoryEngine {
public:
    // Loads memory.dll beside this executable; false when it or an export is missing.
    bool Load();
    const UIEngineApi* api() const { return api_; }

    MemCreateDocumentFn CreateDocument = nullptr;
    MemDestroyDocumentFn DestroyDocument = nullptr;
    MemDefineFunctionFn DefineFunction = nullptr;
    MemCallCountFn CallCount = nullptr;
    MemCallTextFn CallTextRaw = nullptr;
    MemCallArgFn CallArg = nullptr;
    MemCallOnOwnThreadFn CallOnOwnThread = nullptr;
    MemClearCallsFn ClearCalls = nullptr;
    MemInvokeScriptCallFn InvokeScriptCall = nullptr;
    MemRenderValueFn RenderValueRaw = nullptr;
    MemRenderElementFn RenderElementRaw = nullptr;
    MemHandlerCountFn HandlerCount = nullptr;
    MemElementStateFn ElementState = nullptr;
    MemLiveCountsFn LiveCountsRaw = nullptr;
    MemThreadViolationsFn ThreadViolations = nullptr;
    MemWatchWordFn WatchWord = nullptr;
    MemWatchedCallsFn WatchedCallsRaw = nullptr;
    MemImageInfoFn ImageInfo = nullptr;
    MemLoadFrameFn LoadFrame = nullptr;
    MemSelectCountFn SelectCount = nullptr;

    // Conveniences over the raw exports.
    std::string CallText(HWND window, int index) const;
    std::string RenderValue(const UIValue& value) const;
    std::string RenderElement(UIElement element) const;
    struct Live {
        int32_t elements = 0, values = 0, images = 0;
        bool operator==(const Live& o) const {
            return elements == o.elements && values == o.values && images == o.images;
        }
    };
    Live LiveCounts() const;
    // Page functions run and element operations made while this process
    // held the store lock at `word` (the start of its shared block).
    void WatchLockWord(const volatile int32_t* word) const { WatchWord(word); }
    int WatchedCalls() const { return WatchedCallsRaw(); }
    // The first element below the window's root that matches, held; null when none.
    UIElement Find(HWND window, const char* selector) const;
    // Page functions as a test defines them.
    void DefineAnswer(HWND window, const char* name, const UIValue& answer) const;
    void DefineRecord(HWND window, const char* name) const;
    void DefineThrow(HWND window, const char* name, const wchar_t* message) const;

private:
    UniqueModule module_;
    const UIEngineApi* api_ = nullptr;
};

std::string Describe(const MemoryEngine::Live& live);

}  // namespace tb
