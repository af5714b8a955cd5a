// The UI host: the native back end of the library page in the caller's page
// window. It opens the playlist store as its opener side, frames the library
// page into the caller's document, owns the UI side's message window, answers
// seven script calls itself and hands the rest, and every window message, to
// the playlist manager it creates when the page reports that it is ready.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "PlaylistManager.h"
#include "cResourceArchive.h"
#include "cSrcUIBase.h"
#include "cStore.h"
#include "cUIScript.h"

namespace uihost {
constexpr int kEventStartFailed = 338;  // the engine published a start failure ("ix:%d")
constexpr int kEventManagerLeft = 341;  // a manager whose thread ran on was left alive, with the store
constexpr int kEventPageNotBuilt = 342;  // "root", "container" or "frame": what BuildPage could not find or make
constexpr int kMaxEntryNameBytes = 259;
// Table entries called from another thread are sent here, to the window's
// own thread (lParam: the work to run).
constexpr UINT kMsgRunOnOwnThread = WM_APP + 0x100;
}  // namespace uihost

// A buffer from the archives and its size.
struct ArchiveBuffer {
    void* data = nullptr;
    uint32_t size = 0;
};

class cSrcUI : public cSrcUIBase {
public:
    explicit cSrcUI(EngineParams* params);
    ~cSrcUI() override;

    // Opens the store (retrying until the engine made it) and waits for
    // engineReady. False when the engine published a start failure.
    bool Construct();
    void BuildPage();
    // Stops the manager, tells the page, frees everything and deletes the
    // object, on the thread that built the page.
    void Destroy();
    void SetTextTables(void* fallback, void* current);

    bool OnScriptCall(UIElement element, const char* name, uint32_t argc, const UIValue* argv,
                      UIValue* result) override;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void LoadSamples() override;
    void ClosePlaylistManager() override;
    void RefreshTexts() override;
    void* GetArchiveData(uint32_t* size, const wchar_t* name) override;

    // The answer of "TIS_OnFrameReady".
    UIValue StartPlaylistManager();
    // A global function of the document in pageWindow with one argument,
    // which is cleared afterwards.
    UIValue CallPageFunction(const char* name, UIValue argument);

    EngineParams* params = nullptr;
    InstanceBlock* instance = nullptr;
    HMODULE module = nullptr;
    cUIScript* script = nullptr;
    cStore store;
    EngineSharedBlock* shared = nullptr;
    cResourceArchive* archive281 = nullptr;
    cResourceArchive* archive282 = nullptr;
    ArchiveBuffer samplesText, sampleBlobA, sampleBlobB;
    iPlaylistManager* pm = nullptr;

private:
    // Runs `work` on the thread that built the page (at once when that is
    // this thread, or when there is no page window yet): the page's
    // elements, its functions and the window belong to that thread.
    void RunOnPageThread(const std::function<void()>& work);
    void StopManager();
    void FreeSamples();
    void DestroyHere();
    void StartPage(UIElement container);

    UIElement libraryElement_ = nullptr;  // held while the handler is attached
    DWORD buildThread_ = 0;
    bool destroying_ = false;
    bool managerLeft_ = false;  // a manager's thread outlived its stop: the store stays mapped
    bool tablesPending_ = false;
    void* pendingFallback_ = nullptr;
    void* pendingCurrent_ = nullptr;
};
