// The two overlays as windows: where they sit, what they show, what they
// tell the layer and the engine, and that they end cleanly however early
// they are stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "EngineMessages.h"
#include "LayerMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "GdiHandles.h"
#include "LayerBlock.h"
#include "OverlayLayout.h"
#include "OverlayText.h"
#include "ScreenCheck.h"
#include "StandInShell.h"
#include "TestSupport.h"
#include "TextTableBuilder.h"
#include "TextTables.h"
#include "UiRecorder.h"
#include "cLayerLoading.h"
#include "cLayerMsg.h"

namespace {

// The row numbers checked in the drawing tests, such as 228 to 262 for the main text, are worked
// out for a height of 480. Another size needs new rows there.
constexpr int kW = 640, kH = 480;
// The log texts carry this number in hexadecimal, so 0x123 is looked for as "Msg:123" and
// "LMsg:123".
constexpr uint32_t kLayerNumber = 0x123;

// Polls every 2 ms and asks done() before it looks at the clock, so a condition that already holds
// succeeds even with ms = 0. The unsigned subtraction survives a wrap of the tick count: from
// 0xFFFFFFF0 to 0x10 it still gives 32 ms.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(2);
    }
    return true;
}


// Pixels that are not black, per row of a kW-wide picture.
std::vector<int> LitPerRow(const std::vector<uint32_t>& px, int w, int h) {
    std::vector<int> rows(h, 0);
    // A picture of any other size, an empty one included, counts as wholly dark. A caller that
    // waits for lit pixels therefore simply reads again.
    if (px.size() != static_cast<size_t>(w) * h) return rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[y] += px[y * w + x] != 0;
    return rows;
}
// Counts the half-open range from..to, so neighbouring ranges can share a border without counting
// a row twice. An end beyond the picture is clipped, but from must not be negative.
int LitIn(const std::vector<int>& rows, int from, int to) {
    int n = 0;
    for (int y = from; y < to && y < static_cast<int>(rows.size()); ++y) n += rows[y];
    return n;
}

class Overlays : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.started());
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"log")));
        ActiveEventLog = log_.log();
        ASSERT_TRUE(shell_.Start(RECT{0, 0, kW, kH}));
        ASSERT_TRUE(layerWindow_.Start());
        block_->desktopWindow = shell_.parent();
        block_->desktopWidth = kW;
        block_->desktopHeight = kH;
        block_->monitorCount = 1;
        block_->monitors[0] = {0, 0, kW, kH, 0};
        block_->layerNumber = kLayerNumber;
        block_->layerWindow = layerWindow_.window();
        shared_->engineModule = GetModuleHandleW(nullptr);
        shared_->engineThreadId = GetCurrentThreadId();
        savedFallback_ = TextTableFallback;
        savedCurrent_ = TextTableCurrent;
        SetTables("[S]\nOv_UrlMissing=The link gives nothing\nOv_FileMissing=File missing\nOv_CannotDecode=\n"
                  "Ov_NoItems=No items\nOv_Loading=Loading\nOv_LoadingProgress=Loading %d\n",
                  "[S]\nOv_CannotOpen=Kann nicht\nOv_FileMissing=\n");
    }
    void TearDown() override {
        TextTableFallback = savedFallback_;
        TextTableCurrent = savedCurrent_;
        layerWindow_.Stop();
        shell_.Stop();
        ActiveEventLog = nullptr;
    }
    void SetTables(const char* fallback, const char* current) {
        auto next = std::make_unique<tb::CallerTextTables>(fallback, current);
        TextTableFallback = next->fallback.get();
        TextTableCurrent = next->current.get();
        tables_ = std::move(next);  // the old tables are freed here
    }
    std::unique_ptr<cLayerMsg> MakeMessage(int slot = 0, const wchar_t* source = L"C:\\media\\clip.mp4") {
        auto overlay = std::make_unique<cLayerMsg>(block_.get(), shared_.get(), source, slot);
        EXPECT_TRUE(overlay->ready.WaitReady(overlay->thread));
        return overlay;
    }
    std::unique_ptr<cLayerLoading> MakeLoading(double secondsAgo, bool startLayer = false) {
        auto overlay = std::make_unique<cLayerLoading>(block_.get(), &params_, shared_.get(), block_.get(), startLayer);
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        overlay->clock.pendingStart = now.QuadPart - static_cast<int64_t>(secondsAgo * overlay->clock.frequency);
        EXPECT_TRUE(overlay->Start());
        EXPECT_TRUE(overlay->ready.WaitReady(overlay->thread));
        return overlay;
    }
    bool Logged(int tag, int code, const char* text) {
        for (const tb::LogRecord& r : log_.Decode())
            if (r.tag == tag && r.code == code && r.hasText == (text != nullptr) && (!text || r.text == text))
                return true;
        return false;
    }
    // The lit pixels per row of a message overlay shown at full opacity, once
    // its main text (from y 228 on this window) is drawn, or as they stand
    // when that never happens.
    std::vector<int> ShownRows(cLayerMsg* overlay) {
        SetLayeredWindowAttributes(overlay->hwnd, 0, 255, LWA_ALPHA);
        InvalidateRect(overlay->hwnd, nullptr, FALSE);
        std::vector<int> rows;
        WaitFor([&] {
            rows = LitPerRow(tb::ReadWindowPixels(overlay->hwnd, 0, 0, kW, kH), kW, kH);
            return LitIn(rows, 228, 262) > 0;
        });
        return rows;
    }
    // Waits for a thread message to this thread.
    bool WaitThreadMessage(UINT message, MSG* out, DWORD ms = 10000) {
        return WaitFor([&] { return PeekMessageW(out, nullptr, message, message, PM_REMOVE) != 0; }, ms);
    }

    // Members are destroyed in reverse order, so GDI+ shuts down after everything declared below
    // it.
    GdiplusSession gdiplus_;
    tb::CallerLog log_;
    tb::StandInShell shell_;
    tb::UiRecorder layerWindow_;
    std::unique_ptr<LayerBlock> block_{new LayerBlock()};
    std::unique_ptr<EngineSharedBlock> shared_{new EngineSharedBlock()};
    EngineParams params_ = {};
    std::unique_ptr<tb::CallerTextTables> tables_;
    CSimpleIniCaseW* savedFallback_ = nullptr;
    CSimpleIniCaseW* savedCurrent_ = nullptr;
};

