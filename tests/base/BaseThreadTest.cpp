#include <gtest/gtest.h>

#include <atomic>

#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cStopwatch.h"
#include "cTimerThread.h"
#include "ReadyHandshake.h"

namespace {

class LoopThread : public cBaseThread {
public:
    uint32_t Run() override {
        seen = GetCurrentThreadId();
        if (signal) ready.SignalReady();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {}
        return 7;
    }
    bool signal = true;
    DWORD seen = 0;
    ReadyHandshake ready;
};

TEST(BaseThread, StartsRecordsItsIdAndStops) {
    LoopThread t;
    ASSERT_TRUE(t.StartThread());
    ASSERT_TRUE(t.ready.WaitReady(t.thread));
    EXPECT_EQ(t.threadId, t.seen);
    EXPECT_TRUE(t.StopThread());
    EXPECT_EQ(t.thread, nullptr);
}

TEST(BaseThread, StopRightAfterStartDoesNotHang) {
    for (int i = 0; i < 50; ++i) {
        LoopThread t;
        ASSERT_TRUE(t.StartThread());
        ASSERT_TRUE(t.StopThread(10000)) << "round " << i;
    }
}

// A thread that makes its queue late: the first WM_QUIT finds no queue and is
// lost, so only a stopper that posts again ends it.
unsigned __stdcall LateQueue(void* started) {
    SetEvent(static_cast<HANDLE>(started));
    Sleep(150);
    basethread::MakeQueue();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {}
    return 0;
}

TEST(BaseThread, StopPostsAgainWhenTheFirstQuitWasLost) {
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = basethread::Start(&LateQueue, started);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(started, INFINITE);
    EXPECT_FALSE(PostThreadMessageW(GetThreadId(thread), WM_QUIT, 0, 0)) << "the thread has no queue yet";
    EXPECT_TRUE(basethread::Stop(thread, GetThreadId(thread), 10000));
    EXPECT_EQ(thread, nullptr);
    CloseHandle(started);
}

// A thread that ends on the first message it takes.
class OneMessage : public cBaseThread {
public:
    uint32_t Run() override {
        MSG msg;
        GetMessageW(&msg, nullptr, 0, 0);
        got = msg.message;
        return 0;
    }
    UINT got = 0;
};

// A message posted right after a start is lost when the thread has no
// queue yet; once WaitForQueue returns true it always arrives. Threads
// started one after another on a busy machine, each told at once.
TEST(BaseThread, AMessagePostedOnceTheQueueIsThereIsNeverLost) {
    for (int i = 0; i < 100; ++i) {
        OneMessage t;
        ASSERT_TRUE(t.StartThread());
        ASSERT_TRUE(t.WaitForQueue(30000)) << "round " << i;
        ASSERT_TRUE(PostThreadMessageW(t.threadId, WM_APP, 0, 0)) << "round " << i << " error " << GetLastError();
        ASSERT_EQ(WaitForSingleObject(t.thread, 30000), WAIT_OBJECT_0) << "round " << i;
        EXPECT_EQ(t.got, static_cast<UINT>(WM_APP));
        EXPECT_TRUE(t.StopThread(0));
    }
}

class DeafThread : public cBaseThread {
public:
    uint32_t Run() override {
        while (!release) Sleep(5);
        return 0;
    }
    std::atomic<bool> release{false};
};

TEST(BaseThread, BoundedStopReportsAThreadThatDoesNotEnd) {
    DeafThread t;
    ASSERT_TRUE(t.StartThread());
    const DWORD t0 = GetTickCount();
    EXPECT_FALSE(t.StopThread(100));
    EXPECT_GE(GetTickCount() - t0, 90u);
    EXPECT_NE(t.thread, nullptr) << "a thread that still runs keeps its handle";
    t.release = true;
    EXPECT_TRUE(t.StopThread());
}

class EarlyExit : public cBaseThread {
public:
    uint32_t Run() override { return 3; }
};

TEST(ReadyHandshake, WaitReturnsWhenTheThreadDiesWithoutSignalling) {
    EarlyExit t;
    ReadyHandshake never;
    ASSERT_TRUE(t.StartThread());
    EXPECT_FALSE(never.WaitReady(t.thread));
    EXPECT_TRUE(t.StopThread());
}

TEST(ReadyHandshake, WaitWithoutAThreadReturnsAtOnce) {
    ReadyHandshake h;
    EXPECT_FALSE(h.WaitReady(nullptr));
    h.SignalReady();
    EXPECT_TRUE(h.WaitReady(nullptr));
}

TEST(ReadyHandshake, ResetAllowsASecondStart) {
    LoopThread t;
    for (int round = 0; round < 2; ++round) {
        t.ready.Reset();
        EXPECT_FALSE(t.ready.IsReady());
        ASSERT_TRUE(t.StartThread());
        EXPECT_TRUE(t.ready.WaitReady(t.thread));
        EXPECT_TRUE(t.StopThread());
    }
}

// Counts WM_TIMER 256 on the test thread.
class TickCounter : public cBaseWindow {
public:
    LRESULT WndProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_TIMER) {
            if (w == cTimerThread::kTimerId) ++ticks;
            else ++otherIds;
            return 0;
        }
        return cBaseWindow::WndProc(h, m, w, l);
    }
    int ticks = 0;
    int otherIds = 0;
};

