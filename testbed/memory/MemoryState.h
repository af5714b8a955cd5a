// The stand-in UI engine's state: elements, documents (one per window),
// value payloads and images, all under one recursive lock. Script-call
// deliveries run with the lock released, so handlers may call back in and
// other threads are never held up by a handler.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "UIEngineApi.h"

namespace mem {

struct Document;

struct Handler {
    UIEventProc proc;
    void* tag;
};

struct Element {
    int refs = 0;               // holds by callers; a parent's hold is implied
    Element* parent = nullptr;
    std::vector<Element*> children;
    std::string tag;
    std::vector<std::pair<std::string, std::wstring>> attributes;
    std::wstring text;
    std::vector<Handler> handlers;
    Document* document = nullptr;  // set on a document's root only
};

// What a page function defined by a test does when it is called.
enum FunctionMode : int32_t { kRecord = 0, kAnswer = 1, kThrow = 2 };

struct Function {
    FunctionMode mode = kRecord;
    UIValue answer = {};
    std::wstring error;
};

struct Call {
    std::string name;
    std::vector<UIValue> args;  // copies, cleared with the log
    bool viaElement = false;
    bool onOwnThread = true;
};

struct Document {
    HWND window = nullptr;
    Element* root = nullptr;
    std::map<std::string, Function> functions;
    std::vector<Call> calls;
};

// Value payloads: strings and arrays are counted and shared by copies.
struct Payload {
    int refs = 1;
    std::wstring text;
    std::vector<UIValue> items;
};

struct Image {
    int refs = 1;
    uint32_t width = 0, height = 0;
    bool alpha = false;
    std::vector<uint8_t> pixels;
};

// The record layout behind the opaque UIValue.
struct ValueRecord {
    uint32_t type;
    uint32_t units;
    union {
        int64_t i;
        double f;
        Payload* p;
        Image* image;
    };
};
static_assert(sizeof(ValueRecord) == sizeof(UIValue), "a value record fills UIValue");

// ---- the lock
void Lock();
void Unlock();
struct Guard {
    Guard() { Lock(); }
    ~Guard() { Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// ---- counters
struct Counters {
    int elements = 0;
    int payloads = 0;
    int images = 0;
    int threadViolations = 0;
    // Page functions run while the watched word had one of the watched bits
    // set (bit 0: a store lock held by a writer; every bit: any hold): a page
    // that called back would spin for ever.
    const volatile int32_t* watchedWord = nullptr;
    int32_t watchedBits = 1;
    int watchedCalls = 0;
};
Counters& Count();

// ---- elements (lock held)
Element* NewElement(const std::string& tag);
void Hold(Element* e);
void Release(Element* e);      // frees it when nothing holds it
void Detach(Element* e);       // from its parent; may free it
void Insert(Element* e, Element* parent, uint32_t index);
bool Alive(const Element* e);  // a live element of this engine
Document* DocumentOf(const Element* e);
// Counts a violation when `e` belongs to a window of another thread.
bool CheckThread(const Element* e);
bool CheckWindowThread(HWND window);
const std::wstring* FindAttribute(const Element* e, const std::string& name);
void SetAttribute(Element* e, const std::string& name, const wchar_t* value);

// ---- documents (lock held)
Document* FindDocument(HWND window);
std::map<HWND, Document*>& Documents();

// ---- values (lock held or not: they take the lock themselves)
ValueRecord& Rec(UIValue* v);
const ValueRecord& Rec(const UIValue* v);
void ValueInit(UIValue* v);
void ValueClear(UIValue* v);
void ValueCopy(UIValue* target, const UIValue* source);
void ValueSetString(UIValue* v, const wchar_t* chars, uint32_t length, uint32_t units);
void ImageHold(Image* image);
void ImageRelease(Image* image);
// A readable form for tests: 5, 1.5, "text", error("..."), #symbol, [a,b], image(WxH).
std::string Render(const UIValue* v);

// ---- text
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// ---- markup and selectors
// Parses a small HTML subset into a new element tree (held once); null on
// markup it cannot read. `references` gets the files a page loads (link
// href, script src, img src) when it is not null.
Element* ParseMarkup(const std::string& markup, std::vector<std::string>* references);
// Matches below `root` in document order; false for a selector outside the
// subset (tags, #id, .class, [a], [a=v], descendant and ">" combinators).
bool Select(Element* root, const std::string& selector, std::vector<Element*>& out);
std::string RenderElement(const Element* e);

}  // namespace mem
