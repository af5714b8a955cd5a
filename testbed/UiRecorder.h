// Stand-in for the UI side's message window: a message-only window on a
// thread of its own that records every MSG_UI_* message it receives. Tests
// publish its handle in EngineSharedBlock.uiWindow. Given another filter it
// stands in for other message windows (a layer's, for the overlays).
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

// The messages a recorder keeps.
using MessageFilter = bool (*)(UINT message);
bool IsUiMessage(UINT message);
bool IsLayerMessage(UINT message);  // MSG_LAYER_* to a layer's window

class UiRecorder {
public:
    explicit UiRecorder(MessageFilter filter = &IsUiMessage) : filter_(filter) {}
    ~UiRecorder();
    UiRecorder(const UiRecorder&) = delete;
    UiRecorder& operator=(const UiRecorder&) = delete;

    bool Start();
    void Stop();
    HWND window() const { return window_; }

    std::vector<UiMessage> Messages() const;
    int Count(UINT message) const;
    // Waits up to `ms` until `message` was received at least `count` times.
    bool WaitFor(UINT message, int count = 1, DWORD ms = 5000) const;
    void Clear();

private:
    static unsigned __stdcall ThreadMain(void* self);
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    MessageFilter filter_;
    UniqueHandle thread_;
    UniqueHandle started_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    wchar_t class_[32] = {};
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<UiMessage> messages_;
};

}  // namespace tb
