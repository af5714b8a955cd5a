// Stand-in for the desktop shell that owns the desktop-level window's parent:
// on a thread of its own, a top-level parent window and, under it, a capture
// window painted with a known pattern. Its windows live and die on that
// thread, as a real shell's do.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "GdiHandles.h"

namespace tb {

// The pattern's colour (0xRRGGBB) at desktop pixel (x, y): every pixel of a
// 4096 x 4096 area differs from every other.
uint32_t ShellPattern(int x, int y);

class StandInShell {
public:
    StandInShell() = default;
    ~StandInShell();
    StandInShell(const StandInShell&) = delete;
    StandInShell& operator=(const StandInShell&) = delete;

    // Starts the shell's thread with both windows over `area` (desktop
    // coordinates), the capture window painted before the parent covers it.
    bool Start(const RECT& area);
    void Stop();

    HWND parent() const { return parent_; }
    HWND captureWindow() const { return capture_; }

    // A shell restart: the parent is destroyed (with the children it holds)
    // and a new one made over the same area. Returns the new parent.
    HWND RestartParent();
    // Blocks the shell's thread until Unhang (a hung shell; kLongestHangMs
    // at most, so a test that waits on it fails instead of hanging) and
    // returns once the thread is in the hang.
    static constexpr DWORD kLongestHangMs = 120000;
    bool Hang();
    void Unhang();
    // True while the shell's thread is in the hang.
    bool Hung() const;
    // Runs `body` on the shell's thread and waits for it.
    void OnShell(const std::function<void()>& body);

private:
    static unsigned __stdcall ThreadMain(void* self);
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CaptureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool MakeWindows();
    HWND MakeParent();
    void DestroyWindows();

    RECT area_ = {};
    UniqueHandle thread_;
    UniqueHandle started_;
    bool ok_ = false;
    HWND control_ = nullptr;
    HWND parent_ = nullptr;
    HWND capture_ = nullptr;
    wchar_t controlClass_[20] = {};
    wchar_t parentClass_[20] = {};
    wchar_t captureClass_[20] = {};
    UniqueHandle hangEntered_;
    UniqueHandle hangRelease_;
    volatile LONG hung_ = 0;
    UniqueGdiObject pattern_;
    UniqueMemoryDC patternDC_;
};

}  // namespace tb
