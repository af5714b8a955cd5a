// The engine object in this process: construction, start, stop, destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EngineFixture.h"
#include "SharedOpener.h"
#include "cSrcHost.h"

namespace {

// ------------------------------------------------------ monitor rebasing

struct BoundsCase {
    std::vector<tb::Monitor> monitors;
    int32_t count;  // as the caller wrote it
    MonitorBounds expected;
    // The count that RebaseMonitors must write back into the block: a negative one becomes 0 and
    // 1000 becomes 32.
    int32_t clampedCount;
    // Entries after the box's left and top have been subtracted. Only these are compared, so a row
    // may list fewer entries than its count.
    std::vector<tb::Monitor> rebased;
};

class MonitorRebase : public testing::TestWithParam<BoundsCase> {};

TEST_P(MonitorRebase, BoxAndEntries) {
    const BoundsCase& c = GetParam();
    // The block is zeroed, so each entry the row does not fill is an all-zero rectangle. The row
    // with count 1000 depends on that.
    MonitorBlock block = {};
    for (size_t i = 0; i < c.monitors.size(); ++i) {
        const tb::Monitor& m = c.monitors[i];
        block.monitors[i] = {m.left, m.top, m.right, m.bottom, m.extra};
    }
    block.monitorCount = c.count;
    const MonitorBounds b = RebaseMonitors(block);
    EXPECT_EQ(b.left, c.expected.left);
    EXPECT_EQ(b.top, c.expected.top);
    EXPECT_EQ(b.width, c.expected.width);
    EXPECT_EQ(b.height, c.expected.height);
    EXPECT_EQ(block.monitorCount, c.clampedCount);
    for (size_t i = 0; i < c.rebased.size(); ++i) {
        const MonitorEntry& m = block.monitors[i];
        const tb::Monitor& e = c.rebased[i];
        EXPECT_EQ(m.left, e.left) << i;
        EXPECT_EQ(m.top, e.top) << i;
        EXPECT_EQ(m.right, e.right) << i;
        EXPECT_EQ(m.bottom, e.bottom) << i;
        EXPECT_EQ(m.extra, e.extra) << i;
    }
}

// In the first row the box runs from -1280 to 1920 and from 0 to 1124, so it is 3200 by 1124, and
// subtracting -1280 moves the left edges from 0 and -1280 to 1280 and 0. With no monitors the
// search limits remain: left 300000 and right -300000 give width -600000, and the entry is
// untouched. Count 1000 takes in 32 entries, whose zero rectangles pull left and top from 100 and
// 50 down to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorRebase,
    testing::Values(
        BoundsCase{{{0, 0, 1920, 1080, 7}, {-1280, 100, 0, 1124, 9}},
                   2,
                   {-1280, 0, 3200, 1124},
                   2,
                   {{1280, 0, 3200, 1080, 7}, {0, 100, 1280, 1124, 9}}},
        BoundsCase{{{5, 5, 10, 10, 0}}, 0, {300000, 300000, -600000, -600000}, 0, {{5, 5, 10, 10, 0}}},
        BoundsCase{{{5, 5, 10, 10, 0}}, -4, {300000, 300000, -600000, -600000}, 0, {{5, 5, 10, 10, 0}}},
        BoundsCase{{{100, 50, 200, 150, 1}}, 1000, {0, 0, 200, 150}, 32, {{100, 50, 200, 150, 1}}}));

// ------------------------------------------------------------ lifecycle

class EngineObject : public EngineFixture {
protected:
    // Create points the global ActiveEventLog at this fixture's log, so it is reset before the log
    // goes away with the fixture.
    void TearDown() override { ActiveEventLog = nullptr; }
    // Decodes the whole log into (tag, code) pairs in record order and drops the slot, which
    // suffices where the writing thread does not matter.
    std::vector<std::pair<int, int>> Events() {
        std::vector<std::pair<int, int>> events;
        for (auto& r : log_.Decode()) events.push_back({r.tag, r.code});
        return events;
    }
};

