#include "MemoryState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "EngineSharedBlock.h"
#include "StoreLock.h"

namespace mem {

namespace {
CRITICAL_SECTION& TheLock() {
    static CRITICAL_SECTION cs;
    static const bool ready = (InitializeCriticalSection(&cs), true);
    (void)ready;
    return cs;
}
std::set<const Element*>& LiveElements() {
    static std::set<const Element*> live;
    return live;
}
}  // namespace

void Lock() { EnterCriticalSection(&TheLock()); }
void Unlock() { LeaveCriticalSection(&TheLock()); }

Counters& Count() {
    static Counters counters;
    return counters;
}

std::map<HWND, Document*>& Documents() {
    static std::map<HWND, Document*> documents;
    return documents;
}

Document* FindDocument(HWND window) {
    auto it = Documents().find(window);
    return it == Documents().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- elements

Element* NewElement(const std::string& tag) {
    auto* e = new Element;
    e->tag = tag;
    LiveElements().insert(e);
    ++Count().elements;
    return e;
}

bool Alive(const Element* e) { return e && LiveElements().count(e) != 0; }

static void FreeIfUnused(Element* e);

static void Free(Element* e) {
    std::vector<Handler> handlers;
    handlers.swap(e->handlers);
    for (const Handler& h : handlers) h.proc(h.tag, reinterpret_cast<UIElement>(e), kUIEventDetached, nullptr);
    std::vector<Element*> children;
    children.swap(e->children);
    LiveElements().erase(e);
    --Count().elements;
    delete e;
    for (Element* c : children) {
        c->parent = nullptr;
        FreeIfUnused(c);
    }
}

static void FreeIfUnused(Element* e) {
    if (e->refs <= 0 && !e->parent && !e->document) Free(e);
}

void Hold(Element* e) { ++e->refs; }

void Release(Element* e) {
    if (e->refs > 0) --e->refs;
    FreeIfUnused(e);
}

void Detach(Element* e) {
    Element* parent = e->parent;
    if (!parent) return;
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), e), list.end());
    e->parent = nullptr;
    FreeIfUnused(e);
}

void Insert(Element* e, Element* parent, uint32_t index) {
    ++e->refs;  // kept alive while it moves
    Detach(e);
    auto& list = parent->children;
    if (index > list.size()) index = static_cast<uint32_t>(list.size());
    list.insert(list.begin() + index, e);
    e->parent = parent;
    --e->refs;
}

Document* DocumentOf(const Element* e) {
    while (e && e->parent) e = e->parent;
    return e ? e->document : nullptr;
}

namespace {
// The watched word is the store lock at offset 0 of its shared block; the
// block's holder table says which field holds this process's holds (none
// in the table: field 0, where such holds count).
bool ThisProcessHolds(const volatile int32_t* word) {
    const auto* block = reinterpret_cast<const EngineSharedBlock*>(const_cast<const int32_t*>(word));
    int own = 0;
    for (int i = 0; i < shared::kLockHolders && !own; ++i) {
        const int64_t identity = __atomic_load_n(&block->lockHolders[i].process, __ATOMIC_SEQ_CST);
        if (identity && static_cast<DWORD>(identity) == GetCurrentProcessId()) own = i + 1;
    }
    const int32_t w = __atomic_load_n(word, __ATOMIC_SEQ_CST);
    if (w & storelock::kWriter) return (w >> 1) == own;
    return storelock::Holds(w, own) > 0;
}
}  // namespace

void CheckLockWatch() {
    if (Count().watchedWord && ThisProcessHolds(Count().watchedWord)) ++Count().watchedCalls;
}

bool OnWindowThread(HWND window) {
    if (!window) return true;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) return true;
    ++Count().threadViolations;
    return false;
}

bool OnElementThread(const Element* e) {
    const Document* d = DocumentOf(e);
    return d ? OnWindowThread(d->window) : true;
}

