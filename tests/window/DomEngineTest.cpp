// The DOM stand-in UI engine as host meets it: the caller's document in
// jsdom, its own functions called as global ones, and a call into a
// document that does not define the function caught as a fault.
#include <gtest/gtest.h>

#include "DomEngine.h"
#include "TestSupport.h"
#include "UIValues.h"

namespace {

class DomEngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine_.Load());
        api_ = engine_.api();
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_EQ(engine_.CreateDocument(window_, tb::kDomCallerPage), 0) << engine_.LogTail();
    }
    void TearDown() override {
        engine_.DestroyDocument(window_);
        DestroyWindow(window_);
    }
    tb::DomEngine engine_;
    const UIEngineApi* api_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(DomEngineTest, CallsTheCallersOwnFunctionsAndCatchesAMisroutedOne) {
    UIValue arg = uivalue::Text(L"lib");
    cUIValue result;
    EXPECT_EQ(api_->CallGlobalFunction(window_, "nc_Start", &arg, 1, result.get()), kUIOk);
    uivalue::Clear(arg);
    const auto read = engine_.Request({{"op", "read"}, {"w", reinterpret_cast<uintptr_t>(window_)}, {"sel", "body"},
                                       {"what", "attr"}, {"name", "data-started"}});
    EXPECT_EQ(read.value("v", ""), "lib") << read.dump();
    EXPECT_EQ(engine_.Faults(), "");
    cUIValue missing;
    EXPECT_EQ(api_->CallGlobalFunction(window_, "nc_AddPlaylistRow", nullptr, 0, missing.get()), kUIScriptError);
    EXPECT_NE(engine_.Faults().find("nc_AddPlaylistRow"), std::string::npos);
}

}  // namespace
