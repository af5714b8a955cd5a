// A media layer: shows one playlist item on the desktop-level window for as
// long as it plays. It owns the item's LayerBlock, a message-only window the
// players post to, a thread of its own with a frame timer, up to four player
// children and the two overlays. It starts the players, fades their windows,
// cross-fades between its own children, fades itself out at the end of the
// item, ends its children, keeps the current item's state in the shared
// block up to date and tells the engine thread when it is visible, when it
// wants a successor and when it is gone.
//
// The engine thread creates it (fills the block and the children's command
// lines, then starts the thread), writes only the atomic words below and
// periodMs, and posts it thread messages; everything else belongs to the
// layer thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Handles.h"
#include "LayerBlock.h"
#include "LayerBlockMapping.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cLayerLoading.h"
#include "cLayerMsg.h"
#include "cStopwatch.h"
#include "cTimerThread.h"
#include "cWideString.h"

class cLibrary;
class cStoreCore;
struct EngineParams;
struct EngineSharedBlock;
struct InstanceBlock;
struct StoreItem;

namespace layer {
constexpr int kLogTag = 15;
constexpr int kCommandLineChars = 260;
constexpr int kTokenChars = 130;
// How long the engine waits for a layer's thread to end.
constexpr DWORD kDestroyWaitMs = 10000;
// Exit code of a player that had to be terminated.
constexpr UINT kKilledExitCode = 15;
// What a layer shows when its player could not be started or died before
// it reported: a failure the message overlay has no text of its own for.
constexpr int32_t kStatusPlayerGone = static_cast<int32_t>(0x80004005);
// A child ended before it reported anything ("u%x").
constexpr int kEvChildGone = 184;
// Text keys of the layer (section "S" of the text tables).
constexpr wchar_t kLabelKey[] = L"Ov_Label";
// The translated captions of the built-in samples 1 to 4.
extern const wchar_t* const kSampleCaptionKeys[4];
}  // namespace layer

// One child player: its process, the mutex that bears its token as name, its
// command line and token (built by the engine).
struct ChildSlot {
    UniqueHandle process;
    UniqueHandle thread;
    DWORD processId = 0;
    DWORD threadId = 0;
    UniqueHandle mutex;
    wchar_t commandLine[layer::kCommandLineChars] = {};
    wchar_t token[layer::kTokenChars] = {};
};

class cLayerBase : public cBaseWindow, public cBaseThread {
public:
    enum State : int32_t { kWaiting = 0, kFadingIn = 1, kHeld = 2, kPlaying = 3, kFadingOut = 4, kCrossFading = 5 };
    // fadeOutKind until one is set; the layer's own end then fades with kind 0.
    static constexpr int32_t kNoFade = -1;

    cLayerBase();
    ~cLayerBase() override;

    // The layer thread.
    uint32_t Run() override;
    // Left to the concrete layer.
    virtual LRESULT SecondOperation() = 0;

    // Engine thread: tells the thread to end (destroying, WM_QUIT) without
    // waiting, so several layers can end together.
    void BeginDestroy();
    // Engine thread: BeginDestroy, a wait of `waitMs` for the thread, then
    // the block and what else the layer still holds are released. False when
    // the thread did not end in time or an overlay thread it had to leave
    // still runs: the object, its block and overlays must then live on (a
    // later call finishes the job once they have ended).
    bool Destroy(DWORD waitMs);
    bool Destroy() { return Destroy(destroyWaitMs); }
    // Engine thread: MSG_ENG_LAYER_1 to the engine, then the fade-out of `kind`.
    void RequestFadeOut(int32_t kind);
    // Engine thread: leave at the next tick.
    void RequestStop();
    // Engine thread, exclusive store lock held: re-reads the current item's
    // settings; true when a child was restarted.
    bool RefreshSettings();
    // Engine thread: the translation tables changed; the overlays choose
    // their texts again.
    void RefreshTexts();

    // Layer thread (and the engine thread for a new slot, under the store lock).
    bool StartChild(int slot);
    void StopChild(int slot, int waits);
    void SetPaused(bool pause);
    void SetAlpha(float level, int slot);
    void ApplyVolume();
    // With the shared store lock held: the timed flag from the item's and
    // the playlist's settings.
    void UpdateTimedFlag();
    void UpdateProgress();
    void AccountUsage();

    bool IsReady();
    LayerBlock* block() const { return view; }

