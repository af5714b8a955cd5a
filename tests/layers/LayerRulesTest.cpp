// The media layer's decisions as plain arithmetic, against the tables they
// come from.
#include <gtest/gtest.h>

#include "LayerBlock.h"
#include "LayerRules.h"
#include "MediaKind.h"

namespace {

using namespace layerrules;

// Each row uses an exit fade of 0.3: kOwnEnd takes 2.0 seconds and kPromoted 4.0, while the other
// four kinds take 0.3. Opacity and delay depend on the kind alone, so those two calls are not
// given the fade.
TEST(LayerRules, FadeOutByKind) {
    struct Case {
        int32_t kind;
        double seconds;  // with an exit fade of 0.3
        bool opacity;
        double delay;
    } cases[] = {
        {kOwnEnd, 2.0, true, 0.0},          {kPromoted, 4.0, false, 0.15},     {kPromotedNow, 0.3, false, 0.0},
        {kRetiredAll, 0.3, true, 0.0},      {kEndWallpaper, 0.3, false, 0.0},  {kEndFullScreen, 0.3, true, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(FadeOutSeconds(c.kind, 0.3), c.seconds) << c.kind;
        EXPECT_EQ(FadeOutSetsOpacity(c.kind), c.opacity) << c.kind;
        EXPECT_DOUBLE_EQ(FadeOutDelay(c.kind), c.delay) << c.kind;
    }
    // At 0.3 a fixed length and a copied exit fade look the same; a second value, 1.0, tells them
    // apart.
    EXPECT_DOUBLE_EQ(FadeOutSeconds(kPromotedNow, 1.0), 1.0) << "follows the exit fade";
}

// The rules override in order: quick raises the 2.0 default to 4.0, start replaces either with
// 1.0, and chosen replaces all of that with 0.3, or 0.6 when quick is set too. All three flags
// together therefore give 0.6, not 1.0.
TEST(LayerRules, FadeInLengthLaterRulesWin) {
    struct Case {
        bool quick, chosen, start;
        double seconds;
        float loadingDelay;
    } cases[] = {
        {false, false, false, 2.0, 5.0f}, {true, false, false, 4.0, 9.0f}, {false, false, true, 1.0, 5.0f},
        {true, false, true, 1.0, 9.0f},   {false, true, false, 0.3, 5.0f}, {true, true, false, 0.6, 5.0f},
        {true, true, true, 0.6, 5.0f},    {false, true, true, 0.3, 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(FadeInSeconds(c.quick, c.chosen, c.start, 1.0), c.seconds)
            << c.quick << c.chosen << c.start;
        // The start flag plays no part here, so rows that differ only in it expect the same delay.
        // Quick without chosen gives 9.0; a chosen item gets 5.0 even in quick mode.
        EXPECT_FLOAT_EQ(LoadingDelay(c.quick, c.chosen), c.loadingDelay) << c.quick << c.chosen;
    }
}

// An untimed item counts down its media: 60 - 20 leaves 40, and 60 - 70 is held at 0. A timed one
// counts down its play time instead, 10 - 4 = 6, and a shown message does the same with 15 - 5 =
// 10.
TEST(LayerRules, RemainingTime) {
    struct Case {
        RemainingInput in;
        double remaining;
    } cases[] = {
        {{60.0f, 20.0f, false, 0.0f, 0.0, false, false, false}, 40.0},
        {{60.0f, 70.0f, false, 0.0f, 0.0, false, false, false}, 0.0},    // never negative
        {{60.0f, 20.0f, true, 10.0f, 4.0, false, false, false}, 6.0},    // timed: play time
        {{60.0f, 20.0f, false, 10.0f, 4.0, true, false, false}, 100.0},  // playerInfo0
        {{60.0f, 20.0f, true, 10.0f, 4.0, true, false, false}, 6.0},     // timed wins over playerInfo0
        {{0.0f, 0.0f, false, 15.0f, 5.0, false, true, false}, 10.0},     // a message shown
        {{0.0f, 0.0f, false, 15.0f, 5.0, false, true, true}, 0.0},       // ... but not for status -2
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Remaining(c.in), c.remaining);
}

// Under bit 6, item bit 1 hands the choice to item bit 0: item value 2 gives untimed, 3 timed.
// Under bit 7 alone a short clip no longer counts, but a still, or a web video with a play time
// above zero, is timed even with the item's own bit clear.
TEST(LayerRules, TimedFlag) {
    struct Case {
        uint8_t settings;  // bit 6, bit 7
        uint8_t item;      // bit 0 timed, bit 1 the item decides
        bool shortClip, web;
        float playTime;
        bool still, timed;
    } cases[] = {
        {0x40, 0, false, false, 0, false, true},   // clips timed
        {0x40, 2, false, false, 0, false, false},  // ... unless the item decides: untimed
        {0x40, 3, false, false, 0, false, true},
        {0x00, 0, true, false, 0, false, true},    // neither bit: a short clip is timed
        {0x00, 0, false, false, 0, false, false},  // ... a long one by its own bit
        {0x00, 1, false, false, 0, false, true},
        {0x80, 0, true, false, 0, false, false},   // bit 7: by the item's bit only
        {0x80, 1, true, false, 0, false, true},
        {0xC0, 2, false, false, 0, false, false},  // bit 6 wins over bit 7
        {0x80, 0, false, true, 5.0f, false, true}, // a web video with a play time
        {0x80, 0, false, true, 0.0f, false, false},
        {0x80, 0, false, false, 0, true, true},    // a still always
    };
    // Without the int casts the uint8_t fields would be streamed as characters, not as hex
    // numbers.
    for (const Case& c : cases)
        EXPECT_EQ(IsTimed({c.settings, c.item, c.shortClip, c.web, c.playTime, c.still}), c.timed)
            << std::hex << int(c.settings) << " " << int(c.item) << " " << c.shortClip << c.web << c.still;
}

// A counter of -1 means none, so the zip row counts nothing at all. The last input flag adds 692
// as a second counter to a plain video's 688. Audio from a URL and from a file differ both in
// counter, 712 against 708, and in whether the total is counted.
TEST(LayerRules, UsageCounters) {
    struct Case {
        UsageInput in;
        bool table;
        int a, b;
        bool total;
    } cases[] = {
        {{layerblock::kSecondText, false, MEDIA_VIDEO, SRC_FILE, false, false}, true, 692, -1, true},
        {{layerblock::kPlainPath, true, MEDIA_GIF, SRC_FILE, false, false}, false, 700, -1, false},
        {{layerblock::kPlainPath, true, MEDIA_ANIMATION, SRC_FILE, false, false}, false, 700, -1, false},
        {{layerblock::kPlainPath, true, MEDIA_IMAGE, SRC_FILE, false, false}, false, 704, -1, false},
        {{layerblock::kUrl, false, MEDIA_WEB_VIDEO, SRC_URL, true, false}, false, 696, -1, true},
        {{layerblock::kPlainPath, false, MEDIA_VIDEO, SRC_FILE, false, false}, false, 688, -1, true},
        {{layerblock::kPlainPath, false, MEDIA_VIDEO, SRC_FILE, false, true}, false, 688, 692, true},
        {{layerblock::kUrl, false, MEDIA_AUDIO, SRC_URL, false, false}, false, 712, -1, true},
        {{layerblock::kPlainPath, false, MEDIA_AUDIO, SRC_FILE, false, false}, false, 708, -1, false},
        {{layerblock::kPlainPath, false, MEDIA_ZIP, SRC_FILE, false, false}, false, -1, -1, false},
    };
    for (const Case& c : cases) {
        const UsageTargets t = UsageFor(c.in);
        EXPECT_EQ(t.usageTable, c.table) << int(c.in.media);
        EXPECT_EQ(t.counterA, c.a) << int(c.in.media);
        EXPECT_EQ(t.counterB, c.b) << int(c.in.media);
        EXPECT_EQ(t.total, c.total) << int(c.in.media);
    }
}

}  // namespace
