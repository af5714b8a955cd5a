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
    DWORD minMs, maxMs; // how long the wait may take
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
    EXPECT_LE(took, c.maxMs);
    for (HANDLE t : {setter, watched}) {
        if (!t) continue;
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedHandshake,
    ::testing::Values(WaitCase{"AlreadySet", true, 0, false, 1000, true, 0, 50},
                      WaitCase{"SetWhileWaiting", false, 60, false, 2000, true, 50, 500},
                      WaitCase{"SetWhileWaitingWithoutLimit", false, 60, false, INFINITE, true, 50, 500},
                      WaitCase{"TimesOut", false, 0, false, 200, false, 190, 600},
                      WaitCase{"ThreadEndsFirst", false, 0, true, 5000, false, 20, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