TEST_F(EngineObject, CreateWritesBackAndBuildsTheStore) {
    cSrcHost* host = engine::Create(log_.log(), &params());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(ProcessRole, 2);
    EXPECT_EQ(ActiveEventLog, log_.log());
    EXPECT_EQ(params().engineObject, host);
    EXPECT_NE(params().engineModule, nullptr);
    EngineSharedBlock* b = params().sharedBlock;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->engineModule, params().engineModule);
    EXPECT_EQ(b->linkBlockCount, 1);
    EXPECT_EQ(b->itemBlockCount, 1);
    EXPECT_EQ(b->stringBlockCount, 1);
    EXPECT_EQ(b->itemList.first, store::kNone);
    EXPECT_EQ(host->layerCounter, 256);
    engine::Destroy(host);
    EXPECT_EQ(params().sharedBlock, nullptr);
    EXPECT_EQ(params().engineObject, nullptr);
    EXPECT_FALSE(MainExists());
    // The comparison is exact and covers both tags in order, so an event added to or moved within
    // Create or Destroy must be changed here too.
    const std::vector<std::pair<int, int>> expected = {{13, 27}, {13, 28}, {21, 16}, {21, 17}, {13, 29},
                                                        {13, 57}, {13, 31}, {21, 18}, {13, 32}, {13, 30}};
    EXPECT_EQ(Events(), expected);
}

// The squatter handle stays open through both calls, so Create and RunOnce meet the same obstacle.
// A failed Create must leave both pointers in the parameters null, and event 304 under tag 21
// records the failure.
TEST_F(EngineObject, AMainBlockThatCannotBeMappedEndsConstruction) {
    UniqueHandle squatter = Squat();
    ASSERT_TRUE(squatter);
    EXPECT_EQ(engine::Create(log_.log(), &params()), nullptr);
    EXPECT_EQ(params().engineObject, nullptr);
    EXPECT_EQ(params().sharedBlock, nullptr);
    EXPECT_EQ(engine::RunOnce(log_.log(), &params()), res::kFail);
    bool logged304 = false;
    for (auto& e : Events()) logged304 |= e == std::pair<int, int>{21, 304};
    EXPECT_TRUE(logged304);
}

TEST_F(EngineObject, NullObjectsAreIgnored) {
    engine::Destroy(nullptr);
    engine::Start(nullptr);
    engine::SetTextTables(nullptr, tables_.fallback.get(), tables_.current.get());
    EXPECT_EQ(engine::Create(log_.log(), nullptr), nullptr);
}

TEST_F(EngineObject, StartRebasesRunsTheThreadAndStopEndsIt) {
    builder_.Monitors({{-100, -50, 0, 0, 1}, {0, 0, 100, 50, 2}});
    cSrcHost* host = engine::Create(log_.log(), &params());
    ASSERT_NE(host, nullptr);
    // A second mapping of the block, as the UI process would hold. It keeps the memory readable
    // after Destroy, when params().sharedBlock can no longer be used, and the named block
    // disappears only once this one closes too.
    tb::SharedOpener ui;
    ASSERT_NE(ui.Open(instanceName_, 0), nullptr);
    engine::Start(host);
    EXPECT_NE(params().engineThreadId, 0u) << "published before the ready hand-shake";
    // The two monitors span -100 to 100, so the width is 200, and the second monitor's left edge
    // moves from 0 to 0 - (-100) = 100.
    EXPECT_EQ(host->bounds.left, -100);
    EXPECT_EQ(host->bounds.width, 200);
    EXPECT_EQ(params().monitorBlock.monitors[1].left, 100);
    ASSERT_TRUE(ui.WaitEngineReady(10000));
    EXPECT_EQ(ui.shared()->engineThreadId, params().engineThreadId);
    HANDLE thread = host->thread;
    ASSERT_NE(thread, nullptr);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
    // GetExitCodeThread reports STILL_ACTIVE for a thread that has not ended, so this shows the
    // thread outlives Start.
    EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));

    // Set by hand so that the 0 read after Destroy proves a reset and not just an initial value.
    ui.shared()->shuffleValid = 1;
    engine::Destroy(host);
    // The UI side still maps the block: it must not see a live engine.
    EXPECT_EQ(ui.shared()->engineReady, 0);
    EXPECT_EQ(ui.shared()->engineThreadId, 0u);
    EXPECT_EQ(ui.shared()->shuffleValid, 0);
    EXPECT_EQ(params().engineThreadId, 0u);
    ui.Close();
    EXPECT_FALSE(MainExists());
}

