// cUIScript over the stand-in UI engine: the library's root element below
// the selector's match, texts, appends and page functions with their errors.
#include <gtest/gtest.h>

#include <string>

#include "CallerLog.h"
#include "EventRecorder.h"
#include "MemoryEngine.h"
#include "TestSupport.h"
#include "UIValues.h"
#include "cUIScript.h"

namespace {

class UIScript : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine_.Load());
        api_ = engine_.api();
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"log")));
        // The active log is a global, so it must point at this fixture's log before a script call
        // can record an error, and TearDown takes it back before log_ is destroyed.
        ActiveEventLog = log_.log();
        ProcessRole = 6;
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_EQ(engine_.CreateDocument(window_,
                                         "<html><body><p class=t id=outside></p>"
                                         "<div id=holder><main id=root><p class=t id=a>old</p><p class=t id=b></p>"
                                         "<ul id=list></ul></main></div></body></html>"),
                  0);
        // Taken once the page exists, so its own elements belong to the baseline and a later
        // comparison shows only what a test has added or leaked.
        before_ = engine_.LiveCounts();
    }
    void TearDown() override {
        engine_.DestroyDocument(window_);
        DestroyWindow(window_);
        ActiveEventLog = nullptr;
    }
    // Find hands out a reference, which is given back after rendering; otherwise the helper itself
    // would upset the live counts.
    std::string Markup(const char* selector) {
        UIElement e = engine_.Find(window_, selector);
        const std::string m = e ? engine_.RenderElement(e) : "(none)";
        if (e) api_->ElementRelease(e);
        return m;
    }
    std::vector<tb::LogRecord> Source0() const {
        std::vector<tb::LogRecord> out;
        for (auto& r : log_.Decode())
            if (r.tag == 0) out.push_back(r);
        return out;
    }

    tb::MemoryEngine engine_;
    const UIEngineApi* api_ = nullptr;
    tb::CallerLog log_;
    HWND window_ = nullptr;
    tb::MemoryEngine::Live before_;
};

