// The library page's playlist list as the native side fills it, on the
// page's own scripts (the DOM stand-in engine): one page call per row
// against the same calls to a plain function in the same document that
// appends a bare row, and the cost of a row at 2,000 rows against its cost
// at 500 (1.0 when a row costs the same however long the list is; a list
// rebuilt on every row would give about 4).
#include <cstdio>
#include <string>

#include "BenchTimer.h"
#include "DomEngine.h"
#include "ModuleExports.h"
#include "UIValues.h"
#include "cResourceArchive.h"

namespace {

const cResourceArchive* gArchive = nullptr;

void* ORVN_CALL Serve(void*, uint32_t* size, const wchar_t* name) {
    char narrow[260] = {};
    WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
    return gArchive->ReadEntry(narrow, size);
}
void ORVN_CALL Free(void* buffer) { FreeArchiveBuffer(buffer); }

// A bare row, as plain as the page's own can be.
const char kPlainRow[] =
    "window.plainRow = function (number, type, name) { var li = document.createElement('li');"
    " li.textContent = String(name); document.getElementById('playlists').appendChild(li); return 0; };";

class Page {
public:
    bool Open(tb::DomEngine& engine) {
        engine_ = &engine;
        api_ = engine.api();
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (engine.CreateDocument(window_, tb::kDomCallerPage) != 0) return false;
        UIElement root = nullptr, container = nullptr;
        uint32_t count = 0;
        api_->GetRootElement(window_, &root);
        api_->SelectElements(root, "#orvn-library", &container, 1, &count);
        api_->ElementRelease(root);
        if (!count) return false;
        api_->CreateElement("frame", nullptr, &frame_);
        api_->SetAttribute(frame_, "id", L"lib");
        api_->SetAttribute(frame_, "src", L"library.html#e7");
        api_->InsertElement(frame_, container, kUIAppend);
        api_->ElementRelease(container);
        char report[256] = {};
        if (engine.LoadFrame(frame_, &Serve, &Free, nullptr, report, sizeof report) <= 0) return false;
        // Until the page's scripts ran (it has no host to report to here).
        for (int i = 0; i < 3000; ++i) {
            const nlohmann::json r = Request({{"op", "probe"}, {"code", "return document.readyState;"}});
            if (r.contains("v") && r["v"].value("v", "") == "complete") break;
            Sleep(2);
        }
        Request({{"op", "probe"}, {"code", kPlainRow}});
        api_->GetNthChild(frame_, 0, &pageRoot_);
        return pageRoot_ != nullptr;
    }
    void Close() {
        if (pageRoot_) api_->ElementRelease(pageRoot_);
        if (frame_) api_->ElementRelease(frame_);
        engine_->DestroyDocument(window_);
        DestroyWindow(window_);
    }
    nlohmann::json Request(nlohmann::json r) {
        r["w"] = static_cast<int64_t>(reinterpret_cast<uintptr_t>(window_));
        r["frame"] = "#lib";
        return engine_->Request(r);
    }
    void Clear() { Request({{"op", "probe"}, {"code", "document.getElementById('playlists').textContent = ''; Page.rows = [];"}}); }
    void Fill(const char* function, int rows) {
        for (int i = 0; i < rows; ++i) {
            UIValue argv[3] = {uivalue::Int(0x10000 + i), uivalue::Int(1),
                               uivalue::Text((L"Playlist " + std::to_wstring(i)).c_str())};
            cUIValue result;
            api_->CallElementFunction(pageRoot_, function, argv, 3, result.get());
            for (UIValue& v : argv) uivalue::Clear(v);
        }
    }

private:
    tb::DomEngine* engine_ = nullptr;
    const UIEngineApi* api_ = nullptr;
    HWND window_ = nullptr;
    UIElement frame_ = nullptr, pageRoot_ = nullptr;
};

}  // namespace

int main() {
    cResourceArchive archive;
    archive.Open(282, GetModuleHandleW(nullptr));
    gArchive = &archive;
    tb::DomEngine engine;
    if (!engine.Load(tb::ProgramFolder() + L"..\\testbed\\domengine\\memory.dll")) {
        printf("bench_window: the DOM stand-in engine is missing\n");
        return 1;
    }
    Page page;
    if (!page.Open(engine)) {
        printf("bench_window: the library page did not load\n%s\n", engine.LogTail().c_str());
        return 1;
    }
    auto perRow = [&](const char* function, int rows) {
        return bench::BestNsPerOp(3, rows, [&] {
            page.Clear();
            page.Fill(function, rows);
        });
    };
    const double page2000 = perRow("nc_AddPlaylistRow", 2000);
    const double plain2000 = perRow("plainRow", 2000);
    const double page500 = perRow("nc_AddPlaylistRow", 500);
    printf("fill of 2,000 playlist rows: %.0f us a row, %.2fx a plain row appended by the same calls (%.0f us)\n",
           page2000 / 1000, page2000 / plain2000, plain2000 / 1000);
    printf("a row at 2,000 rows against a row at 500: %.2fx (1.0: the same cost however long the list)\n",
           page2000 / page500);
    page.Close();
    engine.Shutdown();
    return 0;
}
