#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "EngineParams.h"
#include "EventRecorder.h"
#include "HostGlobals.h"
#include "ScreenCheck.h"
#include "StandInShell.h"
#include "TestSupport.h"
#include "cSandwich.h"

namespace {

constexpr RECT kShellArea = {0, 0, 640, 480};
// Off the parent's origin, so a capture taken from the wrong place shows.
constexpr SandwichRect kRect = {24, 16, 320, 240};
constexpr uint32_t kBlack = 0x000000;

int Mismatches(const std::vector<uint32_t>& px, int w, int h, const std::function<uint32_t(int, int)>& expect) {
    if (px.size() != static_cast<size_t>(w) * h) return w * h;
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bad += px[y * w + x] != expect(x, y);
    return bad;
}

uint32_t PatternInRect(int x, int y) { return tb::ShellPattern(x + kRect.left, y + kRect.top); }

// Waits up to `ms` (a bound against a hang) for `done`.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 30000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(2);
    }
    return true;
}

double Seconds() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// The cursor's show count of `thread`'s input (0: shown, -1: hidden once).
// Read by sharing that input for a moment, not from the foreground window,
// which other programs on the same desktop may hold.
int CursorCountOf(DWORD thread) {
    if (!AttachThreadInput(GetCurrentThreadId(), thread, TRUE)) return 1000;
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    return count;
}

class SandwichTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"sandwich-log")));
        ActiveEventLog = log_.log();
        ProcessRole = 2;
        savedMode_ = HostMode;
        savedFade_ = ExitFadeSeconds;
        params_ = std::make_unique<EngineParams>();
        instance_ = std::make_unique<InstanceBlock>();
        *params_ = {};
        *instance_ = {};
        params_->engineModule = GetModuleHandleW(nullptr);
        params_->engineInstance = instance_.get();
        ASSERT_TRUE(shell_.Start(kShellArea));
        instance_->captureWindow = shell_.captureWindow();
        instance_->desktopParent = shell_.parent();
    }
    void TearDown() override {
        HostMode = savedMode_;
        ExitFadeSeconds = savedFade_;
        ActiveEventLog = nullptr;
        ProcessRole = 0;
    }

    // Start, and wait for the window thread's loop-entered event, which it
    // logs just after it gave the ready hand-shake.
    bool Started(cSandwich& s) {
        const bool live = s.Start();
        WaitFor([&] { return Logged(37); });
        return live;
    }

    std::unique_ptr<cSandwich> Make(int32_t mode) {
        HostMode = mode;
        auto s = std::make_unique<cSandwich>(params_.get());
        s->rect = kRect;
        return s;
    }

    // Event codes of the desktop-level window, in order.
    std::vector<int> Codes() {
        std::vector<int> codes;
        for (const tb::LogRecord& r : log_.Decode())
            if (r.tag == cSandwich::kLogTag) codes.push_back(r.code);
        return codes;
    }
    std::vector<tb::LogRecord> Records(int code) {
        std::vector<tb::LogRecord> out;
        for (const tb::LogRecord& r : log_.Decode())
            if (r.tag == cSandwich::kLogTag && r.code == code) out.push_back(r);
        return out;
    }
    bool Logged(int code) { return !Records(code).empty(); }

    std::vector<uint32_t> WindowPixels(HWND w) {
        UpdateWindow(w);  // sends WM_PAINT to the window's thread and waits
        return tb::ReadWindowPixels(w, 0, 0, kRect.width, kRect.height);
    }

    tb::CallerLog log_;
    std::unique_ptr<EngineParams> params_;
    std::unique_ptr<InstanceBlock> instance_;
    tb::StandInShell shell_;
    int32_t savedMode_ = 0;
    double savedFade_ = 1.0;
};

// ---- the window in each mode ----

struct ModeCase {
    const char* name;
    int32_t mode;
    bool showsPattern;  // else black
    bool hidesCursor;
};

