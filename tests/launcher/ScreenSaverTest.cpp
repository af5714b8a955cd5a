/*
 * Follows the screen saver from its command line to its effects: a switch is parsed into an action
 * and a window, show and settings become an argument for the launcher, and a preview scrolls a
 * caption inside a parent window until that parent goes away. The small functions and the preview
 * are first called in this process; then the real program is run and judged by its exit code and
 * by what the called module reports. ParentWindow serves the preview tests of both kinds, so its
 * thread has to pump messages while a foreign child lives in it. The rest reads resources from the
 * built files and watches through a job object what the installer starts.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "GdiHandles.h"
#include "Handles.h"
#include "InstallCommand.h"
#include "InstallPaths.h"
#include "LaunchSupport.h"
#include "PreviewScroll.h"
#include "SaverCommandLine.h"
#include "cHostP.h"

namespace {

// ---- command line ----

struct SaverCase {
    const char* name;
    const wchar_t* arguments;
    saver::Action action;
    // Written in decimal on the command line; 0 when no number is given.
    int32_t window;
};

class SaverCommandLine : public testing::TestWithParam<SaverCase> {};

TEST_P(SaverCommandLine, PicksTheActionAndWindow) {
    const saver::Command c = saver::ParseCommandLine(GetParam().arguments);
    EXPECT_EQ(c.action, GetParam().action);
    EXPECT_EQ(c.window, GetParam().window);
}

// The number may follow its letter directly, after a colon or after a blank. An unknown letter, an
// empty line and a bare slash all mean show. The first switch settles the action, so /p 5 -c 7
// previews in window 5, and text before that switch is skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, SaverCommandLine,
    testing::Values(SaverCase{"pBlank", L"/p 1234", saver::Action::kPreview, 1234},
                    SaverCase{"pColon", L"/P:1234", saver::Action::kPreview, 1234},
                    SaverCase{"pDash", L"-p1234", saver::Action::kPreview, 1234},
                    SaverCase{"cColon", L"/c:4660", saver::Action::kSettings, 4660},
                    SaverCase{"cUpper", L"/C 77", saver::Action::kSettings, 77},
                    SaverCase{"cWithoutNumber", L"/c", saver::Action::kSettings, 0},
                    SaverCase{"firstSwitchWins", L"/p 5 -c 7", saver::Action::kPreview, 5},
                    SaverCase{"s", L"/s", saver::Action::kShow, 0}, SaverCase{"S", L"/S", saver::Action::kShow, 0},
                    SaverCase{"x", L"/x", saver::Action::kShow, 0}, SaverCase{"empty", L"", saver::Action::kShow, 0},
                    SaverCase{"switchAtEnd", L"/", saver::Action::kShow, 0},
                    SaverCase{"textBeforeSwitch", L"ab /p9", saver::Action::kPreview, 9}),
    [](const testing::TestParamInfo<SaverCase>& info) { return std::string(info.param.name); });

// The argument starts with a blank so that it can be put straight after the quoted program path.
// 4660 is 0x1234 and comes out as 00001234, padded to the eight digits by which the launcher
// recognises a window handle. A missing number gives eight zeros, which is still the settings form
// and not show.
TEST(SaverLauncherArgument, ShowIsSAndSettingsAreEightHexDigits) {
    wchar_t arg[saver::kLauncherArgumentChars];
    saver::LauncherArgument(saver::ParseCommandLine(L"/c:4660"), arg);
    EXPECT_STREQ(arg, L" 00001234");
    saver::LauncherArgument(saver::ParseCommandLine(L"/c"), arg);
    EXPECT_STREQ(arg, L" 00000000");
    // 4294967295 is 0xffffffff: all 32 bits get through the int32_t window, so a handle with its
    // top bit set is not lost.
    saver::LauncherArgument(saver::ParseCommandLine(L"/c 4294967295"), arg);
    EXPECT_STREQ(arg, L" ffffffff");
    saver::LauncherArgument(saver::ParseCommandLine(L"/s"), arg);
    EXPECT_STREQ(arg, L" s");
}

TEST(SaverLauncherArgument, CommandLineQuotesThePathAndIsNeverCut) {
    wchar_t line[saver::kCommandLineChars];
    ASSERT_TRUE(saver::LauncherCommandLine(L"C:\\my saver\\orvnview.exe", L" s", line));
    EXPECT_STREQ(line, L"\"C:\\my saver\\orvnview.exe\" s");
    // 3 + 250 + 13 = 266 characters; two quotes and the nine of the argument make 277, more than
    // the buffer takes.
    const std::wstring longPath = L"C:\\" + std::wstring(250, L'd') + L"\\orvnview.exe";
    EXPECT_FALSE(saver::LauncherCommandLine(longPath.c_str(), L" 00001234", line));
    // A failure leaves an empty line, so a caller cannot go on with a path that was cut short.
    EXPECT_STREQ(line, L"");
}

// ---- scrolling ----

TEST(PreviewScroll, MovesLeftAt30PixelsPerSecondAndStartsOver) {
    // A 152 x 112 box at 96 dpi: after 1 s the caption's source x is 30 - 152.
    EXPECT_EQ(saver::CaptionSourceX(0.0, 1.0f, 300, 152), -152);
    // The source x counts from the caption's left edge, so a negative value leaves that many
    // window pixels free before the caption: 152 at the start, which puts it just beyond the right
    // edge, and 122 one second later.
    EXPECT_EQ(saver::CaptionSourceX(1.0, 1.0f, 300, 152), -122);
    // The scale multiplies the speed: 30 * 1.5 = 45 pixels in the first second, and 45 - 152 =
    // -107.
    EXPECT_EQ(saver::CaptionSourceX(1.0, 1.5f, 300, 152), -107);
    // One cycle is (300 + 152) / 30 s; then it enters at the right edge again.
    EXPECT_EQ(saver::CaptionSourceX(452.0 / 30.0 + 1e-9, 1.0f, 300, 152), -152);
    // The caption is centred vertically: (40 - 112) / 2 = -36 leaves 36 rows free above it, while
    // in a window 30 high (40 - 30) / 2 = 5 cuts off its top five rows.
    EXPECT_EQ(saver::CaptionSourceY(112, 40), -36);
    EXPECT_EQ(saver::CaptionSourceY(30, 40), 5);
}

TEST(PreviewScroll, NoCaptionAndNoWindowDoNotDivideByZero) {
    // With both widths 0 the cycle is 0 s long, and the time cannot be divided by it.
    EXPECT_EQ(saver::CaptionSourceX(5.0, 1.0f, 0, 0), 0);
    // The cycle is (0 + 10) / 30 s, so 5 s are fifteen whole cycles and the position is back at
    // its start, 0 - 10 = -10.
    EXPECT_EQ(saver::CaptionSourceX(5.0, 1.0f, 0, 10), -10);
}

// ---- the preview window, drawn in this process under Xvfb ----

// A visible top-level parent of the given client size on a thread of its own,
// as the control panel's preview box would be.
class ParentWindow {
public:
    // Waits until the thread has made its window, for 10 s at most. hwnd_ and threadId_ are
    // written before the event is set and read after the wait, so they need no lock. When the
    // window could not be made hwnd() is null, which the tests check first.
    ParentWindow(int width, int height) {
        ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_.reset(ts::StartThread([this, width, height] {
            MSG msg;
            // Makes the system create the thread's message queue before others learn its id, since
            // PostThreadMessageW fails for a thread that has none.
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            hwnd_ = CreateWindowExW(0, L"STATIC", L"preview box", WS_POPUP | WS_VISIBLE, 50, 50, width, height, nullptr,
                                    nullptr, nullptr, nullptr);
            threadId_ = GetCurrentThreadId();
            SetEvent(ready_.get());
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                // Comes from Destroy as a thread message. It has no window that DispatchMessageW
                // could deliver it to, so it must be handled here. The loop then goes on, and the
                // thread stays until the destructor posts WM_QUIT.
                if (msg.message == WM_APP) {
                    DestroyWindow(hwnd_);
                    continue;
                }
                DispatchMessageW(&msg);
            }
            // Destroy may have removed the window already.
            if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
        }));
        WaitForSingleObject(ready_.get(), 10000);
    }
    ~ParentWindow() {
        // The thread uses this object's members, so it is told to quit and waited for before they
        // are destroyed.
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_.get(), 10000);
    }
    HWND hwnd() const { return hwnd_; }
    // Destroyed on its own thread, as Wine requires; its children go with it.
    void Destroy() { PostThreadMessageW(threadId_, WM_APP, 0, 0); }

private:
    UniqueHandle ready_, thread_;
    HWND hwnd_ = nullptr;
    DWORD threadId_ = 0;
};

// Polls, because the child is made by another thread or process at a moment the test cannot know.
// Gives null when none appears; only the sleeps are counted, so the real wait can be a little
// longer.
HWND WaitForChild(HWND parent, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (HWND child = GetWindow(parent, GW_CHILD)) return child;
        Sleep(20);
    }
    return nullptr;
}

struct Frame {
    // A frame not yet captured has no columns, so FirstBrightColumn gives -1 and a waiting loop
    // takes its first capture.
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // top-down BGRA
    // The first column, from the left, with a bright (caption) pixel; -1 none.
    int FirstBrightColumn() const {
        // Columns form the outer loop, so the first hit is the leftmost one in any row.
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                // All three colour channels must be above 160. Magenta has no green, so a back
                // buffer that was not cleared is not mistaken for the caption.
                if ((p & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && ((p >> 16) & 0xFF) > 160) return x;
            }
        }
        return -1;
    }
};

Frame Capture(HWND window) {
    Frame f;
    RECT rc;
    GetClientRect(window, &rc);
    f.width = rc.right;
    f.height = rc.bottom;
    WindowDC screen(window);
    UniqueMemoryDC memory(CreateCompatibleDC(screen.get()));
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = f.width;
    // A negative height makes the rows run from top to bottom, so that pixels[0] is the top left
    // corner.
    bi.bmiHeader.biHeight = -f.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    UniqueGdiObject dib(CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib) return f;
    {
        SelectedObject selected(memory.get(), dib.get());
        BitBlt(memory.get(), 0, 0, f.width, f.height, screen.get(), 0, 0, SRCCOPY);
    }
    // GDI may hold drawing calls back in a batch, so it has to be flushed before the bits of a DIB
    // section are read directly.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    // Copied, because the bits belong to the bitmap, which is gone on return. At 32 bits a pixel
    // the rows have no padding, so width * height values cover them all.
    f.pixels.assign(p, p + static_cast<size_t>(f.width) * f.height);
    return f;
}

TEST(Preview, ScrollsTheCaptionLeftInItsParentAndEndsWithIt) {
    // Declared first, so that GDI+ is started before the preview exists and outlives it.
    GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.started());
    ParentWindow parent(400, 100);
    ASSERT_NE(parent.hwnd(), nullptr);
    cHostP preview;
    // The back buffer starts magenta: only the frame's clearing makes it black.
    constexpr uint32_t kMagenta = 0xFF00FF;
    {
        WindowDC screen(nullptr);
        // Made in the window's size, 400 x 100, because a buffer that fits is kept. One that was
        // replaced would take the magenta with it, and the clearing would go untested.
        preview.backBuffer.reset(CreateCompatibleBitmap(screen.get(), 400, 100));
        UniqueMemoryDC dc(CreateCompatibleDC(screen.get()));
        SelectedObject selected(dc.get(), preview.backBuffer.get());
        UniqueGdiObject brush(CreateSolidBrush(RGB(255, 0, 255)));
        RECT all = {0, 0, 400, 100};
        FillRect(dc.get(), &all, static_cast<HBRUSH>(brush.get()));
    }
    const HGDIOBJ prefilled = preview.backBuffer.get();
    std::atomic<bool> returned{false};
    // Run does not return while the parent lives, so it gets a thread of its own and this one
    // captures frames.
    UniqueHandle runner(ts::StartThread([&] {
        preview.Run(parent.hwnd());
        returned = true;
    }));
    HWND child = WaitForChild(parent.hwnd(), 30000);
    ASSERT_NE(child, nullptr);

    // The caption enters from the right edge: wait until a frame shows it.
    Frame first;
    // Allows 600 * 50 ms = 30 s of sleeps before the test gives up on the caption.
    for (int i = 0; i < 600 && first.FirstBrightColumn() < 0; ++i) {
        Sleep(50);
        first = Capture(child);
    }
    ASSERT_GE(first.FirstBrightColumn(), 0) << "no caption drawn";
    EXPECT_EQ(preview.backBuffer.get(), prefilled) << "a buffer of the window's size is kept";
    EXPECT_EQ(first.width, 400);
    EXPECT_EQ(preview.windowHeight, 100);
    EXPECT_GT(preview.captionWidth, 0);
    // This pixel is at the far left, which the caption has not reached yet. The mask drops the top
    // byte, which carries no colour.
    EXPECT_EQ(first.pixels[0] & 0xFFFFFF, 0u) << "the part the caption does not cover is cleared to black";
    EXPECT_NE(first.pixels[0] & 0xFFFFFF, kMagenta);
    // It moves left (30 pixels a second): wait until it has moved 10, never
    // seeing it move right on the way.
    int column = first.FirstBrightColumn(), movedRight = 0;
    // At 30 pixels a second ten pixels take a third of a second; the 12 s of sleeps leave room for
    // a slow machine.
    for (int i = 0; i < 600 && first.FirstBrightColumn() - column < 10; ++i) {
        Sleep(20);
        const int now = Capture(child).FirstBrightColumn();
        if (now > column) ++movedRight;
        // A capture without a bright pixel gives -1. Taken as a position, it would look like a big
        // move to the left and end the loop too early.
        if (now >= 0) column = now;
    }
    EXPECT_GE(first.FirstBrightColumn() - column, 10) << first.FirstBrightColumn() << " then " << column;
    EXPECT_EQ(movedRight, 0);

    // The child window is destroyed together with its parent, and that has to make Run return.
    parent.Destroy();
    EXPECT_EQ(WaitForSingleObject(runner.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(returned);
}

TEST(Preview, ReturnsAtOnceWithoutAUsableParent) {
    GdiplusSession gdiplus;
    for (HWND parent : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(0x1234)}) {
        // Makes sure that 0x1234 is not a live window by chance, which would void the case.
        ASSERT_FALSE(IsWindow(parent));
        cHostP preview;
        // On its own thread, so that a Run which does not return shows up as a timeout and not as
        // a hung test.
        UniqueHandle runner(ts::StartThread([&] { preview.Run(parent); }));
        EXPECT_EQ(WaitForSingleObject(runner.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    }
}

// ---- the real screen saver process ----

class ScreenSaver : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(lt::InstallProducts()); }
    static lt::Run RunSaver(const std::wstring& arguments) {
        // The module's entry is told to return 4242, so the 0 the tests expect from the saver
        // cannot be that value passed along.
        return lt::RunProgram(lt::Installed(install::kScreenSaverFile), arguments, 4242);
    }
};

class ScreenSaverShow : public ScreenSaver, public testing::WithParamInterface<const wchar_t*> {};

// Two processes are involved: the saver starts the launcher, and the launcher calls appcore, whose
// report comes back here. The blank before the s only separates it from the program path and is
// not part of the argument.
TEST_P(ScreenSaverShow, HandsTheFullScreenRunToTheLauncherAndExitsWithZero) {
    const lt::Run run = RunSaver(GetParam());
    EXPECT_EQ(run.exitCode, 0u) << "always 0, whatever the launcher returned";
    ASSERT_TRUE(run.reported);
    EXPECT_STREQ(run.report.module, "appcore");
    EXPECT_EQ(run.report.record.mode, kLaunchShow);
    EXPECT_STREQ(run.report.argument, L"s");
}

INSTANTIATE_TEST_SUITE_P(Forms, ScreenSaverShow, testing::Values(L"/s", L"/S", L"/x", L""));

TEST_F(ScreenSaver, SettingsReachAppcoreWithTheParentWindow) {
    HWND window = CreateWindowExW(0, L"STATIC", L"settings parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    const unsigned handle = static_cast<unsigned>(reinterpret_cast<uintptr_t>(window));
    // The handle goes in as decimal and travels on as eight hexadecimal digits, so the same number
    // must come back in the record and as text in the argument.
    const lt::Run run = RunSaver(L"/c:" + std::to_wstring(handle));
    DestroyWindow(window);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.report.record.mode, kLaunchWindow);
    EXPECT_EQ(run.report.record.blockKind, handle);
    wchar_t hex[16];
    swprintf(hex, 16, L"%08x", handle);
    EXPECT_STREQ(run.report.argument, hex);
}

TEST_F(ScreenSaver, SettingsForNoWindowLoadNothing) {
    // 4660 is 0x1234 and a missing number counts as 0; neither is a window, so no module may be
    // called.
    for (const wchar_t* form : {L"/c:4660", L"/c"}) {
        const lt::Run run = RunSaver(form);
        EXPECT_EQ(run.exitCode, 0u) << form;
        EXPECT_FALSE(run.reported) << form;
    }
}

TEST_F(ScreenSaver, PreviewForNoWindowEndsAtOnce) {
    const lt::Run run = RunSaver(L"/p 4660");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.reported);
}

TEST_F(ScreenSaver, PreviewRunsInTheGivenParentUntilItGoesAway) {
    ParentWindow parent(152, 112);
    ASSERT_NE(parent.hwnd(), nullptr);
    const std::wstring window = std::to_wstring(static_cast<unsigned>(reinterpret_cast<uintptr_t>(parent.hwnd())));
    PROCESS_INFORMATION pi = {};
    // Started without waiting for its end, because the window has to be examined while the process
    // runs.
    ASSERT_TRUE(lt::StartProgram(lt::Installed(install::kScreenSaverFile), L"/p " + window, 0, &pi));
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    HWND child = WaitForChild(parent.hwnd(), 10000);
    ASSERT_NE(child, nullptr);
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    // Children of any process are found under the parent, so the owner has to show that the saver
    // made this one.
    EXPECT_EQ(owner, pi.dwProcessId);
    RECT rc;
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 152);
    EXPECT_EQ(rc.bottom, 112);
    EXPECT_EQ(WaitForSingleObject(process.get(), 300), static_cast<DWORD>(WAIT_TIMEOUT)) << "it keeps running";
    parent.Destroy();
    ASSERT_EQ(WaitForSingleObject(process.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    // Starts at 1, so that a failing GetExitCodeProcess cannot pass for the expected 0.
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 0u);
}

// ---- resources ----

std::string ManifestOf(const std::wstring& file) {
    // Mapped as data, so the resources can be read without running the file's code. A missing file
    // or manifest gives an empty string, in which the tests' searches find nothing and fail.
    UniqueModule module(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return "";
    // Type 24 is RT_MANIFEST, and 1 is the id Windows uses for the manifest of a program.
    HRSRC found = FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found) return "";
    const char* text = static_cast<const char*>(LockResource(LoadResource(module.get(), found)));
    // Resource data need not end in a zero, so the length comes from the resource size. The copy
    // is made while the module is still mapped.
    return std::string(text, SizeofResource(module.get(), found));
}

// The resource tests look files up through this and not through lt::Installed, so they do not need
// InstallProducts.
std::wstring BesideTests(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    install::BesideModule(nullptr, name, path);
    return path;
}

TEST(Manifests, DeclarePerMonitorDpiAwarenessAndRunAsInvoker) {
    for (const wchar_t* file : {L"orvnview.exe", L"screensaver.scr"}) {
        const std::string m = ManifestOf(BesideTests(file));
        // Windows takes the first entry of this list that it knows, so a system without
        // PerMonitorV2 falls back to PerMonitor.
        EXPECT_NE(m.find("PerMonitorV2, PerMonitor"), std::string::npos) << file;
        EXPECT_NE(m.find("level=\"asInvoker\""), std::string::npos) << file;
    }
    EXPECT_NE(ManifestOf(BesideTests(L"screensaver.scr")).find("Microsoft.Windows.Common-Controls"), std::string::npos);
    // "setup" in its name would get it elevated without an explicit level.
    EXPECT_NE(ManifestOf(BesideTests(L"saversetup.exe")).find("level=\"asInvoker\""), std::string::npos);
}

TEST(Resources, ScreenSaverDescriptionAndInstallerIcon) {
    UniqueModule saver(LoadLibraryExW(BesideTests(L"screensaver.scr").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(saver);
    wchar_t text[64] = {};
    // String 1 is the one Windows shows as the name of a screen saver.
    ASSERT_GT(LoadStringW(saver.get(), 1, text, 64), 0);
    EXPECT_STREQ(text, L"Orvn Video Screen Saver");
    UniqueModule setup(LoadLibraryExW(BesideTests(L"saversetup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(setup);
    EXPECT_NE(FindResourceW(setup.get(), MAKEINTRESOURCEW(101), RT_GROUP_ICON), nullptr);
}

// ---- the installer ----

TEST(SaverSetup, BuildsTheControlPanelsInstallationLine) {
    wchar_t line[saversetup::kCommandLineChars];
    ASSERT_TRUE(saversetup::InstallCommandLine(L"C:\\windows\\system32\\rundll32.exe",
                                               L"C:\\Program Files\\Orvn\\screensaver.scr", line));
    // The rundll32 path is quoted but the saver's path is not, even with a blank in it: rundll32
    // hands everything after the entry name to that entry as one string.
    EXPECT_STREQ(line,
                 L"\"C:\\windows\\system32\\rundll32.exe\" desk.cpl,InstallScreenSaver "
                 L"C:\\Program Files\\Orvn\\screensaver.scr");
    const std::wstring huge(1100, L'p');
    EXPECT_FALSE(saversetup::InstallCommandLine(L"C:\\windows\\system32\\rundll32.exe", huge.c_str(), line));
    EXPECT_STREQ(line, L"");
}

TEST(SaverSetup, StartsTheSystemsRundll32AndExitsWithZero) {
    ASSERT_TRUE(lt::InstallProducts());
    // A job sees every process it starts, so the test learns what ran.
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    UniqueHandle port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link = {};
    // The reader ignores the key, since this job is the only one that reports to the port.
    link.CompletionKey = job.get();
    link.CompletionPort = port.get();
    ASSERT_TRUE(SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &link, sizeof link));
    PROCESS_INFORMATION pi = {};
    // Suspended, so that it is in the job before its first instruction runs; the processes it
    // starts then join the job too. Started normally, it could launch rundll32 before anyone
    // watches.
    ASSERT_TRUE(lt::StartProgram(lt::Installed(L"saversetup.exe"), L"ignored arguments", CREATE_SUSPENDED, &pi));
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_TRUE(AssignProcessToJobObject(job.get(), process.get()));

    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring rundll32 = std::wstring(system) + L"\\rundll32.exe";
    // The port is read from before saversetup runs, and each new process is
    // opened as soon as the job reports it: the handle keeps it to be looked
    // at even after it ended. Its image is read once it ran.
    std::vector<UniqueHandle> started;
    // Cuts the reader's timeout from 60 s to 5 s once saversetup has ended. A wait already under
    // way keeps its 60 s, which is why the reader is given up to 120 s below.
    std::atomic<bool> setupEnded{false};
    UniqueHandle reader(ts::StartThread([&] {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED data = nullptr;
        // After saversetup ended every notice of what it started is queued.
        while (GetQueuedCompletionStatus(port.get(), &message, &key, &data, setupEnded ? 5000 : 60000)) {
            if (message == JOB_OBJECT_MSG_NEW_PROCESS) {
                // For this message the OVERLAPPED pointer carries the process id and must not be
                // followed.
                const DWORD pid = static_cast<DWORD>(reinterpret_cast<uintptr_t>(data));
                // saversetup is reported as well when it is put into the job, and it is not a
                // process it started.
                if (pid != pi.dwProcessId)
                    started.emplace_back(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
            }
            if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) break;
        }
    }));
    ResumeThread(thread.get());
    ASSERT_EQ(WaitForSingleObject(process.get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    setupEnded = true;
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 0u);
    // Only the reader fills started, so the list may be used without a lock once that thread has
    // ended.
    ASSERT_EQ(WaitForSingleObject(reader.get(), 120000), static_cast<DWORD>(WAIT_OBJECT_0));
    bool sawRundll32 = false;
    for (const UniqueHandle& child : started) {
        wchar_t image[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        // A process that could not be opened left a null handle; the wait on it fails at once, and
        // the check below skips it.
        WaitForSingleObject(child.get(), 30000);
        if (child && QueryFullProcessImageNameW(child.get(), 0, image, &size))
            sawRundll32 = sawRundll32 || _wcsicmp(image, rundll32.c_str()) == 0;
    }
    // TotalProcesses also counts the processes that have already ended, so the order in which they
    // finish does not matter.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    ASSERT_TRUE(QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting,
                                          sizeof accounting, nullptr));
    // Wine's rundll32 may start helpers of its own (a desktop without a display).
    EXPECT_GE(accounting.TotalProcesses, 2u) << "saversetup and the one it started";
    EXPECT_TRUE(sawRundll32) << "rundll32 from " << std::string(rundll32.begin(), rundll32.end());
}

}  // namespace