TEST_F(EngineObject, AStaleReadyFlagIsClearedAtConstruction) {
    // Keeping this store mapped makes Create attach to an existing block with old contents instead
    // of a fresh one.
    cStore other;  // a block another engine left behind, still mapped
    EngineSharedBlock* stale = other.Create(instanceName_.c_str(), 0);
    ASSERT_NE(stale, nullptr);
    stale->engineReady = 1;
    stale->engineThreadId = 1234;
    stale->itemList = {5, 5, 1};
    cSrcHost* host = engine::Create(log_.log(), &params());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(stale->engineReady, 0);
    EXPECT_EQ(stale->engineThreadId, 0u);
    EXPECT_EQ(stale->itemList.count, 1) << "the rest of the upper part keeps its values";
    engine::Destroy(host);
}

// With no thread to do the clean-up, Destroy itself must reset shuffleValid and let go of the
// block. Codes 45 and 46 are the first and last that the engine thread logs.
TEST_F(EngineObject, DestroyWithoutStartStopsNoThreadAndStillReleases) {
    cSrcHost* host = engine::Create(log_.log(), &params());
    ASSERT_NE(host, nullptr);
    tb::SharedOpener ui;
    ASSERT_NE(ui.Open(instanceName_, 0), nullptr);
    ui.shared()->shuffleValid = 1;
    engine::Destroy(host);
    EXPECT_EQ(ui.shared()->shuffleValid, 0);
    for (auto& e : Events()) {
        EXPECT_NE(e.second, 45) << "no engine thread ran";
        EXPECT_NE(e.second, 46);
    }
    ui.Close();
}

TEST_F(EngineObject, RunOnceRefreshesTheLibraryWithoutAThread) {
    ASSERT_EQ(engine::RunOnce(log_.log(), &params()), res::kOk);
    std::vector<int> codes;
    for (auto& e : Events())
        if (e.first == 13) codes.push_back(e.second);
    // The same sequence as a plain Create and Destroy, with 153 added between 29 and 57.
    EXPECT_EQ(codes, (std::vector<int>{27, 28, 29, 153, 57, 31, 32, 30}));
    EXPECT_EQ(params().engineObject, nullptr);
    EXPECT_EQ(params().sharedBlock, nullptr);
    EXPECT_FALSE(MainExists());
}

TEST_F(EngineObject, StartLogsItsStepsAndTheThreadItsOwn) {
    cSrcHost* host = engine::Create(log_.log(), &params());
    ASSERT_NE(host, nullptr);
    engine::Start(host);
    engine::Destroy(host);
    // The caller's thread and the engine thread write in their own slots.
    std::vector<int> caller, thread;
    std::vector<int> order;
    const auto records = log_.Decode();
    ASSERT_FALSE(records.empty());
    // Create logs before any engine thread exists, so the first record's slot identifies the
    // caller.
    const int callerSlot = records.front().slot;
    for (auto& r : records) {
        if (r.tag != 13) continue;
        (r.slot == callerSlot ? caller : thread).push_back(r.code);
        order.push_back(r.code);
    }
    EXPECT_EQ(caller, (std::vector<int>{27, 28, 29, 55, 40, 41, 56, 57, 31, 32, 30}));
    // The first demo playlist gives the first layer (167 before and after it
    // is filled); the retired layers go at the end (318, 319).
    EXPECT_EQ(thread, (std::vector<int>{45, 154, 167, 167, 37, 38, 318, 319, 155, 46}));
    // Position of a code's first record. A missing code yields the list's size, so a missing 45 or
    // 46 fails the comparisons below instead of passing unnoticed.
    auto at = [&](int code) { return std::find(order.begin(), order.end(), code) - order.begin(); };
    EXPECT_LT(at(45), at(56)) << "Start returns after the thread's hand-shake";
    EXPECT_LT(at(46), at(31)) << "the thread ends before the object goes";
}

}  // namespace
