// The fetch path end to end: requests go into the ThumbSlot records, the
// real launcher starts the stand-in helper child with its token, and the
// helper serves, fails, stalls or dies as the test tells it.
#include <gtest/gtest.h>

#include <algorithm>

#include "CallerLog.h"
#include "EventRecorder.h"
#include "FileHelpers.h"
#include "GdiHandles.h"
#include "LaunchSupport.h"
#include "StandInCaller.h"
#include "ThumbBind.h"
#include "ThumbFixtures.h"
#include "ThumbHelperStandIn.h"
#include "ThumbRig.h"
#include "ThumbScramble.h"

using thumbrig::PumpUntil;
using thumbrig::Rig;
using thumbrig::SampleText;

namespace {

constexpr const wchar_t* kImageUrl = L"http://samples.example/img-1.bin";
constexpr const wchar_t* kClipUrl = L"http://samples.example/clip-1.ivf";

// Sizes stand in the descriptor as hexadecimal without a prefix: 76 becomes "4c". Eight digits and
// the terminator fit in the 16 characters.
std::wstring Hex(size_t v) {
    wchar_t text[16];
    swprintf(text, 16, L"%x", static_cast<unsigned>(v));
    return text;
}

// An image sample whose seed comes from 12 and 34, and a video sample of
// `size` bytes.
std::wstring ImageSample(const wchar_t* url) {
    // The 12 and 34 must stay equal to the seed numbers in ScrambledSix, or the served picture no
    // longer matches its descriptor.
    return SampleText(L'3', std::wstring(L"|12|34|") + url + L"|x|40|");
}
std::wstring VideoSample(const wchar_t* url, size_t size) {
    return SampleText(L'0', L"|1|2|3|4|" + Hex(size) + L"|t0|" + url + L"|t2");
}

class ThumbHelper : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lt::InstallProducts());
        name_ = ts::UniqueName(L"thelper");
        ASSERT_TRUE(instance_.Create(tb::InstanceMappingNameFor(name_), name_));
        ASSERT_TRUE(log_.Create(tb::LogMappingNameFor(name_)));
        // The test's log goes in before the rig starts, so that Logged can find what the service
        // writes from its first moment on.
        savedLog_ = ActiveEventLog;
        ActiveEventLog = log_.log();
        report_ = lt::PrepareReport(reportDir_, 0);
        SetEnvironmentVariableW(tb::kThumbSourceVariable, source_.path().c_str());
        SetMode(L"serve");
        SetEnvironmentVariableW(tb::kThumbQuietVariable, L"300");
        rig_ = std::make_unique<Rig>(instance_.block());
        ASSERT_TRUE(rig_->Start());
    }
    void TearDown() override {
        // The service stops while the mappings and the test's log are still in place. A stalled
        // helper may still be running after that, so it is ended here rather than left to outlive
        // the test.
        rig_.reset();
        KillHelper();
        ActiveEventLog = savedLog_;
        SetEnvironmentVariableW(tb::kThumbModeVariable, nullptr);
    }

    // The mode travels through the environment, so it has to be set before the request that starts
    // a helper; the test of a dying helper changes it between two launches.
    void SetMode(const wchar_t* mode) { SetEnvironmentVariableW(tb::kThumbModeVariable, mode); }
    void Serve(const wchar_t* name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(thumbfix::Write(source_.File(name), bytes));
    }
    // Descramble is used here to scramble, which works because applying it twice with one seed
    // gives the first bytes back. The buffer has four spare bytes during the call, and these are
    // cut off again before the file is served.
    std::vector<uint8_t> ScrambledSix() {
        std::vector<uint8_t> file = thumbfix::Fixture(L"six.webp");
        const size_t size = file.size();
        file.resize(size + 4);
        thumbs::Descramble(file.data(), size, thumbs::ScrambleSeed(12, 34));
        file.resize(size);
        return file;
    }
    // The helper the stand-in report names, ended if it still runs.
    void KillHelper() {
        // Without a readable report there is no process id, and the call quietly does nothing; a
        // test that depends on the kill must wait for the report first. The wait of 0 tells a
        // running process from an ended one, and the second wait is there because TerminateProcess
        // returns before the process is gone.
        tb::StandInReport report;
        if (!tb::ReadStandInReport(report_, &report)) return;
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, report.processId));
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), 10000);
        }
    }
    bool Logged(int tag, int code) {
        const auto records = log_.Decode();
        return std::any_of(records.begin(), records.end(),
                           [&](const tb::LogRecord& r) { return r.tag == tag && r.code == code; });
    }
    // Counts claims over the whole slot array, including any that a test has set by hand.
    int Claimed() {
        int n = 0;
        for (const ThumbSlot& s : instance_.block()->thumbSlots) n += s.claim != 0;
        return n;
    }
    // The state is changed outside the test thread, hence the atomic load; acquire also makes
    // writes published before it visible.
    uint8_t HelperState() { return __atomic_load_n(&log_.block()->thumbHelperState, __ATOMIC_ACQUIRE); }

    std::wstring name_;
    tb::InstanceMapping instance_;
    tb::CallerLog log_;
    EventLog* savedLog_ = nullptr;
    ts::TempDir reportDir_;
    std::wstring report_;
    ts::TempDir source_;
    std::unique_ptr<Rig> rig_;
};

