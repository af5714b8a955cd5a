// A thumbnail service under test: its own thumbnail folder, an instance
// block, fake items, a fake shell provider, a fake page and a window on the
// test thread that collects MSG_UI_THUMB_READY.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "EngineParams.h"
#include "TestSupport.h"
#include "ThumbSources.h"
#include "cUIThumbs.h"

namespace thumbrig {

class FakeItems : public ThumbItemSource {
public:
    bool FindItem(int32_t id, ThumbItem* out) override;
    void Add(int32_t id, uint8_t source, uint8_t media, const std::wstring& text, const std::wstring& playPath = L"");
    void AddSample(int32_t id, const std::wstring& plainDescriptor);

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::map<int32_t, ThumbItem> items_;
};

// The shell's thumbnail cache as a test wants it: a bottom-up DIB of a
// given size, a refusal, or an allocation failure.
class FakeShell : public ShellThumbnails {
public:
    enum Mode { kPicture, kFail, kOutOfMemory };
    bool WithThumbnail(const wchar_t* path, int size, const std::function<bool(HBITMAP)>& use) override;
    volatile LONG mode = kPicture;
    // When set, each call waits for it (at most a minute) before it answers:
    // a decode held in the middle.
    HANDLE gate = nullptr;
    int width = 5;
    int height = 3;
    volatile LONG calls = 0;
};

class FakePage : public ThumbPage {
public:
    struct Bound {
        std::wstring label;
        int width, height;
        std::vector<uint8_t> pixels;
    };
    void* MakeImage(const uint8_t* bgra, int width, int height) override;
    void BindImage(const wchar_t* label, void* image) override;
    void ReleaseImage(void* image) override;
    std::vector<Bound> bound;
    int released = 0;

private:
    std::unique_ptr<Bound> pending_;
};

// A message-only window of the test thread that records ready ids.
class ReadyWindow {
public:
    ReadyWindow();
    ~ReadyWindow();
    HWND hwnd() const { return hwnd_; }
    std::vector<int32_t> ids;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
    std::wstring class_;
};

// Pumps the test thread's messages until `done` or `timeoutMs` (a bound
// that only catches a hang); returns `done()`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 30000);

// Descriptor texts as the store holds them (scrambled), from their plain
// form: `kind` is '0' for a video sample, '3' for an image sample.
std::wstring SampleText(wchar_t kind, const std::wstring& rest);

class Rig {
public:
    // `instance` null: a heap block of the rig's own.
    explicit Rig(InstanceBlock* instance = nullptr);
    ~Rig();
    bool Start();
    cUIThumbs& thumbs() { return *thumbs_; }
    InstanceBlock* instance() { return instance_; }
    const ts::TempDir& folder() const { return folder_; }
    std::wstring ThumbPath(const wchar_t* name) const { return folder_.File(name); }
    // Waits until the id's entry exists with busy 0.
    bool WaitIdle(int32_t id, DWORD timeoutMs = 30000);
    bool WaitReady(int32_t id, DWORD timeoutMs = 30000);
    int ReadyCount(int32_t id) const;

    FakeItems items;
    FakeShell shell;
    FakePage page;
    ReadyWindow window;
    EngineParams params = {};

private:
    ts::TempDir folder_;
    std::unique_ptr<InstanceBlock> ownInstance_;
    InstanceBlock* instance_;
    std::unique_ptr<cUIThumbs> thumbs_;
};

}  // namespace thumbrig
