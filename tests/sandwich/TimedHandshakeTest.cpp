// The bounded wait of the ready hand-shake, on which the fade's waits rest.
#include <gtest/gtest.h>

#include "ReadyHandshake.h"
#include "TestSupport.h"

namespace {

struct WaitCase {
    const char* name;
    bool setBefore;     // the flag is set before the wait
    DWORD setAfterMs;   // another thread sets it after this long (0: never)
    bool threadEnds;    // the watched thread ends early without setting it
    DWORD timeoutMs;
    bool expectReady;
    DWORD minMs;        // the wait takes at least this long
    DWORD hangMs;       // and less than this: far below the time-out it must not wait for
};

class TimedHandshake : public ::testing::TestWithParam<WaitCase> {};

TEST_P(TimedHandshake, EndsOnTheFlagTheThreadOrTheTimeout) {
    const WaitCase& c = GetParam();
    ReadyHandshake h;
    if (c.setBefore) h.SignalReady();
    HANDLE setter = c.setAfterMs ? ts::StartThread([&h, ms = c.setAfterMs] {
        Sleep(ms);
        h.SignalReady();
    })
                                 : nullptr;
    HANDLE watched = c.threadEnds ? ts::StartThread([] { Sleep(30); }) : nullptr;

    const DWORD t0 = GetTickCount();
    const bool ready = h.WaitReadyFor(watched, c.timeoutMs);
    const DWORD took = GetTickCount() - t0;
    EXPECT_EQ(ready, c.expectReady);
    EXPECT_GE(took + 5, c.minMs);
    EXPECT_LT(took, c.hangMs);
    for (HANDLE t : {setter, watched}) {
        if (!t) continue;
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedHandshake,
    ::testing::Values(WaitCase{"AlreadySet", true, 0, false, 60000, true, 0, 10000},
                      WaitCase{"SetWhileWaiting", false, 60, false, 60000, true, 50, 10000},
                      WaitCase{"SetWhileWaitingWithoutLimit", false, 60, false, INFINITE, true, 50, 60000},
                      WaitCase{"TimesOut", false, 0, false, 200, false, 190, 10 * 200},
                      WaitCase{"ThreadEndsFirst", false, 0, true, 60000, false, 20, 10000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