class SandwichModes : public SandwichTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SandwichModes, SitsUnderTheParentShowingItsImage) {
    const ModeCase& c = GetParam();
    auto s = Make(c.mode);
    ASSERT_TRUE(Started(*s));
    const HWND w = s->window();
    EXPECT_EQ(GetAncestor(w, GA_PARENT), shell_.parent());
    EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & (WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE),
              WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);
    EXPECT_STREQ(s->cBaseWindow::className, L"WorkerW");
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, shell_.parent(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, kRect.left);
    EXPECT_EQ(r.top, kRect.top);
    EXPECT_EQ(r.right - r.left, kRect.width);
    EXPECT_EQ(r.bottom - r.top, kRect.height);
    EXPECT_EQ(s->covered, c.showsPattern ? 0 : 1);
    EXPECT_EQ(s->capture() != nullptr, c.showsPattern);

    const auto px = WindowPixels(w);
    if (c.showsPattern) {
        EXPECT_EQ(Mismatches(px, kRect.width, kRect.height, PatternInRect), 0);
    } else {
        EXPECT_EQ(Mismatches(px, kRect.width, kRect.height, [](int, int) { return kBlack; }), 0);
    }

    EXPECT_EQ(CursorCountOf(s->cBaseThread::threadId), c.hidesCursor ? -1 : 0);

    const auto created = Records(320);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].text, "24/16/320/240");

    s->Stop();
    EXPECT_EQ(s->cBaseThread::thread, nullptr);
    EXPECT_FALSE(IsWindow(w)) << "destroyed on its own thread when the loop ends";
    WNDCLASSEXW wc = {sizeof(wc)};
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"WorkerW", &wc)) << "class unregistered";
    EXPECT_EQ(Codes(), (std::vector<int>{320, 37, 321, 38, 322}));
}

INSTANTIATE_TEST_SUITE_P(Modes, SandwichModes,
                         ::testing::Values(ModeCase{"Wallpaper", kHostWallpaper, true, false},
                                           ModeCase{"FullScreen", kHostFullScreen, true, true},
                                           ModeCase{"BlackBackground", kHostBlackBackground, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SandwichTest, WithoutAParentIsAToolPopupWithNothingCapturedAndNoFade) {
    instance_->desktopParent = nullptr;
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    const HWND w = s->window();
    EXPECT_EQ(GetAncestor(w, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_POPUP);
    EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE) & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW),
              WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    EXPECT_FALSE(s->capture());
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kInPlace);

    s->BeginFadeOut();
    EXPECT_EQ(s->cBaseThread2::thread, nullptr);
    s->WaitFadeOut();
    s->EndFadeOut();
    s->Stop();
    EXPECT_EQ(Codes(), (std::vector<int>{320, 37, 321, 38, 322}));
}

TEST_F(SandwichTest, IndexedInstancesNameTheirClassAndATakenNameIsRedrawn) {
    params_->indexedInstance = 1;
    params_->instanceIndex = 0x2a;
    auto first = Make(kHostWallpaper);
    auto second = Make(kHostWallpaper);
    ASSERT_TRUE(first->Start());
    ASSERT_TRUE(second->Start());
    EXPECT_STREQ(first->cBaseWindow::className, L"WorkerW2a");
    unsigned drawn = 0;
    wchar_t rest = 0;
    EXPECT_EQ(swscanf(second->cBaseWindow::className, L"WorkerW%x%lc", &drawn, &rest), 1) << second->cBaseWindow::className;
    EXPECT_LE(drawn, 0x7FFFu);
    EXPECT_STRNE(first->cBaseWindow::className, second->cBaseWindow::className);
    EXPECT_TRUE(second->IsLive());
    second->Stop();
    first->Stop();
}

TEST_F(SandwichTest, CoverTurnsTheImageBlack) {
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    ASSERT_EQ(Mismatches(WindowPixels(s->window()), kRect.width, kRect.height, PatternInRect), 0);
    s->Cover();
    EXPECT_EQ(s->covered, 1);
    EXPECT_EQ(Mismatches(WindowPixels(s->window()), kRect.width, kRect.height, [](int, int) { return kBlack; }), 0);
    s->Stop();
}

TEST_F(SandwichTest, AFailedWindowIsLoggedAndTheThreadStillGivesReady) {
    // A parent that is no window: the child cannot be created.
    instance_->desktopParent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0));
    auto s = Make(kHostWallpaper);
    EXPECT_FALSE(s->Start());
    EXPECT_NE(s->cBaseThread::thread, nullptr) << "the loop runs; the engine's check recreates the window";
    EXPECT_EQ(s->window(), nullptr);
    const auto created = Records(320);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].text, "24/16/320/240 FAIL!  hParent: 7fff0");
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kLost);
    s->Stop();
}

// ---- the fade-out ----