TEST_F(ThumbHelper, MissingFilesOfEveryKindAreFetchedAndDecoded) {
    const std::vector<uint8_t> clip = thumbfix::Fixture(L"bands.ivf");
    ASSERT_FALSE(clip.empty());
    Serve(L"img-1.bin", ScrambledSix());
    Serve(L"clip-1.ivf", clip);
    std::vector<uint8_t> png;
    {
        // The preview picture: a PNG GDI+ writes, served under the link's last part.
        GdiplusSession gdiplus;
        // The picture is read back into memory before this block ends, since the scratch folder is
        // a local of the block.
        ts::TempDir scratch;
        ASSERT_TRUE(thumbfix::WritePng(scratch.File(L"p.png"), 4, 6, 0xFF204060u));
        png = thumbfix::Read(scratch.File(L"p.png"));
    }
    Serve(L"mqdefault.jpg", png);
    rig_->items.AddSample(1, ImageSample(kImageUrl));
    rig_->items.AddSample(2, VideoSample(kClipUrl, clip.size()));
    rig_->items.Add(3, SRC_URL, MEDIA_WEB_VIDEO, L"https://www.youtube.com/watch?v=Qq9_x");
    // The three requests go out before the first wait, so the fetches can overlap. False means
    // that there is no picture to show yet.
    for (int32_t id = 1; id <= 3; ++id) EXPECT_FALSE(rig_->thumbs().RequestThumb(id, L"t"));
    for (int32_t id = 1; id <= 3; ++id) ASSERT_TRUE(rig_->WaitReady(id)) << id;

    struct Want {
        int32_t id;
        int width, height;
    };
    for (const Want& w : {Want{1, 3, 2}, Want{2, 48, 16}, Want{3, 4, 6}}) {
        ASSERT_TRUE(BindThumbnail(rig_->thumbs(), w.id, rig_->page)) << w.id;
        EXPECT_EQ(rig_->page.bound.back().width, w.width) << w.id;
        EXPECT_EQ(rig_->page.bound.back().height, w.height) << w.id;
    }
    // Index 0 is id 1 because the loop above binds in the order of its list. The picture is 3 by
    // 2, so 24 bytes are compared.
    EXPECT_EQ(rig_->page.bound[0].pixels, thumbfix::SixPixelsBgra());
    // The preview file took the video id as its name.
    EXPECT_GT(QueryFileSize(rig_->ThumbPath(L"Qq9_x").c_str()), 0u);
    EXPECT_TRUE(PumpUntil([&] { return Claimed() == 0; }));
    // The helper was started with its token and said when it ended.
    EXPECT_TRUE(Logged(27, 6));
    EXPECT_TRUE(PumpUntil([&] { return HelperState() == 4; }));
}

