// The DOM stand-in UI engine: the API table over documents that jsdom
// holds in a node process (DomLink), element handles that name its
// elements by number, values as the in-memory stand-in keeps them.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "DomLink.h"
#include "MemoryValues.h"
#include "UIEngineApi.h"

namespace dom {

struct Handler {
    UIEventProc proc;
    void* tag;
};

// A native hold on an element of node's: kept while held or while handlers
// are attached.
struct Element {
    int64_t id = 0;
    int refs = 0;
    std::vector<Handler> handlers;
};

// ---- elements (mem::Lock held)
Element* ElementOf(int64_t id);  // made on first sight
bool Alive(const Element* e);
UIElement Hand(Element* e);      // held for the caller
void Release(Element* e);
inline Element* E(UIElement h) { return reinterpret_cast<Element*>(h); }

// ---- the link
// Starts it on first use, on this thread; false when node cannot be had.
bool EnsureLink(std::string* error);
// Counts a call off the link's thread as a violation; such a call must not
// touch the link (its reads belong to the owner).
bool OnLinkThread();
// An operation for node; false (and `result` the error text) on "err".
bool Ask(Json operation, Json* result);

// ---- values
std::string Base64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Unbase64(const std::string& text);
Json ToWire(const UIValue* value);
void FromWire(const Json& wire, UIValue* out);

// ---- script calls of the page
Json RunScriptCall(const Json& call);

// Page functions run while this process held the watched store lock.
void NotePageCall();

}  // namespace dom