TEST_F(UIScript, TheRootIsTheFirstChildOfTheSelectorsFirstMatch) {
    struct Case {
        const char* selector;
        const char* root;  // the root's id, or "" for none
    } const cases[] = {{"#holder", "root"}, {"div", "root"}, {"#root", "a"}, {"#list", ""}, {"#nothing", ""}};
    // Two different failures both end in an empty id: "#list" matches but has no child, while
    // "#nothing" has no match. "#root" gives "a", which shows that the root is the match's first
    // child and never the match itself.
    for (const Case& c : cases) {
        cUIScript script(c.selector, window_);
        UIElement root = script.GetRootElement();
        wchar_t id[32] = {};
        uint32_t n = 0;
        if (root) api_->GetAttribute(root, "id", id, 32, &n);
        EXPECT_EQ(std::string(id, id + n), c.root) << c.selector;
        if (root) api_->ElementRelease(root);
    }
    // A window without a document must give a null root too.
    cUIScript gone("#holder", reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(gone.GetRootElement(), nullptr);
    EXPECT_EQ(engine_.LiveCounts(), before_) << "every reference taken on the way is released";
}

TEST_F(UIScript, SetTextActsOnTheFirstMatchBelowTheRootOnly) {
    cUIScript script("#holder", window_);
    // Both "a" and "b" match ".t" below the root, yet only "a" may change.
    script.SetElementText(".t", L"new");
    script.SetElementText("#b", nullptr);
    script.SetElementText("#missing", L"x");
    EXPECT_EQ(Markup("#a"), "<p class=\"t\" id=\"a\">new</p>");
    EXPECT_EQ(Markup("#b"), "<p class=\"t\" id=\"b\"></p>");
    EXPECT_EQ(Markup("#outside"), "<p class=\"t\" id=\"outside\"></p>") << "outside the library's root";
    EXPECT_EQ(script.selector(), std::string("#holder"));
    cUIScript bounded("#a-selector-too-long", window_);
    EXPECT_EQ(std::string(bounded.selector()), "#a-selector") << "11 characters and the terminator";
}

TEST_F(UIScript, AppendInsertsLastOrDropsTheElement) {
    cUIScript script("#holder", window_);
    // AppendElement takes over the new element's reference whether or not the target exists, so
    // the test never releases li. Two are created and one finds a place, hence the count of plus
    // one below.
    for (const char* target : {"#list", "#missing"}) {
        UIElement li = nullptr;
        ASSERT_EQ(api_->CreateElement("li", L"row", &li), kUIOk);
        script.AppendElement(target, li);
    }
    EXPECT_EQ(Markup("#list"), "<ul id=\"list\"><li>row</li></ul>");
    EXPECT_EQ(engine_.LiveCounts().elements, before_.elements + 1) << "the unmatched element was released, not kept";
}

TEST_F(UIScript, CallsPassTheirArgumentsAndClearThem) {
    cUIScript script("#holder", window_);
    cUIValue answer(uivalue::Int(41));
    engine_.DefineAnswer(window_, "f", answer.value());
    UIValue r = script.Call3("f", uivalue::Int(1), uivalue::Text(L"two"), uivalue::Bool(true));
    EXPECT_EQ(engine_.RenderValue(r), "41");
    // The result belongs to the caller and is cleared after each call; the arguments are not,
    // because the call forms do that themselves.
    uivalue::Clear(r);
    r = script.Call0("f");
    uivalue::Clear(r);
    r = script.Call6("f", uivalue::Int(1), uivalue::Int(2), uivalue::Int(3), uivalue::Int(4), uivalue::Int(5),
                     uivalue::Text(L"6"));
    uivalue::Clear(r);
    ASSERT_EQ(engine_.CallCount(window_), 3);
    EXPECT_EQ(engine_.CallText(window_, 0), "f(1,\"two\",true)");
    EXPECT_EQ(engine_.CallText(window_, 1), "f()");
    EXPECT_EQ(engine_.CallText(window_, 2), "f(1,2,3,4,5,\"6\")");
    engine_.ClearCalls(window_);
    EXPECT_EQ(engine_.LiveCounts(), before_) << "the arguments were cleared by the call forms";
    EXPECT_TRUE(Source0().empty());
}

TEST_F(UIScript, AThrowingFunctionIsLoggedFlaggedAndCutTo259Bytes) {
    cUIScript script("#holder", window_);
    // The 300 characters exceed two limits: the script's error text keeps 259 of them, and the log
    // record keeps 255.
    const std::wstring message(300, L'e');
    engine_.DefineThrow(window_, "bad", message.c_str());
    engine_.DefineRecord(window_, "good");
    // The flag has to start at 0, or the 1 checked after the call would prove nothing.
    ASSERT_EQ(log_.block()->scriptErrorSeen, 0);
    UIValue r = script.Call2("bad", uivalue::Int(1), uivalue::Int(2));
    EXPECT_TRUE(uivalue::IsErrorString(r)) << "the caller gets the error string";
    uivalue::Clear(r);
    EXPECT_EQ(std::string(script.errorText()), std::string(259, 'e'));
    const auto records = Source0();
    // One failed call writes two records in this order: 337 with the message, then 4 without text.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].code, 337);
    EXPECT_EQ(records[0].text, std::string(255, 'e')) << "a record keeps 255 bytes of the text";
    EXPECT_EQ(records[1].code, 4);
    EXPECT_FALSE(records[1].hasText);
    EXPECT_EQ(log_.block()->scriptErrorSeen, 1);

    r = script.Call2("good", uivalue::Int(1), uivalue::Int(2));
    uivalue::Clear(r);
    EXPECT_STREQ(script.errorText(), "") << "a call that succeeds leaves no error behind";
    EXPECT_EQ(Source0().size(), 2u);

    // "#list" has no child and so gives no root. "bad" would throw if it were reached, so
    // "undefined" and the unchanged two records show that the call stopped before the page.
    cUIScript noRoot("#list", window_);
    r = noRoot.Call1("bad", uivalue::Int(1));
    EXPECT_EQ(engine_.RenderValue(r), "undefined");
    uivalue::Clear(r);
    EXPECT_EQ(Source0().size(), 2u) << "without a root nothing is called and nothing recorded";
}

}  // namespace
