// Stand-in for a running instance's window, which the launcher forwards
// document paths to: a hidden top-level window of the instance's class and
// title on a thread of its own, keeping every WM_COPYDATA text it receives.
// The launcher finds it by class and title, so only one may exist on the
// machine at a time: a fixed-name mutex keeps concurrent tests apart.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "Handles.h"

namespace tb {

class InstanceWindow {
public:
    InstanceWindow() = default;
    ~InstanceWindow() { Stop(); }
    InstanceWindow(const InstanceWindow&) = delete;
    InstanceWindow& operator=(const InstanceWindow&) = delete;

    bool Start();
    void Stop();
    HWND hwnd() const { return hwnd_; }
    std::vector<std::wstring> Received();

private:
    static DWORD WINAPI Thread(void* self);
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    UniqueHandle exclusive_;
    UniqueHandle thread_;
    UniqueHandle ready_;
    HWND hwnd_ = nullptr;
    DWORD threadId_ = 0;
    std::mutex lock_;
    std::vector<std::wstring> received_;
};

}  // namespace tb
