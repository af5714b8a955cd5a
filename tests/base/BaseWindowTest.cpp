/*
 * Creates windows that each register a window class of their own, and checks which messages reach
 * the C++ object behind a window and which must not. Recorder logs a message before handling it,
 * so the order of its log shows when the object is hooked up and when it is let go. Quad inherits
 * two window bases and two thread bases at once and stores its own address from each override,
 * which shows that a call arrived at the right object. Window classes belong to the process, so
 * the tests destroy their windows first and then unregister the classes.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "ReadyHandshake.h"

namespace {

// The WM_APP range is left to applications, so the system sends no such message itself and a ping
// in a log can only come from a test.
constexpr UINT kPing = WM_APP + 1;

HMODULE Self() { return GetModuleHandleW(nullptr); }

// Accepts 'c' followed by a hexadecimal number up to 0x7FFF and nothing more. The trailing %lc
// picks up a leftover character, which makes swscanf return 2 instead of 1: "c1a2f" gives 1 and
// passes, "c12zz" gives 2 and fails, and "c8000" fails on the range.
bool IsGeneratedName(const wchar_t* name) {
    if (name[0] != L'c' || name[1] == L'\0') return false;
    unsigned value = 0;
    wchar_t rest = 0;
    return swscanf(name + 1, L"%x%lc", &value, &rest) == 1 && value <= 0x7FFF;
}

class Recorder : public cBaseWindow {
public:
    LRESULT WndProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
        messages.push_back(m);
        // Reads the member, not the parameter h, to show that hwnd is already set while
        // CreateWindowExW is still running.
        if (m == WM_NCCREATE) hwndAtCreate = hwnd;
        // Returns w + 1, so an answer from the object differs from the 0 of the default procedure
        // even for a ping of 0.
        if (m == kPing) return static_cast<LRESULT>(w) + 1;
        // SendMessageW to a window of the same thread calls its procedure directly, so a ping that
        // still reached the object would be logged right behind WM_NCDESTROY.
        if (m == WM_NCDESTROY) {
            userDataAtDestroy = GetWindowLongPtrW(h, GWLP_USERDATA);
            // Unhooked first: this must not come back to the object.
            SendMessageW(h, kPing, 5, 0);
        }
        return cBaseWindow::WndProc(h, m, w, l);
    }
    std::vector<UINT> messages;
    HWND hwndAtCreate = nullptr;
    // Starts at -1 because 0 is the expected result; a WM_NCDESTROY that never arrived would
    // otherwise pass as cleared user data.
    LONG_PTR userDataAtDestroy = -1;
};

TEST(BaseWindow, CreatesMessageOnlyWindowWithGeneratedClass) {
    Recorder w;
    ASSERT_EQ(w.Create(Self()), 0);
    ASSERT_TRUE(IsWindow(w.hwnd));
    EXPECT_TRUE(IsGeneratedName(w.className)) << w.className;
    // A search under HWND_MESSAGE finds message-only windows alone, so this checks the kind of
    // window as well as its class name.
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, w.className, nullptr), w.hwnd);
    ASSERT_FALSE(w.messages.empty());
    EXPECT_EQ(w.messages.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(w.hwndAtCreate, w.hwnd);
    EXPECT_EQ(SendMessageW(w.hwnd, kPing, 41, 0), 42);
    DestroyWindow(w.hwnd);
    // A class can't be unregistered while a window of it exists, hence after DestroyWindow.
    UnregisterClassW(w.className, Self());
}

TEST(BaseWindow, UnhooksBeforeTheLastMessage) {
    Recorder w;
    ASSERT_EQ(w.Create(Self()), 0);
    HWND h = w.hwnd;
    // Drops the messages of the creation, so what follows comes from the destruction alone.
    w.messages.clear();
    DestroyWindow(h);
    ASSERT_FALSE(w.messages.empty());
    EXPECT_EQ(w.messages.back(), static_cast<UINT>(WM_NCDESTROY));
    EXPECT_EQ(w.userDataAtDestroy, 0);
    for (UINT m : w.messages) EXPECT_NE(m, kPing) << "a message after WM_NCDESTROY reached the object";
    EXPECT_EQ(w.hwnd, h) << "hwnd is not cleared";
    UnregisterClassW(w.className, Self());
}

TEST(BaseWindow, ManyObjectsAtOnceGetDistinctClasses) {
    std::vector<std::unique_ptr<Recorder>> windows;
    std::set<std::wstring> names;
    for (int i = 0; i < 64; ++i) {
        // Held by pointer, so growth of the vector moves only the pointers and an object with a
        // live window keeps its address.
        windows.push_back(std::make_unique<Recorder>());
        ASSERT_EQ(windows.back()->Create(Self()), 0);
        names.insert(windows.back()->className);
    }
    // The set drops duplicates, so the sizes agree only if all 64 names differ. The classes stay
    // registered until the loop below, so each new name has to avoid those before it.
    EXPECT_EQ(names.size(), windows.size());
    for (auto& w : windows) {
        DestroyWindow(w->hwnd);
        UnregisterClassW(w->className, Self());
    }
}

TEST(BaseWindow, ChosenNameIsKeptWhenFreeAndReplacedWhenTaken) {
    Recorder first, second;
    wcscpy(first.className, L"orvnChosen");
    // The same name on purpose: the second Create meets the class that the first one still has
    // registered, and must switch to a generated name instead of failing.
    wcscpy(second.className, L"orvnChosen");
    ASSERT_EQ(first.Create(Self()), 0);
    EXPECT_STREQ(first.className, L"orvnChosen");
    ASSERT_EQ(second.Create(Self()), 0);
    EXPECT_TRUE(IsGeneratedName(second.className)) << second.className;
    DestroyWindow(first.hwnd);
    DestroyWindow(second.hwnd);
    UnregisterClassW(first.className, Self());
    UnregisterClassW(second.className, Self());
}

TEST(BaseWindow, GivesUpWhenEveryDrawnNameIsTaken) {
    // A draw format without a number makes every drawn name the one taken
    // name, so the loop must stop at its bound with the error. (Taking all
    // 32,768 real names instead would fill the atom table that every
    // process of the Wine session shares, and break tests running beside.)
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = Self();
    wc.lpszClassName = L"orvnTakenName";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // The buffer starts out with the taken name too, so neither the first attempt nor a later draw
    // can succeed.
    wchar_t name[20] = L"orvnTakenName";
    EXPECT_EQ(basewindow::RegisterOwnClass(Self(), DefWindowProcW, name, L"orvnTakenName"),
              res::FromWin32(ERROR_CLASS_ALREADY_EXISTS));
    UnregisterClassW(L"orvnTakenName", Self());
}

TEST(BaseWindow, WindowOfTheClassWithoutAnObjectUsesTheDefaultProcedure) {
    Recorder w;
    ASSERT_EQ(w.Create(Self()), 0);
    // The null creation parameter means that no object comes with this window, although its class
    // is the one Recorder registered.
    HWND stray = CreateWindowExW(0, w.className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Self(), nullptr);
    ASSERT_NE(stray, nullptr);
    // Counted once the stray window exists, so the comparison covers the ping alone. Had it
    // reached the Recorder, the answer would have been 1 + 1 = 2, not 0.
    const size_t before = w.messages.size();
    EXPECT_EQ(SendMessageW(stray, kPing, 1, 0), 0);
    EXPECT_EQ(w.messages.size(), before);
    DestroyWindow(stray);
    DestroyWindow(w.hwnd);
    UnregisterClassW(w.className, Self());
}

// A class with all four bases, as the desktop-level window has: each base
// must reach the right override with the right object.
class Quad : public cBaseWindow, public cBaseThread, public cBaseWindow2, public cBaseThread2 {
public:
    LRESULT WndProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
        if (m == kPing) {
            // The bases lie at different offsets inside Quad, so this equals the address of the
            // whole object only if the call came through the matching base.
            firstWindowSelf = this;
            return 1;
        }
        return cBaseWindow::WndProc(h, m, w, l);
    }
    LRESULT WndProc2(HWND h, UINT m, WPARAM w, LPARAM l) override {
        if (m == kPing) {
            secondWindowSelf = this;
            return 2;
        }
        return cBaseWindow2::WndProc2(h, m, w, l);
    }
    uint32_t Run() override {
        firstThreadSelf = this;
        firstThreadSeen = GetCurrentThreadId();
        // Signalled after both fields are written, because the test reads them as soon as its wait
        // returns.
        firstReady.SignalReady();
        MSG msg;
        // Ends on WM_QUIT, for which GetMessageW returns 0, and also on an error, for which it
        // returns -1.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {}
        return 11;
    }
    uint32_t Run2() override {
        secondThreadSelf = this;
        secondThreadSeen = GetCurrentThreadId();
        secondReady.SignalReady();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {}
        return 22;
    }
    Quad* firstWindowSelf = nullptr;
    Quad* secondWindowSelf = nullptr;
    Quad* firstThreadSelf = nullptr;
    Quad* secondThreadSelf = nullptr;
    DWORD firstThreadSeen = 0, secondThreadSeen = 0;
    ReadyHandshake firstReady, secondReady;
};

TEST(BaseWindow, ClassWithAllFourBasesDispatchesEachToItsOwnOverride) {
    Quad q;
    // The bases share member names such as Create, hwnd and thread, so each use has to name its
    // base or it would be ambiguous.
    ASSERT_EQ(q.cBaseWindow::Create(Self()), 0);
    ASSERT_EQ(q.cBaseWindow2::Create(Self()), 0);
    ASSERT_NE(q.cBaseWindow::hwnd, q.cBaseWindow2::hwnd);
    EXPECT_EQ(SendMessageW(q.cBaseWindow::hwnd, kPing, 0, 0), 1);
    EXPECT_EQ(SendMessageW(q.cBaseWindow2::hwnd, kPing, 0, 0), 2);
    EXPECT_EQ(q.firstWindowSelf, &q);
    EXPECT_EQ(q.secondWindowSelf, &q);

    ASSERT_TRUE(q.cBaseThread::StartThread());
    ASSERT_TRUE(q.cBaseThread2::StartThread());
    ASSERT_TRUE(q.firstReady.WaitReady(q.cBaseThread::thread));
    ASSERT_TRUE(q.secondReady.WaitReady(q.cBaseThread2::thread));
    EXPECT_EQ(q.firstThreadSelf, &q);
    EXPECT_EQ(q.secondThreadSelf, &q);
    EXPECT_EQ(q.cBaseThread::threadId, q.firstThreadSeen);
    EXPECT_EQ(q.cBaseThread2::threadId, q.secondThreadSeen);
    EXPECT_NE(q.firstThreadSeen, q.secondThreadSeen);

    HANDLE first = nullptr, second = nullptr;
    // StopThread leaves the member null, so the exit codes are read through duplicates. A thread's
    // exit code stays available while a handle to it is open.
    DuplicateHandle(GetCurrentProcess(), q.cBaseThread::thread, GetCurrentProcess(), &first, 0, FALSE, DUPLICATE_SAME_ACCESS);
    DuplicateHandle(GetCurrentProcess(), q.cBaseThread2::thread, GetCurrentProcess(), &second, 0, FALSE, DUPLICATE_SAME_ACCESS);
    EXPECT_TRUE(q.cBaseThread::StopThread());
    EXPECT_TRUE(q.cBaseThread2::StopThread());
    EXPECT_EQ(q.cBaseThread::thread, nullptr);
    EXPECT_EQ(q.cBaseThread2::thread, nullptr);
    // Neither the initial 0 nor STILL_ACTIVE (259), which a running thread would give, can be
    // mistaken for 11 or 22. The two values also show which Run method ended on which thread.
    DWORD code1 = 0, code2 = 0;
    GetExitCodeThread(first, &code1);
    GetExitCodeThread(second, &code2);
    EXPECT_EQ(code1, 11u);
    EXPECT_EQ(code2, 22u);
    CloseHandle(first);
    CloseHandle(second);

    DestroyWindow(q.cBaseWindow::hwnd);
    DestroyWindow(q.cBaseWindow2::hwnd);
    UnregisterClassW(q.cBaseWindow::className, Self());
    UnregisterClassW(q.cBaseWindow2::className, Self());
}

}  // namespace
