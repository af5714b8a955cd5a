// The whole UI side through host.dll's _f, against a real engine in another
// process: the caller's page window here, with the stand-in UI engine.
#include <gtest/gtest.h>

#include "PrefixLibrary.h"
#include "SharedOpener.h"
#include "TextTableBuilder.h"
#include "UIHostFixture.h"

namespace {

// The engine side: host.dll's engine table in a process of its own, over the
// caller's log and InstanceBlock, until the test tells it to stop.
TS_CHILD(engine_side) {
    tb::CallerLog log;
    tb::InstanceMapping instance;
    tb::HostLibrary host;
    // The arguments come in the order the test passes them: log name, instance mapping, data
    // folder, stop event. Each failing stage returns its own exit code, so the parent can tell
    // where the start broke off.
    if (!log.Open(args.at(0)) || !instance.Open(args.at(1)) || !host.Load()) return 2;
    UniqueHandle stop(OpenEventW(SYNCHRONIZE, FALSE, args.at(3).c_str()));
    if (!stop) return 3;
    tb::TextTables tables;
    // The block receives plain pointers into this process, so the tables are locals that outlive
    // the engine, and they are set before Create.
    instance.block()->engineTextFallback = tables.fallback.get();
    instance.block()->engineTextCurrent = tables.current.get();
    tb::EngineParamsBuilder builder;
    builder.Index(0).DataFolder(args.at(2)).Instance(instance.block()).Monitors({{0, 0, 640, 480, 0}});
    cSrcHost* engine = host.engine()->Create(log.log(), &builder.params());
    if (!engine) return 4;
    host.engine()->Start(engine);
    // The limit of two minutes lets the child end by itself if the parent dies without signalling;
    // that ending gives 5 instead of 0.
    const DWORD waited = WaitForSingleObject(stop.get(), 120000);
    host.engine()->Destroy(engine);
    return waited == WAIT_OBJECT_0 ? 0 : 5;
}

class UITableEndToEnd : public UIHostFixture {
protected:
    void SetUp() override {
        UIHostFixture::SetUp();
        ASSERT_TRUE(host_.Load());
        table_ = host_.ui();
        stopName_ = ts::UniqueName(L"stop");
        // Manual reset keeps the event signalled, so setting it in the test and again in TearDown
        // does no harm. It must exist before the child starts, since the child only opens it and
        // gives up with 3 if it is absent.
        stop_.reset(CreateEventW(nullptr, TRUE, FALSE, stopName_.c_str()));
        ASSERT_TRUE(stop_);
    }
    void TearDown() override {
        // A failed assertion leaves the test before its own SetEvent. The child is then stopped
        // and awaited here, ahead of the base fixture's teardown.
        if (stop_) SetEvent(stop_.get());
        if (engine_side_) WaitForSingleObject(engine_side_.get(), 60000);
        UIHostFixture::TearDown();
    }
    PrefixLibrary prefixLibrary_;  // the engine side runs inside host.dll
    tb::HostLibrary host_;
    const UITable* table_ = nullptr;
    ts::TempDir data_;
    std::wstring stopName_;
    UniqueHandle stop_, engine_side_;
};

TEST_F(UITableEndToEnd, BuildsAnswersServesRefreshesAndLeavesNothing) {
    engine_side_.reset(ts::StartChild("engine_side", {logName_, instanceMapping_, data_.path(), stopName_}));
    ASSERT_TRUE(engine_side_);
    // The UI side may come first: CreateUI waits for the engine's block and readiness.
    cSrcUI* ui = table_->CreateUI(log_.log(), &params());
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(params().uiModule, host_.module());
    table_->BuildUIPage(ui);
    EXPECT_EQ(PageCalls(), std::vector<std::string>{"nc_Start(\"lib\")"});

    tb::SharedOpener engine;
    ASSERT_NE(engine.Open(instanceName_, 0), nullptr);
    EngineSharedBlock* shared = engine.shared();
    EXPECT_EQ(shared->uiWindow, params().uiWindow);
    EXPECT_EQ(shared->uiModule, host_.module());

    // The UI engine loads the library frame through the table's entries.
    UIElement frame = engine_.Find(pageWindow_, "#lib");
    ASSERT_NE(frame, nullptr);
    char report[512] = {};
    const int served = engine_.LoadFrame(frame, reinterpret_cast<MemGetResourceFn>(table_->GetPageResource),
                                         table_->FreePageResource, ui, report, sizeof report);
    api_->ElementRelease(frame);
    EXPECT_EQ(served, 9) << report;  // the page and the eight files it names

    shared->viewOption = 0;
    EXPECT_EQ(Call("TIS_OnView", {uivalue::Int(3)}, "#lib-title"), "undefined");
    EXPECT_EQ(Call("TIS_OnVolume", {uivalue::Int(5000)}, "#lib-title"), "undefined");
    EXPECT_EQ(Call("TIS_OnFrameLoaded", {}, "#lib-title"), "undefined");
    EXPECT_EQ(Call("TIS_OnFrameReady", {}, "#lib-title"), "[false,1,5000]");
    EXPECT_EQ(shared->volume, 5000);
    for (const char* dog : {"DOG1", "DOG2"}) EXPECT_EQ(Call(dog, {uivalue::Text(L"x")}, "#lib-title"), "undefined");
    EXPECT_EQ(Call("TIS_OnMore", {}, "#lib-title"), "undefined");
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, callerWindow_, MSG_CALLER_NOTIFY, MSG_CALLER_NOTIFY, PM_REMOVE));

    uint32_t size = 0;
    void* samples = table_->GetPageResource(ui, &size, L"smpls");
    EXPECT_NE(samples, nullptr);
    EXPECT_GT(size, 0u);
    table_->FreePageResource(samples);

    tb::CallerTextTables tables("", "[L]\nTitle = Bibliothek\n");
    table_->SetUITextTables(ui, tables.fallback.get(), tables.current.get());
    UIElement title = engine_.Find(pageWindow_, "#lib-title");
    wchar_t text[32] = {};
    uint32_t n = 0;
    api_->GetElementText(title, text, 32, &n);
    api_->ElementRelease(title);
    EXPECT_STREQ(text, L"Bibliothek");

    table_->DestroyUI(ui);
    EXPECT_EQ(shared->uiWindow, nullptr);
    EXPECT_EQ(params().uiWindow, nullptr);
    engine.Close();
    engine_.DestroyDocument(pageWindow_);
    EXPECT_EQ(engine_.LiveCounts(), empty_) << tb::Describe(engine_.LiveCounts());

    SetEvent(stop_.get());
    ASSERT_EQ(WaitForSingleObject(engine_side_.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(engine_side_.get(), &code);
    EXPECT_EQ(code, 0u);
    engine_side_.reset();
}

}  // namespace
