// The DOM stand-in UI engine as a test or the demonstration drives it: the
// memory.dll beside this program (the DOM one, testbed/domengine), its
// test-only exports, and the caller's document a page window holds.
#pragma once

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

#include "DomTestApi.h"
#include "Handles.h"
#include "UIEngineApi.h"

namespace tb {

// The caller's document: the container host frames the library into, and
// the caller's own page functions host calls as global functions of the
// page window's document (start, indexed start, close). They note what
// they were told in the body's data attributes.
extern const char* const kDomCallerPage;

class DomEngine {
public:
    // Loads memory.dll beside this program, or the one at `path`; false when
    // it is not the DOM stand-in or an export is missing.
    bool Load(const std::wstring& path = std::wstring());
    const UIEngineApi* api() const { return api_; }

    MemCreateDocumentFn CreateDocument = nullptr;
    MemDestroyDocumentFn DestroyDocument = nullptr;
    MemLoadFrameFn LoadFrame = nullptr;
    MemRenderValueFn RenderValueRaw = nullptr;
    MemHandlerCountFn HandlerCount = nullptr;
    MemLiveCountsFn LiveCountsRaw = nullptr;
    MemThreadViolationsFn ThreadViolations = nullptr;
    MemWatchWordFn WatchWord = nullptr;
    MemWatchedCallsFn WatchedCalls = nullptr;
    DomTestCallFn TestCall = nullptr;
    DomShutdownFn Shutdown = nullptr;
    DomLogPathFn LogPath = nullptr;

    // One request to the page ({"op", ...}); the reply ({"v"} or {"err"}).
    nlohmann::json Request(const nlohmann::json& request) const;
    std::string RenderValue(const UIValue& value) const;
    // The faults node saw: misrouted page calls, undeclared ones, page errors.
    std::string Faults() const;
    // The tail of node's log, for a failure's message.
    std::string LogTail(size_t bytes = 4000) const;

private:
    UniqueModule module_;
    const UIEngineApi* api_ = nullptr;
};

}  // namespace tb
