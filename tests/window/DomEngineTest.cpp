// The DOM stand-in UI engine keeps the UI engine's contract: the caller's
// document and a frame each with its own document and functions; page
// functions only once a document's scripts ran, and a call anywhere else
// caught as a fault; calls both ways synchronous and nested; everything on
// the page window's thread; element states as classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DomEngine.h"
#include "EngineSharedBlock.h"
#include "StoreLock.h"
#include "TestSupport.h"
#include "UIValues.h"

namespace {

using nlohmann::json;

// A frame page of the test's own, served as host would serve its files.
const char kFramePage[] = R"html(<!DOCTYPE html><html><head><script src="frame.js"></script></head>
<body><p id="out"></p><button id="go"></button></body></html>)html";
// The same page with a script call made while the body is read.
const char kEarlyPage[] = R"html(<!DOCTYPE html><html><head><script src="frame.js"></script></head>
<body><script>orvnHost.call("early", []);</script><p id="out"></p><button id="go"></button></body></html>)html";
const char* kPage = kFramePage;
// Its script: a page function that makes a script call, whose handler
// calls the page again (nested both ways), and a click that calls out.
const char kFrameScript[] = R"js(
var PageFunctions = { echo: { args: 1, units: "" }, outer: { args: 1, units: "" }, inner: { args: 1, units: "" } };
var depth = 0;
function echo(x) { return x; }
function outer(n) { depth++; var r = orvnHost.call("nest", [n]); depth--; return "outer(" + r + ")"; }
function inner(n) { return "inner" + n + "@" + depth; }
document.addEventListener("DOMContentLoaded", function () {
  document.getElementById("go").addEventListener("click", function () {
    document.getElementById("out").textContent = String(orvnHost.call("clicked", [7]));
  });
  document.body.addEventListener("drop", function (e) {
    e.preventDefault();
    var paths = Array.prototype.map.call(e.dataTransfer.files, function (f) { return f.path; });
    orvnHost.call("dropped", [paths.join("|"), e.dataTransfer.getData("text/uri-list")]);
  });
  orvnHost.call("ready", []);
});
)js";

struct Served {
    std::string name, bytes;
};
std::vector<Served> gFiles;

void* ORVN_CALL Serve(void*, uint32_t* size, const wchar_t* name) {
    for (const Served& f : gFiles) {
        if (std::wstring(f.name.begin(), f.name.end()) != name) continue;
        void* copy = malloc(f.bytes.size());
        memcpy(copy, f.bytes.data(), f.bytes.size());
        *size = static_cast<uint32_t>(f.bytes.size());
        return copy;
    }
    return nullptr;
}
void ORVN_CALL Free(void* buffer) { free(buffer); }

class DomEngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine_.Load());
        api_ = engine_.api();
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_EQ(engine_.CreateDocument(window_, tb::kDomCallerPage), 0) << engine_.LogTail();
        engine_.Request({{"op", "faults"}, {"clear", true}});
        live_ = Live();
    }
    void TearDown() override {
        if (frame_) {
            api_->DetachEventHandler(frame_, &Handle, this);
            api_->ElementRelease(frame_);
        }
        EXPECT_EQ(Live(), live_) << "every element hold was released";
        engine_.DestroyDocument(window_);
        DestroyWindow(window_);
    }
    std::vector<int> Live() const {
        int32_t e = 0, v = 0, i = 0;
        engine_.LiveCountsRaw(&e, &v, &i);
        return {e, v, i};
    }
    json Request(json request) {
        request["w"] = static_cast<int64_t>(reinterpret_cast<uintptr_t>(window_));
        return engine_.Request(request);
    }
    UIElement Find(UIElement under, const char* selector) {
        UIElement found = nullptr;
        uint32_t count = 0;
        api_->SelectElements(under, selector, &found, 1, &count);
        return count ? found : nullptr;
    }
    // A frame element in the caller's container with the test's page in it,
    // this fixture's handler on it; pumps until the page said it is ready.
    void LoadFrame() {
        gFiles = {{"frame.html", kPage}, {"frame.js", kFrameScript}};
        UIElement root = nullptr;
        ASSERT_EQ(api_->GetRootElement(window_, &root), kUIOk);
        UIElement container = Find(root, "#orvn-library");
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(api_->CreateElement("frame", nullptr, &frame_), kUIOk);
        api_->SetAttribute(frame_, "id", L"f");
        api_->SetAttribute(frame_, "src", L"frame.html#x");
        ASSERT_EQ(api_->InsertElement(frame_, container, kUIAppend), kUIOk);
        api_->ElementRelease(container);
        api_->ElementRelease(root);
        ASSERT_EQ(api_->AttachEventHandler(frame_, &Handle, this), kUIOk);
        char report[256] = {};
        ASSERT_EQ(engine_.LoadFrame(frame_, &Serve, &Free, nullptr, report, sizeof report), 2) << report;
        MSG m;
        for (int i = 0; i < 2000 && !ready_; ++i) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        }
        ASSERT_TRUE(ready_) << engine_.LogTail();
    }
    // The frame's root: the frame element's one child.
    UIElement FrameRoot() {
        UIElement r = nullptr;
        return api_->GetNthChild(frame_, 0, &r) == kUIOk ? r : nullptr;
    }
    std::string CallIn(UIElement element, const char* name, UIValue arg, UIResult* status) {
        cUIValue result;
        *status = api_->CallElementFunction(element, name, &arg, 1, result.get());
        uivalue::Clear(arg);
        return engine_.RenderValue(result.value());
    }

    static int32_t ORVN_CALL Handle(void* tag, UIElement, uint32_t kind, void* params) {
        auto* self = static_cast<DomEngineTest*>(tag);
        if (kind != kUIEventScriptCall) return 0;
        auto* call = static_cast<UIScriptCall*>(params);
        const std::string name = call->name;
        self->calls_.push_back(name);
        self->onOwnThread_ = self->onOwnThread_ && GetCurrentThreadId() == self->thread_;
        if (name == "ready") self->ready_ = true;
        if (name == "tick") {
            ++self->ticks_;
            if (self->inCall_) ++self->ticksInsideCalls_;
        }
        if (name == "dropped")
            for (uint32_t i = 0; i < call->argc; ++i) self->dropped_.push_back(uivalue::ReadText(call->argv[i]));
        if (name == "clicked") {
            UIValue v = uivalue::Int(42);
            self->api_->ValueCopy(&call->result, &v);
        }
        if (name == "nest") {
            // The native side calls the page while it handles the page's call.
            int32_t n = 0;
            uivalue::ReadInt(call->argv[0], &n);
            UIElement root = self->FrameRoot();
            UIValue arg = uivalue::Int(n + 1);
            self->api_->CallElementFunction(root, "inner", &arg, 1, &call->result);
            uivalue::Clear(arg);
            self->api_->ElementRelease(root);
        }
        if (name == "early") {
            // Called while the frame's document is still being read.
            UIElement root = self->FrameRoot();
            UIValue arg = uivalue::Int(1);
            self->earlyStatus_ = self->api_->CallElementFunction(root, "echo", &arg, 1, &call->result);
            uivalue::Clear(arg);
            self->api_->ElementRelease(root);
        }
        return 1;
    }

    tb::DomEngine engine_;
    const UIEngineApi* api_ = nullptr;
    HWND window_ = nullptr;
    UIElement frame_ = nullptr;
    std::vector<int> live_;
    std::vector<std::string> calls_;
    bool ready_ = false;
    bool onOwnThread_ = true;
    UIResult earlyStatus_ = -1;
    std::vector<std::wstring> dropped_;
    bool inCall_ = false;
    int ticks_ = 0, ticksInsideCalls_ = 0;
    DWORD thread_ = GetCurrentThreadId();
};

TEST_F(DomEngineTest, CallsTheCallersOwnFunctionsAndCatchesAMisroutedOne) {
    UIValue arg = uivalue::Text(L"lib");
    cUIValue result;
    EXPECT_EQ(api_->CallGlobalFunction(window_, "nc_Start", &arg, 1, result.get()), kUIOk);
    uivalue::Clear(arg);
    const json read = Request({{"op", "read"}, {"sel", "body"}, {"what", "attr"}, {"name", "data-started"}});
    EXPECT_EQ(read.value("v", ""), "lib") << read.dump();
    EXPECT_EQ(engine_.Faults(), "");
    cUIValue missing;
    EXPECT_EQ(api_->CallGlobalFunction(window_, "nc_AddPlaylistRow", nullptr, 0, missing.get()), kUIScriptError);
    EXPECT_NE(engine_.Faults().find("nc_AddPlaylistRow called in the caller's document"), std::string::npos);
}

