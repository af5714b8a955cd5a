// The caller's side of one UI host in this process: its log, InstanceBlock
// and EngineParams, a page window of this thread whose document (in the
// stand-in UI engine) holds the container of the library, and an engine
// stand-in: the main shared block made here, with this thread as its
// engine thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallerLog.h"
#include "EngineMessages.h"
#include "EventRecorder.h"
#include "MemoryEngine.h"
#include "PageNames.h"
#include "StandInCaller.h"
#include "TestSupport.h"
#include "TextTables.h"
#include "UITable.h"
#include "UIValues.h"
#include "cSrcUI.h"
#include "cStore.h"

// The caller's document: the library goes into its container.
constexpr const char* kCallerPage = "<html><body><div id=orvn-library></div></body></html>";

inline void* ORVN_CALL ServePageResource(void* ui, uint32_t* size, const wchar_t* name) {
    return uihost::GetPageResource(static_cast<cSrcUI*>(ui), size, name);
}
inline void ORVN_CALL FreeServedResource(void* buffer) { uihost::FreePageResource(buffer); }

class UIHostFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine_.Load());
        api_ = engine_.api();
        logName_ = ts::UniqueName(L"log");
        ASSERT_TRUE(log_.Create(logName_));
        instanceName_ = ts::UniqueName(L"ui");
        instanceMapping_ = ts::UniqueName(L"instblock");
        ASSERT_TRUE(instance_.Create(instanceMapping_, instanceName_, mode_));
        pageWindow_ = MessageWindow();
        callerWindow_ = MessageWindow();
        instance()->pageWindow = pageWindow_;
        instance()->callerWindow = callerWindow_;
        empty_ = engine_.LiveCounts();
        NewCallerPage();
        builder_.Index(0).Instance(instance());
        strcpy(params().scriptCallerName, "#lib");
        wcscpy(params().pageId, L"lib");
        wcscpy(params().pageEid, L"e7");
        params().countUsage = 3;
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // a queue for the engine's messages
    }
    void TearDown() override {
        if (ui_) uihost::DestroyUI(ui_);
        StopEngine();
        uihost::SetPlaylistManagerFactory(nullptr);
        engine_.DestroyDocument(pageWindow_);
        DestroyWindow(pageWindow_);
        DestroyWindow(callerWindow_);
        TextTableFallback = TextTableCurrent = nullptr;
        ActiveEventLog = nullptr;
    }

    static HWND MessageWindow() {
        return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    InstanceBlock* instance() { return instance_.block(); }
    EngineParams& params() { return builder_.params(); }

    // The engine stand-in: its block, ready, this thread its engine thread.
    // From now on every UI-engine call made while this process holds the
    // store lock is counted, and the test fails at its end unless none was.
    EngineSharedBlock* StartEngine() {
        shared_ = engineStore_.Create(instanceName_.c_str(), 0);
        if (!shared_) return nullptr;
        engine_.WatchLockWord(&shared_->storeLock);
        shared_->engineThreadId = GetCurrentThreadId();
        __atomic_store_n(&shared_->engineReady, 1, __ATOMIC_SEQ_CST);
        return shared_;
    }
    // The engine stand-in's block goes: the watch of its lock goes first.
    void StopEngine() {
        if (shared_) {
            EXPECT_EQ(engine_.WatchedCalls(), 0) << "UI-engine calls made under a store hold of this process";
            engine_.WatchLockWord(nullptr);
        }
        engineStore_.Destroy();
        shared_ = nullptr;
    }
    // CreateUI against a started engine stand-in, then BuildUIPage.
    void CreateAndBuild() {
        ASSERT_NE(StartEngine(), nullptr);
        ui_ = uihost::CreateUI(log_.log(), &params());
        ASSERT_NE(ui_, nullptr);
        uihost::BuildUIPage(ui_);
    }
    // A fresh caller's document with every page function recording.
    void NewCallerPage() {
        engine_.DestroyDocument(pageWindow_);
        ASSERT_EQ(engine_.CreateDocument(pageWindow_, kCallerPage), 0);
        for (const page::PageFunction& f : page::kPageFunctions) engine_.DefineRecord(pageWindow_, f.name);
        for (const page::PageFunction& f : page::kCallerFunctions) engine_.DefineRecord(pageWindow_, f.name);
    }
    void Destroy() {
        uihost::DestroyUI(ui_);
        ui_ = nullptr;
    }
    // The library element's frame load, as the UI engine does it.
    int LoadFrame(std::string* report = nullptr) {
        UIElement frame = engine_.Find(pageWindow_, "#lib");
        if (!frame) return -100;
        char text[1024] = {};
        const int n = engine_.LoadFrame(frame, &ServePageResource, &FreeServedResource, ui_, text, sizeof text);
        api_->ElementRelease(frame);
        if (report) *report = text;
        return n;
    }
    // A script call made through the element `selector` matches (the
    // library element when the page is not loaded); the answer as text.
    std::string Call(const char* name, std::vector<UIValue> args = {}, const char* selector = "#lib") {
        UIElement from = engine_.Find(pageWindow_, selector);
        if (!from) return "(no element)";
        cUIValue result;
        int32_t handled = 0;
        const UIResult r = engine_.InvokeScriptCall(from, name, args.data(), static_cast<uint32_t>(args.size()),
                                                   result.get(), &handled);
        api_->ElementRelease(from);
        for (UIValue& v : args) uivalue::Clear(v);
        if (r != kUIOk) return "(refused)";
        return (handled ? "" : "unhandled:") + engine_.RenderValue(result.value());
    }
    // The page-function calls recorded since the last clear, as text.
    std::vector<std::string> PageCalls() const {
        std::vector<std::string> out;
        for (int i = 0, n = engine_.CallCount(pageWindow_); i < n; ++i) out.push_back(engine_.CallText(pageWindow_, i));
        return out;
    }
    std::vector<int> Codes(int tag) const {
        std::vector<int> out;
        for (const tb::LogRecord& r : log_.Decode())
            if (r.tag == tag) out.push_back(r.code);
        return out;
    }
    std::vector<tb::LogRecord> Records(int tag, int code) const {
        std::vector<tb::LogRecord> out;
        for (const tb::LogRecord& r : log_.Decode())
            if (r.tag == tag && r.code == code) out.push_back(r);
        return out;
    }
    // A thread message for the engine thread (this one), removed.
    bool TakeEngineMessage(UINT message) {
        MSG m;
        return PeekMessageW(&m, reinterpret_cast<HWND>(-1), message, message, PM_REMOVE) != 0;
    }

    int32_t mode_ = kHostWallpaper;
    tb::MemoryEngine engine_;
    const UIEngineApi* api_ = nullptr;
    tb::CallerLog log_;
    std::wstring logName_, instanceName_, instanceMapping_;
    tb::InstanceMapping instance_;
    tb::EngineParamsBuilder builder_;
    HWND pageWindow_ = nullptr, callerWindow_ = nullptr;
    cStore engineStore_;
    EngineSharedBlock* shared_ = nullptr;
    cSrcUI* ui_ = nullptr;
    tb::MemoryEngine::Live empty_;  // before the caller's document
};
