// The stand-in engine's test-only exports (MemoryTestApi.h).
#include <cstring>

#include "MemoryState.h"
#include "MemoryTestApi.h"

namespace {

using namespace mem;

// An argument may hold a count on a shared payload, so it goes through ValueClear before the log
// forgets it; otherwise the payload would stay counted as alive. The caller holds the lock.
void ClearCalls(Document* d) {
    for (Call& c : d->calls)
        for (UIValue& v : c.args) ValueClear(&v);
    d->calls.clear();
}

// The result points into the document's call vector, so it is good only while the caller keeps the
// lock and the log does not change. Null for a window without a document or an index out of range.
const Call* FindCall(HWND window, int32_t index) {
    Document* d = FindDocument(window);
    if (!d || index < 0 || index >= static_cast<int32_t>(d->calls.size())) return nullptr;
    return &d->calls[index];
}

}  // namespace

ORVN_EXTERN_C {

int32_t ORVN_CALL MemCreateDocument(HWND window, const char* markup) {
    Guard g;
    if (!window || !markup || FindDocument(window)) return -1;
    Element* root = ParseMarkup(markup, nullptr);
    if (!root) return -2;
    auto* d = new Document;
    d->window = window;
    d->root = root;
    // Set before Release gives up the hold that came with ParseMarkup, so the root already counts
    // as the document's when that hold goes.
    root->document = d;
    Release(root);  // the document keeps it
    Documents()[window] = d;
    return 0;
}

int32_t ORVN_CALL MemDestroyDocument(HWND window) {
    Guard g;
    Document* d = FindDocument(window);
    if (!d) return -1;
    Documents().erase(window);
    ClearCalls(d);
    for (auto& f : d->functions) ValueClear(&f.second.answer);
    Element* root = d->root;
    root->document = nullptr;
    delete d;
    // The document's hold was never counted in refs, so one is added for Release to take away.
    // Without other holders refs goes 0, 1, 0 and the tree is freed; with one it goes 1, 2, 1 and
    // the root lives on without a document.
    ++root->refs;
    Release(root);  // freed unless someone still holds it
    return 0;
}

int32_t ORVN_CALL MemDefineFunction(HWND window, const char* name, int32_t mode, const UIValue* answer,
                                    const wchar_t* error) {
    Guard g;
    Document* d = FindDocument(window);
    if (!d || !name || mode < kMemRecord || mode > kMemThrow) return -1;
    // The first definition creates the entry, a later one reuses it, so the old answer is cleared
    // before the new one is copied in. With a null answer the value stays cleared.
    Function& f = d->functions[name];
    ValueClear(&f.answer);
    // Works because FunctionMode and the kMem constants use the same numbers, 0 to 2; the range
    // check above guards the cast.
    f.mode = static_cast<FunctionMode>(mode);
    if (answer) ValueCopy(&f.answer, answer);
    f.error = error ? error : L"";
    return 0;
}

int32_t ORVN_CALL MemCallCount(HWND window) {
    Guard g;
    Document* d = FindDocument(window);
    return d ? static_cast<int32_t>(d->calls.size()) : -1;
}

int32_t ORVN_CALL MemCallText(HWND window, int32_t index, char* buffer, uint32_t capacity) {
    Guard g;
    const Call* c = FindCall(window, index);
    if (!c) return -1;
    std::string text = c->name + "(";
    // Only arguments after the first get a comma: "open" with 5 and "a" gives open(5,"a"), and
    // without arguments open().
    for (size_t i = 0; i < c->args.size(); ++i) text += (i ? "," : "") + Render(&c->args[i]);
    return CopyText(text + ")", buffer, capacity);
}

int32_t ORVN_CALL MemCallArg(HWND window, int32_t index, int32_t arg, UIValue* out) {
    Guard g;
    const Call* c = FindCall(window, index);
    if (!c || !out || arg < 0 || arg >= static_cast<int32_t>(c->args.size())) return -1;
    // The copy has its own share of the payload and stays valid after the log is cleared; the
    // caller clears it.
    ValueCopy(out, &c->args[arg]);
    return 0;
}

int32_t ORVN_CALL MemCallOnOwnThread(HWND window, int32_t index) {
    Guard g;
    const Call* c = FindCall(window, index);
    return c ? (c->onOwnThread ? 1 : 0) : -1;
}

int32_t ORVN_CALL MemClearCalls(HWND window) {
    Guard g;
    Document* d = FindDocument(window);
    if (!d) return -1;
    ClearCalls(d);
    return 0;
}

UIResult ORVN_CALL MemInvokeScriptCall(UIElement element, const char* name, const UIValue* argv, uint32_t argc,
                                       UIValue* result, int32_t* handled) {
    if (handled) *handled = 0;
    if (!name || !result || (argc && !argv)) return kUIInvalidArgument;
    Lock();
    auto* e = reinterpret_cast<Element*>(element);
    if (!Alive(e)) {
        Unlock();
        return kUIInvalidArgument;
    }
    // The page calling in: no operation of the native side, so no watch.
    if (!OnElementThread(e)) {
        Unlock();
        return kUIFailed;
    }
    UIScriptCall call = {name, argc, argv, {}};
    ValueInit(&call.result);
    // Held along the way: a handler may detach or drop what it was called through.
    std::vector<Element*> chain;
    for (Element* a = e; a; a = a->parent) {
        Hold(a);
        chain.push_back(a);
    }
    int32_t answered = 0;
    for (Element* a : chain) {
        if (!Alive(a)) continue;
        const std::vector<Handler> handlers = a->handlers;
        for (const Handler& h : handlers) {
            Unlock();  // handlers run unlocked: they call back in, and so may other threads
            answered = h.proc(h.tag, reinterpret_cast<UIElement>(a), kUIEventScriptCall, &call);
            Lock();
            if (answered) break;
        }
        if (answered) break;
    }
    for (Element* a : chain) Release(a);
    if (answered) ValueCopy(result, &call.result);
    ValueClear(&call.result);
    Unlock();
    if (handled) *handled = answered ? 1 : 0;
    return kUIOk;
}

int32_t ORVN_CALL MemRenderElement(UIElement element, char* buffer, uint32_t capacity) {
    Guard g;
    auto* e = reinterpret_cast<Element*>(element);
    if (!Alive(e)) return -1;
    return CopyText(RenderElement(e), buffer, capacity);
}

int32_t ORVN_CALL MemHandlerCount(UIElement element) {
    Guard g;
    auto* e = reinterpret_cast<Element*>(element);
    return Alive(e) ? static_cast<int32_t>(e->handlers.size()) : -1;
}

int32_t ORVN_CALL MemElementState(UIElement element, int32_t* redraws) {
    Guard g;
    auto* e = reinterpret_cast<Element*>(element);
    if (!Alive(e)) return -1;
    if (redraws) *redraws = e->redraws;
    return static_cast<int32_t>(e->state);
}

int32_t ORVN_CALL MemSelectCount() {
    Guard g;
    return Count().selects;
}

int32_t ORVN_CALL MemImageInfo(const UIValue* value, uint32_t* width, uint32_t* height, int32_t* alpha,
                               uint8_t* pixels, uint32_t capacity) {
    Guard g;
    if (!value || Rec(value).type != kUIImageValue || !Rec(value).image) return -1;
    const Image* img = Rec(value).image;
    if (width) *width = img->width;
    if (height) *height = img->height;
    if (alpha) *alpha = img->alpha ? 1 : 0;
    // Copies the smaller of the buffer and the image, without reporting a cut; width and height
    // can be asked for first with null pixels.
    if (pixels) memcpy(pixels, img->pixels.data(), capacity < img->pixels.size() ? capacity : img->pixels.size());
    return 0;
}

int32_t ORVN_CALL MemLoadFrame(UIElement frame, MemGetResourceFn get, MemFreeResourceFn release, void* ui,
                               char* report, uint32_t capacity) {
    if (!get || !release) return -1;
    std::wstring src;
    {
        Guard g;
        auto* e = reinterpret_cast<Element*>(frame);
        if (!Alive(e)) return -1;
        const std::wstring* s = FindAttribute(e, "src");
        if (!s) return -1;
        // Copied out, since the attribute may change once the lock is released. "page.html#top"
        // becomes "page.html"; without either mark find_first_of gives npos and the whole name is
        // kept.
        src = s->substr(0, s->find_first_of(L"#?"));
    }
    std::string text;
    int served = 0, missing = 0;
    // The host is called unlocked, as a real engine's loader would call it.
    auto load = [&](const std::wstring& name, std::string* bytes) {
        uint32_t size = 0;
        void* data = get(ui, &size, name.c_str());
        if (!data) {
            ++missing;
            text += Narrow(name) + ":-;";
            return;
        }
        ++served;
        text += Narrow(name) + ":" + std::to_string(size) + ";";
        if (bytes) bytes->assign(static_cast<const char*>(data), size);
        release(data);
    };
    std::string page;
    load(src, &page);
    // Covers a missing page and one served with no bytes; both return -1, and the report tells
    // them apart.
    if (page.empty()) {
        CopyText(text, report, capacity);
        return missing ? -missing : -1;
    }
    std::vector<std::string> references;
    Guard g;
    Element* root = ParseMarkup(page, &references);
    if (!root) {
        CopyText(text + "unreadable;", report, capacity);
        return -1;
    }
    auto* e = reinterpret_cast<Element*>(frame);
    // The frame was not held while the host ran, so it is checked again. If it is gone, the
    // Release below drops the only hold and frees the new tree.
    if (Alive(e)) Insert(root, e, 0);
    Release(root);
    // Opens the guard's lock for the host calls. It must be taken again before the function
    // returns, because the guard unlocks once more at its end.
    Unlock();
    for (const std::string& r : references) load(Widen(r), nullptr);
    Lock();
    CopyText(text, report, capacity);
    // A page with three references gives 4 when all are found and -1 when one is missing.
    return missing ? -missing : served;
}

}  // extern "C"