TEST_F(DomEngineTest, AFrameHasItsOwnDocumentAndFunctions) {
    LoadFrame();
    UIElement root = FrameRoot();
    ASSERT_NE(root, nullptr);
    UIElement parent = nullptr;
    ASSERT_EQ(api_->GetParent(root, &parent), kUIOk);
    EXPECT_EQ(parent, frame_) << "the frame's root hangs below the frame element";
    api_->ElementRelease(parent);
    UIResult status;
    EXPECT_EQ(CallIn(root, "echo", uivalue::Int(5), &status), "5");
    EXPECT_EQ(status, kUIOk);
    // The frame's function is not the caller's document's, nor the other way.
    cUIValue result;
    UIValue five = uivalue::Int(5);
    EXPECT_EQ(api_->CallGlobalFunction(window_, "echo", &five, 1, result.get()), kUIScriptError);
    EXPECT_EQ(CallIn(root, "nc_Start", uivalue::Text(L"x"), &status), "error(\"no function nc_Start\")");
    EXPECT_EQ(status, kUIScriptError);
    // Nothing of the frame is found from the caller's root.
    UIElement callerRoot = nullptr;
    ASSERT_EQ(api_->GetRootElement(window_, &callerRoot), kUIOk);
    EXPECT_EQ(Find(callerRoot, "#out"), nullptr);
    api_->ElementRelease(callerRoot);
    UIElement out = Find(root, "#out");
    EXPECT_NE(out, nullptr);
    if (out) api_->ElementRelease(out);
    api_->ElementRelease(root);
    const std::string faults = engine_.Faults();
    EXPECT_NE(faults.find("echo called in the caller's document"), std::string::npos) << faults;
    EXPECT_NE(faults.find("nc_Start called in frame frame.html#x"), std::string::npos) << faults;
}

TEST_F(DomEngineTest, APageFunctionBeforeTheFramesScriptsRanIsAFault) {
    // The page calls out while its document is still read; the native side
    // calls it back right there, before the page is ready for it.
    kPage = kEarlyPage;
    LoadFrame();
    EXPECT_EQ(earlyStatus_, kUIScriptError);
    EXPECT_NE(engine_.Faults().find("echo called in frame frame.html#x before its scripts ran"), std::string::npos)
        << engine_.Faults();
    kPage = kFramePage;
}

TEST_F(DomEngineTest, CallsNestBothWaysAndAllArriveOnThePageThread) {
    LoadFrame();
    UIElement root = FrameRoot();
    ASSERT_NE(root, nullptr);
    // Native -> page "outer" -> native "nest" -> page "inner", each answered
    // before its caller goes on: inner sees outer still running.
    UIResult status;
    EXPECT_EQ(CallIn(root, "outer", uivalue::Int(1), &status), "\"outer(inner2@1)\"");
    EXPECT_EQ(status, kUIOk);
    api_->ElementRelease(root);
    // A user's click: the page calls out on its own, the native side answers
    // on the page window's thread, the page shows the answer.
    const json clicked = Request({{"op", "dispatch"}, {"frame", "#f"}, {"sel", "#go"}, {"type", "click"}});
    EXPECT_EQ(clicked["v"].value("found", false), true) << clicked.dump();
    EXPECT_EQ(Request({{"op", "read"}, {"frame", "#f"}, {"sel", "#out"}, {"what", "text"}}).value("v", ""), "42");
    EXPECT_EQ(calls_, (std::vector<std::string>{"ready", "nest", "clicked"}));
    EXPECT_TRUE(onOwnThread_);
    EXPECT_EQ(engine_.Faults(), "");
}

