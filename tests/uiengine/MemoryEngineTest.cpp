// The stand-in UI engine: what host relies on of a UI engine, so that the
// library window's tests stand on something that behaves like one.
#include <gtest/gtest.h>

#include <memory>

#include "EngineSharedBlock.h"
#include "MemoryFixture.h"
#include "StoreLock.h"
#include "TestSupport.h"

namespace {

using Memory = MemoryFixture;

// Attribute values come unquoted and in single quotes, and i=3 stands in both lists, so a selector
// has to use the list's class to tell f3 from x3. The tree list has no id on purpose, which lets a
// case match an element that adds nothing to the id text.
constexpr const char* kPage =
    "<html><body>"
    "<div id=top class='box wide'><p id=p1>one</p><span><p id=p2 class=box>two</p></span></div>"
    "<ul class=tree><lf i=3 r=1 id=f3><sub id=s3></sub></lf><lf i=4 id=f4><sub id=s4></sub></lf></ul>"
    "<ul id=other><lf i=3 id=x3><sub id=xs3></sub></lf></ul>"
    "</body></html>";

struct SelectCase {
    const char* selector;
    const char* ids;  // every match in document order, by id
};

// Each case runs from the root element, and the matches are turned into one text of ids, so a
// wrong order fails as surely as a wrong set.
TEST_F(Memory, SelectorsMatchInDocumentOrder) {
    Document(kPage);
    const SelectCase cases[] = {
        {"p", "p1 p2"},
        {"#p2", "p2"},
        {".box", "top p2"},
        {"div.box.wide", "top"},
        {"div > p", "p1"},
        {"div p", "p1 p2"},
        {"ul.tree", ""},  // no id on the list: matched, shown empty
        {"ul.tree lf", "f3 f4"},
        {"lf[i=3] sub", "s3 xs3"},
        {"ul.tree lf[i=3] sub", "s3"},
        {"lf[i=\"4\"] > sub", "s4"},
        {"[r]", "f3"},
        {"[r=2]", ""},
        {"table", ""},
    };
    UIElement root = nullptr;
    ASSERT_EQ(api_->GetRootElement(window_, &root), kUIOk);
    for (const SelectCase& c : cases) {
        UIElement found[8] = {};
        uint32_t count = 0;
        ASSERT_EQ(api_->SelectElements(root, c.selector, found, 8, &count), kUIOk) << c.selector;
        std::string ids;
        for (uint32_t i = 0; i < count; ++i) {
            const std::string id = Attribute(found[i], "id");
            if (id != "(none)") ids += (ids.empty() ? "" : " ") + id;
            // Each match is released here, with or without an id, because the selection hands out
            // held elements.
            api_->ElementRelease(found[i]);
        }
        EXPECT_EQ(ids, c.ids) << c.selector;
    }
    // Starts at 9 so that the zero below shows that the refused call wrote the count itself. The
    // selector is refused for its open bracket.
    uint32_t count = 9;
    EXPECT_EQ(api_->SelectElements(root, "div[", nullptr, 0, &count), kUIInvalidArgument);
    EXPECT_EQ(count, 0u);
    api_->ElementRelease(root);
}

// Follows the number of live elements through the two things that keep one alive: its place in a
// tree and a hold by the caller. Counts are taken relative to before_.
TEST_F(Memory, ElementsLiveWhileInATreeOrHeld) {
    Document("<html><body id=b></body></html>");
    // The two are html and body; no handle is held yet, so the tree alone keeps them.
    const int32_t inDocument = engine_.LiveCounts().elements - before_.elements;
    EXPECT_EQ(inDocument, 2);
    UIElement body = Find("#b");
    ASSERT_NE(body, nullptr);
    UIElement made = nullptr;
    ASSERT_EQ(api_->CreateElement("frame", L"hello", &made), kUIOk);
    ASSERT_EQ(api_->SetAttribute(made, "id", L"f"), kUIOk);
    ASSERT_EQ(api_->InsertElement(made, body, kUIAppend), kUIOk);
    api_->ElementRelease(made);  // the tree keeps it
    EXPECT_EQ(engine_.RenderElement(body), "<body id=\"b\"><frame id=\"f\">hello</frame></body>");
    UIElement again = Find("#f");
    // Find gives a hold of its own. After the detach this hold is all that keeps the frame: html,
    // body and the frame make 3, and the release brings it back to 2.
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(api_->DetachElement(again), kUIOk);
    EXPECT_EQ(engine_.LiveCounts().elements - before_.elements, 3) << "held after it left the tree";
    api_->ElementRelease(again);
    EXPECT_EQ(engine_.LiveCounts().elements - before_.elements, 2);
    EXPECT_EQ(api_->ElementRelease(again), kUIInvalidArgument) << "a freed element is refused, not used";
    // A held element outlives its document; releasing it frees it.
    engine_.DestroyDocument(window_);
    // The html element goes with the document, while body stays for the handle taken at the start,
    // hence 1.
    EXPECT_EQ(engine_.LiveCounts().elements - before_.elements, 1);
    api_->ElementRelease(body);
    EXPECT_EQ(engine_.LiveCounts(), before_);
}

TEST_F(Memory, InsertPlacesAtAnIndexAndMovesAnElement) {
    Document("<html><ul id=a><li id=1></li><li id=2></li></ul><ul id=b></ul></html>");
    UIElement a = Find("#a"), b = Find("#b"), two = Find("[id=2]");
    ASSERT_TRUE(a && b && two);
    UIElement li = nullptr;
    api_->CreateElement("li", nullptr, &li);
    api_->SetAttribute(li, "id", L"0");
    ASSERT_EQ(api_->InsertElement(li, a, 0), kUIOk);
    // The element still sits in list a when it is inserted into b. Inserting moves it without a
    // detach first, so the rendering of a below no longer shows it.
    ASSERT_EQ(api_->InsertElement(two, b, 7), kUIOk) << "an index past the end appends";
    EXPECT_EQ(engine_.RenderElement(a), "<ul id=\"a\"><li id=\"0\"></li><li id=\"1\"></li></ul>");
    EXPECT_EQ(engine_.RenderElement(b), "<ul id=\"b\"><li id=\"2\"></li></ul>");
    EXPECT_EQ(api_->InsertElement(a, li, 0), kUIInvalidArgument) << "not into its own child";
    // The refused insert must leave the tree as it was: list a still has the new item 0 and item
    // 1.
    uint32_t n = 0;
    api_->GetChildCount(a, &n);
    EXPECT_EQ(n, 2u);
    UIElement child = nullptr;
    // Child indexes start at zero, so with two children index 2 is the first that is not found.
    EXPECT_EQ(api_->GetNthChild(a, 2, &child), kUINotFound);
    for (UIElement e : {a, b, two, li}) api_->ElementRelease(e);
}

// Several values can refer to one payload. The test counts payloads, not UIValue variables, and
// expects each to go when the last value that refers to it is cleared.
TEST_F(Memory, ValuesShareTheirPayloadsUntilTheLastCopyIsCleared) {
    UIValue s, copy, array, item, read;
    for (UIValue* v : {&s, &copy, &array, &item, &read}) api_->ValueInit(v);
    api_->ValueStringDataSet(&s, L"abc", 3, kUIStringPlain);
    api_->ValueCopy(&copy, &s);
    // Two values hold the text but only one payload is alive, so the copy shares it.
    EXPECT_EQ(engine_.LiveCounts().values - before_.values, 1);
    // The value is still undefined here; setting element 2 turns it into an array of three. Slot 0
    // is filled below and slot 1 stays undefined, as the rendering shows.
    api_->ValueNthElementSet(&array, 2, &s);
    api_->ValueIntDataSet(&item, 7, kUIInt);
    api_->ValueNthElementSet(&array, 0, &item);
    EXPECT_EQ(engine_.RenderValue(array), "[7,undefined,\"abc\"]");
    api_->ValueClear(&s);
    api_->ValueClear(&copy);
    // The 7 in slot 0 adds nothing to the count, since integers need no payload of their own. That
    // is also why item is never cleared and the final count still matches.
    EXPECT_EQ(engine_.LiveCounts().values - before_.values, 2) << "the array and the text it holds";
    ASSERT_EQ(api_->ValueNthElement(&array, 2, &read), kUIOk);
    const wchar_t* chars = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(api_->ValueStringData(&read, &chars, &length), kUIOk);
    // Built from pointer and length, without relying on an end mark, and before read is cleared,
    // because the characters belong to the payload it shares.
    EXPECT_EQ(std::wstring(chars, length), L"abc");
    api_->ValueClear(&read);
    api_->ValueClear(&array);
    EXPECT_EQ(engine_.LiveCounts(), before_);
}

// An integer can also be read as a number, but nothing else converts: 42.5 is no integer, a bool
// is no number, and the text 7 is not parsed.
TEST_F(Memory, IntegerAndNumberReadsFailForOtherKinds) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing and get
        // the api passed in.
        void (*make)(const UIEngineApi*, UIValue*);
        UIResult intRead;
        int32_t intValue;
        UIResult floatRead;
        double floatValue;
    };
    const Case cases[] = {
        {"int", [](const UIEngineApi* a, UIValue* v) { a->ValueIntDataSet(v, -5, kUIInt); }, kUIOk, -5, kUIOk, -5.0},
        {"bool", [](const UIEngineApi* a, UIValue* v) { a->ValueIntDataSet(v, 9, kUIBool); }, kUIOk, 1, kUIWrongType, 0},
        {"float", [](const UIEngineApi* a, UIValue* v) { a->ValueFloatDataSet(v, 42.5); }, kUIWrongType, 0, kUIOk, 42.5},
        {"text", [](const UIEngineApi* a, UIValue* v) { a->ValueStringDataSet(v, L"7", 1, 0); }, kUIWrongType, 0,
         kUIWrongType, 0},
        {"undefined", [](const UIEngineApi*, UIValue*) {}, kUIWrongType, 0, kUIWrongType, 0},
    };
    for (const Case& c : cases) {
        UIValue v;
        api_->ValueInit(&v);
        c.make(api_, &v);
        int32_t i = 0;
        double f = 0;
        EXPECT_EQ(api_->ValueIntData(&v, &i), c.intRead) << c.what;
        // The value read is compared only after a success; what a failed read leaves in the
        // variable is not part of the check.
        if (c.intRead == kUIOk) {
            EXPECT_EQ(i, c.intValue) << c.what;
        }
        EXPECT_EQ(api_->ValueFloatData(&v, &f), c.floatRead) << c.what;
        if (c.floatRead == kUIOk) {
            EXPECT_EQ(f, c.floatValue) << c.what;
        }
        api_->ValueClear(&v);
    }
    EXPECT_EQ(engine_.LiveCounts(), before_);
}

