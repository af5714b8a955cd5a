// The native side's only way into the library page: the library's root
// element in the caller's page window, elements below it by selector, their
// texts, new elements, and the page's script functions by name. A function
// that throws is recorded in the event log and flagged for the caller.
#pragma once

#include <windows.h>

#include "UIEngineApi.h"

namespace uiscript {
constexpr int kLogSource = 0;
constexpr int kEventScriptError = 337;  // with the error text
constexpr int kEventError = 4;
constexpr int kSelectorChars = 12;
constexpr int kErrorChars = 260;
}  // namespace uiscript

// Calls `name` through `element` with `argc` values. `error` gets the text of
// the error string a failed call leaves (ANSI, cut to 259 bytes), or is
// emptied. The result is the caller's to clear; it holds the error string
// after a failure.
UIValue CallElementFunction(UIElement element, char (&error)[uiscript::kErrorChars], const char* name,
                            uint32_t argc, const UIValue* argv);

class cUIScript {
public:
    // `selector` is bounded to 11 characters.
    cUIScript(const char* selector, HWND pageWindow);

    // The library's root element (held; released by the caller), or null.
    UIElement GetRootElement() const;
    // The first element below the root that matches, held, or null.
    UIElement Find(const char* selector) const;
    // The first match's text; nothing when nothing matches or text is null.
    void SetElementText(const char* selector, const wchar_t* text) const;
    // `element` becomes the last child of the first match; the reference
    // is released in every case.
    void AppendElement(const char* selector, UIElement element) const;

    // Page functions with 0, 1, 2, 3, 4 or 6 arguments. The arguments are
    // cleared here; the result is the caller's to clear.
    UIValue Call0(const char* name);
    UIValue Call1(const char* name, UIValue a);
    UIValue Call2(const char* name, UIValue a, UIValue b);
    UIValue Call3(const char* name, UIValue a, UIValue b, UIValue c);
    UIValue Call4(const char* name, UIValue a, UIValue b, UIValue c, UIValue d);
    UIValue Call6(const char* name, UIValue a, UIValue b, UIValue c, UIValue d, UIValue e, UIValue f);

    const char* selector() const { return selector_; }
    HWND pageWindow() const { return pageWindow_; }
    const char* errorText() const { return errorText_; }

private:
    UIValue CallN(const char* name, UIValue* argv, uint32_t argc);

    char selector_[uiscript::kSelectorChars] = {};
    HWND pageWindow_ = nullptr;
    char errorText_[uiscript::kErrorChars] = {};
};
