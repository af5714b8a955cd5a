// The media layer's timing, each against a fair baseline measured in the
// same run:
// - fade steps achieved during a 2 s fade against the 25 ms step target;
// - the wake-ups a second of a playing layer's threads (its own, counted by
//   a message hook as it takes each message, and its frame timer's, two
//   half-period sleeps for each tick it posts) against a plain message loop
//   woken by a 100 ms timer, counted the same way over the same 10 s
//   (thread times under Wine count in 10 ms steps, too coarse for idle);
// - the end of a layer whose four children all ignore WM_QUIT, against the
//   sum of the waits the layer allows them (one 100 ms wait each).
// The layers show the message overlay of a missing item, so no player
// module is needed; the four children are this program, started to hang.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "BenchTimer.h"
#include "CallerLog.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "GdiHandles.h"
#include "LayerBlockMapping.h"
#include "StandInCaller.h"
#include "StandInShell.h"
#include "TextTables.h"
#include "cMediaLayer.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr wchar_t kHangArgument[] = L"--ignore-quit";

DWORD WINAPI DrainMessages(void*) {
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {}
    return 0;
}

// Messages taken by the threads the hook is set on.
volatile LONG taken = 0;
LRESULT CALLBACK CountTaken(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && wParam == PM_REMOVE) InterlockedIncrement(&taken);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Wake-ups a second of `thread` over `ms`, counted by the hook.
double TakenPerSecond(DWORD thread, DWORD ms) {
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &CountTaken, nullptr, thread);
    if (!hook) return -1.0;
    Sleep(100);  // the hook is in place once the thread has taken a message
    const LONG a = InterlockedCompareExchange(&taken, 0, 0);
    const double t0 = bench::NowSeconds();
    Sleep(ms);
    const LONG b = InterlockedCompareExchange(&taken, 0, 0);
    const double seconds = bench::NowSeconds() - t0;
    UnhookWindowsHookEx(hook);
    return (b - a) / seconds;
}

DWORD WINAPI IdleTimerLoop(void*) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, nullptr);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    KillTimer(nullptr, timer);
    return 0;
}

struct Setup {
    GdiplusSession gdiplus;
    tb::CallerLog log;
    tb::StandInShell shell;
    tb::TextTables tables;
    std::unique_ptr<EngineSharedBlock> shared{new EngineSharedBlock()};
    std::unique_ptr<EngineParams> params{new EngineParams()};
    std::unique_ptr<InstanceBlock> instance{new InstanceBlock()};
    uint32_t counter = 0x300;
    HANDLE engineThread = nullptr;

    bool Start() {
        wchar_t name[64];
        swprintf(name, 64, L"orvn-bench-layers-%lu", GetCurrentProcessId());
        if (!log.Create(name) || !shell.Start(RECT{0, 0, kW, kH})) return false;
        ActiveEventLog = log.log();
        ProcessRole = 2;
        TextTableFallback = tables.fallback.get();
        TextTableCurrent = tables.current.get();
        shared->engineModule = GetModuleHandleW(nullptr);
        shared->volume = 10000;
        shared->itemList.count = 5;
        shared->changeLock = 1;  // the playing layer stays on its item
        // The engine thread: takes the layers' notifications and drops them.
        DWORD id = 0;
        engineThread = CreateThread(nullptr, 0, &DrainMessages, nullptr, 0, &id);
        while (!PostThreadMessageW(id, WM_NULL, 0, 0)) Sleep(1);
        shared->engineThreadId = id;
        params->monitorBlock.monitorCount = 1;
        params->monitorBlock.monitors[0] = {0, 0, kW, kH, 0};
        swprintf(instance->instanceName, 64, L"bl%lu", GetCurrentProcessId());
        return true;
    }
    // A layer for a missing item (it shows the message overlay), not started.
    cMediaLayer* Make() {
        auto* layer = new cMediaLayer();
        layer->layerNumber = ++counter;
        layer->params = params.get();
        layer->instance = instance.get();
        layer->shared = shared.get();
        layer->sourceText.Assign(L"C:\\nowhere\\missing.mp4");
        if (res::Failed(layer->mapping.Create(LayerBlockName(0, layer->layerNumber, instance->instanceName)))) {
            delete layer;
            return nullptr;
        }
        LayerBlock* b = layer->view = layer->mapping.block();
        memcpy(b, &params->monitorBlock, sizeof(MonitorBlock));
        b->desktopWindow = shell.parent();
        b->desktopWidth = kW;
        b->desktopHeight = kH;
        b->layerNumber = layer->layerNumber;
        wcscpy(b->itemPath, L"C:\\nowhere\\missing.mp4");
        return layer;
    }
};