// Covers the ways a page function can end: with a set answer, with undefined, with a thrown error,
// or not found at all. It also checks that each call is recorded with its arguments.
TEST_F(Memory, PageFunctionsRecordAnswerOrThrow) {
    Document("<html><body></body></html>");
    UIValue answer, arg, result;
    for (UIValue* v : {&answer, &arg, &result}) api_->ValueInit(v);
    api_->ValueIntDataSet(&answer, 12, kUIInt);
    engine_.DefineAnswer(window_, "twelve", answer);
    engine_.DefineRecord(window_, "quiet");
    engine_.DefineThrow(window_, "broken", L"it broke");
    api_->ValueStringDataSet(&arg, L"x", 1, kUIStringPlain);

    struct Case {
        const char* name;
        UIResult code;
        const char* result;
    } const cases[] = {
        {"twelve", kUIOk, "12"},
        {"quiet", kUIOk, "undefined"},
        {"broken", kUIScriptError, "error(\"it broke\")"},
        {"missing", kUIScriptError, "error(\"no function missing\")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(api_->CallGlobalFunction(window_, c.name, &arg, 1, &result), c.code) << c.name;
        // A failed call puts an error value into the result as well as returning a code, so the
        // message can be read from there.
        EXPECT_EQ(engine_.RenderValue(result), c.result) << c.name;
        // Cleared before the next call writes to it, since an error result can hold a text payload
        // that would otherwise be counted as alive.
        api_->ValueClear(&result);
    }
    UIElement root = nullptr;
    api_->GetRootElement(window_, &root);
    // A function defined for the window is also found when it is called through an element of its
    // document.
    EXPECT_EQ(api_->CallElementFunction(root, "twelve", nullptr, 0, &result), kUIOk);
    api_->ElementRelease(root);
    // The four calls of the table and the one on the root make 5. The throwing and the missing
    // function count too, so missing has index 3.
    ASSERT_EQ(engine_.CallCount(window_), 5);
    EXPECT_EQ(engine_.CallText(window_, 0), "twelve(\"x\")");
    EXPECT_EQ(engine_.CallText(window_, 3), "missing(\"x\")");
    EXPECT_EQ(engine_.CallText(window_, 4), "twelve()");
    EXPECT_EQ(engine_.CallOnOwnThread(window_, 0), 1);
    for (UIValue* v : {&answer, &arg, &result}) api_->ValueClear(v);
    // The records keep the text argument alive after arg is cleared, so the document has to go
    // before the counts can match.
    engine_.DestroyDocument(window_);
    EXPECT_EQ(engine_.LiveCounts(), before_) << "the recorded arguments go with the document";
}

// A handler as host attaches one: answers "add" with the sum of its two
// integers, and inside the delivery calls a page function and a second
// script call (re-entry).
struct Adder {
    const UIEngineApi* api;
    tb::MemoryEngine* engine;
    // Counts every script call delivered, also those that are not answered; other event kinds are
    // passed over before it.
    int calls = 0;
    // Static because the engine takes a plain function. The tag given at attaching carries the
    // object, which must therefore outlive the attachment.
    static int32_t ORVN_CALL Proc(void* tag, UIElement element, uint32_t kind, void* params) {
        auto* self = static_cast<Adder*>(tag);
        if (kind != kUIEventScriptCall) return 0;
        auto* call = static_cast<UIScriptCall*>(params);
        ++self->calls;
        if (std::string(call->name) == "add" && call->argc == 2) {
            int32_t a = 0, b = 0;
            self->api->ValueIntData(&call->argv[0], &a);
            self->api->ValueIntData(&call->argv[1], &b);
            UIValue r;
            self->api->ValueInit(&r);
            // One page call for each answered delivery, which is what the test counts to see that
            // calling the page from inside a handler works.
            self->api->CallElementFunction(element, "seen", nullptr, 0, &r);
            self->api->ValueClear(&r);
            // Ends the re-entry: the nested call passes 0 as its first integer, so a is not above
            // 0 there and no third delivery follows.
            if (a > 0) {  // once more, from inside the delivery
                UIValue args[2], inner;
                for (UIValue* v : {&args[0], &args[1], &inner}) self->api->ValueInit(v);
                self->api->ValueIntDataSet(&args[0], 0, kUIInt);
                self->api->ValueIntDataSet(&args[1], 1, kUIInt);
                int32_t handled = 0;
                self->engine->InvokeScriptCall(element, "add", args, 2, &inner, &handled);
                for (UIValue* v : {&args[0], &args[1], &inner}) self->api->ValueClear(v);
            }
            // Set after the nested call, whose own result went to inner and was dropped. For 2 and
            // 3 the nested sum is 1, and the outer result must still be 5.
            self->api->ValueIntDataSet(&call->result, a + b, kUIInt);
            // A return of 1 marks the call as handled. The 0 at the end leaves it unhandled, and
            // the caller sees undefined.
            return 1;
        }
        return 0;
    }
};

// The call is made on inner, which has no handler of its own, so it has to climb to the div with
// id lib to be answered.
TEST_F(Memory, ScriptCallsReachAnAncestorsHandlerAndMayReenter) {
    Document("<html><body><div id=lib><p id=inner></p></div></body></html>");
    engine_.DefineRecord(window_, "seen");
    Adder adder{api_, &engine_};
    UIElement lib = Find("#lib"), inner = Find("#inner");
    ASSERT_EQ(api_->AttachEventHandler(lib, &Adder::Proc, &adder), kUIOk);
    EXPECT_EQ(engine_.HandlerCount(lib), 1);
    UIValue args[2], result;
    for (UIValue* v : {&args[0], &args[1], &result}) api_->ValueInit(v);
    api_->ValueIntDataSet(&args[0], 2, kUIInt);
    api_->ValueIntDataSet(&args[1], 3, kUIInt);
    int32_t handled = 0;
    ASSERT_EQ(engine_.InvokeScriptCall(inner, "add", args, 2, &result, &handled), kUIOk);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(engine_.RenderValue(result), "5");
    // The outer call with 2 and 3 and the nested one with 0 and 1. Each calls seen once, which
    // gives the two page calls checked next.
    EXPECT_EQ(adder.calls, 2) << "the nested call was delivered too";
    EXPECT_EQ(engine_.CallCount(window_), 2);
    api_->ValueClear(&result);
    ASSERT_EQ(engine_.InvokeScriptCall(inner, "other", args, 2, &result, &handled), kUIOk);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(engine_.RenderValue(result), "undefined");
    // Detaching names the same function and tag as attaching. It comes before the end of the test
    // because adder is a local variable the engine would still point to.
    ASSERT_EQ(api_->DetachEventHandler(lib, &Adder::Proc, &adder), kUIOk);
    EXPECT_EQ(engine_.HandlerCount(lib), 0);
    for (UIValue* v : {&args[0], &args[1], &result}) api_->ValueClear(v);
    api_->ElementRelease(lib);
    api_->ElementRelease(inner);
}

// A script call from another thread must not reach the handler at all, while an element call from
// there is answered but noted as a violation.
TEST_F(Memory, ScriptCallsOffTheWindowsThreadAreRefusedAndCounted) {
    Document("<html><body id=b></body></html>");
    Adder adder{api_, &engine_};
    UIElement body = Find("#b");
    api_->AttachEventHandler(body, &Adder::Proc, &adder);
    // Taken as a base, so the test counts only what the other thread adds.
    const int32_t violations = engine_.ThreadViolations();
    UIResult code = kUIOk;
    ts::OnThread([&] {
        UIValue result;
        api_->ValueInit(&result);
        // Starts at 1 so that the 0 checked below shows that the refused call wrote it.
        int32_t handled = 1;
        code = engine_.InvokeScriptCall(body, "add", nullptr, 0, &result, &handled);
        EXPECT_EQ(handled, 0);
        api_->ValueClear(&result);
        uint32_t n = 0;
        api_->GetChildCount(body, &n);  // counted, though it still answers
    });
    EXPECT_EQ(code, kUIFailed);
    EXPECT_EQ(adder.calls, 0);
    // The two are the refused script call and GetChildCount. ValueInit and ValueClear run on the
    // same thread and add nothing, so values are not tied to the window's thread.
    EXPECT_EQ(engine_.ThreadViolations(), violations + 2);
    api_->DetachEventHandler(body, &Adder::Proc, &adder);
    api_->ElementRelease(body);
}

// The lock watch counts a page call and an element operation for every form
// in which this process holds the store lock, and none for another
// process's holds, told apart by the block's holder table.
TEST_F(Memory, TheLockWatchCountsCallsMadeWhileThisProcessHoldsTheStoreLock) {
    Document("<html><body id=b></body></html>");
    engine_.DefineRecord(window_, "f");
    UIElement body = Find("#b");
    auto block = std::make_unique<EngineSharedBlock>();
    // The low 32 bits hold the process id and the high ones a further number. The shift binds
    // tighter than the or, so no brackets are needed.
    const int64_t self = int64_t(0x12340001) << 32 | GetCurrentProcessId();
    // An id that differs from this process's own is all the test needs; no such process has to
    // exist.
    const int64_t other = int64_t(0x56780001) << 32 | (GetCurrentProcessId() + 4);
    using storelock::Step;
    using storelock::WriterWord;
    // The lock word says which table field holds the lock and the table says whose field that is.
    // Field 1 is holders[0], and index 0 in Step or WriterWord means a hold without an entry. Such
    // a hold counts as ours only when this process has no entry in the table: with self listed,
    // Step(0) gives no count, with only the other listed it does.
    struct Case {
        const char* what;
        int64_t holders[2];  // the table: field 1, field 2
        int32_t word;
        bool counted;
    } const cases[] = {
        {"free", {self, other}, 0, false},
        {"our writer", {self, other}, WriterWord(1), true},
        {"another's writer", {self, other}, WriterWord(2), false},
        {"a writer without an entry, ours has one", {self, other}, WriterWord(0), false},
        {"our reader", {self, other}, Step(1), true},
        {"our reader beside another's", {self, other}, Step(1) + 3 * Step(2), true},
        {"another's readers", {self, other}, 3 * Step(2), false},
        {"readers without an entry, ours has one", {self, other}, Step(0), false},
        {"our reader in field 2", {other, self}, Step(2), true},
        {"no entry: a writer without one", {other, 0}, WriterWord(0), true},
        {"no entry: a reader without one", {other, 0}, Step(0), true},
        {"no entry: another's reader", {other, 0}, Step(1), false},
    };
    for (const Case& c : cases) {
        block->lockHolders[0].process = c.holders[0];
        block->lockHolders[1].process = c.holders[1];
        block->storeLock = c.word;
        // Called anew for each case, which also starts the count again: the expected value is 2 or
        // 0 every time, not a running total.
        engine_.WatchLockWord(&block->storeLock);
        UIValue r;
        api_->ValueInit(&r);
        api_->CallGlobalFunction(window_, "f", nullptr, 0, &r);
        api_->ValueClear(&r);
        uint32_t n = 0;
        api_->GetChildCount(body, &n);
        // The two are the page call and GetChildCount; the value calls around them are not
        // counted.
        EXPECT_EQ(engine_.WatchedCalls(), c.counted ? 2 : 0) << c.what;
    }
    // The watch points into the block, which is freed when the test ends, while the engine lives
    // on in the fixture. The watch therefore has to stop first.
    engine_.WatchLockWord(nullptr);
    api_->ElementRelease(body);
}

// With the store's own lock functions: a reader hold of this process is
// caught as well as the writer's, and nothing once it is released.
TEST_F(Memory, TheLockWatchCatchesARealReaderHold) {
    Document("<html><body id=b></body></html>");
    engine_.DefineRecord(window_, "f");
    auto block = std::make_unique<EngineSharedBlock>();
    engine_.WatchLockWord(&block->storeLock);
    // Makes exactly one watched call, so the total below goes up by one for each use under a hold.
    auto call = [&] {
        UIValue r;
        api_->ValueInit(&r);
        api_->CallGlobalFunction(window_, "f", nullptr, 0, &r);
        api_->ValueClear(&r);
    };
    storelock::LockShared(block.get());
    call();
    EXPECT_EQ(engine_.WatchedCalls(), 1) << "under a reader hold";
    storelock::UnlockShared(block.get());
    call();
    // The count is a running total here, as the watch is set only once: still 1 after the unlocked
    // call, then 2 after the one under the writer's hold.
    EXPECT_EQ(engine_.WatchedCalls(), 1) << "released";
    storelock::LockExclusive(block.get());
    call();
    storelock::UnlockExclusive(block.get());
    // Read after the unlock, so the count must have been made at the time of the call and not
    // worked out from the lock word now.
    EXPECT_EQ(engine_.WatchedCalls(), 2) << "under the writer's hold";
    engine_.WatchLockWord(nullptr);
}

// An image has holders like an element: the creator's hold is given up while a value still wraps
// it, and clearing that value frees it.
TEST_F(Memory, ImagesLiveWhileAValueOrAHolderKeepsThem) {
    // Two pixels in one row, four bytes each, so 8 bytes in all, the size of the buffer they are
    // read back into.
    const uint8_t pixels[2 * 1 * 4] = {1, 2, 3, 255, 4, 5, 6, 255};
    UIImage image = nullptr;
    ASSERT_EQ(api_->ImageCreateFromPixels(&image, 2, 1, 0, pixels), kUIOk);
    UIValue v;
    api_->ValueInit(&v);
    ASSERT_EQ(api_->ValueWrapImage(&v, image), kUIOk);
    api_->ImageRelease(image);
    EXPECT_EQ(engine_.LiveCounts().images - before_.images, 1) << "the value holds it";
    EXPECT_EQ(engine_.RenderValue(v), "image(2x1)");
    uint32_t w = 0, h = 0;
    // Starts at 1 because the image is made with 0 for this setting; the check would prove nothing
    // if the variable were 0 already.
    int32_t alpha = 1;
    uint8_t read[8] = {};
    ASSERT_EQ(engine_.ImageInfo(&v, &w, &h, &alpha, read, sizeof read), 0);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(memcmp(read, pixels, sizeof pixels), 0);
    api_->ValueClear(&v);
    EXPECT_EQ(engine_.LiveCounts(), before_);
    // A width of zero is refused even though the pixel pointer is good.
    EXPECT_EQ(api_->ImageCreateFromPixels(&image, 0, 1, 0, pixels), kUIInvalidArgument);
}

// A page served from a table, as host's resource entries serve it.
struct Files {
    std::map<std::wstring, std::string> files;
    int freed = 0;
    // Returns a fresh copy that the caller gives back through Free, or null for a name not in the
    // table, in which case size is not written. The copy is one byte longer than the size
    // reported.
    static void* ORVN_CALL Get(void* ui, uint32_t* size, const wchar_t* name) {
        auto* self = static_cast<Files*>(ui);
        auto it = self->files.find(name);
        if (it == self->files.end()) return nullptr;
        *size = static_cast<uint32_t>(it->second.size());
        char* copy = new char[it->second.size() + 1];
        memcpy(copy, it->second.data(), it->second.size());
        return copy;
    }
    // Free gets only the buffer and no object, so the counter is reached through this pointer. It
    // must be set before a load, or the first Free would use a null pointer.
    static Files* current;
    static void ORVN_CALL Free(void* buffer) {
        ++current->freed;
        // Matches the new char[] in Get; the buffer must be freed as the type it was made with.
        delete[] static_cast<char*>(buffer);
    }
};
Files* Files::current = nullptr;

// Loads a page into a frame through the two callbacks and checks the report, the buffers given
// back and the elements that result.
TEST_F(Memory, AFrameLoadsItsPageAndEveryFileThePageNames) {
    Document("<html><body><frame id=fr src='page.html#x'></frame></body></html>");
    Files files;
    Files::current = &files;
    // The table has the name without the #x of the frame's src, so the load finds the page only if
    // that ending is cut off. The script in the body holds a <p> inside a string, which is text
    // and not an element.
    files.files[L"page.html"] =
        "<!DOCTYPE html><html><head><link rel=stylesheet href=\"a.css\"><script src='b.js'></script></head>"
        "<body><p id=hello>Hi &amp; bye</p><script>var x = '<p>';</script></body></html>";
    files.files[L"a.css"] = "p{}";
    UIElement frame = Find("#fr");
    char report[256] = {};
    EXPECT_EQ(engine_.LoadFrame(frame, &Files::Get, &Files::Free, &files, report, sizeof report), -1);
    // The report lists the page first and then the files in the order the page names them, each
    // with its size: 3 for p{}, and a dash for b.js, which the table does not have.
    EXPECT_EQ(report, "page.html:" + std::to_string(files.files[L"page.html"].size()) + ";a.css:3;b.js:-;");
    // One for the page and one for a.css. Nothing was handed out for b.js, so there is nothing to
    // give back.
    EXPECT_EQ(files.freed, 2);
    UIElement first = nullptr;
    ASSERT_EQ(api_->GetNthChild(frame, 0, &first), kUIOk);
    // The page's html element is the frame's first child, so the doctype before it makes no child
    // of its own.
    EXPECT_EQ(engine_.RenderElement(first).substr(0, 6), "<html>");
    api_->ElementRelease(first);
    // Searched from the outer document, which shows that a loaded page's elements can be found
    // through the frame.
    UIElement hello = Find("#hello");
    wchar_t text[32] = {};
    uint32_t n = 0;
    ASSERT_EQ(api_->GetElementText(hello, text, 32, &n), kUIOk);
    EXPECT_STREQ(text, L"Hi & bye");
    api_->ElementRelease(hello);
    api_->ElementRelease(frame);
}

}  // namespace

