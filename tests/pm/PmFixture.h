// cPM in this process behind a UI host over the stand-in UI engine, with
// the test's thread as the engine thread: the fixture the manager's tests
// share.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "StoreLock.h"
#include "UIHostFixture.h"
#include "cLibrary.h"
#include "cPM.h"

namespace pmtest {

// Pumps this thread's window messages until `done`, at most 30 s (a bound
// against a hang). The engine's thread messages (this thread is the engine
// thread) are kept in `posted`, not dispatched.
inline bool PumpUntil(const std::function<bool()>& done, std::vector<MSG>* posted = nullptr) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd == nullptr) {
                if (posted) posted->push_back(m);
            } else {
                DispatchMessageW(&m);
            }
        }
        if (done()) return true;
        if (GetTickCount() - start > 30000) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

class PM : public UIHostFixture {
protected:
    void SetUp() override {
        UIHostFixture::SetUp();
        cLibrary::SetDefaultLibraryBase(dir_.path().c_str());
        builder_.DataFolder(dir_.path());
        ASSERT_NE(StartEngine(), nullptr);
        engineLib_.Attach(&engineStore_, &params(), instance(), dir_.path().c_str());
    }
    void TearDown() override {
        UIHostFixture::TearDown();
        cLibrary::SetDefaultLibraryBase(nullptr);
    }

    // The UI host and its manager, as the page's ready call makes them.
    void StartManager() {
        ui_ = uihost::CreateUI(log_.log(), &params());
        ASSERT_NE(ui_, nullptr);
        uihost::BuildUIPage(ui_);
        ASSERT_GT(LoadFrame(), 0);
        engine_.ClearCalls(pageWindow_);
        ASSERT_NE(Call("TIS_OnFrameReady").find("["), std::string::npos);
        pm_ = dynamic_cast<cPM*>(ui_->pm);
        ASSERT_NE(pm_, nullptr);
    }
    int32_t AddPlaylist(const wchar_t* name, uint8_t type) {
        storelock::ExclusiveGuard hold(shared_);
        return engineLib_.AddPlaylistEntry(name, type);
    }
    // The current playlist, loaded as the engine leaves it: `type`, with
    // `items` items of ids 1..items.
    void MakeCurrent(int32_t number, uint8_t type, int items) {
        storelock::ExclusiveGuard hold(shared_);
        shared_->currentPlaylist = number;
        shared_->playlistHeader.type = type;
        shared_->playlistLoaded = 1;
        for (int i = 1; i <= items; ++i) {
            int32_t index = -1;
            StoreItem* it = engineStore_.AllocItem(&index);
            it->id = i;
            it->text = engineStore_.AddString(L"C:\\v\\a.mp4");
            it->text2 = engineStore_.AddString(L"a");
            engineStore_.ListAppend(&shared_->itemList, it, index);
        }
        shared_->lastItemId = items;
    }
    // The ids of the current list's marked items, in list order.
    std::vector<int32_t> Marked() {
        std::vector<int32_t> out;
        storelock::SharedGuard hold(shared_);
        for (int i = 0; i < shared_->itemList.count; ++i)
            if (StoreItem* it = engineStore_.ListAt(&shared_->itemList, i, nullptr))
                if (it->item.mark) out.push_back(it->id);
        return out;
    }
    std::vector<int32_t> PlaylistNumbers() {
        std::vector<int32_t> out;
        storelock::SharedGuard hold(shared_);
        for (int i = 0; i < shared_->playlistList.count; ++i) {
            int32_t index = -1;
            if (StoreItem* e = engineStore_.ListAt(&shared_->playlistList, i, &index)) out.push_back(e->id);
        }
        return out;
    }
    // Every engine message of this kind waiting for this thread, removed.
    std::vector<MSG> TakeAll(UINT message) {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessageW(&m, reinterpret_cast<HWND>(-1), message, message, PM_REMOVE)) out.push_back(m);
        return out;
    }
    // An array of values (taken over), as the page hands dropped paths over.
    UIValue Array(std::initializer_list<UIValue> elements) {
        UIValue a = uivalue::Empty();
        int32_t i = 0;
        for (UIValue e : elements) {
            api_->ValueNthElementSet(&a, i++, &e);
            uivalue::Clear(e);
        }
        return a;
    }
    std::vector<std::string> CallsOf(const char* function) {
        std::vector<std::string> out;
        for (const std::string& c : PageCalls())
            if (c.compare(0, strlen(function) + 1, std::string(function) + "(") == 0) out.push_back(c);
        return out;
    }

    ts::TempDir dir_;
    cLibrary engineLib_;
    cPM* pm_ = nullptr;
};

}  // namespace pmtest
