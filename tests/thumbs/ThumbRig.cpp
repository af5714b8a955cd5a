/*
 * Runs a real cUIThumbs service against faked surroundings. Rig points the service at its own
 * temporary folder, items and shell; a test then calls Start, requests pictures and pumps
 * messages, so that ReadyWindow notes the ids the service reports. FakeItems answers lookups under
 * a lock, FakeShell produces or refuses bitmaps as told, and FakePage keeps copies of what was
 * bound. The wait helpers dispatch messages on the calling thread, which must be the one that made
 * the Rig.
 */
#include "ThumbRig.h"

#include <algorithm>
#include <cstring>

#include "EngineMessages.h"
#include "FixedTexts.h"
#include "SampleDescriptor.h"
#include "SrwGuard.h"

namespace thumbrig {

bool FakeItems::FindItem(int32_t id, ThumbItem* out) {
    SrwExclusive hold(lock_);
    auto it = items_.find(id);
    if (it == items_.end()) return false;
    *out = it->second;
    return true;
}

void FakeItems::Add(int32_t id, uint8_t source, uint8_t media, const std::wstring& text, const std::wstring& play) {
    SrwExclusive hold(lock_);
    ThumbItem item;
    item.kind.source = source;
    item.kind.media = media;
    item.text = text;
    item.playPath = play.empty() ? text : play;
    items_[id] = item;
}

void FakeItems::AddSample(int32_t id, const std::wstring& text) { Add(id, SRC_FILE, MEDIA_IMAGE, text); }

std::wstring SampleText(wchar_t kind, const std::wstring& rest) {
    // The stored text starts with "~" and names its kind third, as written;
    // the rest is the plain descriptor after those three units.
    std::wstring plain;
    // Xored beforehand, so that this unit and the third come out of ScrambleDescriptor as the
    // plain '~' and kind.
    plain += static_cast<wchar_t>(L'~' ^ fixed::kDescriptorXor);
    plain += L'a';
    plain += static_cast<wchar_t>(kind ^ fixed::kDescriptorXor);
    plain += rest;
    std::wstring raw(plain.size() + 1, L'\0');
    ScrambleDescriptor(plain.c_str(), &raw[0]);
    raw.resize(plain.size());
    return raw;
}

bool FakeShell::WithThumbnail(const wchar_t*, int, const std::function<bool(HBITMAP)>& use) {
    // Counted before the gate, so a test can tell that a decode is under way while it is still
    // held.
    InterlockedIncrement(&calls);
    if (gate) WaitForSingleObject(gate, 60000);
    // Read after the gate: a mode changed while a call is held applies to that call.
    const LONG m = InterlockedCompareExchange(&mode, 0, 0);
    if (m == kFail) return false;
    if (m == kOutOfMemory) throw std::bad_alloc();
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;  // bottom-up, as a shell bitmap may be
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return false;
    // Row r from the top holds bytes of value r + 1.
    auto* p = static_cast<uint8_t*>(bits);
    // In a bottom-up bitmap the top row lies last in memory: at height 3, row 0 fills the third
    // row with 1 and row 2 the first with 3.
    for (int r = 0; r < height; ++r) memset(p + (height - 1 - r) * width * 4, r + 1, width * 4);
    const bool ok = use(bitmap);
    DeleteObject(bitmap);
    return ok;
}

void* FakePage::MakeImage(const uint8_t* bgra, int width, int height) {
    pending_ = std::make_unique<Bound>();
    pending_->width = width;
    pending_->height = height;
    pending_->pixels.assign(bgra, bgra + static_cast<size_t>(width) * height * 4);
    return pending_.get();
}

void FakePage::BindImage(const wchar_t* label, void* image) {
    Bound b = *static_cast<Bound*>(image);
    b.label = label;
    bound.push_back(b);
}

void FakePage::ReleaseImage(void* image) {
    if (image == pending_.get()) pending_.reset();
    ++released;
}

ReadyWindow::ReadyWindow() {
    class_ = ts::UniqueName(L"ready");
    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_.c_str();
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, class_.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    // Messages sent during creation find no pointer yet and go to DefWindowProcW alone.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ReadyWindow::~ReadyWindow() {
    DestroyWindow(hwnd_);
    UnregisterClassW(class_.c_str(), GetModuleHandleW(nullptr));
}

LRESULT CALLBACK ReadyWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ReadyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == MSG_UI_THUMB_READY) self->ids.push_back(static_cast<int32_t>(wParam));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Checked before the time, so a condition met in the last round still counts.
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        // Wakes after 5 ms even without a message, as the condition may depend on state that other
        // threads change.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

Rig::Rig(InstanceBlock* instance) : instance_(instance) {
    if (!instance_) {
        ownInstance_ = std::make_unique<InstanceBlock>();
        memset(ownInstance_.get(), 0, sizeof(InstanceBlock));
        instance_ = ownInstance_.get();
        wcsncpy(instance_->instanceName, ts::UniqueName(L"th").c_str(), 63);
    }
    wcsncpy(instance_->thumbFolder, folder_.path().c_str(), 259);
    params.uiInstance = instance_;
    thumbs_ = std::make_unique<cUIThumbs>(&params, instance_, nullptr, nullptr, nullptr, window.hwnd());
    thumbs_->SetItemSource(&items);
    thumbs_->SetShellThumbnails(&shell);
}

Rig::~Rig() {
    // Stops the service while the items, shell and window it was given still exist.
    if (thumbs_) thumbs_->Stop();
}

bool Rig::Start() { return thumbs_->Start(); }

bool Rig::WaitIdle(int32_t id, DWORD timeoutMs) {
    return PumpUntil(
        [&] {
            // Idle says nothing of success: a failed decode also ends with busy 0.
            LONG ready = 0, busy = 0;
            return thumbs_->EntryState(id, &ready, &busy) && busy == 0;
        },
        timeoutMs);
}

bool Rig::WaitReady(int32_t id, DWORD timeoutMs) {
    // Counts since the rig was made, so it returns at once for an id reported before; waiting for
    // a second decode needs a ReadyCount of 2.
    return PumpUntil([&] { return ReadyCount(id) > 0; }, timeoutMs);
}

int Rig::ReadyCount(int32_t id) const { return static_cast<int>(std::count(window.ids.begin(), window.ids.end(), id)); }

}  // namespace thumbrig
