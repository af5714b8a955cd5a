// The stand-in engine's API table, handed out by the export "JIHuYBjSY".
#include <cstring>

#include "MemoryState.h"

namespace mem {
namespace {

// A handle is the Element's address itself. Alive looks that address up without dereferencing it,
// so each entry point tests a handle before touching any field behind it.
#define ELEMENT(h) reinterpret_cast<Element*>(h)
#define HANDLE_OF(e) reinterpret_cast<UIElement>(e)

// The out pointer is cleared before the lookup, so a window without a document leaves null behind.
// On success the root carries an extra reference, which the caller gives back through
// ElementRelease.
UIResult ORVN_CALL GetRootElement(HWND window, UIElement* root) {
    if (!root) return kUIInvalidArgument;
    *root = nullptr;
    Guard g;
    Document* d = FindDocument(window);
    if (!d || !d->root) return kUINotFound;
    // The result is ignored on purpose of counting: a call from the wrong thread raises
    // threadViolations and then goes on as usual.
    CheckWindowThread(window);
    Hold(d->root);
    *root = HANDLE_OF(d->root);
    return kUIOk;
}

UIResult ORVN_CALL ElementHold(UIElement h) {
    Guard g;
    CheckLockWatch();
    if (!Alive(ELEMENT(h))) return kUIInvalidArgument;
    Hold(ELEMENT(h));
    return kUIOk;
}

UIResult ORVN_CALL ElementRelease(UIElement h) {
    Guard g;
    CheckLockWatch();
    if (!Alive(ELEMENT(h)) || ELEMENT(h)->refs <= 0) return kUIInvalidArgument;
    Release(ELEMENT(h));
    return kUIOk;
}

UIResult ORVN_CALL SelectElements(UIElement root, const char* selector, UIElement* found, uint32_t capacity,
                                  uint32_t* count) {
    if (count) *count = 0;
    if (!selector || (capacity && !found)) return kUIInvalidArgument;
    Guard g;
    Element* r = ELEMENT(root);
    if (!Alive(r)) return kUIInvalidArgument;
    CheckThread(r);
    ++Count().selects;
    std::vector<Element*> matches;
    if (!Select(r, selector, matches)) return kUIInvalidArgument;
    uint32_t n = 0;
    for (Element* e : matches) {
        if (n == capacity) break;
        Hold(e);
        found[n++] = HANDLE_OF(e);
    }
    if (count) *count = n;
    return kUIOk;
}

UIResult ORVN_CALL GetChildCount(UIElement h, uint32_t* count) {
    Guard g;
    if (!Alive(ELEMENT(h)) || !count) return kUIInvalidArgument;
    CheckThread(ELEMENT(h));
    *count = static_cast<uint32_t>(ELEMENT(h)->children.size());
    return kUIOk;
}

UIResult ORVN_CALL GetNthChild(UIElement h, uint32_t index, UIElement* child) {
    if (!child) return kUIInvalidArgument;
    *child = nullptr;
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e)) return kUIInvalidArgument;
    CheckThread(e);
    // An index past the last child gives kUINotFound with the out pointer already null, so a
    // caller can also walk children until that result.
    if (index >= e->children.size()) return kUINotFound;
    Hold(e->children[index]);
    *child = HANDLE_OF(e->children[index]);
    return kUIOk;
}

UIResult ORVN_CALL GetParent(UIElement h, UIElement* parent) {
    if (!parent) return kUIInvalidArgument;
    *parent = nullptr;
    Guard g;
    CheckLockWatch();
    Element* e = ELEMENT(h);
    if (!Alive(e)) return kUIInvalidArgument;
    if (!e->parent) return kUINotFound;
    Hold(e->parent);
    *parent = HANDLE_OF(e->parent);
    return kUIOk;
}

// Reports the length without the terminator even when the copy fails, so a first call with a null
// buffer tells the size needed. The buffer must hold one unit more than that: "abc" has length 3,
// fails with capacity 3 and copies 4 units with capacity 4.
UIResult CopyOut(const std::wstring& text, wchar_t* buffer, uint32_t capacity, uint32_t* length) {
    if (length) *length = static_cast<uint32_t>(text.size());
    if (!buffer || capacity <= text.size()) return kUIBufferTooSmall;
    memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return kUIOk;
}