TEST_F(SandwichTest, FadeOutRisesInStepsThenPaintsTheImageOntoTheParent) {
    ExitFadeSeconds = 1.0;
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    s->Cover();
    std::weak_ptr<const SandwichImage> image = s->capture();
    ASSERT_FALSE(image.expired());

    const double t0 = Seconds();
    s->BeginFadeOut();
    EXPECT_DOUBLE_EQ(s->fadeSeconds, 1.0);
    ASSERT_TRUE(WaitFor([&] { return s->fadeWindow() && IsWindow(s->fadeWindow()); }));
    const HWND fade = s->fadeWindow();
    EXPECT_EQ(GetAncestor(fade, GA_PARENT), shell_.parent());
    EXPECT_TRUE(GetWindowLongW(fade, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(WaitFor([&] { return GetWindow(shell_.parent(), GW_CHILD) == fade; }))
        << "above the desktop-level window";

    // Every change of the opacity the watcher sees; it watches without
    // sleeping, so it sees the steps of a second-long fade even on a busy
    // machine.
    std::vector<int> alphas;
    std::atomic<bool> watching{true};
    UniqueHandle watcher(ts::StartThread([&] {
        while (watching) {
            BYTE alpha = 0;
            DWORD flags = 0;
            if (GetLayeredWindowAttributes(fade, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
                (alphas.empty() || alphas.back() != alpha))
                alphas.push_back(alpha);
            SwitchToThread();
        }
    }));
    s->WaitFadeOut();
    const double took = Seconds() - t0;
    watching = false;
    WaitForSingleObject(watcher.get(), INFINITE);
    // The watcher may stop before it sees the last step: read it once more.
    {
        BYTE alpha = 0;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(fade, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
            (alphas.empty() || alphas.back() != alpha))
            alphas.push_back(alpha);
    }

    EXPECT_GE(took, 0.98);
    EXPECT_FALSE(Logged(316)) << "the fade ended on its own, not by the wait's time-out";
    ASSERT_FALSE(alphas.empty());
    EXPECT_EQ(alphas.back(), 255);
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
    const auto between = std::count_if(alphas.begin(), alphas.end(), [](int a) { return a > 0 && a < 255; });
    EXPECT_GE(between, 2) << "the opacity rises in steps, not from 0 to 255 at once";

    s->Stop();
    // Cover what is on the parent now, so only the paint-back can bring the image.
    {
        WindowDC dc(shell_.parent());
        RECT all = {0, 0, kShellArea.right, kShellArea.bottom};
        UniqueGdiObject green(CreateSolidBrush(RGB(0, 255, 0)));
        FillRect(dc.get(), &all, static_cast<HBRUSH>(green.get()));
    }
    s->EndFadeOut();
    EXPECT_EQ(s->cBaseThread2::thread, nullptr);
    EXPECT_FALSE(IsWindow(fade));
    EXPECT_FALSE(s->capture()) << "the image is on the parent; our copy is gone";
    EXPECT_TRUE(image.expired()) << "and so are its pixels, both threads having let go";

    const auto onParent = tb::ReadWindowPixels(shell_.parent(), 0, 0, kShellArea.right, kShellArea.bottom);
    EXPECT_EQ(Mismatches(onParent, kShellArea.right, kShellArea.bottom,
                         [](int x, int y) -> uint32_t {
                             const bool inside = x >= kRect.left && x < kRect.left + kRect.width &&
                                                 y >= kRect.top && y < kRect.top + kRect.height;
                             return inside ? tb::ShellPattern(x, y) : 0x00FF00;
                         }),
              0);
    EXPECT_EQ(Codes(), (std::vector<int>{320, 37, 323, 324, 321, 38, 322, 325}));
}

TEST_F(SandwichTest, BothWindowsPaintingAtOnceKeepTheImage) {
    ExitFadeSeconds = 4.0;
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    s->BeginFadeOut();
    ASSERT_TRUE(WaitFor([&] { return s->fadeWindow() && IsWindow(s->fadeWindow()); }));
    // The desktop-level window paints from the capture over and over...
    std::atomic<bool> stop{false};
    const HWND window = s->window();
    // A short pause between paints keeps them overlapping the fade window's
    // without flooding the shared wineserver: unpaced, this loop starved every
    // other window test of a loaded run.
    HANDLE painter = ts::StartThread([&stop, window] {
        while (!stop) {
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            Sleep(1);
        }
    });
    // ...while the fade window above it repaints over green each time: a
    // paint that found the capture DC busy leaves the green.
    const HWND fade = s->fadeWindow();
    UniqueGdiObject green(CreateSolidBrush(RGB(0, 255, 0)));
    int spoiled = 0;
    for (int i = 0; i < 100; ++i) {
        {
            WindowDC dc(fade);
            RECT all = {0, 0, kRect.width, kRect.height};
            FillRect(dc.get(), &all, static_cast<HBRUSH>(green.get()));
        }
        RedrawWindow(fade, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const auto px = tb::ReadWindowPixels(fade, 0, 0, kRect.width, kRect.height);
        spoiled += Mismatches(px, kRect.width, kRect.height, PatternInRect) != 0;
    }
    stop = true;
    WaitForSingleObject(painter, INFINITE);
    CloseHandle(painter);
    EXPECT_EQ(spoiled, 0);
    s->WaitFadeOut();
    s->Stop();
    s->EndFadeOut();
}

// A desktop-level window whose paint can be held in the middle, where it
// copies the image, by the test.
class HeldPaintSandwich : public cSandwich {
public:
    using cSandwich::cSandwich;
    ~HeldPaintSandwich() override { SetEvent(release.get()); }
    UniqueHandle inPaint{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> hold{false};

protected:
    void PaintImage(HDC dc, const SandwichImage* image, int x, int y) override {
        if (hold && GetCurrentThreadId() == cBaseThread::threadId) {
            SetEvent(inPaint.get());
            WaitForSingleObject(release.get(), 60000);
        }
        cSandwich::PaintImage(dc, image, x, y);
    }
};

// While the desktop-level window's thread is in the middle of a paint (here
// held there), the fade window above it still paints its image: the two
// never wait for each other, so no sender of a synchronous paint can be
// caught between them.
TEST_F(SandwichTest, OneWindowInTheMiddleOfAPaintHoldsUpNotTheOther) {
    ExitFadeSeconds = 4.0;
    HostMode = kHostWallpaper;
    HeldPaintSandwich s(params_.get());
    s.rect = kRect;
    ASSERT_TRUE(Started(s));
    s.BeginFadeOut();
    ASSERT_TRUE(WaitFor([&] { return s.fadeWindow() && IsWindow(s.fadeWindow()); }));
    const HWND window = s.window(), fade = s.fadeWindow();

    s.hold = true;
    UniqueHandle painter(ts::StartThread(
        [window] { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }));
    ASSERT_EQ(WaitForSingleObject(s.inPaint.get(), 30000), WAIT_OBJECT_0);

    std::atomic<int> mismatches{-1};
    UniqueHandle other(ts::StartThread([&] {
        {
            WindowDC dc(fade);
            RECT all = {0, 0, kRect.width, kRect.height};
            UniqueGdiObject green(CreateSolidBrush(RGB(0, 255, 0)));
            FillRect(dc.get(), &all, static_cast<HBRUSH>(green.get()));
        }
        RedrawWindow(fade, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        mismatches = Mismatches(tb::ReadWindowPixels(fade, 0, 0, kRect.width, kRect.height), kRect.width,
                                kRect.height, PatternInRect);
    }));
    // A bound against the hang the shared-lock design gives here.
    const DWORD painted = WaitForSingleObject(other.get(), 20000);
    SetEvent(s.release.get());
    EXPECT_EQ(painted, WAIT_OBJECT_0) << "the fade window's paint waited for the other window's";
    ASSERT_EQ(WaitForSingleObject(other.get(), 60000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(painter.get(), 60000), WAIT_OBJECT_0);
    EXPECT_EQ(mismatches.load(), 0);
    s.hold = false;
    s.WaitFadeOut();
    s.Stop();
    s.EndFadeOut();
}

// ---- bounded waits ----

constexpr UINT kHangMessage = WM_APP + 77;

// A window thread that stops answering, as one blocked by a hung parent would.
class HangingSandwich : public cSandwich {
public:
    using cSandwich::cSandwich;
    ~HangingSandwich() override {
        // Its threads must not run our overrides while the object goes.
        Release();
        Stop();
        EndFadeOut();
    }
    LRESULT WndProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
        return Hangs(m, w) ? 0 : cSandwich::WndProc(h, m, w, l);
    }
    LRESULT WndProc2(HWND h, UINT m, WPARAM w, LPARAM l) override {
        return Hangs(m, w) ? 0 : cSandwich::WndProc2(h, m, w, l);
    }
    void Release() { SetEvent(release.get()); }
    UniqueHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

private:
    // kHangMessage blocks the window's thread until Release, wParam
    // milliseconds at most.
    bool Hangs(UINT m, WPARAM w) {
        if (m != kHangMessage) return false;
        SetEvent(entered.get());
        WaitForSingleObject(release.get(), static_cast<DWORD>(w));
        return true;
    }
};

// The stop waits its bound and goes on; the thread is left running, never
// ended by force (that could leave a lock it holds taken for good), and no
// second window thread starts on the object until it has ended.
TEST_F(SandwichTest, StopLeavesAWindowThreadThatDoesNotAnswerUntilItEnds) {
    HostMode = kHostWallpaper;
    // A class of its own: the kept window keeps its class until it ends.
    params_->indexedInstance = 1;
    params_->instanceIndex = 0x5151;
    HangingSandwich s(params_.get());
    s.rect = kRect;
    ASSERT_TRUE(Started(s));
    PostMessageW(s.window(), kHangMessage, 120000, 0);
    ASSERT_EQ(WaitForSingleObject(s.entered.get(), 30000), WAIT_OBJECT_0);

    const double t0 = Seconds();
    s.Stop();
    const double took = Seconds() - t0;
    EXPECT_GE(took, 0.45) << "the stop's 500 ms wait comes first";
    EXPECT_LT(took, 10 * 0.5) << "the stop does not wait for the hang";
    EXPECT_NE(s.cBaseThread::thread, nullptr) << "the thread is kept, not ended";
    EXPECT_FALSE(s.ThreadsEnded());
    EXPECT_EQ(Codes(), (std::vector<int>{320, 37, 321, 316, 322}));
    EXPECT_FALSE(s.Start()) << "no second window thread while the first runs";

    // The hang ends: the kept thread takes its WM_QUIT and ends by itself.
    s.Release();
    ASSERT_TRUE(WaitFor([&] { return s.ThreadsEnded(); }));
    ASSERT_TRUE(Started(s));
    EXPECT_EQ(Mismatches(WindowPixels(s.window()), kRect.width, kRect.height, PatternInRect), 0);
    s.Stop();
}

TEST_F(SandwichTest, FadeWaitsAreBoundedByTheFadeLengthPlusTwoSeconds) {
    HostMode = kHostWallpaper;
    ExitFadeSeconds = 0.3;
    HangingSandwich s(params_.get());
    s.rect = kRect;
    ASSERT_TRUE(Started(s));
    s.BeginFadeOut();
    ASSERT_TRUE(WaitFor([&] { return s.fadeWindow() && IsWindow(s.fadeWindow()); }));
    PostMessageW(s.fadeWindow(), kHangMessage, 120000, 0);
    ASSERT_EQ(WaitForSingleObject(s.entered.get(), 30000), WAIT_OBJECT_0);

    // Bounds that catch a wait for the hang itself, 10 times the 2.3 s.
    double t0 = Seconds();
    s.WaitFadeOut();
    double took = Seconds() - t0;
    EXPECT_GE(took, 2.0);
    EXPECT_LT(took, 10 * 2.3);
    s.Stop();
    t0 = Seconds();
    s.EndFadeOut();
    took = Seconds() - t0;
    EXPECT_LT(took, 10 * 2.3);
    EXPECT_NE(s.cBaseThread2::thread, nullptr) << "the fade thread is kept, not ended";
    s.Release();
    ASSERT_TRUE(WaitFor([&] { return s.ThreadsEnded(); }));
    const auto timeouts = Records(316);
    ASSERT_EQ(timeouts.size(), 2u);
    EXPECT_EQ(timeouts[0].text, "fade");
    EXPECT_EQ(Codes(), (std::vector<int>{320, 37, 323, 324, 316, 321, 38, 322, 325, 316}));
}

// ---- the parent check and restarts ----

TEST_F(SandwichTest, ReparentsItsOwnWindowWhenTheParentChanged) {
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kInPlace);

    HWND other = nullptr;
    shell_.OnShell([&] {
        other = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                300, nullptr, nullptr, nullptr, nullptr);
    });
    ASSERT_NE(other, nullptr);
    instance_->desktopParent = other;
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kReparented);
    EXPECT_EQ(GetAncestor(s->window(), GA_PARENT), other);
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kInPlace);
    EXPECT_TRUE(Logged(142));
    s->Stop();
    shell_.OnShell([&] { DestroyWindow(other); });
}

TEST_F(SandwichTest, NeverReparentsAHandleThatNamesSomeoneElsesWindow) {
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    const HWND own = s->window();
    // Our window is gone and its handle value now names another window.
    const HWND foreign = shell_.captureWindow();
    s->cBaseWindow::hwnd = foreign;
    EXPECT_FALSE(s->IsLive());
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kLost);
    EXPECT_EQ(GetAncestor(foreign, GA_PARENT), GetDesktopWindow()) << "the foreign window was not moved";
    EXPECT_TRUE(Logged(144));
    EXPECT_FALSE(Logged(142));
    s->cBaseWindow::hwnd = own;
    s->Stop();
}

TEST_F(SandwichTest, AShellRestartIsRecoveredWithAFreshCapture) {
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    std::weak_ptr<const SandwichImage> oldImage = s->capture();
    ASSERT_FALSE(oldImage.expired());

    instance_->desktopParent = shell_.RestartParent();
    // The old parent took our window with it, on our window's own thread.
    ASSERT_TRUE(WaitFor([&] { return !s->IsLive(); }));
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kLost);
    // On a busy machine the old window thread can miss its 500 ms and be
    // ended by force (316); the engine's next timer round restarts again, so
    // the window must be back by the second restart at the latest.
    bool restarted = s->Restart();
    if (!restarted) restarted = s->Restart();
    std::string events;
    for (const auto& r : log_.Decode())
        if (r.tag == 14) events += " " + std::to_string(r.code) + (r.hasText ? "(" + r.text + ")" : "");
    ASSERT_TRUE(restarted) << "events:" << events;
    EXPECT_EQ(GetAncestor(s->window(), GA_PARENT), shell_.parent());
    EXPECT_TRUE(oldImage.expired()) << "the previous capture was freed";
    EXPECT_EQ(Mismatches(WindowPixels(s->window()), kRect.width, kRect.height, PatternInRect), 0);
    EXPECT_EQ(s->CheckParent(), cSandwich::ParentState::kInPlace);
    s->Stop();
}

