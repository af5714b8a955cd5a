// What the UI host needs of the playlist manager (cPM): the UI host creates
// one when the page reports that it is ready, hands it every script call
// and window message first, and stops and deletes it when the page goes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "EngineParams.h"
#include "UIEngineApi.h"

class cStore;
class cUIScript;

class iPlaylistManager {
public:
    virtual ~iPlaylistManager() = default;  // also frees the manager's library
    // True when the manager answered the call.
    virtual bool OnScriptCall(UIElement element, const char* name, uint32_t argc, const UIValue* argv,
                              UIValue* result) = 0;
    virtual void OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The three sample entries (null and 0 when absent).
    virtual void Start(const void* samples, uint32_t samplesSize, const void* blobA, uint32_t blobASize,
                       const void* blobB, uint32_t blobBSize) = 0;
    // Ends the manager's work and threads; false when a thread still runs
    // after its bound: the manager must then not be deleted (its thread
    // would run on in freed memory), nor what that thread uses.
    virtual bool Stop() = 0;
    // Stops and deletes the thumbnail service, when there is one.
    virtual void StopThumbnails() = 0;
    // Deletes the manager after Stop: at once, or, when the call that led
    // here came from inside the manager (a modal dialog's loop), once that
    // call has returned. The UI host forgets the manager either way.
    virtual void Delete() { delete this; }
};

struct PlaylistManagerArgs {
    int instanceIndex;
    HWND uiWindow;
    cUIScript* script;
    cStore* store;
    EngineParams* params;
    InstanceBlock* instance;
};

using PlaylistManagerFactory = iPlaylistManager* (*)(const PlaylistManagerArgs& args);

namespace uihost {
// The factory the UI host uses; null until the playlist manager is built in.
PlaylistManagerFactory DefaultPlaylistManagerFactory();
// Tests put a manager of their own in its place; null restores the default.
void SetPlaylistManagerFactory(PlaylistManagerFactory factory);
PlaylistManagerFactory CurrentPlaylistManagerFactory();
}  // namespace uihost