    // What the engine thread reads and writes in the block of a layer it
    // holds (the view lives until Destroy).
    float Duration() const { return view ? view->duration : 0.0f; }
    HWND ControlWindow() const { return view ? view->controlWindow[currentChild & 3] : nullptr; }
    HWND DisplayWindow() const { return view ? view->displayWindow[currentChild & 3] : nullptr; }
    bool Still() const { return view && view->still; }
    bool PlayerInfo0() const { return view && view->playerInfo0; }
    void SetLayerValue(int32_t value) { if (view) view->layerValue = value; }
    void SetVolume(float volume) { if (view) view->volume = volume; }
    // Set by the layer thread once a message is shown instead of media; read
    // by the engine thread.
    bool HasMessage() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&showsMessage_), 0, 0) != 0; }

    int logTag = layer::kLogTag;
    uint32_t layerNumber = 0;
    EngineParams* params = nullptr;
    InstanceBlock* instance = nullptr;
    EngineSharedBlock* shared = nullptr;
    cStoreCore* store = nullptr;
    cLibrary* library = nullptr;
    LayerBlockMapping mapping;
    LayerBlock* view = nullptr;
    ChildSlot children[layerblock::kSlots];
    int currentChild = 0;
    int previousChild = 3;
    int32_t itemId = 0;
    // The playlist the layer was made for and the library's load count then:
    // item updates go to that playlist only.
    int32_t playlistNumber = -1;
    int32_t loadGeneration = 0;
    cStopwatch fadeClock;
    cStopwatch playClock;
    std::unique_ptr<cLayerMsg> messageOverlay;
    std::unique_ptr<cLayerLoading> loadingOverlay;
    cWideString sourceText;
    float playTime = 0.0f;
    uint8_t startLayer = 0, paused = 0, quick = 0, chosen = 0, empty = 0;
    // Made from the saved view state at start-up (the engine fills itemId later).
    uint8_t resume = 0;
    volatile int32_t state = kWaiting;
    volatile int32_t fadeOutKind = kNoFade;
    volatile int32_t fadeOutRequested = 0;
    volatile int32_t stopNow = 0;
    volatile int32_t destroying = 0;
    float loadingDelay = 5.0f;
    // How long Destroy waits for the thread; a layer thread ends within
    // its children's bounded stops, so this is only ever reached by a hang.
    DWORD destroyWaitMs = layer::kDestroyWaitMs;
    uint8_t mediaKind[4] = {};
    uint32_t frameTicks = 0;
    int32_t usageSeconds = 0;

    // The frame timer; its period is the layer's frame period.
    cTimerThread frameTimer;
    volatile int32_t& periodMs = frameTimer.periodMs;

private:
    // Run's parts.
    bool StartUp();
    bool Handle(const MSG& msg);
    bool OnTick();
    void EndOfLayer();
    void BeginFadeOut();
    bool Leaving() const;
    bool StopAsked() const;

    // Handlers; true ends the loop.
    bool OnChildUp(int slot);
    void OnChildRestarted(int slot, const char* tag);
    bool OnWindowReady();
    void OnStatus(WPARAM code);
    void OnTitle();
    void OnChildDone();
    void OnMediaKind(WPARAM kind);
    void OnResume();
    bool FirstPlay(int32_t status);
    bool ReportsCurrentSlot(int slot, const char* badText);
    void TellToStop(int slot);
    void RaiseDisplay();
    void NextSlot();
    // The slot the message overlay takes: the current one unless a player
    // was started in it.
    int SlotForMessage();
    void ShowMessage();
    void ShowFailure();
    // Stops an overlay within its bound (logging `event` first when it is
    // not 0); one whose thread does not end is kept until it has.
    template <class Overlay>
    void StopOverlay(std::unique_ptr<Overlay>& overlay, int event);
    // Frees the kept overlays whose threads have ended; true when none is left.
    bool ReleaseEndedOverlays();
    // The current player has ended without saying it finished: the layer
    // goes on as after a failed start. True when it had.
    bool CurrentChildDied();
    void DropLoading();

    // The store lock, given up (false) when the layer is asked to stop
    // meanwhile, so a layer being destroyed never spins on it for ever.
    bool LockStore(bool exclusive);
    void UnlockStore(bool exclusive);
    // The layer's item, when the current playlist is still the one it was
    // made for (with the store lock held).
    StoreItem* OwnItem();
    bool IsStartedLayer() const;
    double FadeSeconds() const;
    double PlaySeconds() const;
    void PostEngine(UINT message, WPARAM wParam);

    volatile LONG showsMessage_ = 0;
    SRWLOCK readyLock_ = SRWLOCK_INIT;
    uint8_t ready_ = 0;
    // Set once a fade-out or stop was taken up: child reports no longer
    // bring the layer back.
    bool leaving_ = false;
    double fadeInSeconds_ = 2.0;
    double fadeStart_ = 0.15;
    double fadeBase_ = 0.0;
    bool successorAsked_ = false;
    bool endReported_ = false;
    bool destroyBegun_ = false;
    bool destroyed_ = false;
    // Overlays whose threads outlived their stop: they use the block, so it
    // stays mapped until they have ended.
    std::vector<std::unique_ptr<cBaseThread>> keptOverlays_;
    bool keptUntracked_ = false;  // one could not even be listed (no memory)
};
