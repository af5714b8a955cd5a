// The stand-in engine's API table, handed out by the export "JIHuYBjSY".
#include <cstring>

#include "MemoryState.h"

namespace mem {
namespace {

#define ELEMENT(h) reinterpret_cast<Element*>(h)
#define HANDLE_OF(e) reinterpret_cast<UIElement>(e)

UIResult ORVN_CALL GetRootElement(HWND window, UIElement* root) {
    if (!root) return kUIInvalidArgument;
    *root = nullptr;
    Guard g;
    Document* d = FindDocument(window);
    if (!d || !d->root) return kUINotFound;
    CheckWindowThread(window);
    Hold(d->root);
    *root = HANDLE_OF(d->root);
    return kUIOk;
}

UIResult ORVN_CALL ElementHold(UIElement h) {
    Guard g;
    if (!Alive(ELEMENT(h))) return kUIInvalidArgument;
    Hold(ELEMENT(h));
    return kUIOk;
}

UIResult ORVN_CALL ElementRelease(UIElement h) {
    Guard g;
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
    if (index >= e->children.size()) return kUINotFound;
    Hold(e->children[index]);
    *child = HANDLE_OF(e->children[index]);
    return kUIOk;
}

UIResult ORVN_CALL GetParent(UIElement h, UIElement* parent) {
    if (!parent) return kUIInvalidArgument;
    *parent = nullptr;
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e)) return kUIInvalidArgument;
    if (!e->parent) return kUINotFound;
    Hold(e->parent);
    *parent = HANDLE_OF(e->parent);
    return kUIOk;
}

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
    SetAttribute(ELEMENT(h), name, value);
    return kUIOk;
}

UIResult ORVN_CALL CreateElement(const char* tag, const wchar_t* text, UIElement* element) {
    if (!tag || !*tag || !element) return kUIInvalidArgument;
    Guard g;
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
    if (!Alive(e) || !Alive(p) || e->document) return kUIInvalidArgument;
    for (Element* a = p; a; a = a->parent)
        if (a == e) return kUIInvalidArgument;  // into itself
    CheckThread(p);
    Insert(e, p, index);
    return kUIOk;
}

UIResult ORVN_CALL DetachElement(UIElement h) {
    Guard g;
    if (!Alive(ELEMENT(h))) return kUIInvalidArgument;
    CheckThread(ELEMENT(h));
    Detach(ELEMENT(h));
    return kUIOk;
}

UIResult ORVN_CALL AttachEventHandler(UIElement h, UIEventProc proc, void* tag) {
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e) || !proc) return kUIInvalidArgument;
    CheckThread(e);
    e->handlers.push_back({proc, tag});
    proc(tag, h, kUIEventAttached, nullptr);
    return kUIOk;
}

UIResult ORVN_CALL DetachEventHandler(UIElement h, UIEventProc proc, void* tag) {
    Guard g;
    Element* e = ELEMENT(h);
    if (!Alive(e)) return kUIInvalidArgument;
    CheckThread(e);
    for (auto it = e->handlers.begin(); it != e->handlers.end(); ++it)
        if (it->proc == proc && it->tag == tag) {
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
    if (Count().watchedWord && (*Count().watchedWord & Count().watchedBits)) ++Count().watchedCalls;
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
    Document* d = DocumentOf(e);
    if (!d) return kUINotFound;
    CheckThread(e);
    return RunFunction(d, name, argv, argc, result, true);
}

UIResult ORVN_CALL ValueInitEntry(UIValue* v) {
    if (!v) return kUIInvalidArgument;
    ValueInit(v);
    return kUIOk;
}

UIResult ORVN_CALL ValueClearEntry(UIValue* v) {
    if (!v) return kUIInvalidArgument;
    ValueClear(v);
    return kUIOk;
}

UIResult ORVN_CALL ValueCopyEntry(UIValue* target, const UIValue* source) {
    if (!target || !source) return kUIInvalidArgument;
    ValueCopy(target, source);
    return kUIOk;
}

UIResult ORVN_CALL ValueType(const UIValue* v, uint32_t* type, uint32_t* units) {
    if (!v) return kUIInvalidArgument;
    if (type) *type = Rec(v).type;
    if (units) *units = Rec(v).units;
    return kUIOk;
}

UIResult ORVN_CALL ValueIntData(const UIValue* v, int32_t* data) {
    if (!v || !data) return kUIInvalidArgument;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIInt && r.type != kUIBool) return kUIWrongType;
    *data = static_cast<int32_t>(r.i);
    return kUIOk;
}

UIResult ORVN_CALL ValueIntDataSet(UIValue* v, int32_t data, uint32_t type) {
    if (v && type == kUIArray) {
        if (data < 0 || data > 65536) return kUIInvalidArgument;
        Guard g;
        ValueClear(v);
        ValueRecord& r = Rec(v);
        r.type = kUIArray;
        r.units = 0;
        r.p = new Payload;
        ++Count().payloads;
        r.p->items.resize(static_cast<size_t>(data));
        for (UIValue& item : r.p->items) ValueInit(&item);
        return kUIOk;
    }
    if (!v || (type != kUIInt && type != kUIBool)) return kUIInvalidArgument;
    ValueClear(v);
    Rec(v).type = type;
    Rec(v).i = type == kUIBool ? (data != 0) : data;
    return kUIOk;
}

