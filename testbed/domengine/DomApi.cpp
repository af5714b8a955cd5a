// The DOM stand-in's API table, handed out by the export "JIHuYBjSY":
// element and script operations go to node over the link; values and
// images are the shared stand-in values, kept here.
#include <cstring>
#include <map>

#include "DomEngine.h"

namespace dom {

namespace {

std::map<int64_t, Element*>& Elements() {
    static std::map<int64_t, Element*> elements;
    return elements;
}
std::set<const Element*>& LiveElements() {
    static std::set<const Element*> live;
    return live;
}

void FreeIfUnused(Element* e) {
    if (e->refs > 0 || !e->handlers.empty()) return;
    Elements().erase(e->id);
    LiveElements().erase(e);
    --mem::Count().elements;
    delete e;
}

// The element of an answer (an id, 0 for none), held for the caller.
UIResult HandOut(const Json& id, UIElement* out) {
    const int64_t n = id.is_number_integer() ? id.get<int64_t>() : 0;
    if (n <= 0) return kUINotFound;
    mem::Guard g;
    *out = Hand(ElementOf(n));
    return kUIOk;
}

UIResult CopyOut(const std::wstring& text, wchar_t* buffer, uint32_t capacity, uint32_t* length) {
    if (length) *length = static_cast<uint32_t>(text.size());
    if (!buffer || capacity <= text.size()) return kUIBufferTooSmall;
    memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return kUIOk;
}

int64_t IdOf(UIElement h) {
    mem::Guard g;
    return Alive(E(h)) ? E(h)->id : 0;
}

Json Window(HWND window) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(window)); }

// Element operations: the element must be alive and the caller on the
// link's thread.
#define NEED(h)                                    \
    const int64_t id = IdOf(h);                    \
    if (!id) return kUIInvalidArgument;            \
    if (!OnLinkThread()) return kUIFailed;

UIResult ORVN_CALL GetRootElement(HWND window, UIElement* root) {
    if (!root) return kUIInvalidArgument;
    *root = nullptr;
    if (!OnLinkThread()) return kUIFailed;
    Json r;
    if (!Ask({{"op", "root"}, {"w", Window(window)}}, &r)) return kUINotFound;
    return HandOut(r, root);
}

UIResult ORVN_CALL ElementHold(UIElement h) {
    mem::Guard g;
    if (!Alive(E(h))) return kUIInvalidArgument;
    ++E(h)->refs;
    return kUIOk;
}

UIResult ORVN_CALL ElementRelease(UIElement h) {
    mem::Guard g;
    if (!Alive(E(h)) || E(h)->refs <= 0) return kUIInvalidArgument;
    Release(E(h));
    return kUIOk;
}

UIResult ORVN_CALL SelectElements(UIElement root, const char* selector, UIElement* found, uint32_t capacity,
                                  uint32_t* count) {
    if (count) *count = 0;
    if (!selector || (capacity && !found)) return kUIInvalidArgument;
    NEED(root);
    Json r;
    if (!Ask({{"op", "select"}, {"e", id}, {"sel", selector}, {"max", capacity}}, &r)) return kUIInvalidArgument;
    uint32_t n = 0;
    for (const Json& match : r) {
        if (n == capacity) break;
        if (HandOut(match, &found[n]) == kUIOk) ++n;
    }
    if (count) *count = n;
    return kUIOk;
}

UIResult ORVN_CALL GetChildCount(UIElement h, uint32_t* count) {
    if (!count) return kUIInvalidArgument;
    NEED(h);
    Json r;
    if (!Ask({{"op", "count"}, {"e", id}}, &r)) return kUIInvalidArgument;
    *count = r.get<uint32_t>();
    return kUIOk;
}

UIResult ORVN_CALL GetNthChild(UIElement h, uint32_t index, UIElement* child) {
    if (!child) return kUIInvalidArgument;
    *child = nullptr;
    NEED(h);
    Json r;
    if (!Ask({{"op", "child"}, {"e", id}, {"i", index}}, &r)) return kUIInvalidArgument;
    return HandOut(r, child);
}

UIResult ORVN_CALL GetParent(UIElement h, UIElement* parent) {
    if (!parent) return kUIInvalidArgument;
    *parent = nullptr;
    NEED(h);
    Json r;
    if (!Ask({{"op", "parent"}, {"e", id}}, &r)) return kUIInvalidArgument;
    return HandOut(r, parent);
}

UIResult ORVN_CALL GetElementText(UIElement h, wchar_t* buffer, uint32_t capacity, uint32_t* length) {
    NEED(h);
    Json r;
    if (!Ask({{"op", "text"}, {"e", id}}, &r)) return kUIInvalidArgument;
    return CopyOut(mem::Widen(r.is_string() ? r.get<std::string>() : std::string()), buffer, capacity, length);
}

