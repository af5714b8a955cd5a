// The caller's side of the library window over the DOM stand-in UI engine:
// a page window on this thread whose document (the caller's, in jsdom)
// holds the container, host.dll's UI side built into it, and the library
// page loaded into host's frame from host's own resource entries. The page's
// scripts run as node gets to them; this thread must keep pumping messages.
// Used by the end-to-end tests' page process and by the demonstration.
#pragma once

#include <windows.h>

#include <string>

#include "CallerLog.h"
#include "DomEngine.h"
#include "StandInCaller.h"
#include "UITable.h"

namespace tb {

class LibraryPage {
public:
    // The selector host finds its frame by, and the frame's ids.
    static constexpr const char* kFrameSelector = "#lib";

    // `engine` must be loaded; host.dll binds the memory.dll this process
    // loaded. `dataFolder` is the engine's (the UI side's files are the
    // same). false (with `error`) when a step fails.
    bool Open(DomEngine& engine, const UITable* table, CallerLog& log, InstanceBlock* instance, int32_t mode,
              const std::wstring& dataFolder, std::string* error);
    // DestroyUI, the caller's document, the window.
    void Close();

    HWND window() const { return window_; }
    cSrcUI* ui() const { return ui_; }
    EngineParams& params() { return builder_.params(); }
    // A request to the library page (its frame), on this thread.
    nlohmann::json Request(nlohmann::json request) const;
    // The frame's document as a file that shows the same without scripts.
    std::string Serialize() const;

private:
    DomEngine* engine_ = nullptr;
    const UITable* table_ = nullptr;
    EngineParamsBuilder builder_;
    HWND window_ = nullptr;
    cSrcUI* ui_ = nullptr;
};

}  // namespace tb
