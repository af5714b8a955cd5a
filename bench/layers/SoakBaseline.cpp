/*
 * Repeats a fixed set of plain Win32 and GDI+ calls and counts the rounds that ran to their end.
 * GDI+ is up across the whole loop, so its start and stop are not part of a round. The window and
 * thread parts each get a fresh thread that is waited for before the next step, while the child
 * and mapping parts run on the calling thread. A thread that cannot be made or overruns its wait
 * stops the loop; a failed child or mapping just skips that part.
 */
#include "SoakBaseline.h"

#include <objidl.h>  // PROPID, which the lean Windows headers leave out
#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "Handles.h"

namespace soak {

namespace {

constexpr wchar_t kClass[] = L"orvn-soak-baseline";

struct Window {
    HWND parent;
    RECT area;
};

DWORD WINAPI WindowRound(void* context) {
    const Window& w = *static_cast<const Window*>(context);
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_NOPARENTNOTIFY, kClass, L"", WS_CHILD | WS_CLIPSIBLINGS,
                                w.area.left, w.area.top, w.area.right - w.area.left, w.area.bottom - w.area.top,
                                w.parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return 1;
    // A layered window stays invisible until its attributes are set, so this comes before the
    // show.
    SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
    ShowWindow(hwnd, SW_SHOWNA);
    if (HDC dc = GetDC(hwnd)) {
        {
            // The inner block destroys the GDI+ objects before ReleaseDC gives back the DC they
            // draw on.
            Gdiplus::Graphics g(dc);
            Gdiplus::SolidBrush back(Gdiplus::Color(255, 20, 20, 40)), ink(Gdiplus::Color(255, 230, 230, 230));
            g.FillRectangle(&back, 0, 0, w.area.right - w.area.left, w.area.bottom - w.area.top);
            Gdiplus::FontFamily family(L"Tahoma");
            Gdiplus::Font font(&family, 14.0f);
            g.DrawString(L"C:\\media\\a folder\\a file.mp4", -1, &font, Gdiplus::PointF(10.0f, 10.0f), &ink);
        }
        ReleaseDC(hwnd, dc);
    }
    for (int i = 0; i < 3; ++i) {
        // Alpha steps through 255, 175 and 95, so the cast to BYTE loses nothing.
        SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(255 - 80 * i), LWA_ALPHA);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
    DestroyWindow(hwnd);
    return 0;
}

DWORD WINAPI ThreadRound(void*) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    return 0;
}

void ChildRound(const wchar_t* command) {
    // CreateProcessW may write into its command line, hence a mutable copy.
    std::wstring line = command;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.get(), 100);
    TerminateProcess(process.get(), 9);
    // TerminateProcess only starts the ending; this wait lets the child be gone before the next
    // part, for at most five seconds.
    WaitForSingleObject(process.get(), 5000);
}

void MappingRound(long round) {
    wchar_t name[64];
    // Process id and round number keep the name distinct, so a round makes a new mapping instead
    // of opening an older one.
    swprintf(name, 64, L"orvn-soak-baseline-%lu-%ld", GetCurrentProcessId(), round);
    UniqueHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name));
    if (!mapping) return;
    if (void* view = MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0)) {
        // The write touches the first page, so the view gets real memory behind it.
        static_cast<char*>(view)[0] = 1;
        UnmapViewOfFile(view);
    }
}

}  // namespace

long BaselineRounds(HWND parent, const RECT& area, const wchar_t* childCommand, long rounds, unsigned parts) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    // The class stays registered, so on a later call this fails harmlessly and the first
    // registration serves.
    RegisterClassW(&wc);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 0;
    static Window w;  // a thread that outlives its wait still reads it
    w = {parent, area};
    long done = 0;
    // A break skips the increment: a failure in the fourth round returns 3.
    for (; done < rounds; ++done) {
        if (parts & kWindow) {
            UniqueHandle thread(CreateThread(nullptr, 0, WindowRound, &w, 0, nullptr));
            if (!thread) break;
            // Bounded: a window thread that hangs ends the baseline, not the run.
            if (WaitForSingleObject(thread.get(), 30000) != WAIT_OBJECT_0) break;
        }
        if (parts & kThread) {
            UniqueHandle thread(CreateThread(nullptr, 0, ThreadRound, nullptr, 0, nullptr));
            if (!thread || WaitForSingleObject(thread.get(), 30000) != WAIT_OBJECT_0) break;
        }
        if (parts & kChild) ChildRound(childCommand);
        if (parts & kMapping) MappingRound(done);
    }
    Gdiplus::GdiplusShutdown(token);
    return done;
}

}  // namespace soak
