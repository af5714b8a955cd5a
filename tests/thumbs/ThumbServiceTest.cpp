// The thumbnail service with its seams faked: requests, entries, the
// queues, the workers, the reset and the hand-off to the page.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "EngineMessages.h"
#include "GdiHandles.h"
#include "ThumbBind.h"
#include "ThumbFixtures.h"
#include "ShellThumbnail.h"
#include "ThumbRig.h"

using thumbrig::FakeShell;
using thumbrig::PumpUntil;
using thumbrig::Rig;

namespace {

constexpr const wchar_t* kWebVideo = L"https://www.youtube.com/watch?v=abcDEF123";

// Gives each test a started service with both sample pictures set. A failed assertion in SetUp
// skips the test body, so the tests can rely on the service running.
class ThumbService : public testing::Test {
protected:
    void SetUp() override {
        blobA_ = thumbfix::Fixture(L"blob-a.webp");
        blobB_ = thumbfix::Fixture(L"blob-b.webp");
        ASSERT_FALSE(blobA_.empty());
        ASSERT_FALSE(blobB_.empty());
        ASSERT_TRUE(rig_.Start());
        rig_.thumbs().SetBlobs(blobA_.data(), static_cast<uint32_t>(blobA_.size()), blobB_.data(),
                               static_cast<uint32_t>(blobB_.size()));
    }