UIResult ORVN_CALL SetElementText(UIElement h, const wchar_t* text, uint32_t length) {
    if (!text && length) return kUIInvalidArgument;
    NEED(h);
    Json r;
    const std::wstring value(text ? text : L"", length);
    return Ask({{"op", "setText"}, {"e", id}, {"text", mem::Narrow(value)}}, &r) ? kUIOk : kUIInvalidArgument;
}

UIResult ORVN_CALL GetAttribute(UIElement h, const char* name, wchar_t* buffer, uint32_t capacity,
                                uint32_t* length) {
    if (!name) return kUIInvalidArgument;
    NEED(h);
    Json r;
    if (!Ask({{"op", "attr"}, {"e", id}, {"name", name}}, &r)) return kUIInvalidArgument;
    if (!r.is_string()) return kUINotFound;
    return CopyOut(mem::Widen(r.get<std::string>()), buffer, capacity, length);
}

UIResult ORVN_CALL SetAttribute(UIElement h, const char* name, const wchar_t* value) {
    if (!name || !*name) return kUIInvalidArgument;
    NEED(h);
    Json r;
    Json v = value ? Json(mem::Narrow(value)) : Json(nullptr);
    return Ask({{"op", "setAttr"}, {"e", id}, {"name", name}, {"value", v}}, &r) ? kUIOk : kUIInvalidArgument;
}

UIResult ORVN_CALL CreateElement(const char* tag, const wchar_t* text, UIElement* element) {
    if (!tag || !*tag || !element) return kUIInvalidArgument;
    *element = nullptr;
    if (!OnLinkThread()) return kUIFailed;
    Json r;
    if (!Ask({{"op", "create"}, {"tag", tag}, {"text", text ? mem::Narrow(text) : std::string()}}, &r))
        return kUIInvalidArgument;
    return HandOut(r, element);
}

UIResult ORVN_CALL InsertElement(UIElement h, UIElement parent, uint32_t index) {
    NEED(h);
    const int64_t p = IdOf(parent);
    if (!p) return kUIInvalidArgument;
    Json r;
    const Json at = index == kUIAppend ? Json(1 << 30) : Json(index);
    return Ask({{"op", "insert"}, {"e", id}, {"p", p}, {"i", at}}, &r) ? kUIOk : kUIInvalidArgument;
}

UIResult ORVN_CALL DetachElement(UIElement h) {
    NEED(h);
    Json r;
    return Ask({{"op", "detach"}, {"e", id}}, &r) ? kUIOk : kUIInvalidArgument;
}

UIResult ORVN_CALL AttachEventHandler(UIElement h, UIEventProc proc, void* tag) {
    if (!proc) return kUIInvalidArgument;
    NEED(h);
    {
        mem::Guard g;
        E(h)->handlers.push_back({proc, tag});
    }
    proc(tag, h, kUIEventAttached, nullptr);
    return kUIOk;
}

UIResult ORVN_CALL DetachEventHandler(UIElement h, UIEventProc proc, void* tag) {
    NEED(h);
    bool found = false;
    {
        mem::Guard g;
        auto& list = E(h)->handlers;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->proc == proc && it->tag == tag) {
                list.erase(it);
                found = true;
                break;
            }
        ++E(h)->refs;  // kept for the notification below
    }
    if (found) proc(tag, h, kUIEventDetached, nullptr);
    mem::Guard g;
    Release(E(h));
    return found ? kUIOk : kUINotFound;
}

Json Arguments(const UIValue* argv, uint32_t argc) {
    Json args = Json::array();
    for (uint32_t i = 0; i < argc; ++i) args.push_back(ToWire(&argv[i]));
    return args;
}

// A page function's answer into `result`: its value, or its error string.
UIResult Answer(bool ok, const Json& r, UIValue* result) {
    if (ok) {
        FromWire(r, result);
        return kUIOk;
    }
    const std::wstring error = mem::Widen(r.is_string() ? r.get<std::string>() : std::string("error"));
    mem::ValueSetString(result, error.c_str(), static_cast<uint32_t>(error.size()), kUIStringError);
    return kUIScriptError;
}

UIResult ORVN_CALL CallGlobalFunction(HWND window, const char* name, const UIValue* argv, uint32_t argc,
                                      UIValue* result) {
    if (!name || !result || (argc && !argv)) return kUIInvalidArgument;
    if (!OnLinkThread()) return kUIFailed;
    NotePageCall();
    Json r;
    const bool ok = Ask({{"op", "callGlobal"}, {"w", Window(window)}, {"name", name}, {"args", Arguments(argv, argc)}}, &r);
    return Answer(ok, r, result);
}