TEST_F(Overlays, MessageOverlayTakesThePlayersSlotAndEndsCleanly) {
    block_->status = layerblock::kStatusMissingFile;
    // A slot other than 0 shows that the number is really used: entry 2 must hold the window while
    // entry 0 stays null.
    auto overlay = MakeMessage(2);
    HWND hwnd = overlay->hwnd;
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(block_->displayWindow[2], hwnd);
    EXPECT_EQ(block_->displayWindow[0], nullptr);
    EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), shell_.parent());
    EXPECT_EQ(tb::ChildWindowCount(shell_.parent()), 1);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    // Starts at a value the test does not expect, so the 0 below must have come from the window.
    BYTE alpha = 99;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 0) << "the layer fades it in";
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, kW);
    EXPECT_EQ(client.bottom, kH);
    ASSERT_TRUE(layerWindow_.WaitFor(MSG_LAYER_WINDOW_READY));
    EXPECT_EQ(overlay->running, 1);

    // Copied because overlayClass is a member and goes away with the overlay.
    const std::wstring className = overlay->overlayClass;
    // The checks that follow do not wait, so the destructor must have ended the window and
    // unregistered the class by the time it returns.
    overlay.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    WNDCLASSEXW wc = {sizeof wc};
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), className.c_str(), &wc)) << "the class is unregistered";
    EXPECT_TRUE(Logged(0, 45, "Msg:123"));
    EXPECT_TRUE(Logged(0, 46, "Msg:123"));
}

struct TextCase {
    int32_t status;
    uint8_t sourceForm;
    const wchar_t* errorText;
    const wchar_t* expected;
    bool singleLine;
};

TEST_F(Overlays, MessageTextFollowsTheStatusWithFallbacks) {
    const TextCase cases[] = {
        {layerblock::kStatusMissingFile, layerblock::kUrl, L"", L"The link gives nothing", false},
        // The current table's value is empty: the fallback table's is taken.
        {layerblock::kStatusMissingFile, layerblock::kPlainPath, L"", L"File missing", false},
        {layerblock::kStatusPlayerText, 0, L"Codec broke", L"Codec broke", false},
        {layerblock::kStatusPlayerText, 0, L"", overlay::kFallbackText, false},
        // Empty in both tables: the overlay's own text.
        {layerblock::kStatusPlayer41, 0, L"", overlay::kFallbackText, false},
        {layerblock::kStatusPlayer42, 0, L"", L"Kann nicht", false},
        {layerblock::kStatusNoItem, 0, L"", L"No items", true},
        {0x12345, 0, L"", overlay::kFallbackText, false},
    };
    for (const TextCase& c : cases) {
        block_->status = c.status;
        block_->sourceForm = c.sourceForm;
        // Also copies the empty texts, which clears what the previous case left in the field.
        wcscpy(block_->errorText, c.errorText);
        // Lives for one round only, so the next case starts with no overlay in slot 0.
        auto overlay = MakeMessage();
        EXPECT_STREQ(overlay->shownText(), c.expected) << std::hex << c.status;
        EXPECT_EQ(overlay->singleLine, c.singleLine ? 1 : 0) << std::hex << c.status;
    }
}

