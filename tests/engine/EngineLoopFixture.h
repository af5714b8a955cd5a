// The engine thread's loop as the UI side and the caller drive it: a
// running engine with a UI-side recorder, optionally under a stand-in shell.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <process.h>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "EngineMessages.h"
#include "HostGlobals.h"
#include "ScreenCheck.h"
#include "SharedOpener.h"
#include "StoreLock.h"
#include "StandInShell.h"
#include "UiRecorder.h"
#include "cMediaLayer.h"
#include "cSettingsFile.h"
#include "cSrcHost.h"

namespace engine_loop {


inline constexpr RECT kArea = {0, 0, 320, 240};

inline bool WaitFor(const std::function<bool()>& done, DWORD ms = 30000) {  // a bound against a hang
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(2);
    }
    return true;
}

inline int Mismatches(const std::vector<uint32_t>& px, int w, int h, const std::function<uint32_t(int, int)>& expect) {
    if (px.size() != static_cast<size_t>(w) * h) return w * h;
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bad += px[y * w + x] != expect(x, y);
    return bad;
}

// An engine whose layers only take their messages: their threads record
// what the engine posts and do nothing of their own, so the engine's side of
// the layer protocol can be driven message by message.
class InertLayers : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    bool StartLayerThread(cMediaLayer* layer) override {
        auto* record = new Record{this, layer};
        unsigned id = 0;
        layer->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Body, record, 0, &id));
        if (!layer->thread) {
            delete record;
            return false;
        }
        layer->threadId = id;
        return true;
    }
    std::vector<MSG> Received(cMediaLayer* layer) {
        AcquireSRWLockShared(&lock_);
        std::vector<MSG> out;
        for (const auto& m : received_)
            if (m.first == layer) out.push_back(m.second);
        ReleaseSRWLockShared(&lock_);
        return out;
    }

private:
    struct Record {
        InertLayers* host;
        cMediaLayer* layer;
    };
    static unsigned __stdcall Body(void* p) {
        std::unique_ptr<Record> r(static_cast<Record*>(p));
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            AcquireSRWLockExclusive(&r->host->lock_);
            r->host->received_.push_back({r->layer, msg});
            ReleaseSRWLockExclusive(&r->host->lock_);
        }
        return 0;
    }
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<std::pair<cMediaLayer*, MSG>> received_;
};

class EngineLoop : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        savedFade_ = ExitFadeSeconds;
        ASSERT_TRUE(ui_.Start());
        builder_.Monitors({{kArea.left, kArea.top, kArea.right, kArea.bottom, 0}});
    }
    void TearDown() override {
        if (host_) engine::Destroy(host_);
        host_ = nullptr;
        ui_.Stop();
        shell_.Stop();
        ExitFadeSeconds = savedFade_;
        HostMode = kHostWallpaper;
    }

    void WithShell() {
        ASSERT_TRUE(shell_.Start(kArea));
        instance_.block()->captureWindow = shell_.captureWindow();
        instance_.block()->desktopParent = shell_.parent();
    }

    // Creates and starts the engine in `mode` and waits for its first
    // MSG_UI_PLAYLIST_LOADED.
    void StartEngine(int32_t mode = kHostWallpaper) {
        instance_.block()->mode = mode;
        host_ = engine::Create(log_.log(), &params());
        ASSERT_NE(host_, nullptr);
        Begin();
    }
    // An engine object of a test's own kind, made but not started.
    template <class Host>
    Host* MakeEngineAs(int32_t mode = kHostWallpaper) {
        instance_.block()->mode = mode;
        ActiveEventLog = log_.log();
        ProcessRole = 2;
        auto* made = new Host(&params());
        if (res::Failed(made->Construct())) {
            delete made;
            ADD_FAILURE() << "no main block";
            return nullptr;
        }
        host_ = made;
        return made;
    }
    template <class Host>
    void StartEngineAs(int32_t mode = kHostWallpaper) {
        ASSERT_NE(MakeEngineAs<Host>(mode), nullptr);
        Begin();
    }
    void Begin() {
        shared()->uiWindow = ui_.window();
        engine::Start(host_);
        ASSERT_TRUE(WaitFor([&] { return shared()->engineReady != 0; }));
        ASSERT_TRUE(ui_.WaitFor(MSG_UI_PLAYLIST_LOADED));
        ASSERT_TRUE(WaitLogged(37));
    }
    // The playlist numbers of the list, in order.
    std::vector<int32_t> Playlists() {
        std::vector<int32_t> out;
        for (int i = 0; i < shared()->playlistList.count; ++i)
            if (StoreItem* r = host_->store.ListAt(&shared()->playlistList, i, nullptr)) out.push_back(r->id);
        return out;
    }
    std::vector<int32_t> Items() {
        std::vector<int32_t> out;
        for (int i = 0; i < shared()->itemList.count; ++i)
            if (StoreItem* r = host_->store.ListAt(&shared()->itemList, i, nullptr)) out.push_back(r->id);
        return out;
    }
    EngineSharedBlock* shared() { return host_->shared(); }
    void Post(UINT message, WPARAM w = 0, LPARAM l = 0) {
        ASSERT_TRUE(PostThreadMessageW(shared()->engineThreadId, message, w, l));
    }
    int Logged(int code, int tag = engine::kLogTag) {
        int n = 0;
        for (auto& r : log_.Decode()) n += r.tag == tag && r.code == code;
        return n;
    }
    bool WaitLogged(int code, int count = 1, int tag = engine::kLogTag, DWORD ms = 30000) {
        return WaitFor([&] { return Logged(code, tag) >= count; }, ms);
    }
    // A message that makes a round trip through the engine thread, so what
    // was posted before it has been handled.
    void Settle() {
        const int before = ui_.Count(MSG_UI_VOLUME_CHANGED);
        const int32_t volume = shared()->volume;
        Post(MSG_ENG_MENU_COMMAND, kMenuMute);
        ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED, before + 1));
        Post(MSG_ENG_MENU_COMMAND, kMenuMute);
        ASSERT_TRUE(ui_.WaitFor(MSG_UI_VOLUME_CHANGED, before + 2));
        EXPECT_EQ(shared()->volume, volume);
    }

    // The desktop-level window shows the shell's pattern, or is all black.
    static void ExpectShowsPattern(HWND w) {
        UpdateWindow(w);
        const int width = kArea.right, height = kArea.bottom;
        const auto px = tb::ReadWindowPixels(w, 0, 0, width, height);
        EXPECT_LT(Mismatches(px, width, height, [](int x, int y) { return tb::ShellPattern(x, y); }),
                  width * height / 100);
    }
    static void ExpectBlack(HWND w) {
        UpdateWindow(w);
        const auto px = tb::ReadWindowPixels(w, 0, 0, kArea.right, kArea.bottom);
        EXPECT_EQ(Mismatches(px, kArea.right, kArea.bottom, [](int, int) { return 0u; }), 0);
    }

    tb::UiRecorder ui_;
    tb::StandInShell shell_;
    cSrcHost* host_ = nullptr;
    double savedFade_ = 1.0;
};

}  // namespace engine_loop