UIResult ORVN_CALL GetElementText(UIElement h, wchar_t* buffer, uint32_t capacity, uint32_t* length) {
    Guard g;
    if (!Alive(ELEMENT(h))) return kUIInvalidArgument;
    CheckThread(ELEMENT(h));
    return CopyOut(ELEMENT(h)->text, buffer, capacity, length);
}

UIResult ORVN_CALL SetElementText(UIElement h, const wchar_t* text, uint32_t length) {
    Guard g;
    // Null text is accepted with length 0, which empties the element. The length governs the copy,
    // so the text needs no terminator. Children stay as they are, since text is stored apart from
    // them.
    if (!Alive(ELEMENT(h)) || (!text && length)) return kUIInvalidArgument;
    CheckThread(ELEMENT(h));
    ELEMENT(h)->text.assign(text ? text : L"", length);
    return kUIOk;
}

UIResult ORVN_CALL GetAttribute(UIElement h, const char* name, wchar_t* buffer, uint32_t capacity,
                                uint32_t* length) {
    Guard g;
    if (!Alive(ELEMENT(h)) || !name) return kUIInvalidArgument;
    CheckThread(ELEMENT(h));
    const std::wstring* v = FindAttribute(ELEMENT(h), name);
    if (!v) return kUINotFound;
    return CopyOut(*v, buffer, capacity, length);
}

UIResult ORVN_CALL SetAttributeEntry(UIElement h, const char* name, const wchar_t* value) {
    Guard g;
    if (!Alive(ELEMENT(h)) || !name || !*name) return kUIInvalidArgument;
    CheckThread(ELEMENT(h));
    // A null value removes the attribute. The name is matched exactly as given, while parsed
    // attributes and selectors use lower case, so callers should pass lower-case names.
    SetAttribute(ELEMENT(h), name, value);
    return kUIOk;
}

UIResult ORVN_CALL CreateElement(const char* tag, const wchar_t* text, UIElement* element) {
    if (!tag || !*tag || !element) return kUIInvalidArgument;
    Guard g;
    CheckLockWatch();
    Element* e = NewElement(tag);
    if (text) e->text = text;
    Hold(e);
    *element = HANDLE_OF(e);
    return kUIOk;
}

UIResult ORVN_CALL InsertElement(UIElement h, UIElement parent, uint32_t index) {
    Guard g;
    Element* e = ELEMENT(h);
    Element* p = ELEMENT(parent);
    // An element with a document pointer is the top of that document's tree and can't be moved
    // under another parent.
    if (!Alive(e) || !Alive(p) || e->document) return kUIInvalidArgument;
    // Walks from the new parent to the top, starting with the parent itself. A cycle would make
    // the upward walk in DocumentOf endless.
    for (Element* a = p; a; a = a->parent)
        if (a == e) return kUIInvalidArgument;  // into itself
    // The check uses the parent because the element being inserted may not belong to a document
    // yet.
    CheckThread(p);
    Insert(e, p, index);
    return kUIOk;
}

UIResult ORVN_CALL DetachElement(UIElement h) {
    Guard g;
    if (!Alive(ELEMENT(h))) return kUIInvalidArgument;
    CheckThread(ELEMENT(h));
    // Detaching drops the parent's hold, so an element without references is freed here. One that
    // has no parent is left alone and the call still succeeds.
    Detach(ELEMENT(h));
    return kUIOk;
}

UIResult ORVN_CALL AttachEventHandler(UIElement h, UIEventProc proc, void* tag) {
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e) || !proc) return kUIInvalidArgument;
    CheckThread(e);
    e->handlers.push_back({proc, tag});
    // The attach event runs synchronously, before this call returns. The entry is stored first, so
    // a handler that detaches itself from inside the event finds its own entry.
    proc(tag, h, kUIEventAttached, nullptr);
    return kUIOk;
}