TEST_F(Overlays, PlayersTextWithoutTerminatorIsCutToItsField) {
    block_->status = layerblock::kStatusPlayerText;
    // Fills the field to its last unit with no terminator. A read that ran on would pick up the
    // L's from label; the expected text is one unit shorter than the field, which leaves room for
    // a terminator in the copy.
    for (wchar_t& u : block_->errorText) u = L'e';
    for (wchar_t& u : block_->label) u = L'L';  // the field after it
    auto overlay = MakeMessage();
    EXPECT_EQ(std::wstring(overlay->shownText()), std::wstring(layerblock::kErrorTextUnits - 1, L'e'));
}

TEST_F(Overlays, ShownTextIsACopyAndFollowsNewTables) {
    block_->status = layerblock::kStatusPlayer42;
    auto overlay = MakeMessage();
    ASSERT_STREQ(overlay->shownText(), L"Kann nicht");
    // Frees the tables the shown text was taken from. An overlay that kept a pointer instead of a
    // copy would now be reading freed memory.
    SetTables("[S]\nOv_CannotOpen=Cannot open\n", "[S]\n");
    EXPECT_STREQ(overlay->shownText(), L"Kann nicht") << "still shown after the old tables are gone";
    // A message to the overlay's thread is what makes it look the text up again. Posting returns
    // before the message is handled, hence the wait below.
    PostThreadMessageW(overlay->threadId, WM_APP, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return wcscmp(overlay->shownText(), L"Cannot open") == 0; }));
}

TEST_F(Overlays, MessageDrawsTheSourceAboveTheTextUnlessSingleLine) {
    // On 640 x 480 the main text (em 25.3) begins at y 227; the source text
    // (em 12) ends there; a single line is centred on 240.
    struct Case {
        int32_t status;
        bool sourceShown;
    } cases[] = {{layerblock::kStatusMissingFile, true}, {layerblock::kStatusNoItem, false}};
    for (const Case& c : cases) {
        block_->status = c.status;
        auto overlay = MakeMessage();
        const std::vector<int> rows = ShownRows(overlay.get());
        ASSERT_GT(LitIn(rows, 228, 262), 0) << "the main text is drawn, status " << std::hex << c.status;
        EXPECT_EQ(LitIn(rows, 0, 180), 0) << "nothing near the top";
        if (c.sourceShown) EXPECT_GT(LitIn(rows, 195, 222), 0) << "the source text above the main text";
        else EXPECT_EQ(LitIn(rows, 0, 218), 0) << "one line only";
        EXPECT_EQ(LitIn(rows, 300, kH), 0);
    }
}

// A path far wider than the window is drawn over several lines above the
// main text, broken at its separators (GDI+ under Wine adds only a text's
// first line to a path, so unbroken it showed as a few glyphs).
TEST_F(Overlays, ALongSourcePathIsDrawnWholeOverSeveralLines) {
    std::wstring path = L"C:\\";
    while (path.size() < 240) path += L"Folder_with_a_long_name\\";
    path += L"clip.mp4";
    block_->status = layerblock::kStatusMissingFile;
    auto overlay = MakeMessage(0, path.c_str());
    // The main text (em 25.3) begins at y 227; the source lines (em 12, about
    // 14 rows each) end there, so three or more reach above y 190.
    const std::vector<int> rows = ShownRows(overlay.get());
    ASSERT_GT(LitIn(rows, 228, 262), 0) << "the main text is drawn";
    EXPECT_GT(LitIn(rows, 210, 224), 0) << "the last line, just above the main text";
    EXPECT_GT(LitIn(rows, 150, 196), 0) << "only the first line of the path was drawn";
    EXPECT_EQ(LitIn(rows, 300, kH), 0);
}

