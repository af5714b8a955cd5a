// A page window of this thread with a document of the stand-in UI engine.
#pragma once

#include <gtest/gtest.h>

#include "MemoryEngine.h"

class MemoryFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine_.Load());
        api_ = engine_.api();
        window_ = CreateWindowExW(0, L"STATIC", L"page", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        before_ = engine_.LiveCounts();
    }
    void TearDown() override {
        engine_.DestroyDocument(window_);
        DestroyWindow(window_);
    }
    // A document from markup; the test fails when it does not parse.
    void Document(const char* markup) { ASSERT_EQ(engine_.CreateDocument(window_, markup), 0) << markup; }
    UIElement Find(const char* selector) { return engine_.Find(window_, selector); }
    std::string Attribute(UIElement e, const char* name) {
        wchar_t buffer[256] = {};
        uint32_t length = 0;
        if (api_->GetAttribute(e, name, buffer, 256, &length) != kUIOk) return "(none)";
        return std::string(buffer, buffer + length);
    }

    tb::MemoryEngine engine_;
    const UIEngineApi* api_ = nullptr;
    HWND window_ = nullptr;
    tb::MemoryEngine::Live before_;
};
