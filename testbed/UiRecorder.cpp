/*
 * Runs a hidden window on a worker thread and keeps the UI and layer messages it receives in a
 * list that the test thread can query. Start waits until the worker has tried to create the
 * window, so its result tells whether messages can arrive. Proc appends to messages_ under the
 * exclusive lock, while Messages copies the list under the shared lock; Count and WaitFor work on
 * such copies. Stop ends the loop and joins the worker, and the recorded messages stay until
 * Clear.
 */
#include "UiRecorder.h"

#include <process.h>

#include <cwchar>

#include "EngineMessages.h"

namespace tb {

namespace {
bool IsUiMessage(UINT m) { return m == MSG_UI_THUMB_READY || (m >= MSG_UI_PLAYLIST_LOADED && m <= MSG_UI_TREE_CHANGED); }
// The same window stands in for a layer's window in the player tests.
bool IsLayerMessage(UINT m) { return (m >= MSG_LAYER_CHILD_1 && m <= MSG_LAYER_MEDIA_KIND) || m == MSG_LAYER_DROP_LOADING; }
}  // namespace

UiRecorder::~UiRecorder() { Stop(); }

bool UiRecorder::Start() {
    started_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Process id and tick count in hex make the class name: id 0x1234 at tick 0x10 gives
    // tbui123410. At most 20 characters, so it fits the 32 of class_.
    swprintf(class_, 32, L"tbui%lx%lx", GetCurrentProcessId(), static_cast<unsigned long>(GetTickCount()));
    unsigned id = 0;
    thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &UiRecorder::ThreadMain, this, 0, &id)));
    if (!thread_) return false;
    threadId_ = id;
    WaitForSingleObject(started_.get(), 10000);
    return window_ != nullptr;
}

void UiRecorder::Stop() {
    if (!thread_) return;
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_.get(), 10000);
    thread_.reset();
    window_ = nullptr;
}

unsigned __stdcall UiRecorder::ThreadMain(void* self) {
    auto* r = static_cast<UiRecorder*>(self);
    MSG msg;
    // Peeking creates this thread's message queue before started_ is signalled; without a queue
    // the WM_QUIT that Stop posts would be lost.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &UiRecorder::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = r->class_;
    RegisterClassW(&wc);
    r->window_ = CreateWindowExW(0, r->class_, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, r);
    SetEvent(r->started_.get());
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (r->window_ && IsWindow(r->window_)) DestroyWindow(r->window_);
    UnregisterClassW(r->class_, wc.hInstance);
    return 0;
}

LRESULT CALLBACK UiRecorder::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // WM_NCCREATE carries the recorder passed to CreateWindowExW. Messages that come before it
        // find a null pointer below and get default handling.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* r = reinterpret_cast<UiRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (r && (IsUiMessage(message) || IsLayerMessage(message))) {
        AcquireSRWLockExclusive(&r->lock_);
        r->messages_.push_back({message, wParam, lParam});
        ReleaseSRWLockExclusive(&r->lock_);
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::vector<UiMessage> UiRecorder::Messages() const {
    AcquireSRWLockShared(&lock_);
    std::vector<UiMessage> copy = messages_;
    ReleaseSRWLockShared(&lock_);
    return copy;
}

int UiRecorder::Count(UINT message) const {
    int n = 0;
    for (auto& m : Messages()) n += m.message == message;
    return n;
}

bool UiRecorder::WaitFor(UINT message, int count, DWORD ms) const {
    const DWORD start = GetTickCount();
    while (Count(message) < count) {
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start > ms) return false;
        Sleep(2);
    }
    return true;
}

void UiRecorder::Clear() {
    AcquireSRWLockExclusive(&lock_);
    messages_.clear();
    ReleaseSRWLockExclusive(&lock_);
}

}  // namespace tb
