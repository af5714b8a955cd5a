// The DOM stand-in's test-only exports (DomTestApi.h).
#include <cstring>

#include "DomEngine.h"
#include "DomTestApi.h"

namespace {

using namespace dom;
using mem::CopyText;

// JSON has no pointers, so a window travels as a number, which names its document to node.
Json Window(HWND window) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(window)); }

}  // namespace

ORVN_EXTERN_C {

int32_t ORVN_CALL DomCreateDocument(HWND window, const char* markup) {
    if (!window || !markup) return -1;
    std::string error;
    // Comes before the thread check because the first use starts the link and makes the calling
    // thread its owner. The results tell the failures apart: -1 a missing argument, -3 no link, -4
    // the wrong thread, -2 an operation node refused.
    if (!EnsureLink(&error)) return -3;
    if (!OnLinkThread()) return -4;
    Json r;
    return Ask({{"op", "document"}, {"w", Window(window)}, {"html", markup}}, &r) ? 0 : -2;
}

int32_t ORVN_CALL DomDestroyDocument(HWND window) {
    if (!OnLinkThread()) return -4;
    Json r;
    return Ask({{"op", "undocument"}, {"w", Window(window)}}, &r) && r.is_boolean() && r.get<bool>() ? 0 : -1;
}

int32_t ORVN_CALL DomLoadFrame(UIElement frame, MemGetResourceFn get, MemFreeResourceFn release, void* ui,
                               char* report, uint32_t capacity) {
    if (!get || !release || !OnLinkThread()) return -1;
    int64_t id = 0;
    {
        // The id is copied out under the lock and the lock let go before the first Ask, since
        // script calls of the page may run during an Ask.
        mem::Guard g;
        if (!Alive(E(frame))) return -1;
        id = E(frame)->id;
    }
    Json src;
    if (!Ask({{"op", "attr"}, {"e", id}, {"name", "src"}}, &src) || !src.is_string()) return -1;
    const std::string full = src.get<std::string>();
    // Cuts the query and fragment: "a/b.html?x=1#top" asks the caller for "a/b.html", while node
    // still gets the full src.
    const std::string page = full.substr(0, full.find_first_of("#?"));
    std::string text;
    int served = 0, missing = 0;
    Json files = Json::object();
    std::string html;
    // The caller is asked as a real engine's loader would ask it.
    auto load = [&](const std::string& name) -> bool {
        uint32_t size = 0;
        const std::wstring wide = mem::Widen(name);
        void* data = get(ui, &size, wide.c_str());
        if (!data) {
            ++missing;
            text += name + ":-;";
            return false;
        }
        ++served;
        // The report lists the requests in order, for example "page.html:120;a.js:-;" for a page
        // of 120 bytes and a script that was not found.
        text += name + ":" + std::to_string(size) + ";";
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (name == page) html.assign(reinterpret_cast<const char*>(bytes), size);
        // The bytes are copied into the JSON before release gives the caller's block back.
        files[name] = Base64(std::vector<uint8_t>(bytes, bytes + size));
        release(data);
        return true;
    };
    if (!load(page)) {
        CopyText(text, report, capacity);
        return -missing;
    }
    Json refs;
    if (!Ask({{"op", "frameRefs"}, {"html", html}}, &refs)) {
        CopyText(text + "unreadable;", report, capacity);
        return -1;
    }
    for (const Json& ref : refs)
        if (ref.is_string() && !files.contains(ref.get<std::string>())) load(ref.get<std::string>());
    Json r;
    const bool loaded = Ask({{"op", "frameLoad"}, {"e", id}, {"src", full}, {"page", page}, {"files", files}}, &r);
    CopyText(loaded ? text : text + "refused;", report, capacity);
    if (!loaded) return -1;
    // One missing file hides the served count: a page with two references, one of them missing,
    // gives -1 although two files were served.
    return missing ? -missing : served;
}

int32_t ORVN_CALL DomHandlerCount(UIElement element) {
    mem::Guard g;
    return Alive(E(element)) ? static_cast<int32_t>(E(element)->handlers.size()) : -1;
}

int32_t ORVN_CALL DomTestCall(const char* requestJson, char* reply, uint32_t capacity) {
    static std::string last;  // for a second look with a larger buffer
    if (!requestJson) return CopyText(last, reply, capacity);
    Json request = Json::parse(requestJson, nullptr, false);
    Json out;
    if (request.is_discarded() || !request.is_object()) {
        out = {{"err", "not a JSON object"}};
    } else if (!OnLinkThread()) {
        out = {{"err", "off the page's thread"}};
    } else {
        Json r;
        // `r` holds the answer on success and the error text on failure, so both come from the
        // same variable.
        out = Ask(std::move(request), &r) ? Json{{"v", r}} : Json{{"err", r}};
    }
    last = out.dump(-1, ' ', false, Json::error_handler_t::replace);
    return CopyText(last, reply, capacity);
}

void ORVN_CALL DomShutdown() {
    // Off the owner's thread this does nothing, as Stop reads the socket and destroys a window,
    // both the owner's part.
    if (TheLink().OnOwnerThread()) TheLink().Stop();
}

int32_t ORVN_CALL DomLogPath(wchar_t* buffer, uint32_t capacity) {
    const std::wstring& path = TheLink().logPath();
    if (buffer && capacity) {
        const size_t n = path.size() < capacity - 1 ? path.size() : capacity - 1;
        wmemcpy(buffer, path.c_str(), n);
        buffer[n] = L'\0';
    }
    // The full length without the terminator, even when the copy was cut, so a caller can size a
    // larger buffer.
    return static_cast<int32_t>(path.size());
}

}  // extern "C"
