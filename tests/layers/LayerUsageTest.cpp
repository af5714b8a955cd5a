// A playing layer's usage accounting: the seconds its play clock counted
// since the last count go to the usage counters of the caller's event log
// (at offsets 688 to 712 of its control block, one per kind of item), to the
// usage table for items whose path comes from their second text, and to
// the instance's total. No thread runs: the clock is held at known seconds.
#include <gtest/gtest.h>

#include <memory>

#include "CallerLog.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "LayerBlock.h"
#include "MediaKind.h"
#include "TestSupport.h"
#include "cMediaLayer.h"

namespace {

struct UsageCase {
    const char* name;
    uint8_t sourceForm, still, media, source, webVideo, playerInfo1, paused;
    int counterAt[2];  // offsets in the control block that count the seconds, 0 for none
    bool total;        // also the instance's total
};

class LayerUsage : public testing::TestWithParam<UsageCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"usage")));
        ActiveEventLog = log_.log();
        ProcessRole = 2;
        params_->countUsage = 1;
        const UsageCase& c = GetParam();
        layer_.params = params_.get();
        layer_.instance = instance_.get();
        layer_.shared = shared_.get();
        layer_.view = block_.get();
        block_->sourceForm = c.sourceForm;
        block_->still = c.still;
        block_->mediaKind = c.media;
        block_->webVideo = c.webVideo;
        block_->playerInfo1 = c.playerInfo1;
        block_->usageKeyHigh = 0x0012;
        block_->usageKeyLow = 0x3456;
        layer_.mediaKind[0] = c.source;
        layer_.mediaKind[1] = c.media;
        layer_.paused = c.paused;
    }
    void TearDown() override {
        layer_.view = nullptr;  // the block is the test's
        ActiveEventLog = nullptr;
    }
    // The play clock as it reads after `seconds`, held there.
    void PlayedFor(int64_t seconds) {
        layer_.playClock.last = 1000;
        layer_.playClock.pendingStart = 1000 + seconds * layer_.playClock.frequency;
    }
    int32_t At(int offset) {
        return *reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(log_.block()) + offset);
    }
    tb::CallerLog log_;
    std::unique_ptr<EngineParams> params_{new EngineParams()};
    std::unique_ptr<InstanceBlock> instance_{new InstanceBlock()};
    std::unique_ptr<EngineSharedBlock> shared_{new EngineSharedBlock()};
    std::unique_ptr<LayerBlock> block_{new LayerBlock()};
    cMediaLayer layer_;
};

TEST_P(LayerUsage, SecondsGoToTheCountersOfTheItemsKind) {
    const UsageCase& c = GetParam();
    PlayedFor(7);
    layer_.AccountUsage();
    layer_.AccountUsage();  // the same second again adds nothing
    PlayedFor(10);
    layer_.AccountUsage();  // three seconds later, three more
    for (int offset = 688; offset <= 712; offset += 4) {
        const bool counts = offset == c.counterAt[0] || offset == c.counterAt[1];
        EXPECT_EQ(At(offset), counts ? 10 : 0) << "offset " << offset;
    }
    EXPECT_EQ(instance_->usageSeconds, c.total ? 10u : 0u);
    const bool table = c.sourceForm == layerblock::kSecondText;
    ASSERT_EQ(log_.block()->usageCount, table ? 1 : 0);
    if (table) {
        EXPECT_EQ(log_.block()->usage[0].key, 0x00123456u);
        EXPECT_EQ(log_.block()->usage[0].seconds, 10u);
    }
    EXPECT_EQ(log_.block()->journalLock, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LayerUsage,
    testing::Values(UsageCase{"PathFromTheSecondText", layerblock::kSecondText, 0, MEDIA_VIDEO, SRC_FILE, 0, 0, 0,
                              {692, 0}, true},
                    UsageCase{"StillGif", 0, 1, MEDIA_GIF, SRC_FILE, 0, 0, 0, {700, 0}, false},
                    UsageCase{"StillImage", 0, 1, MEDIA_IMAGE, SRC_FILE, 0, 0, 0, {704, 0}, false},
                    UsageCase{"WebVideo", layerblock::kUrl, 0, MEDIA_WEB_VIDEO, SRC_URL, 1, 0, 0, {696, 0}, true},
                    UsageCase{"Video", 0, 0, MEDIA_VIDEO, SRC_FILE, 0, 0, 0, {688, 0}, true},
                    UsageCase{"VideoWithPlayerInfo1", 0, 0, MEDIA_VIDEO, SRC_FILE, 0, 1, 0, {688, 692}, true},
                    UsageCase{"VideoWhilePaused", 0, 0, MEDIA_VIDEO, SRC_FILE, 0, 0, 1, {688, 0}, false},
                    UsageCase{"OtherLink", layerblock::kUrl, 0, 0, SRC_URL, 0, 0, 0, {712, 0}, true},
                    UsageCase{"Audio", 0, 0, MEDIA_AUDIO, SRC_FILE, 0, 0, 0, {708, 0}, false},
                    UsageCase{"Folder", 0, 0, 0, SRC_FOLDER, 0, 0, 0, {0, 0}, false}),
    [](const auto& info) { return info.param.name; });

// An entry of the usage table is found again by its key; a full table
// takes no new key.
TEST(LayerUsageTable, AKnownKeyAddsToItsEntryAndAFullTableTakesNoNewOne) {
    tb::CallerLog log;
    ASSERT_TRUE(log.Create(ts::UniqueName(L"usagetable")));
    ActiveEventLog = log.log();
    auto params = std::make_unique<EngineParams>();
    auto instance = std::make_unique<InstanceBlock>();
    auto block = std::make_unique<LayerBlock>();
    cMediaLayer layer;
    layer.params = params.get();
    layer.instance = instance.get();
    layer.view = block.get();
    block->sourceForm = layerblock::kSecondText;
    EventLogBlock* b = log.block();
    b->usageCount = 2;
    b->usage[0] = {0x00010001, 5};
    b->usage[1] = {0x00020002, 6};
    block->usageKeyHigh = 2;
    block->usageKeyLow = 2;
    layer.playClock.last = 0;
    layer.playClock.pendingStart = 4 * layer.playClock.frequency;
    layer.AccountUsage();
    EXPECT_EQ(b->usageCount, 2);
    EXPECT_EQ(b->usage[1].seconds, 10u);
    b->usageCount = 8191;  // full
    block->usageKeyLow = 3;
    layer.playClock.pendingStart = 6 * layer.playClock.frequency;
    layer.AccountUsage();
    EXPECT_EQ(b->usageCount, 8191);
    EXPECT_EQ(b->usage[8190].seconds, 0u) << "a new key went into a full table";
    layer.view = nullptr;
    ActiveEventLog = nullptr;
}

}  // namespace
