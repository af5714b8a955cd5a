// The desktop-level window: the window on which the media layers stack their
// player windows. It covers the monitors' bounding box under the caller's
// desktop parent (or as a tool popup without one) and shows the captured
// image of the caller's capture window until media covers it. When the
// engine stops showing media, a second, layered window fades that image back
// in over the media and finally paints it onto the parent.
//
// Two threads of its own: the window thread (Run) and, while it fades out,
// the fade thread (RunFade). The engine thread calls the rest. Both threads
// paint from read-only pixels, each through its own reference, so neither
// ever waits for the other while it paints (others send both windows
// synchronous paints). A thread that does not end within its stop's bound is
// kept, never ended by force: the object must then outlive it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "EngineParams.h"
#include "ReadyHandshake.h"
#include "SandwichImage.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cStopwatch.h"

struct SandwichRect {
    int32_t left, top, width, height;
};

class cSandwich : public cBaseWindow, public cBaseThread, public cBaseWindow2, public cBaseThread2 {
public:
    // The engine's stop waits this long for the window thread, then goes on
    // without it (logged); the thread is kept and joined later.
    static constexpr DWORD kStopWaitMs = 500;
    // How long Start waits for the window thread's ready hand-shake.
    static constexpr DWORD kStartWaitMs = 10000;
    // A fade wait allows the fade's length plus this much.
    static constexpr DWORD kFadeSlackMs = 2000;
    static constexpr int kLogTag = 14;

    explicit cSandwich(EngineParams* params);
    ~cSandwich() override;

    // Window thread.
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    uint32_t Run() override;
    // Fade thread.
    LRESULT FadeWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    uint32_t RunFade();
    LRESULT WndProc2(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        return FadeWndProc(hwnd, message, wParam, lParam);
    }
    uint32_t Run2() override { return RunFade(); }

    // Engine thread. Start runs the window thread and waits until its window
    // exists (or failed); true when the window is live. A window thread an
    // earlier stop had to leave running is joined first if it has ended by
    // now; while it still runs, no second one starts (false).
    bool Start();
    // After a shell restart or the dormant state: stops the window thread and
    // starts it again, capturing the image again.
    bool Restart();
    void Stop();
    void BeginFadeOut();
    void WaitFadeOut();
    void EndFadeOut();
    // Media covers the window: it paints black from now on.
    void Cover();

    enum class ParentState { kInPlace, kReparented, kLost };
    // The engine's periodic check that the window still sits under
    // desktopParent: re-parents our own live window when the parent changed;
    // kLost when the window is gone or no longer ours, so it must Restart.
    ParentState CheckParent();
    // The window handle names our window thread's live window (a handle of a
    // destroyed window may since name someone else's).
    bool IsLive() const;
    // Neither thread runs any longer, so the object may go.
    bool ThreadsEnded();

    // Read from the engine thread while the owning thread may write them.
    HWND window() const { return static_cast<const volatile HWND&>(cBaseWindow::hwnd); }
    HWND fadeWindow() const { return static_cast<const volatile HWND&>(cBaseWindow2::hwnd); }
    HWND DesktopParent() const;

    const int logTag = kLogTag;
    volatile uint8_t covered = 0;
    EngineParams* params;
    ReadyHandshake ready;
    cStopwatch fadeWatch;
    ReadyHandshake fadeDone;  // set by RunFade at full opacity
    ReadyHandshake fadeEnd;   // set by EndFadeOut
    SandwichRect rect = {};   // the monitors' bounding box; written by the engine's Start
    double fadeSeconds = 10.0;

    // Takes the image of captureWindow at rect anew (nothing without a
    // parent or in the black-background mode) and makes it the one the next
    // fade shows; the window thread does this as it creates the window.
    std::shared_ptr<const SandwichImage> Capture(HWND parent);
    // The image the next fade would show (null: none); a copy of the
    // reference, so it lives as long as the caller keeps it.
    std::shared_ptr<const SandwichImage> capture();

protected:
    // Copies `image` into `dc` at (x, y) (nothing without one). Called with
    // no lock held, on the thread that paints.
    virtual void PaintImage(HDC dc, const SandwichImage* image, int x, int y);

private:
    void CreateDesktopWindow();
    void PaintBlack(HDC dc, const RECT& area);
    // WM_PAINT and WM_ERASEBKGND: black, or `image` (the painting thread's own).
    LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool black, const SandwichImage* image);
    void PaintBack(HWND parent);
    HMODULE Module() const;
    DWORD FadeWaitMs() const;
    // Bounded stops: on time-out the thread is logged (316) and kept.
    void StopWindowThread();
    void StopFadeThread();
    // Closes the handle of a kept thread that has ended since; true when no
    // thread of that part runs.
    static bool JoinIfEnded(HANDLE& thread);
    void SetCapture(std::shared_ptr<const SandwichImage> image);

    // A window thread whose stop ran out of time still runs (engine thread only).
    bool keptWindowThread_ = false;
    // Guards only the reference below (copied or replaced under it, never
    // held across any other call).
    SRWLOCK captureLock_ = SRWLOCK_INIT;
    std::shared_ptr<const SandwichImage> capture_;
    // Each thread's own reference, used only by that thread.
    std::shared_ptr<const SandwichImage> windowImage_;
    std::shared_ptr<const SandwichImage> fadeImage_;
};