TEST_F(SandwichTest, GdiObjectsStayFlatOverTwentyRestarts) {
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    // Warm-up: Wine's cache of window DCs grows by a few while threads paint.
    for (int i = 0; i < 3; ++i) s->Restart();
    const int before = tb::GdiObjectCount();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(s->Restart()) << "restart " << i;
    // A capture left behind would add two objects per restart (40 here);
    // Wine's DC cache moves by a few more on a busy machine.
    EXPECT_LT(tb::GdiObjectCount() - before, 12);
    s->Stop();
    std::weak_ptr<const SandwichImage> image = s->capture();
    ASSERT_FALSE(image.expired()) << "the capture stays until the next start";
    s.reset();
    EXPECT_TRUE(image.expired()) << "the capture goes with the object";
}

}  // namespace

namespace {

TEST_F(SandwichTest, AHungShellHoldsUpNeitherTheFadeNorTheStop) {
    ExitFadeSeconds = 0.3;
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    s->Cover();
    ASSERT_TRUE(shell_.Hang());
    s->BeginFadeOut();
    s->WaitFadeOut();
    s->Stop();
    s->EndFadeOut();
    // Each wait is bounded on its own: the whole stop ends while the shell
    // still hangs, which it does until released (or for two minutes).
    EXPECT_TRUE(shell_.Hung()) << "the stop waited for the shell";
    shell_.Unhang();
}

TEST_F(SandwichTest, DestroyingTheObjectMidFadeEndsBothThreads) {
    ExitFadeSeconds = 1.0;
    auto s = Make(kHostWallpaper);
    ASSERT_TRUE(Started(*s));
    s->BeginFadeOut();
    ASSERT_TRUE(WaitFor([&] { return s->fadeWindow() && IsWindow(s->fadeWindow()); }));
    HANDLE threads[2];
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), s->cBaseThread::thread, GetCurrentProcess(), &threads[0], 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), s->cBaseThread2::thread, GetCurrentProcess(), &threads[1], 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    s.reset();
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 0), WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);
}

}  // namespace