// Files the helper wrote are outside input: a bad one is a failed decode,
// and the entry is free again.
TEST_F(ThumbHelper, BadFetchedClipsAreFailedDecodes) {
    const std::vector<uint8_t> good = thumbfix::Fixture(L"bands.ivf");
    std::vector<uint8_t> pastEnd = good;
    const uint32_t longer = 0x7000;
    // Offset 32 is the size field of the first frame, right after the file header. It now claims
    // 0x7000, or 28672 bytes, to reach beyond the end of the clip.
    memcpy(pastEnd.data() + 32, &longer, 4);
    std::vector<uint8_t> noFrames = good;
    // Offset 24 holds the frame count; the frames themselves stay in the file.
    memset(noFrames.data() + 24, 0, 4);
    struct Case {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
        size_t expectedSize;
    };
    // Except for the last two cases, the descriptor names the true file size, so the contents have
    // to cause the failure. "short.ivf" ends inside the 32-byte header, "wrong-size.ivf" is a good
    // clip announced one byte too long, and "absent.ivf" has no bytes and is not served.
    const Case cases[] = {
        {L"short.ivf", std::vector<uint8_t>(good.begin(), good.begin() + 20), 20},
        {L"past-end.ivf", pastEnd, pastEnd.size()},
        {L"no-frames.ivf", noFrames, noFrames.size()},
        {L"full444.ivf", thumbfix::Fixture(L"full444.ivf"), thumbfix::Fixture(L"full444.ivf").size()},
        {L"wrong-size.ivf", good, good.size() + 1},
        {L"absent.ivf", {}, 76},
    };
    int32_t id = 0;
    for (const Case& c : cases) {
        ++id;
        if (!c.bytes.empty()) Serve(c.name, c.bytes);
        rig_->items.AddSample(id, VideoSample((std::wstring(L"http://s.example/") + c.name).c_str(), c.expectedSize));
        EXPECT_FALSE(rig_->thumbs().RequestThumb(id, L"t"));
    }
    for (int32_t i = 1; i <= id; ++i) {
        ASSERT_TRUE(rig_->WaitIdle(i)) << i;
        // Both start at 1 so that the check on ready depends on EntryState having written it.
        LONG ready = 1, busy = 1;
        ASSERT_TRUE(rig_->thumbs().EntryState(i, &ready, &busy));
        EXPECT_EQ(ready, 0) << i;
    }
    EXPECT_TRUE(rig_->window.ids.empty());
    EXPECT_EQ(rig_->thumbs().PendingFetches(), 0);
    EXPECT_TRUE(PumpUntil([&] { return Claimed() == 0; }));
}

TEST_F(ThumbHelper, AHelperThatFailsLeavesNoEntryStuck) {
    SetMode(L"fail");
    rig_->items.AddSample(1, ImageSample(kImageUrl));
    // The file is there and good, so the failure comes from the helper's mode and not from a
    // missing source.
    Serve(L"img-1.bin", ScrambledSix());
    EXPECT_FALSE(rig_->thumbs().RequestThumb(1, L"t"));
    ASSERT_TRUE(rig_->WaitIdle(1));
    EXPECT_TRUE(rig_->window.ids.empty());
    EXPECT_TRUE(PumpUntil([&] { return Claimed() == 0; }));
}

TEST_F(ThumbHelper, AHelperThatDiesReleasesItsEntriesAndSlots) {
    SetMode(L"die");
    rig_->items.AddSample(1, ImageSample(kImageUrl));
    Serve(L"img-1.bin", ScrambledSix());
    EXPECT_FALSE(rig_->thumbs().RequestThumb(1, L"t"));
    ASSERT_TRUE(rig_->WaitIdle(1));
    // Slots and state are awaited together, because the entry may turn idle before the cleanup
    // after the dead helper is complete.
    EXPECT_TRUE(PumpUntil([&] { return Claimed() == 0 && HelperState() == 0; }));
    EXPECT_TRUE(Logged(24, 338));
    // The next request starts a new helper, which serves it.
    SetMode(L"serve");
    EXPECT_FALSE(rig_->thumbs().RequestThumb(1, L"t"));
    ASSERT_TRUE(rig_->WaitReady(1));
}