bool CheckWindowThread(HWND window) {
    CheckLockWatch();
    return OnWindowThread(window);
}

bool CheckThread(const Element* e) {
    CheckLockWatch();
    return OnElementThread(e);
}

const std::wstring* FindAttribute(const Element* e, const std::string& name) {
    for (auto& a : e->attributes)
        if (a.first == name) return &a.second;
    return nullptr;
}

void SetAttribute(Element* e, const std::string& name, const wchar_t* value) {
    auto& list = e->attributes;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& a) { return a.first == name; });
    if (!value) {
        if (it != list.end()) list.erase(it);
        return;
    }
    if (it != list.end())
        it->second = value;
    else
        list.emplace_back(name, value);
}

// ------------------------------------------------------------------ values

ValueRecord& Rec(UIValue* v) { return *reinterpret_cast<ValueRecord*>(v); }
const ValueRecord& Rec(const UIValue* v) { return *reinterpret_cast<const ValueRecord*>(v); }

void ValueInit(UIValue* v) {
    ValueRecord& r = Rec(v);
    r.type = kUIUndefined;
    r.units = 0;
    r.i = 0;
}

void ValueClear(UIValue* v) {
    Guard g;
    ValueRecord& r = Rec(v);
    if ((r.type == kUIString || r.type == kUIArray) && r.p && --r.p->refs == 0) {
        std::vector<UIValue> items;
        items.swap(r.p->items);
        delete r.p;
        --Count().payloads;
        for (UIValue& item : items) ValueClear(&item);
    } else if (r.type == kUIImageValue && r.image) {
        ImageRelease(r.image);
    }
    ValueInit(v);
}

void ValueCopy(UIValue* target, const UIValue* source) {
    Guard g;
    if (target == source) return;
    const ValueRecord copy = Rec(source);
    if ((copy.type == kUIString || copy.type == kUIArray) && copy.p) ++copy.p->refs;
    if (copy.type == kUIImageValue && copy.image) ImageHold(copy.image);
    ValueClear(target);
    Rec(target) = copy;
}

void ValueSetString(UIValue* v, const wchar_t* chars, uint32_t length, uint32_t units) {
    Guard g;
    ValueClear(v);
    auto* p = new Payload;
    p->text.assign(chars ? chars : L"", chars ? length : 0);
    ++Count().payloads;
    ValueRecord& r = Rec(v);
    r.type = kUIString;
    r.units = units;
    r.p = p;
}

void ImageHold(Image* image) {
    Guard g;
    ++image->refs;
}

void ImageRelease(Image* image) {
    Guard g;
    if (--image->refs == 0) {
        delete image;
        --Count().images;
    }
}

std::string Render(const UIValue* v) {
    Guard g;
    const ValueRecord& r = Rec(v);
    char buffer[64];
    switch (r.type) {
    case kUIUndefined: return "undefined";
    case kUINull: return "null";
    case kUIBool: return r.i ? "true" : "false";
    case kUIInt: snprintf(buffer, sizeof buffer, "%d", static_cast<int>(r.i)); return buffer;
    case kUIFloat: snprintf(buffer, sizeof buffer, "%g", r.f); return buffer;
    case kUIString: {
        const std::string text = r.p ? Narrow(r.p->text) : std::string();
        if (r.units == kUIStringError) return "error(\"" + text + "\")";
        if (r.units == kUIStringSymbol) return "#" + text;
        return "\"" + text + "\"";
    }
    case kUIArray: {
        std::string out = "[";
        if (r.p)
            for (size_t i = 0; i < r.p->items.size(); ++i) out += (i ? "," : "") + Render(&r.p->items[i]);
        return out + "]";
    }
    case kUIImageValue:
        snprintf(buffer, sizeof buffer, "image(%ux%u)", r.image ? r.image->width : 0, r.image ? r.image->height : 0);
        return buffer;
    default: return "?";
    }
}

// -------------------------------------------------------------------- text

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace mem