    // Destroyed in reverse order: first the rig, then the blobs whose raw pointers the service
    // got, and GDI+ last.
    GdiplusSession gdiplus_;
    std::vector<uint8_t> blobA_, blobB_;
    Rig rig_;
};

TEST_F(ThumbService, EveryLocalKindReachesThePageAtItsSize) {
    // Named after the v= part of kWebVideo, which is how the last case finds a picture already in
    // the folder.
    ASSERT_TRUE(thumbfix::WritePng(rig_.ThumbPath(L"abcDEF123"), 7, 9, 0xFF336699u));
    struct Case {
        const char* what;
        int32_t id;
        uint8_t source, media;
        std::wstring text;
        int width, height;
    };
    // The four sizes all differ, so the bound width and height show which source answered: 5 by 3
    // is FakeShell's default and 7 by 9 the PNG written above.
    const Case cases[] = {
        {"shell thumbnail of a local file", 1, SRC_FILE, MEDIA_VIDEO, L"C:\\clips\\a.mp4", 5, 3},
        {"built-in sample, first image", 2, SRC_URL, MEDIA_WEB_VIDEO, L"*1 sample", 8, 4},
        {"built-in sample, second image", 3, SRC_URL, MEDIA_WEB_VIDEO_IN_LIST, L"*3 sample", 6, 5},
        {"preview picture already in the folder", 4, SRC_URL, MEDIA_WEB_VIDEO, kWebVideo, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig_.items.Add(c.id, c.source, c.media, c.text);
        // The first request finds no pixels and answers false while it starts the decode; once the
        // ready message has come, the same call answers true.
        EXPECT_FALSE(rig_.thumbs().RequestThumb(c.id, L"row title"));
        ASSERT_TRUE(rig_.WaitReady(c.id));
        EXPECT_TRUE(rig_.thumbs().RequestThumb(c.id, L"row title"));
        ASSERT_TRUE(BindThumbnail(rig_.thumbs(), c.id, rig_.page));
        const auto& bound = rig_.page.bound.back();
        EXPECT_EQ(bound.label, L"row title");
        EXPECT_EQ(bound.width, c.width);
        EXPECT_EQ(bound.height, c.height);
    }
    EXPECT_EQ(rig_.page.released, 4);
}

TEST_F(ThumbService, AShellBitmapIsCopiedTopDown) {
    rig_.items.Add(1, SRC_FILE, MEDIA_VIDEO, L"C:\\a.mp4");
    rig_.thumbs().RequestThumb(1, L"t");
    ASSERT_TRUE(rig_.WaitReady(1));
    ASSERT_TRUE(BindThumbnail(rig_.thumbs(), 1, rig_.page));
    const auto& px = rig_.page.bound.back().pixels;
    ASSERT_EQ(px.size(), 5u * 3 * 4);
    // A row is 5 pixels of 4 bytes, so rows start at bytes 0, 20 and 40 and must hold 1, 2 and 3;
    // a copy left bottom-up would give 3, 2, 1.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(px[r * 20], r + 1) << "row " << r;
}

TEST_F(ThumbService, ASecondRequestBeforeTheDecodeEndsOnlyRefreshesTheTitle) {
    rig_.items.Add(5, SRC_URL, MEDIA_WEB_VIDEO, L"*1");
    EXPECT_FALSE(rig_.thumbs().RequestThumb(5, L"first"));
    EXPECT_FALSE(rig_.thumbs().RequestThumb(5, L"second"));
    ASSERT_TRUE(rig_.WaitReady(5));
    ASSERT_TRUE(rig_.WaitIdle(5));
    EXPECT_EQ(rig_.thumbs().EntryCount(), 1);
    // Whatever else was posted has arrived by the time a later post does.
    PostMessageW(rig_.window.hwnd(), MSG_UI_THUMB_READY, 999, 0);
    // No item has id 999, so this message is a pure marker: once it is here, the count of id 5 is
    // final.
    ASSERT_TRUE(PumpUntil([&] { return rig_.ReadyCount(999) == 1; }));
    EXPECT_EQ(rig_.ReadyCount(5), 1);
    ASSERT_TRUE(BindThumbnail(rig_.thumbs(), 5, rig_.page));
    EXPECT_EQ(rig_.page.bound.back().label, L"second");
}

TEST_F(ThumbService, AnIdOutsideTheListAnswersFalseAndMakesNoEntry) {
    EXPECT_FALSE(rig_.thumbs().RequestThumb(77, L"none"));
    // False alone proves little, as a known id also gets false until it is decoded; the entry
    // count tells the two apart.
    EXPECT_EQ(rig_.thumbs().EntryCount(), 0);
    EXPECT_FALSE(BindThumbnail(rig_.thumbs(), 77, rig_.page));
    EXPECT_TRUE(rig_.page.bound.empty());
}

TEST_F(ThumbService, AFailedDecodeLeavesTheEntryFreeForAnotherTry) {
    struct Case {
        const char* what;
        LONG mode;
    };
    const Case cases[] = {{"the shell gives nothing", FakeShell::kFail},
                          {"the decode runs out of memory", FakeShell::kOutOfMemory}};
    int32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        rig_.items.Add(id, SRC_FILE, MEDIA_VIDEO, L"C:\\x.mp4");
        InterlockedExchange(&rig_.shell.mode, c.mode);
        // The call count runs on over both cases and their retries, so the wait compares with its
        // value before the request.
        const LONG before = rig_.shell.calls;
        EXPECT_FALSE(rig_.thumbs().RequestThumb(id, L"t"));
        ASSERT_TRUE(PumpUntil([&] { return rig_.shell.calls > before; }));
        ASSERT_TRUE(rig_.WaitIdle(id));
        // Start at 1, so that only a value written by EntryState can pass the check for 0.
        LONG ready = 1, busy = 1;
        ASSERT_TRUE(rig_.thumbs().EntryState(id, &ready, &busy));
        EXPECT_EQ(ready, 0);
        EXPECT_FALSE(BindThumbnail(rig_.thumbs(), id, rig_.page));
        // The same id decodes once the source gives a picture.
        InterlockedExchange(&rig_.shell.mode, FakeShell::kPicture);
        EXPECT_FALSE(rig_.thumbs().RequestThumb(id, L"t"));
        ASSERT_TRUE(rig_.WaitReady(id));
        // One message in all: the failed try posted none.
        EXPECT_EQ(rig_.ReadyCount(id), 1);
    }
}

// Stands in for a thread start that fails: no thread runs and the handle is null.
HANDLE NoThread(unsigned(__stdcall*)(void*), void*) { return nullptr; }

TEST_F(ThumbService, AWorkerThatCannotStartClearsBothBusyFlags) {
    rig_.thumbs().SetWorkerStarter(NoThread);
    rig_.items.Add(3, SRC_URL, MEDIA_WEB_VIDEO, L"*1");
    EXPECT_FALSE(rig_.thumbs().RequestThumb(3, L"t"));
    // The wait checks the entry's flag and BusyWorkers the worker's. The retry with a working
    // starter then shows that the same id can still be decoded.
    ASSERT_TRUE(rig_.WaitIdle(3));
    EXPECT_EQ(rig_.thumbs().BusyWorkers(), 0);
    rig_.thumbs().SetWorkerStarter(nullptr);
    EXPECT_FALSE(rig_.thumbs().RequestThumb(3, L"t"));
    ASSERT_TRUE(rig_.WaitReady(3));
}

TEST_F(ThumbService, ResetFreesEveryEntryAndAFreedEntryBindsNothing) {
    for (int32_t id = 1; id <= 3; ++id) {
        rig_.items.Add(id, SRC_URL, MEDIA_WEB_VIDEO, L"*1");
        rig_.thumbs().RequestThumb(id, L"t");
    }
    ASSERT_TRUE(PumpUntil([&] { return rig_.window.ids.size() == 3; }));
    rig_.thumbs().Reset();
    EXPECT_EQ(rig_.thumbs().EntryCount(), 0);
    for (int32_t id = 1; id <= 3; ++id) EXPECT_FALSE(BindThumbnail(rig_.thumbs(), id, rig_.page)) << id;
    // A new request after the reset starts over.
    EXPECT_FALSE(rig_.thumbs().RequestThumb(2, L"t"));
    // Two, because the window still holds the message from before the reset.
    ASSERT_TRUE(PumpUntil([&] { return rig_.ReadyCount(2) == 2; }));
}

TEST_F(ThumbService, PixelsUnusedPastTheirTimeAreDroppedAndDecodedAgainOnRequest) {
    // The service counts as old at once; a second without use drops pixels.
    rig_.thumbs().SetExpiry(-1, 1);
    rig_.items.Add(6, SRC_URL, MEDIA_WEB_VIDEO, L"*1");
    EXPECT_FALSE(rig_.thumbs().RequestThumb(6, L"t"));
    ASSERT_TRUE(rig_.WaitReady(6));
    // The ready message stays counted after the pixels are gone, so the drop has to be read from
    // the entry: it is there, with ready back at 0.
    ASSERT_TRUE(PumpUntil([&] {
        LONG ready = 1, busy = 1;
        return rig_.thumbs().EntryState(6, &ready, &busy) && ready == 0;
    }));
    EXPECT_EQ(rig_.thumbs().EntryCount(), 1) << "the entry itself stays";
    EXPECT_FALSE(BindThumbnail(rig_.thumbs(), 6, rig_.page));
    EXPECT_FALSE(rig_.thumbs().RequestThumb(6, L"t"));
    ASSERT_TRUE(PumpUntil([&] { return rig_.ReadyCount(6) == 2; }));
}

// ---- a reset meeting requests and workers

// The race tests run in a child process: a reset that frees an entry under
// a worker can leave the service hung or broken, and the child is killed at
// a bound instead of the suite waiting for CTest's time-out.
enum RaceResult {
    kRaceOk = 0,
    // The failures run from 10 to 19, clear of 0 for success and of the -1 RunChild gives on a
    // time-out.
    kRaceNoStart = 10,
    kRaceNoFixture,
    kRaceNeverHeld,
    kRaceNoDecode,
    kRaceResetEndedUnderAWorker,
    kRaceNoBusyWorkerSeen,
    kRaceResetHung,
    kRaceEntriesLeft,
    kRaceWorkersLeft,
    kRaceDeadAfterwards,
};

std::string RaceFailure(int code) {
    switch (code) {
    case kRaceOk: return "";
    case -1: return "the child hung and was killed at the bound";
    case kRaceNoStart: return "the service did not start";
    case kRaceNoFixture: return "no fixture";
    case kRaceNeverHeld: return "the interleaving was never reached";
    case kRaceNoDecode: return "the request never reached a worker";
    case kRaceResetEndedUnderAWorker: return "the reset freed the entries while a worker held one";
    case kRaceNoBusyWorkerSeen: return "the reset never saw the busy worker";
    case kRaceResetHung: return "the reset did not end once the worker was done";
    case kRaceEntriesLeft: return "entries left after the reset";
    case kRaceWorkersLeft: return "a worker left busy";
    case kRaceDeadAfterwards: return "the service decoded nothing afterwards";
    default: return "exit code " + std::to_string(code);
    }
}

// A decided failure ends the child at once: its service may be broken.
[[noreturn]] void EndRace(int code) { ExitProcess(static_cast<UINT>(code)); }

bool Signalled(HANDLE h, DWORD ms = 30000) { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0; }

// Holds the first thread that reaches `pauseAt` until released, and notes
// each time a reset finds a busy worker.
struct StageGate {
    explicit StageGate(cUIThumbs::Stage at) : pauseAt(at) {}
    static void Hook(void* context, cUIThumbs::Stage stage) {
        auto* g = static_cast<StageGate*>(context);
        if (stage == cUIThumbs::Stage::kResetSawBusyWorker) SetEvent(g->sawBusy.get());
        // The stage is compared first, so other stages do not use up armed; the exchange then
        // gives 1 to a single thread, and later ones pass without a pause.
        if (stage == g->pauseAt && InterlockedExchange(&g->armed, 0)) {
            SetEvent(g->reached.get());
            WaitForSingleObject(g->resume.get(), 60000);
        }
    }
    const cUIThumbs::Stage pauseAt;
    volatile LONG armed = 1;
    // Manual-reset events: once set they stay set, so a thread that comes to wait later still gets
    // through.
    UniqueHandle reached{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle resume{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle sawBusy{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// args: "wait" (a request made after the reset saw no busy worker, before
// it frees) or "handout" (an entry handed to a worker that is not yet woken
// when the reset starts). Either way the reset must see the worker busy and
// wait for it.
TS_CHILD(thumb_reset_meets_worker) {
    const bool duringWait = args.at(0) == L"wait";
    GdiplusSession gdiplus;
    Rig rig;
    if (!rig.Start()) return kRaceNoStart;
    UniqueHandle decodeHeld(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    rig.shell.gate = decodeHeld.get();
    rig.items.Add(1, SRC_FILE, MEDIA_VIDEO, L"C:\\a.mp4");
    StageGate gate(duringWait ? cUIThumbs::Stage::kResetWaited : cUIThumbs::Stage::kEntryHandedToWorker);
    rig.thumbs().SetStageHook(&StageGate::Hook, &gate);
    UniqueHandle resetter;
    auto startReset = [&] { resetter.reset(ts::StartThread([&] { rig.thumbs().Reset(); })); };
    if (duringWait) {
        // The reset is held after it found nobody busy, then a worker is brought into the held
        // shell call. On resume the reset must look again, not go on to free the entry.
        startReset();
        if (!Signalled(gate.reached.get())) EndRace(kRaceNeverHeld);
        rig.thumbs().RequestThumb(1, L"t");
        // A counted shell call proves that a worker has the entry, since the decode now waits at
        // decodeHeld.
        if (!PumpUntil([&] { return rig.shell.calls > 0; })) EndRace(kRaceNoDecode);
        SetEvent(gate.resume.get());
    } else {
        // Here the thread handing out the entry is held, so the entry is assigned while its worker
        // still sleeps; a reset that looked only at running decodes would miss it.
        rig.thumbs().RequestThumb(1, L"t");
        if (!Signalled(gate.reached.get())) EndRace(kRaceNeverHeld);
        startReset();
    }
    // The worker holds the entry: the decode is held, or the worker not
    // yet woken. A reset that ends now freed the entry under it.
    HANDLE either[] = {resetter.get(), gate.sawBusy.get()};
    // When both are signalled the lower index is returned, so a reset that has ended is reported
    // even if it also saw the busy worker.
    const DWORD first = WaitForMultipleObjects(2, either, FALSE, 30000);
    if (first == WAIT_OBJECT_0) EndRace(kRaceResetEndedUnderAWorker);
    if (first != WAIT_OBJECT_0 + 1) EndRace(kRaceNoBusyWorkerSeen);
    // Catches a reset that noted the busy worker but ended without waiting for it; the worker
    // cannot have finished yet.
    if (Signalled(resetter.get(), 0)) EndRace(kRaceResetEndedUnderAWorker);
    // Already set in the wait case, where setting it again changes nothing; in the other it lets
    // the hand-out go on. Only then can the decode, freed next, end.
    SetEvent(gate.resume.get());
    SetEvent(decodeHeld.get());
    if (!Signalled(resetter.get())) EndRace(kRaceResetHung);
    // The gate was declared after the rig and so is destroyed before it; the service must not call
    // the hook with it by then.
    rig.thumbs().SetStageHook(nullptr, nullptr);
    if (rig.thumbs().EntryCount() != 0) EndRace(kRaceEntriesLeft);
    if (rig.thumbs().BusyWorkers() != 0) EndRace(kRaceWorkersLeft);
    rig.thumbs().RequestThumb(1, L"t");
    if (!rig.WaitReady(1)) EndRace(kRaceDeadAfterwards);
    return kRaceOk;
}

TEST(ThumbServiceRaces, AResetNeverFreesAnEntryAWorkerHolds) {
    struct Case {
        const char* what;
        const wchar_t* arg;
    } const cases[] = {{"a request made while the reset waits", L"wait"},
                       {"an entry handed to a worker just before the reset", L"handout"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int code = ts::RunChild("thumb_reset_meets_worker", {c.arg}, 120000);
        EXPECT_EQ(code, kRaceOk) << RaceFailure(code);
    }
}

// Resets and requests from two threads at once, in many interleavings.
TS_CHILD(thumb_reset_storm) {
    GdiplusSession gdiplus;
    const std::vector<uint8_t> blobA = thumbfix::Fixture(L"blob-a.webp"), blobB = thumbfix::Fixture(L"blob-b.webp");
    if (blobA.empty() || blobB.empty()) return kRaceNoFixture;
    Rig rig;
    if (!rig.Start()) return kRaceNoStart;
    rig.thumbs().SetBlobs(blobA.data(), static_cast<uint32_t>(blobA.size()), blobB.data(),
                          static_cast<uint32_t>(blobB.size()));
    constexpr int kIds = 300;
    for (int32_t id = 1; id <= kIds; ++id) rig.items.Add(id, SRC_URL, MEDIA_WEB_VIDEO, id % 2 ? L"*1" : L"*3");
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> resets{0};
    UniqueHandle resetter(ts::StartThread([&] {
        WaitForSingleObject(go.get(), INFINITE);
        for (int i = 0; i < 40; ++i) {
            rig.thumbs().Reset();
            ++resets;
        }
    }));
    SetEvent(go.get());
    // Requests go on until the other thread has made its 40 resets; the round under way is
    // finished first, so some requests may come after the last reset.
    for (int round = 0; resets < 40; ++round)
        for (int32_t id = 1; id <= kIds; ++id) rig.thumbs().RequestThumb(id, L"t");
    if (!Signalled(resetter.get(), 60000)) EndRace(kRaceResetHung);
    // Clears what those late requests left; without it the two counts below could rightly differ
    // from 0.
    rig.thumbs().Reset();
    if (rig.thumbs().EntryCount() != 0) EndRace(kRaceEntriesLeft);
    if (rig.thumbs().BusyWorkers() != 0) EndRace(kRaceWorkersLeft);
    // The service still works after the storm.
    rig.thumbs().RequestThumb(1, L"t");
    LONG ready = 0, busy = 1;
    // Id 1 may have been reported during the storm, so WaitReady could return on an old message;
    // the entry's own state is read instead.
    if (!rig.WaitIdle(1) || !rig.thumbs().EntryState(1, &ready, &busy) || ready != 1) EndRace(kRaceDeadAfterwards);
    return kRaceOk;
}

TEST(ThumbServiceRaces, ResetsRacingRequestsLeaveNoEntryAndNoBusyWorker) {
    const int code = ts::RunChild("thumb_reset_storm", {}, 180000);
    EXPECT_EQ(code, kRaceOk) << RaceFailure(code);
}

TEST(ThumbServiceStopped, RequestsBeforeTheLoopAreNeverQueued) {
    Rig rig;
    rig.items.Add(1, SRC_URL, MEDIA_WEB_VIDEO, L"*1");
    // Start was not called. The request still makes an entry and marks it busy, with no loop to
    // take it up, and its false is the usual answer for a picture not decoded yet.
    EXPECT_FALSE(rig.thumbs().RequestThumb(1, L"t"));
    LONG ready = 0, busy = 0;
    ASSERT_TRUE(rig.thumbs().EntryState(1, &ready, &busy));
    EXPECT_EQ(busy, 1);
    EXPECT_FALSE(rig.thumbs().running());
}

TEST(ShellCopy, RefusesBitmapsItCannotCopy) {
    struct Case {
        const char* what;
        int w, h;
    };
    // One pixel over the cap on one side and a single pixel on the other, so only that side can
    // cause the refusal and the bitmap stays small, 4097 * 4 = 16388 bytes.
    const Case cases[] = {{"wider than the cap", 4097, 1}, {"taller than the cap", 1, 4097}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = c.w;
        bmi.bmiHeader.biHeight = c.h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        UniqueGdiObject bitmap(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
        ASSERT_TRUE(bitmap);
        thumbs::Picture picture;
        EXPECT_FALSE(thumbs::CopyBitmapPixels(static_cast<HBITMAP>(bitmap.get()), &picture));
    }
    thumbs::Picture picture;
    EXPECT_FALSE(thumbs::CopyBitmapPixels(nullptr, &picture));
}

}  // namespace
