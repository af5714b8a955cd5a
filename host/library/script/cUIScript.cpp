/*
 * Finds elements of the library page and runs its script functions for the native side. The root
 * is looked up again for each operation, from the window's root through the selector's first match
 * to that match's first child, so no element is kept between calls. The numbered Call methods pack
 * their arguments into an array and end in CallN, which runs the function, records an error and
 * clears the arguments. The error text is shared by all calls on the object and describes only the
 * latest one.
 */
#include "cUIScript.h"

#include <cstring>
#include <string>

#include "EventRecorder.h"
#include "UIEngineBinding.h"
#include "UIValues.h"

namespace {

UIElement FirstMatch(UIElement root, const char* selector) {
    if (!root || !selector) return nullptr;
    UIElement found = nullptr;
    uint32_t count = 0;
    if (GetUIEngineApi()->SelectElements(root, selector, &found, 1, &count) != kUIOk || count == 0) return nullptr;
    return found;
}

void Release(UIElement e) {
    if (e) GetUIEngineApi()->ElementRelease(e);
}

}  // namespace

UIValue CallElementFunction(UIElement element, char (&error)[uiscript::kErrorChars], const char* name,
                            uint32_t argc, const UIValue* argv) {
    error[0] = '\0';
    UIValue result = uivalue::Empty();
    if (!element || !name) return result;
    if (GetUIEngineApi()->CallElementFunction(element, name, argv, argc, &result) == kUIOk) return result;
    // A call can fail without leaving an error string; `error` then stays empty and CallN logs
    // nothing.
    if (!uivalue::IsErrorString(result)) return result;
    const std::wstring text = uivalue::ReadText(result);
    std::string narrow;
    if (!text.empty()) {
        const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
        narrow.resize(n > 0 ? n : 0);
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], n, nullptr,
                                nullptr);
    }
    // One byte is kept for the terminator: a 300-byte message is cut to 259 bytes, with the zero
    // at index 259.
    const size_t keep = narrow.size() < uiscript::kErrorChars - 1 ? narrow.size() : uiscript::kErrorChars - 1;
    memcpy(error, narrow.data(), keep);
    error[keep] = '\0';
    return result;
}

cUIScript::cUIScript(const char* selector, HWND pageWindow) : pageWindow_(pageWindow) {
    // Copies at most 11 characters; the array starts zeroed, so its last byte ends the string even
    // when the selector is cut.
    if (selector) strncpy(selector_, selector, uiscript::kSelectorChars - 1);
}

UIElement cUIScript::GetRootElement() const {
    UIElement windowRoot = nullptr;
    if (GetUIEngineApi()->GetRootElement(pageWindow_, &windowRoot) != kUIOk) return nullptr;
    UIElement holder = FirstMatch(windowRoot, selector_);
    Release(windowRoot);
    if (!holder) return nullptr;
    UIElement root = nullptr;
    if (GetUIEngineApi()->GetNthChild(holder, 0, &root) != kUIOk) root = nullptr;
    Release(holder);
    return root;
}

UIElement cUIScript::Find(const char* selector) const {
    UIElement root = GetRootElement();
    // FirstMatch accepts a null root, so a page without the library gives null here too.
    UIElement target = FirstMatch(root, selector);
    Release(root);
    return target;
}

void cUIScript::SetElementText(const char* selector, const wchar_t* text) const {
    UIElement target = Find(selector);
    if (target && text) GetUIEngineApi()->SetElementText(target, text, static_cast<uint32_t>(wcslen(text)));
    Release(target);
}

void cUIScript::AppendElement(const char* selector, UIElement element) const {
    UIElement target = Find(selector);
    if (target && element) GetUIEngineApi()->InsertElement(element, target, kUIAppend);
    Release(target);
    Release(element);
}

UIValue cUIScript::CallN(const char* name, UIValue* argv, uint32_t argc) {
    UIElement root = GetRootElement();
    UIValue result = root ? CallElementFunction(root, errorText_, name, argc, argv) : uivalue::Empty();
    // Without a root CallElementFunction never runs to empty the text, and an earlier call's error
    // would be logged again.
    if (!root) errorText_[0] = '\0';
    Release(root);
    if (errorText_[0]) {
        LogEvent(uiscript::kLogSource, uiscript::kEventScriptError, errorText_);
        LogEvent(uiscript::kLogSource, uiscript::kEventError, nullptr);
        if (ActiveEventLog && ActiveEventLog->block) ActiveEventLog->block->scriptErrorSeen = 1;
    }
    // Done even when there was no root, so callers can pass freshly made values and forget them.
    for (uint32_t i = 0; i < argc; ++i) uivalue::Clear(argv[i]);
    return result;
}

UIValue cUIScript::Call0(const char* name) { return CallN(name, nullptr, 0); }

UIValue cUIScript::Call1(const char* name, UIValue a) { return CallN(name, &a, 1); }

UIValue cUIScript::Call2(const char* name, UIValue a, UIValue b) {
    UIValue argv[] = {a, b};
    return CallN(name, argv, 2);
}

UIValue cUIScript::Call3(const char* name, UIValue a, UIValue b, UIValue c) {
    UIValue argv[] = {a, b, c};
    return CallN(name, argv, 3);
}

UIValue cUIScript::Call4(const char* name, UIValue a, UIValue b, UIValue c, UIValue d) {
    UIValue argv[] = {a, b, c, d};
    return CallN(name, argv, 4);
}

UIValue cUIScript::Call6(const char* name, UIValue a, UIValue b, UIValue c, UIValue d, UIValue e, UIValue f) {
    UIValue argv[] = {a, b, c, d, e, f};
    return CallN(name, argv, 6);
}