namespace {

// The element-state entry: clear, then set; a redraw is counted.
TEST_F(Memory, ElementStatesAreClearedThenSet) {
    Document("<html><body><div id=a></div></body></html>");
    UIElement a = Find("#a");
    ASSERT_NE(a, nullptr);
    // The steps build on each other, each starting from the state the one before left. Step 2
    // clears expanded and sets collapsed, while current stays from step 1. Step 4 clears every bit
    // and sets none, which gives 0.
    struct Case {
        uint32_t set, clear;
        int32_t redraw;
        // The redraw number is a running total: steps 2 and 3 ask for one each, so it goes 0, 1, 2
        // and stays at 2 for the last step.
        int32_t state, redraws;
    } const cases[] = {
        {kUIStateExpanded | kUIStateCurrent, 0, 0, kUIStateExpanded | kUIStateCurrent, 0},
        {kUIStateCollapsed, kUIStateExpanded, 1, kUIStateCollapsed | kUIStateCurrent, 1},
        {kUIStateCurrent, kUIStateCurrent, 1, kUIStateCollapsed | kUIStateCurrent, 2},  // cleared, then set
        {0, 0xFFFFFFFFu, 0, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(api_->ElementSetState(a, c.set, c.clear, c.redraw), kUIOk);
        // Starts at -1, a number no case expects, so a call that does not write it fails the
        // check.
        int32_t redraws = -1;
        EXPECT_EQ(engine_.ElementState(a, &redraws), c.state) << c.set << "/" << c.clear;
        EXPECT_EQ(redraws, c.redraws);
    }
    EXPECT_EQ(api_->ElementSetState(nullptr, 1, 0, 0), kUIInvalidArgument);
    api_->ElementRelease(a);
}

}  // namespace