UIResult ORVN_CALL DetachEventHandler(UIElement h, UIEventProc proc, void* tag) {
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e)) return kUIInvalidArgument;
    CheckThread(e);
    // Both proc and tag must match, and just the first such entry goes. A pair attached twice
    // therefore needs two detach calls.
    for (auto it = e->handlers.begin(); it != e->handlers.end(); ++it)
        if (it->proc == proc && it->tag == tag) {
            // Erased before the callback, so the handler no longer sees itself in the list. The
            // loop must end here, because the iterator is invalid after the erase and the callback
            // may change the list again.
            e->handlers.erase(it);
            proc(tag, h, kUIEventDetached, nullptr);
            return kUIOk;
        }
    return kUINotFound;
}

// A page function as a test defined it; every call is recorded.
UIResult RunFunction(Document* d, const char* name, const UIValue* argv, uint32_t argc, UIValue* result,
                     bool viaElement) {
    Call call;
    call.name = name;
    call.viaElement = viaElement;
    call.onOwnThread = GetWindowThreadProcessId(d->window, nullptr) == GetCurrentThreadId();
    for (uint32_t i = 0; i < argc; ++i) {
        UIValue copy;
        ValueInit(&copy);
        ValueCopy(&copy, &argv[i]);
        call.args.push_back(copy);
    }
    d->calls.push_back(std::move(call));
    auto it = d->functions.find(name);
    if (it == d->functions.end()) {
        const std::wstring error = L"no function " + Widen(name);
        ValueSetString(result, error.c_str(), static_cast<uint32_t>(error.size()), kUIStringError);
        return kUIScriptError;
    }
    const Function& f = it->second;
    if (f.mode == kThrow) {
        ValueSetString(result, f.error.c_str(), static_cast<uint32_t>(f.error.size()), kUIStringError);
        return kUIScriptError;
    }
    if (f.mode == kAnswer) ValueCopy(result, &f.answer);
    else ValueClear(result);
    return kUIOk;
}

UIResult ORVN_CALL CallGlobalFunction(HWND window, const char* name, const UIValue* argv, uint32_t argc,
                                      UIValue* result) {
    if (!name || !result || (argc && !argv)) return kUIInvalidArgument;
    Guard g;
    Document* d = FindDocument(window);
    if (!d) return kUINotFound;
    CheckWindowThread(window);
    return RunFunction(d, name, argv, argc, result, false);
}

UIResult ORVN_CALL CallElementFunction(UIElement h, const char* name, const UIValue* argv, uint32_t argc,
                                       UIValue* result) {
    if (!name || !result || (argc && !argv)) return kUIInvalidArgument;
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e)) return kUIInvalidArgument;
    // An element outside a document has no page functions to call, and nothing is recorded for it.
    Document* d = DocumentOf(e);
    if (!d) return kUINotFound;
    CheckThread(e);
    return RunFunction(d, name, argv, argc, result, true);
}

UIResult ORVN_CALL ElementSetState(UIElement h, uint32_t set, uint32_t clear, int32_t redraw) {
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e)) return kUIInvalidArgument;
    CheckThread(e);
    e->state = (e->state & ~clear) | set;
    if (redraw) ++e->redraws;
    return kUIOk;
}

UIEngineApi MakeApi() {
    UIEngineApi api = {};
    api.size = sizeof(UIEngineApi);
    api.GetRootElement = &GetRootElement;
    api.ElementHold = &ElementHold;
    api.ElementRelease = &ElementRelease;
    api.SelectElements = &SelectElements;
    api.GetChildCount = &GetChildCount;
    api.GetNthChild = &GetNthChild;
    api.GetParent = &GetParent;
    api.GetElementText = &GetElementText;
    api.SetElementText = &SetElementText;
    api.GetAttribute = &GetAttribute;
    api.SetAttribute = &SetAttributeEntry;
    api.CreateElement = &CreateElement;
    api.InsertElement = &InsertElement;
    api.DetachElement = &DetachElement;
    api.AttachEventHandler = &AttachEventHandler;
    api.DetachEventHandler = &DetachEventHandler;
    api.CallGlobalFunction = &CallGlobalFunction;
    api.CallElementFunction = &CallElementFunction;
    api.ElementSetState = &ElementSetState;
    FillValueEntries(api);
    return api;
}

const UIEngineApi kApi = MakeApi();

}  // namespace
}  // namespace mem

// Returns a constant table with static lifetime, which the caller must not free.
ORVN_EXTERN_C const UIEngineApi* ORVN_CALL MemoryEngineApi() { return &mem::kApi; }
