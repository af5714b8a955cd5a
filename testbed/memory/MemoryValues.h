// What both stand-in engines share: the value records behind the opaque
// UIValue, counted payloads and images, one recursive lock and the counters
// (each engine links its own copy, so each has its own).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "UIEngineApi.h"

namespace mem {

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
    // Page functions run and element operations made while this process
    // held the watched store lock, as a reader or as the writer: a page
    // that called back into a call that takes the lock would spin for ever.
    const volatile int32_t* watchedWord = nullptr;
    int watchedCalls = 0;
    int selects = 0;  // SelectElements calls, each a walk of a subtree
};
Counters& Count();
// Counts a watched call when this process holds the watched store lock
// (lock held).
void CheckLockWatch();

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
// `text` into a caller's buffer, cut to fit with its terminator; the
// length it needs (without the terminator).
int32_t CopyText(const std::string& text, char* buffer, uint32_t capacity);

// The value and image entries of the API table.
void FillValueEntries(UIEngineApi& api);

}  // namespace mem