// The page's own calls (a timer's) and the native side's calls cross all
// the time: each of the page's is answered at the top of the native side's
// message loop, never inside a call the native side is making.
TEST_F(DomEngineTest, ThePagesOwnCallsWaitUntilTheNativeSideIsBackAtTheTop) {
    LoadFrame();
    ASSERT_TRUE(Request({{"op", "probe"}, {"frame", "#f"},
                         {"code", "window.timer = setInterval(function () { orvnHost.call('tick', []); }, 1);"}})
                    .contains("v"));
    UIElement root = FrameRoot();
    ASSERT_NE(root, nullptr);
    MSG m;
    for (int i = 0; i < 400 && ticks_ < 50; ++i) {
        inCall_ = true;
        UIResult status;
        CallIn(root, "echo", uivalue::Int(i), &status);
        inCall_ = false;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    Request({{"op", "probe"}, {"frame", "#f"}, {"code", "clearInterval(window.timer);"}});
    api_->ElementRelease(root);
    EXPECT_GE(ticks_, 10) << "the timer's calls were answered";
    EXPECT_EQ(ticksInsideCalls_, 0);
}

// A drop carries its files' full paths and its links as a browser's would.
TEST_F(DomEngineTest, ADropCarriesItsPathsAndLinks) {
    LoadFrame();
    const json r = Request({{"op", "dispatch"}, {"frame", "#f"}, {"sel", "body"}, {"type", "drop"},
                            {"data", {{"paths", {"D:\\\u5199\u771F\\a.jpg", "E:\\b c.mp4"}},
                                      {"links", {"https://video.invalid/playlist?list=1"}}}}});
    ASSERT_TRUE(r.contains("v")) << r.dump();
    EXPECT_TRUE(r["v"].value("prevented", false)) << "the page took the drop";
    EXPECT_EQ(dropped_, (std::vector<std::wstring>{L"D:\\\u5199\u771F\\a.jpg|E:\\b c.mp4",
                                                   L"https://video.invalid/playlist?list=1"}));
}

// An element operation and a page call made from another thread.
struct Off {
    const UIEngineApi* api;
    UIElement root;
    UIResult text = kUIOk, call = kUIOk;
    static DWORD WINAPI Run(void* p) {
        auto* o = static_cast<Off*>(p);
        o->text = o->api->SetElementText(o->root, L"x", 1);
        UIValue r;
        o->api->ValueInit(&r);
        o->call = o->api->CallElementFunction(o->root, "nc_Start", nullptr, 0, &r);
        o->api->ValueClear(&r);
        return 0;
    }
};

TEST_F(DomEngineTest, ACallOffThePageThreadIsCountedAndRefused) {
    UIElement root = nullptr;
    ASSERT_EQ(api_->GetRootElement(window_, &root), kUIOk);
    const int32_t before = engine_.ThreadViolations();
    Off off = {api_, root};
    HANDLE t = CreateThread(nullptr, 0, &Off::Run, &off, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_EQ(off.text, kUIFailed);
    EXPECT_EQ(off.call, kUIFailed);
    EXPECT_EQ(engine_.ThreadViolations(), before + 2);
    api_->ElementRelease(root);
}

TEST_F(DomEngineTest, ElementStatesAreClassesOfTheElement) {
    UIElement root = nullptr;
    ASSERT_EQ(api_->GetRootElement(window_, &root), kUIOk);
    UIElement container = Find(root, "#orvn-library");
    ASSERT_NE(container, nullptr);
    struct Case {
        uint32_t set, clear;
        const char* classes;
    } const cases[] = {
        {kUIStateExpanded | kUIStateCurrent, 0, "current expanded"},
        {kUIStateCollapsed, kUIStateExpanded, "current collapsed"},
        {kUIStateChecked | kUIStateMarked, kUIStateCurrent, "collapsed checked marked"},
        {kUIStateCurrent, kUIStateCurrent, "collapsed checked marked current"},  // cleared, then set
        {0, 0xFF, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(api_->ElementSetState(container, c.set, c.clear, 1), kUIOk);
        const json r = Request({{"op", "read"}, {"sel", "#orvn-library"}, {"what", "attr"}, {"name", "class"}});
        EXPECT_EQ(r.value("v", ""), c.classes) << c.set << "/" << c.clear;
    }
    api_->ElementRelease(container);
    api_->ElementRelease(root);
}

// The watch on the store lock: a page function called while this process
// holds the watched block's lock, in either form, is counted.
TEST_F(DomEngineTest, APageCallUnderAStoreHoldOfThisProcessIsCounted) {
    std::unique_ptr<EngineSharedBlock> block(new EngineSharedBlock());
    engine_.WatchWord(&block->storeLock);
    auto call = [&] {
        UIValue arg = uivalue::Text(L"lib");
        cUIValue result;
        api_->CallGlobalFunction(window_, "nc_Start", &arg, 1, result.get());
        uivalue::Clear(arg);
    };
    call();
    EXPECT_EQ(engine_.WatchedCalls(), 0);
    storelock::LockShared(block.get());
    call();
    storelock::UnlockShared(block.get());
    EXPECT_EQ(engine_.WatchedCalls(), 1);
    storelock::LockExclusive(block.get());
    call();
    storelock::UnlockExclusive(block.get());
    EXPECT_EQ(engine_.WatchedCalls(), 2);
    call();
    EXPECT_EQ(engine_.WatchedCalls(), 2);
    engine_.WatchWord(nullptr);
}

}  // namespace
