// The shell's own file dialog under Wine, once: it opens over a real
// top-level window with our title and "Add" button, and a Cancel pressed
// from another thread closes it with nothing picked. (Wine 8's dialog leaves
// one COM initialisation of its own on the thread after every Show, so the
// balance of ours is shown with the scripted dialog.)
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "FilePicker.h"
#include "Handles.h"
#include "TestSupport.h"

namespace {

struct Found {
    HWND owner = nullptr;
    HWND dialog = nullptr;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM param) {
    auto* f = reinterpret_cast<Found*>(param);
    if (window != f->owner && GetWindow(window, GW_OWNER) == f->owner && IsWindowVisible(window)) {
        f->dialog = window;
        return FALSE;
    }
    return TRUE;
}

struct ButtonLook {
    const wchar_t* caption;
    bool seen = false;
};

BOOL CALLBACK FindButton(HWND window, LPARAM param) {
    auto* b = reinterpret_cast<ButtonLook*>(param);
    wchar_t cls[16] = {}, text[64] = {};
    GetClassNameW(window, cls, 16);
    GetWindowTextW(window, text, 64);
    if (lstrcmpiW(cls, L"Button") == 0 && wcscmp(text, b->caption) == 0) b->seen = true;
    return !b->seen;
}

BOOL CALLBACK CloseAll(HWND window, LPARAM owner) {
    if (window != reinterpret_cast<HWND>(owner)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

TEST(RealDialog, OpensOverATopLevelWindowAndCancelClosesIt) {
    ts::TempDir dir;
    std::wstring title;
    bool sawAdd = false, found = false, finalMessage = false;
    PathList* folders = reinterpret_cast<PathList*>(1);
    PathList* files = reinterpret_cast<PathList*>(1);
    ts::OnThread([&] {
        HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400,
                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        const DWORD uiThread = GetCurrentThreadId();
        PickRequest request;
        request.owner = owner;
        request.title = L"Smoke pick";
        request.buttonText = L"Take";
        request.cancelText = L"Leave";
        const wchar_t* names[] = {L"Videos", L"Pictures", L"Sounds", L"Zips", L"All"};
        for (int i = 0; i < picker::kFilterCount; ++i) request.filterNames[i] = names[i];
        request.folder.Assign(dir.path().c_str());

        // The watcher: finds the dialog, looks at it, presses Cancel. Its
        // bounds only end a hang.
        std::atomic<bool> stop{false};
        UniqueHandle watcher(ts::StartThread([&] {
            Found f{owner, nullptr};
            const DWORD deadline = GetTickCount() + 60000;
            while (!f.dialog && !stop && GetTickCount() < deadline) {
                EnumThreadWindows(uiThread, &FindOwned, reinterpret_cast<LPARAM>(&f));
                if (!f.dialog) Sleep(20);
            }
            if (!f.dialog) {
                EnumThreadWindows(uiThread, &CloseAll, reinterpret_cast<LPARAM>(owner));
                return;
            }
            found = true;
            // Our title and button show once the dialog has laid itself out.
            ButtonLook look{L"   Take   "};
            const DWORD shown = GetTickCount() + 30000;
            wchar_t text[64] = {};
            while (GetTickCount() < shown) {
                GetWindowTextW(f.dialog, text, 64);
                look.seen = false;
                EnumChildWindows(f.dialog, &FindButton, reinterpret_cast<LPARAM>(&look));
                if (look.seen && wcscmp(text, L"Smoke pick") == 0) break;
                Sleep(20);
            }
            title = text;
            sawAdd = look.seen;
            PostMessageW(f.dialog, WM_COMMAND, IDCANCEL, 0);
            const DWORD gone = GetTickCount() + 30000;
            while (IsWindow(f.dialog) && GetTickCount() < gone) Sleep(20);
            if (IsWindow(f.dialog)) PostMessageW(f.dialog, WM_CLOSE, 0, 0);
        }));
        FilePicker picker;
        picker.Run(PICK_FILES, &request);
        stop = true;
        EXPECT_EQ(WaitForSingleObject(watcher.get(), 60000), WAIT_OBJECT_0);
        folders = request.folders;
        files = request.files;
        MSG m;
        while (PeekMessageW(&m, owner, picker::MSG_CALLER_PICKER, picker::MSG_CALLER_PICKER, PM_REMOVE))
            finalMessage = m.wParam == 0;
        DestroyWindow(owner);
    });
    EXPECT_TRUE(found) << "the dialog opened over its owner";
    EXPECT_EQ(title, L"Smoke pick");
    EXPECT_TRUE(sawAdd) << "the Add button with its caption";
    EXPECT_EQ(folders, nullptr);
    EXPECT_EQ(files, nullptr);
    EXPECT_TRUE(finalMessage);
}

}  // namespace
