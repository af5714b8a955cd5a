#include "MemoryState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace mem {

namespace {
std::set<const Element*>& LiveElements() {
    static std::set<const Element*> live;
    return live;
}
}  // namespace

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
    // The handlers are moved out first, so a callback that changes the element's list can't
    // disturb the loop. The element is still registered as live while they run.
    handlers.swap(e->handlers);
    for (const Handler& h : handlers) h.proc(h.tag, reinterpret_cast<UIElement>(e), kUIEventDetached, nullptr);
    std::vector<Element*> children;
    children.swap(e->children);
    LiveElements().erase(e);
    --Count().elements;
    delete e;
    for (Element* c : children) {
        // The parent link goes first because FreeIfUnused spares an element that has a parent. A
        // child with references of its own survives as the top of its own tree.
        c->parent = nullptr;
        FreeIfUnused(c);
    }
}

static void FreeIfUnused(Element* e) {
    if (e->refs <= 0 && !e->parent && !e->document) Free(e);
}

void Hold(Element* e) { ++e->refs; }

void Release(Element* e) {
    // The count stops at 0, so releasing an element that just its tree keeps alive changes
    // nothing.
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
    // Clamped after the detach, because a move within one parent shortens the list: taking the
    // first of three children to index 3 leaves two, and it goes in at 2.
    if (index > list.size()) index = static_cast<uint32_t>(list.size());
    list.insert(list.begin() + index, e);
    e->parent = parent;
    --e->refs;
}

// The document pointer is read from the topmost ancestor, so a detached subtree belongs to no
// document.
Document* DocumentOf(const Element* e) {
    while (e && e->parent) e = e->parent;
    return e ? e->document : nullptr;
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

// The pointer leads into the element's attribute list and may dangle once that list changes.
const std::wstring* FindAttribute(const Element* e, const std::string& name) {
    for (auto& a : e->attributes)
        if (a.first == name) return &a.second;
    return nullptr;
}

void SetAttribute(Element* e, const std::string& name, const wchar_t* value) {
    auto& list = e->attributes;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& a) { return a.first == name; });
    // Null removes the attribute, whereas an empty string keeps it with an empty value.
    if (!value) {
        if (it != list.end()) list.erase(it);
        return;
    }
    if (it != list.end())
        it->second = value;
    else
        list.emplace_back(name, value);
}

}  // namespace mem
