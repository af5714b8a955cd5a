// The UI host's abstract base: the UI side's message-only window and the
// handler of the page's script calls.
#pragma once

#include <windows.h>

#include <cstdint>

#include "cBaseWindow.h"
#include "cUIEventHandler.h"

namespace uihost {
constexpr int kLogSource = 17;
}

class cSrcUIBase : public cBaseWindow, public cUIEventHandler {
public:
    // Records event 30 unless the object was destroyed through Destroy
    // (which records its own): it then shows a construction that failed.
    ~cSrcUIBase() override;

    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override = 0;
    virtual void LoadSamples() = 0;
    virtual void ClosePlaylistManager() = 0;
    virtual void RefreshTexts() = 0;
    virtual void* GetArchiveData(uint32_t* size, const wchar_t* name) = 0;

    int logSource = uihost::kLogSource;
    int instanceIndex = -1;

protected:
    bool destroyRecorded_ = false;
};