UIResult ORVN_CALL CallElementFunction(UIElement h, const char* name, const UIValue* argv, uint32_t argc,
                                       UIValue* result) {
    if (!name || !result || (argc && !argv)) return kUIInvalidArgument;
    NEED(h);
    NotePageCall();
    Json r;
    const bool ok = Ask({{"op", "callElement"}, {"e", id}, {"name", name}, {"args", Arguments(argv, argc)}}, &r);
    return Answer(ok, r, result);
}

UIResult ORVN_CALL ElementSetState(UIElement h, uint32_t set, uint32_t clear, int32_t redraw) {
    NEED(h);
    Json r;
    return Ask({{"op", "state"}, {"e", id}, {"set", set}, {"clear", clear}, {"redraw", redraw != 0}}, &r)
               ? kUIOk
               : kUIInvalidArgument;
}

#undef NEED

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
    api.SetAttribute = &SetAttribute;
    api.CreateElement = &CreateElement;
    api.InsertElement = &InsertElement;
    api.DetachElement = &DetachElement;
    api.AttachEventHandler = &AttachEventHandler;
    api.DetachEventHandler = &DetachEventHandler;
    api.CallGlobalFunction = &CallGlobalFunction;
    api.CallElementFunction = &CallElementFunction;
    api.ElementSetState = &ElementSetState;
    mem::FillValueEntries(api);
    return api;
}

const UIEngineApi kApi = MakeApi();

}  // namespace

Element* ElementOf(int64_t id) {
    auto it = Elements().find(id);
    if (it != Elements().end()) return it->second;
    auto* e = new Element;
    e->id = id;
    Elements()[id] = e;
    LiveElements().insert(e);
    ++mem::Count().elements;
    return e;
}

bool Alive(const Element* e) { return e && LiveElements().count(e) != 0; }

UIElement Hand(Element* e) {
    ++e->refs;
    return reinterpret_cast<UIElement>(e);
}

void Release(Element* e) {
    if (e->refs > 0) --e->refs;
    FreeIfUnused(e);
}

bool EnsureLink(std::string* error) {
    return TheLink().running() || TheLink().Start(&RunScriptCall, error);
}

bool OnLinkThread() {
    if (!TheLink().running() || TheLink().OnOwnerThread()) return true;
    mem::Guard g;
    ++mem::Count().threadViolations;
    return false;
}

bool Ask(Json operation, Json* result) {
    Json reply = TheLink().Call(std::move(operation));
    if (reply.contains("err")) {
        *result = reply["err"];
        return false;
    }
    *result = reply.contains("v") ? reply["v"] : Json();
    return true;
}

void NotePageCall() {
    mem::Guard g;
    mem::CheckLockWatch();
}

// A script call of the page: to the handlers of the element it was made
// through, then its ancestors', until one answers.
Json RunScriptCall(const Json& call) {
    const std::string name = call.value("name", std::string());
    std::vector<UIValue> argv;
    for (const Json& a : call.value("args", Json::array())) {
        UIValue v;
        mem::ValueInit(&v);
        FromWire(a, &v);
        argv.push_back(v);
    }
    UIScriptCall sc = {name.c_str(), static_cast<uint32_t>(argv.size()), argv.empty() ? nullptr : argv.data(), {}};
    mem::ValueInit(&sc.result);
    std::vector<Element*> chain;
    {
        mem::Guard g;
        for (const Json& id : call.value("chain", Json::array())) {
            auto it = Elements().find(id.get<int64_t>());
            if (it == Elements().end()) continue;
            ++it->second->refs;  // kept while its handlers run
            chain.push_back(it->second);
        }
    }
    int32_t answered = 0;
    for (Element* e : chain) {
        std::vector<Handler> handlers;
        {
            mem::Guard g;
            handlers = e->handlers;
        }
        for (const Handler& h : handlers) {
            answered = h.proc(h.tag, reinterpret_cast<UIElement>(e), kUIEventScriptCall, &sc);
            if (answered) break;
        }
        if (answered) break;
    }
    Json reply = {{"v", answered ? ToWire(&sc.result) : Json{{"t", "u"}}}, {"handled", answered != 0}};
    mem::ValueClear(&sc.result);
    for (UIValue& v : argv) mem::ValueClear(&v);
    mem::Guard g;
    for (Element* e : chain) Release(e);
    return reply;
}

}  // namespace dom

ORVN_EXTERN_C const UIEngineApi* ORVN_CALL DomEngineApi() { return &dom::kApi; }