// Pumps this thread's messages for `ms`.
void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

struct TimerCase {
    int32_t periodMs;
    int ticks;       // counted from the first
    DWORD minMs;     // they take at least this long: the period is kept
    DWORD hangMs;    // and less: a bound that also catches the default 100 ms period
};

class TimerRate : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerRate, PostsOncePerPeriodAndNoFaster) {
    const TimerCase& c = GetParam();
    TickCounter w;
    ASSERT_EQ(w.Create(GetModuleHandleW(nullptr)), 0);
    cTimerThread timer;
    ASSERT_EQ(timer.Start(w.hwnd), 0);
    EXPECT_EQ(timer.periodMs, 100);
    EXPECT_EQ(timer.mode, 0);
    timer.periodMs = c.periodMs;
    Pump(150);  // a tick of the default period may still be due
    w.ticks = 0;
    const DWORD start = GetTickCount();
    DWORD first = 0;
    MSG msg;
    while (w.ticks < 1 + c.ticks && GetTickCount() - start < c.hangMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
            if (w.ticks == 1 && !first) first = GetTickCount();
        }
    }
    const DWORD took = GetTickCount() - first;
    EXPECT_TRUE(timer.Stop(30000));
    ASSERT_GE(w.ticks, 1 + c.ticks) << "too few ticks before " << c.hangMs << " ms";
    EXPECT_GE(took, c.minMs);
    EXPECT_EQ(w.otherIds, 0);
    DestroyWindow(w.hwnd);
}

// Wine's Sleep has about 1 ms resolution. 150 ticks of the default period
// would take 15 s: the short and negative periods must be far faster.
INSTANTIATE_TEST_SUITE_P(Periods, TimerRate,
                         testing::Values(TimerCase{100, 5, 5 * 100 - 20, 30000}, TimerCase{25, 20, 20 * 25 - 20, 30000},
                                         TimerCase{1, 150, 0, 10000}, TimerCase{-5, 150, 0, 10000}));

// The thread looks at its queue between the two halves of a period, one
// message each time, and sees WM_QUIT only once the queue holds nothing
// else. Two messages and WM_QUIT queued right after a tick therefore end it
// after one more tick; a thread that looked once a period would post two
// more, one that only looked after its sleeps never ends. No clock is read.
TEST(TimerThread, QuitEndsItWithinHalfAPeriod) {
    TickCounter w;
    ASSERT_EQ(w.Create(GetModuleHandleW(nullptr)), 0);
    cTimerThread timer;
    ASSERT_EQ(timer.Start(w.hwnd), 0);
    timer.periodMs = 3000;
    Pump(100);  // the first tick, of the default period
    const DWORD hang = GetTickCount() + 60000;
    const int first = w.ticks;
    while (w.ticks == first && static_cast<int>(hang - GetTickCount()) > 0) Pump(5);  // a tick of the long period
    ASSERT_GT(w.ticks, first);
    const int seen = w.ticks;
    ASSERT_TRUE(PostThreadMessageW(timer.threadId, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(timer.threadId, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(timer.threadId, WM_QUIT, 0, 0));
    while (WaitForSingleObject(timer.thread, 0) == WAIT_TIMEOUT && static_cast<int>(hang - GetTickCount()) > 0)
        Pump(5);
    ASSERT_EQ(WaitForSingleObject(timer.thread, 0), WAIT_OBJECT_0) << "the thread never saw WM_QUIT";
    Pump(20);  // the ticks it posted before it ended
    EXPECT_EQ(w.ticks - seen, 1);
    EXPECT_TRUE(timer.Stop(0));
    EXPECT_EQ(timer.thread, nullptr);
    DestroyWindow(w.hwnd);
}

TEST(Stopwatch, StartUsesAPendingStartOnce) {
    cStopwatch sw;
    sw.Init();
    EXPECT_EQ(sw.stopped, 1);
    EXPECT_GT(sw.frequency, 0);
    sw.pendingStart = 12345;
    sw.Start();
    EXPECT_EQ(sw.start, 12345);
    EXPECT_EQ(sw.last, 12345);
    EXPECT_EQ(sw.pendingStart, 0);
    EXPECT_EQ(sw.stopped, 0);
    sw.Start();
    EXPECT_GT(sw.start, 12345);
    EXPECT_DOUBLE_EQ(sw.ElapsedAt(sw.start + sw.frequency * 2), 2.0);
}

}  // namespace