bool WaitState(cMediaLayer* layer, int32_t state, DWORD ms) {
    const DWORD start = GetTickCount();
    while (layer->state != state) {
        if (GetTickCount() - start > ms) return false;
        Sleep(1);
    }
    return true;
}

void FadeAndIdle(Setup& s) {
    cMediaLayer* layer = s.Make();
    if (!layer || !layer->StartThread()) {
        printf("no layer\n");
        return;
    }
    // Fade steps: frame ticks while the layer fades in over 2 s.
    if (!WaitState(layer, cLayerBase::kFadingIn, 20000)) {
        printf("the layer never faded in\n");
        cMediaLayer::Free(layer);
        return;
    }
    const uint32_t first = layer->frameTicks;
    const double t0 = bench::NowSeconds();
    WaitState(layer, cLayerBase::kPlaying, 20000);
    const uint32_t steps = layer->frameTicks - first;
    const double fadeSeconds = bench::NowSeconds() - t0;
    const double target = 2.0 / 0.025;
    printf("%-52s %6u steps  target %5.0f  ratio %5.2f  (fade took %.2f s)\n", "fade steps during a 2 s fade-in",
           steps, target, steps / target, fadeSeconds);

    // Wake-ups while it plays: its own thread's, by the hook, and its frame
    // timer's, two a tick (the ticks are the timer's posts, each taken by
    // the layer thread).
    constexpr DWORD kSpanMs = 10000;
    const uint32_t ticks0 = layer->frameTicks;
    const double t1 = bench::NowSeconds();
    const double layerWakes = TakenPerSecond(layer->threadId, kSpanMs);
    const double ticksPerSecond = (layer->frameTicks - ticks0) / (bench::NowSeconds() - t1);
    cMediaLayer::Free(layer);

    // The baseline: a plain message loop woken by a 100 ms timer.
    HANDLE plain = CreateThread(nullptr, 0, &IdleTimerLoop, nullptr, 0, nullptr);
    Sleep(200);
    const double baseWakes = TakenPerSecond(GetThreadId(plain), kSpanMs);
    PostThreadMessageW(GetThreadId(plain), WM_QUIT, 0, 0);
    WaitForSingleObject(plain, 5000);
    CloseHandle(plain);
    const double ours = layerWakes + 2.0 * ticksPerSecond;
    printf("%-52s %6.1f /s  (layer thread %.1f, frame timer %.1f)  baseline %5.1f /s  ratio %5.2f\n",
           "wake-ups of a playing layer vs an idle timer loop", ours, layerWakes, 2.0 * ticksPerSecond, baseWakes,
           baseWakes > 0 ? ours / baseWakes : 0.0);
}

void FourHangingChildren(Setup& s) {
    cMediaLayer* layer = s.Make();
    if (!layer) return;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    int started = 0;
    for (int i = 0; i < layerblock::kSlots; ++i) {
        swprintf(layer->children[i].commandLine, layer::kCommandLineChars, L"\"%ls\" %ls", self, kHangArgument);
        swprintf(layer->children[i].token, layer::kTokenChars, L"orvn-bench-%lu-%d", GetCurrentProcessId(), i);
        started += layer->StartChild(i);
    }
    layer->StartThread();
    const DWORD start = GetTickCount();
    while (!layer->IsReady() && GetTickCount() - start < 20000) Sleep(1);
    const double t0 = bench::NowSeconds();
    layer->RequestStop();
    WaitForSingleObject(layer->thread, INFINITE);
    const double ms = (bench::NowSeconds() - t0) * 1000.0;
    const double bounds = layerblock::kSlots * 100.0;
    printf("%-52s %8.1f ms  bounds %6.0f ms  ratio %5.2f  (%d children)\n", "end of a layer, 4 children ignore WM_QUIT",
           ms, bounds, ms / bounds, started);
    cMediaLayer::Free(layer);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && !wcscmp(argv[1], kHangArgument)) {
        Sleep(INFINITE);  // no queue: a WM_QUIT never reaches this process
        return 0;
    }
    Setup s;
    if (!s.Start()) {
        printf("no stand-in shell or log\n");
        return 1;
    }
    FadeAndIdle(s);
    FourHangingChildren(s);
    ActiveEventLog = nullptr;
    return 0;
}
