// Stand-in for the UI side's message window: a message-only window on a
// thread of its own that records every MSG_UI_* message it receives. Tests
// publish its handle in EngineSharedBlock.uiWindow. It records MSG_LAYER_*
// too, so it also stands in for a layer's window before a player child.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "Handles.h"

namespace tb {

struct UiMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class UiRecorder {
public:
    UiRecorder() = default;
    ~UiRecorder();
    UiRecorder(const UiRecorder&) = delete;
    UiRecorder& operator=(const UiRecorder&) = delete;

    bool Start();
    void Stop();
    HWND window() const { return window_; }

    std::vector<UiMessage> Messages() const;
    int Count(UINT message) const;
    // Waits up to `ms` until `message` was received at least `count` times.
    // The default only catches a hang: an engine's start-up alone can take
    // several seconds on a loaded machine.
    bool WaitFor(UINT message, int count = 1, DWORD ms = 60000) const;
    void Clear();

private:
    static unsigned __stdcall ThreadMain(void* self);
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    UniqueHandle thread_;
    UniqueHandle started_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    wchar_t class_[32] = {};
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<UiMessage> messages_;
};

}  // namespace tb