TEST_F(Overlays, LoadingTellsTheEngineWhenFullyShownAndAsksToBeDropped) {
    // Six seconds of pretended waiting bring the overlay to its fully shown state without a real
    // wait of that length.
    auto loading = MakeLoading(6.0);
    EXPECT_EQ(params_.scriptFlag, 1);
    MSG msg;
    ASSERT_TRUE(WaitThreadMessage(MSG_ENG_LAYER_1, &msg));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(static_cast<uint32_t>(msg.lParam), kLayerNumber);
    BYTE alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(loading->hwnd, nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(loading->phase(), LoadingFade::kShown);

    loading->BeginFadeOut(0.05f);
    // The overlay does not remove itself: it asks, and the owner destroys it. Here the test does
    // that in the layer's place with reset().
    ASSERT_TRUE(layerWindow_.WaitFor(MSG_LAYER_DROP_LOADING));
    HWND hwnd = loading->hwnd;
    loading.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(params_.scriptFlag, 0);
    // Counted after the destruction, so a second request sent while ending would show up too.
    EXPECT_EQ(layerWindow_.Count(MSG_LAYER_DROP_LOADING), 1);
    EXPECT_TRUE(Logged(0, 45, "LMsg:123"));
    // The loading overlay's closing record has no text, unlike the message overlay's, which
    // repeats "Msg:123".
    EXPECT_TRUE(Logged(0, 46, nullptr));
}

TEST_F(Overlays, LoadingBandIsDrawnOnlyInTheMiddleQuarter) {
    block_->loadProgress = 40;
    auto loading = MakeLoading(6.0);
    const overlay::Band band = overlay::BandFor(kH);  // 120 rows from 180
    std::vector<int> rows;
    ASSERT_TRUE(WaitFor([&] {
        rows = LitPerRow(tb::ReadWindowPixels(loading->hwnd, 0, 0, kW, kH), kW, kH);
        return LitIn(rows, band.top, band.top + band.height) > 0;
    }));
    EXPECT_EQ(LitIn(rows, 0, band.top), 0);
    EXPECT_EQ(LitIn(rows, band.top + band.height, kH), 0);
}

// A parent whose thread hangs holds up the destruction of a shown overlay
// window over it: each overlay's stop gives up after its bound instead of
// waiting with the hang, and says so; its thread ends by itself once the
// parent answers again. One overlay at a time, each alone over the parent.
TEST_F(Overlays, AStopHeldUpByAHungParentIsBounded) {
    block_->status = layerblock::kStatusMissingFile;
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<cLayerMsg> message;
        std::unique_ptr<cLayerLoading> loading;
        if (kind == 0) {
            message = MakeMessage();
            SetLayeredWindowAttributes(message->hwnd, 0, 255, LWA_ALPHA);  // shown, as the layer fades it in
        } else {
            loading = MakeLoading(0.0);
        }
        const auto stop = [&](DWORD ms) {
            return message ? message->Stop(std::min(ms, cLayerMsg::kStopWaitMs))
                           : loading->Stop(std::min(ms, cLayerLoading::kStopWaitMs));
        };
        ASSERT_TRUE(shell_.Hang());
        std::atomic<int> ended{-1};
        UniqueHandle stopper(ts::StartThread([&] { ended = stop(INFINITE) ? 1 : 0; }));
        // A bound against waiting with the hang (which lasts until released).
        const DWORD stopped = WaitForSingleObject(stopper.get(), 30000);
        const bool stillHung = shell_.Hung();
        shell_.Unhang();
        ASSERT_EQ(stopped, WAIT_OBJECT_0) << "the stop waited with the hung parent, overlay " << kind;
        EXPECT_TRUE(stillHung);
        EXPECT_EQ(ended.load(), 0) << "the hang held nothing up, so the case shows nothing; overlay " << kind;
        // Once the parent answers the thread ends and the object can go.
        ASSERT_TRUE(WaitFor([&] { return stop(0); }, 60000)) << "overlay " << kind;
        EXPECT_EQ(tb::ChildWindowCount(shell_.parent()), 0);
    }
}

// A stop right after creation must end the thread and its window, never
// wait for ever; every round starts behind one go-event.
TEST_F(Overlays, StopRightAfterCreationIsNeverLost) {
    constexpr int kRounds = 20;
    // Manual reset and not yet signalled, so the worker is held until SetEvent and an early signal
    // is not lost.
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> done{0};
    UniqueHandle worker(ts::StartThread([&] {
        WaitForSingleObject(go.get(), INFINITE);
        // i & 3 runs the message overlay through slots 0 to 3 in turn, so round 5 uses slot 1.
        for (int i = 0; i < kRounds; ++i) {
            { cLayerMsg overlay(block_.get(), shared_.get(), L"x", i & 3); }
            {
                cLayerLoading loading(block_.get(), &params_, shared_.get(), block_.get(), false);
                // There is no wait for ready, so the destructor at the closing brace meets the
                // thread however far it has come.
                loading.Start();
            }
            ++done;
        }
    }));
    SetEvent(go.get());
    // A lost stop would hang the worker, so the limit turns that into a failure, and the message
    // tells how many rounds got through.
    ASSERT_EQ(WaitForSingleObject(worker.get(), 60000), WAIT_OBJECT_0) << "rounds done: " << done.load();
    EXPECT_EQ(done.load(), kRounds);
    EXPECT_EQ(tb::ChildWindowCount(shell_.parent()), 0) << "every overlay window is gone";
}

}  // namespace