TEST_F(ThumbHelper, AStalledFetchPastItsDeadlineFreesItsEntryButNotTheHelpersSlot) {
    SetMode(L"stall");
    rig_->thumbs().SetFetchDeadline(1);
    rig_->items.AddSample(1, ImageSample(kImageUrl));
    EXPECT_FALSE(rig_->thumbs().RequestThumb(1, L"t"));
    ASSERT_TRUE(PumpUntil([&] { return rig_->thumbs().PendingFetches() == 1; }));
    ASSERT_TRUE(rig_->WaitIdle(1));
    EXPECT_TRUE(Logged(24, 339));
    // The helper is still alive and could yet write to its slot, so the claim must outlast the
    // entry's deadline; handing the slot out again would let a late answer land in another fetch.
    EXPECT_EQ(Claimed(), 1);
    // Once the helper is gone its slot comes back.
    ASSERT_TRUE(PumpUntil([&] {
        tb::StandInReport r;
        return tb::ReadStandInReport(report_, &r);
    }));
    KillHelper();
    EXPECT_TRUE(PumpUntil([&] { return Claimed() == 0; }));
}

TEST_F(ThumbHelper, AResetRetiresPendingFetchesAndTheirLateAnswers) {
    SetMode(L"stall");
    for (int32_t id = 1; id <= 3; ++id) {
        rig_->items.AddSample(id, ImageSample(kImageUrl));
        rig_->thumbs().RequestThumb(id, L"t");
    }
    ASSERT_TRUE(PumpUntil([&] { return rig_->thumbs().PendingFetches() == 3; }));
    // Reset drops the entries at once, but the claims stay with the stalled helper. The test then
    // stores kDone in its place, and the claims must come back without a ready message for an
    // entry that no longer exists.
    rig_->thumbs().Reset();
    EXPECT_EQ(rig_->thumbs().EntryCount(), 0);
    EXPECT_EQ(rig_->thumbs().PendingFetches(), 0);
    // The helper answers late, as it may; nothing freed is reached.
    for (ThumbSlot& s : instance_.block()->thumbSlots)
        if (s.claim) __atomic_store_n(&s.state, thumbslot::kDone, __ATOMIC_RELEASE);
    EXPECT_TRUE(PumpUntil([&] { return Claimed() == 0; }));
    EXPECT_TRUE(rig_->window.ids.empty());
}

TEST_F(ThumbHelper, AHelperThatCannotStartReleasesEveryPendingEntryAndSlot) {
    ts::TempDir noLauncher;
    ChildLaunchSite site;
    // An empty folder stands where the launcher is looked for, so the launch fails.
    site.programFiles = noLauncher.path();
    rig_->thumbs().SetLaunchSite(site);
    // Another service's leftover claim goes back too: no helper runs.
    instance_.block()->thumbSlots[31].claim = 1;
    rig_->items.AddSample(1, ImageSample(kImageUrl));
    EXPECT_FALSE(rig_->thumbs().RequestThumb(1, L"t"));
    ASSERT_TRUE(rig_->WaitIdle(1));
    EXPECT_TRUE(PumpUntil([&] { return Logged(27, 92); }));
    // These checks do not wait, so they rely on the slots and the state being settled by the time
    // record 27 with code 92 can be read.
    EXPECT_EQ(Claimed(), 0);
    EXPECT_EQ(HelperState(), 0);
    EXPECT_EQ(instance_.block()->thumbSlots[0].state, thumbslot::kDone);
    EXPECT_EQ(rig_->thumbs().PendingFetches(), 0);
}

}  // namespace
