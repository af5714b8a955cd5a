#include "DomEngine.h"

#include "ModuleExports.h"

#include <cstdio>
#include <vector>

namespace tb {

const char* const kDomCallerPage = R"(<!DOCTYPE html>
<html><head><title>caller</title><script>
var PageFunctions = {
  nc_Start: { args: 1, units: "page id" },
  nc_StartIndexed: { args: 2, units: "page id, instance index" },
  nc_Close: { args: 1, units: "page id" }
};
function nc_Start(id) { document.body.dataset.started = String(id); }
function nc_StartIndexed(id, index) { document.body.dataset.started = String(id) + "/" + index; }
function nc_Close(id) { document.body.dataset.closed = String(id); }
</script></head><body><div id="orvn-library"></div></body></html>)";

bool DomEngine::Load(const std::wstring& path) {
    module_.reset(LoadLibraryW((path.empty() ? ProgramFolder() + L"memory.dll" : path).c_str()));
    if (!module_) return false;
    HMODULE m = module_.get();
    UIEngineApiExportFn get = nullptr;
    if (!Resolve(m, "JIHuYBjSY", get)) return false;
    api_ = get();
    // The chain stops at the first export that fails to resolve, so after a false return api() may
    // already be non-null while later pointers were never looked up.
    return api_ && Resolve(m, "MemCreateDocument", CreateDocument) &&
           Resolve(m, "MemDestroyDocument", DestroyDocument) && Resolve(m, "MemLoadFrame", LoadFrame) &&
           Resolve(m, "MemRenderValue", RenderValueRaw) && Resolve(m, "MemHandlerCount", HandlerCount) &&
           Resolve(m, "MemLiveCounts", LiveCountsRaw) && Resolve(m, "MemThreadViolations", ThreadViolations) &&
           Resolve(m, "MemWatchWord", WatchWord) && Resolve(m, "MemWatchedCalls", WatchedCalls) &&
           Resolve(m, "DomTestCall", TestCall) && Resolve(m, "DomShutdown", Shutdown) &&
           Resolve(m, "DomLogPath", LogPath);
}

nlohmann::json DomEngine::Request(const nlohmann::json& request) const {
    const std::string text = request.dump();
    std::vector<char> buffer(65536);
    const int32_t n = TestCall(text.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    // A length of 65535 leaves room for the terminator; 65536 grows the buffer to 65537. The
    // second call passes null instead of the text, so the request is not sent twice.
    if (n >= static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<size_t>(n) + 1);
        TestCall(nullptr, buffer.data(), static_cast<uint32_t>(buffer.size()));
    }
    nlohmann::json reply = nlohmann::json::parse(buffer.data(), nullptr, false);
    return reply.is_discarded() ? nlohmann::json{{"err", "unreadable reply"}} : reply;
}

std::string DomEngine::RenderValue(const UIValue& value) const {
    return SizedText(RenderValueRaw(&value, nullptr, 0),
                     [&](char* b, uint32_t c) { return RenderValueRaw(&value, b, c); });
}

std::string DomEngine::Faults() const {
    const nlohmann::json r = Request({{"op", "faults"}});
    // A failed request gives a text in parentheses, so it can't be mistaken for the empty string
    // that means no faults.
    if (r.contains("err")) return "(faults unknown: " + r["err"].dump() + ")";
    std::string out;
    for (const auto& f : r["v"]) out += f.get<std::string>() + "\n";
    return out;
}

std::string DomEngine::LogTail(size_t bytes) const {
    wchar_t path[MAX_PATH] = {};
    LogPath(path, MAX_PATH);
    FILE* f = _wfopen(path, L"rb");
    if (!f) return "(no log)";
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    // With bytes at 4000, a log of 10000 bytes is read from offset 6000, perhaps mid-line, and a
    // shorter one from its start.
    const long from = size > static_cast<long>(bytes) ? size - static_cast<long>(bytes) : 0;
    fseek(f, from, SEEK_SET);
    std::string out(static_cast<size_t>(size - from), '\0');
    out.resize(fread(&out[0], 1, out.size(), f));
    fclose(f);
    return out;
}

}  // namespace tb
