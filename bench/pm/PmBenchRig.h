// The playlist manager's benchmarks share this set-up: the stand-in UI
// engine in this process with a caller's document whose page functions
// record, the caller's blocks and parameters, the engine's store (this
// thread its engine thread), the UI host with the library page loaded and
// the manager made by the page's ready call; a watch of UI-engine calls
// made under a store hold of this process; script calls as the page makes
// them.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "BenchTimer.h"
#include "CallerLog.h"
#include "MemoryEngine.h"
#include "PageNames.h"
#include "StandInCaller.h"
#include "UITable.h"
#include "UIValues.h"
#include "cLibrary.h"
#include "cPM.h"
#include "cSrcUI.h"
#include "cStore.h"

namespace bench {

class PmRig {
public:
    // `name` keeps this benchmark's shared objects and folder apart.
    bool Open(const wchar_t* name) {
        if (!engine.Load()) return Fail("memory.dll missing");
        const std::wstring suffix = std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId());
        if (!log.Create(L"orvnb-log-" + suffix) || !instance.Create(L"orvnb-inst-" + suffix, L"orvnb-" + suffix))
            return Fail("caller blocks failed");
        folder = TempFolder(name);
        cLibrary::SetDefaultLibraryBase(folder.c_str());
        page = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        instance.block()->pageWindow = page;
        engine.CreateDocument(page, "<html><body><div id=orvn-library></div></body></html>");
        for (const page::PageFunction& f : page::kPageFunctions) engine.DefineRecord(page, f.name);
        for (const page::PageFunction& f : page::kCallerFunctions) engine.DefineRecord(page, f.name);
        builder.Index(0).DataFolder(folder).Instance(instance.block());
        strcpy(builder.params().scriptCallerName, "#lib");
        wcscpy(builder.params().pageId, L"lib");
        wcscpy(builder.params().pageEid, L"e7");
        shared = store.Create(instance.block()->instanceName, 0);
        if (!shared) return Fail("store failed");
        shared->engineThreadId = GetCurrentThreadId();
        shared->engineReady = 1;
        return true;
    }
    // The UI host, the page and the manager, once the store holds what the
    // manager should find at its start.
    bool StartManager() {
        ui = uihost::CreateUI(log.log(), &builder.params());
        if (!ui) return Fail("no UI host");
        uihost::BuildUIPage(ui);
        UIElement frame = engine.Find(page, "#lib");
        char report[256];
        engine.LoadFrame(frame, &Serve, &Release, ui, report, sizeof report);
        engine.api()->ElementRelease(frame);
        lib = engine.Find(page, "#lib");
        cUIValue ready(Invoke("TIS_OnFrameReady", nullptr, 0));
        pm = dynamic_cast<cPM*>(ui->pm);
        return pm ? true : Fail("no playlist manager");
    }
    void Close() {
        if (lib) engine.api()->ElementRelease(lib);
        lib = nullptr;
        if (ui) uihost::DestroyUI(ui);
        ui = nullptr;
        store.Destroy();
        engine.DestroyDocument(page);
        DestroyWindow(page);
        cLibrary::SetDefaultLibraryBase(nullptr);
    }

    // A script call as the page makes it, through the library element
    // (found once: a look-up per call would walk the whole document); the
    // answer is the caller's to clear.
    UIValue Invoke(const char* name, UIValue* args, uint32_t argc) {
        UIValue result = uivalue::Empty();
        int32_t handled = 0;
        engine.InvokeScriptCall(lib, name, args, argc, &result, &handled);
        for (uint32_t i = 0; i < argc; ++i) uivalue::Clear(args[i]);
        return result;
    }

    // Best of five runs of `body` (`prepare` before each, untimed), in
    // nanoseconds for each of `ops` operations.
    static double Best(long ops, const std::function<void()>& prepare, const std::function<void()>& body) {
        double ns = 1e300;
        for (int r = 0; r < 5; ++r) {
            prepare();
            const double t0 = NowSeconds();
            body();
            const double t = (NowSeconds() - t0) * 1e9 / static_cast<double>(ops);
            if (t < ns) ns = t;
        }
        return ns;
    }

    // UI-engine calls made while this process holds the store lock, counted
    // while watched (the baselines hold it on purpose).
    void Watch() { engine.WatchLockWord(&shared->storeLock); }
    void Unwatch() {
        watched += engine.WatchedCalls();
        engine.WatchLockWord(nullptr);
    }

    tb::MemoryEngine engine;
    tb::CallerLog log;
    tb::InstanceMapping instance;
    tb::EngineParamsBuilder builder;
    std::wstring folder;
    HWND page = nullptr;
    cStore store;
    EngineSharedBlock* shared = nullptr;
    cSrcUI* ui = nullptr;
    cPM* pm = nullptr;
    UIElement lib = nullptr;
    int watched = 0;

private:
    static void* ORVN_CALL Serve(void* ui, uint32_t* size, const wchar_t* name) {
        return uihost::GetPageResource(static_cast<cSrcUI*>(ui), size, name);
    }
    static void ORVN_CALL Release(void* buffer) { uihost::FreePageResource(buffer); }
    static bool Fail(const char* what) {
        printf("%s\n", what);
        return false;
    }
};

}  // namespace bench