UIResult ORVN_CALL ValueFloatData(const UIValue* v, double* data) {
    if (!v || !data) return kUIInvalidArgument;
    const ValueRecord& r = Rec(v);
    if (r.type == kUIFloat) *data = r.f;
    else if (r.type == kUIInt) *data = static_cast<double>(r.i);
    else return kUIWrongType;
    return kUIOk;
}

UIResult ORVN_CALL ValueFloatDataSet(UIValue* v, double data) {
    if (!v) return kUIInvalidArgument;
    ValueClear(v);
    Rec(v).type = kUIFloat;
    Rec(v).f = data;
    return kUIOk;
}

UIResult ORVN_CALL ValueStringData(const UIValue* v, const wchar_t** chars, uint32_t* length) {
    if (!v || !chars) return kUIInvalidArgument;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIString || !r.p) return kUIWrongType;
    *chars = r.p->text.c_str();
    if (length) *length = static_cast<uint32_t>(r.p->text.size());
    return kUIOk;
}

UIResult ORVN_CALL ValueStringDataSet(UIValue* v, const wchar_t* chars, uint32_t length, uint32_t units) {
    if (!v || (!chars && length) || units > kUIStringSymbol) return kUIInvalidArgument;
    ValueSetString(v, chars, length, units);
    return kUIOk;
}

UIResult ORVN_CALL ValueElementCount(const UIValue* v, int32_t* count) {
    if (!v || !count) return kUIInvalidArgument;
    Guard g;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIArray) return kUIWrongType;
    *count = r.p ? static_cast<int32_t>(r.p->items.size()) : 0;
    return kUIOk;
}

UIResult ORVN_CALL ValueNthElement(const UIValue* v, int32_t index, UIValue* element) {
    if (!v || !element || index < 0) return kUIInvalidArgument;
    Guard g;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIArray) return kUIWrongType;
    if (!r.p || index >= static_cast<int32_t>(r.p->items.size())) return kUIInvalidArgument;
    ValueCopy(element, &r.p->items[index]);
    return kUIOk;
}

UIResult ORVN_CALL ValueNthElementSet(UIValue* v, int32_t index, const UIValue* element) {
    if (!v || !element || index < 0 || index > 65535) return kUIInvalidArgument;
    Guard g;
    ValueRecord& r = Rec(v);
    if (r.type != kUIArray) {
        ValueClear(v);
        r.type = kUIArray;
        r.units = 0;
        r.p = new Payload;
        ++Count().payloads;
    }
    while (static_cast<int32_t>(r.p->items.size()) <= index) {
        UIValue empty;
        ValueInit(&empty);
        r.p->items.push_back(empty);
    }
    ValueCopy(&r.p->items[index], element);
    return kUIOk;
}

UIResult ORVN_CALL ImageCreateFromPixels(UIImage* image, uint32_t width, uint32_t height, int32_t withAlpha,
                                         const uint8_t* pixels) {
    if (!image) return kUIInvalidArgument;
    *image = nullptr;
    if (!pixels || width == 0 || height == 0 || width > 16384 || height > 16384) return kUIInvalidArgument;
    auto* img = new Image;
    img->width = width;
    img->height = height;
    img->alpha = withAlpha != 0;
    img->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    Guard g;
    ++Count().images;
    *image = reinterpret_cast<UIImage>(img);
    return kUIOk;
}

UIResult ORVN_CALL ImageHoldEntry(UIImage image) {
    if (!image) return kUIInvalidArgument;
    ImageHold(reinterpret_cast<Image*>(image));
    return kUIOk;
}

UIResult ORVN_CALL ImageReleaseEntry(UIImage image) {
    if (!image) return kUIInvalidArgument;
    ImageRelease(reinterpret_cast<Image*>(image));
    return kUIOk;
}

UIResult ORVN_CALL ValueWrapImage(UIValue* v, UIImage image) {
    if (!v || !image) return kUIInvalidArgument;
    ImageHold(reinterpret_cast<Image*>(image));
    ValueClear(v);
    Rec(v).type = kUIImageValue;
    Rec(v).image = reinterpret_cast<Image*>(image);
    return kUIOk;
}

const UIEngineApi kApi = {
    sizeof(UIEngineApi),
    &GetRootElement,
    &ElementHold,
    &ElementRelease,
    &SelectElements,
    &GetChildCount,
    &GetNthChild,
    &GetParent,
    &GetElementText,
    &SetElementText,
    &GetAttribute,
    &SetAttributeEntry,
    &CreateElement,
    &InsertElement,
    &DetachElement,
    &AttachEventHandler,
    &DetachEventHandler,
    &CallGlobalFunction,
    &CallElementFunction,
    &ValueInitEntry,
    &ValueClearEntry,
    &ValueCopyEntry,
    &ValueType,
    &ValueIntData,
    &ValueIntDataSet,
    &ValueFloatData,
    &ValueFloatDataSet,
    &ValueStringData,
    &ValueStringDataSet,
    &ValueElementCount,
    &ValueNthElement,
    &ValueNthElementSet,
    &ImageCreateFromPixels,
    &ImageHoldEntry,
    &ImageReleaseEntry,
    &ValueWrapImage,
};

}  // namespace
}  // namespace mem

ORVN_EXTERN_C const UIEngineApi* ORVN_CALL MemoryEngineApi() { return &mem::kApi; }
