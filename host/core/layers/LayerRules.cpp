/*
 * Decides a media layer's fades, timing and usage counters from its arguments alone, with no state
 * kept between calls. Where several conditions hold, the order of the tests decides: in the
 * fade-in length and the remaining time a later rule overwrites an earlier one, while in the usage
 * choice the first match ends the search.
 */
#include "LayerRules.h"

#include "LayerBlock.h"
#include "MediaKind.h"

namespace layerrules {

double FadeOutSeconds(int32_t kind, double exitFadeSeconds) {
    switch (kind) {
    case kOwnEnd: return 2.0;
    case kPromoted: return 4.0;
    case kRetiredAll: return 0.3;
    default: return exitFadeSeconds;  // 2, 4, 5
    }
}

bool FadeOutSetsOpacity(int32_t kind) { return kind == kOwnEnd || kind == kRetiredAll || kind == kEndFullScreen; }

double FadeOutDelay(int32_t kind) { return kind == kPromoted ? 0.15 : 0.0; }

double FadeInSeconds(bool quick, bool chosen, bool startLayer, double exitFadeSeconds) {
    double s = 2.0;
    if (quick && !chosen) s = 4.0;
    if (startLayer) s = exitFadeSeconds;
    if (chosen) s = 0.3;
    if (chosen && quick) s = 0.6;
    return s;
}

float LoadingDelay(bool quick, bool chosen) { return quick && !chosen ? 9.0f : 5.0f; }

double Remaining(const RemainingInput& in) {
    double r = static_cast<double>(in.duration) - in.position;
    if (in.timed) r = in.playTime - in.playClock;
    else if (in.playerInfo0) r = 100.0;
    // Tested last so that it overrides both cases above: an untimed 200 s clip at 50 s has 150 s
    // left, but with a message shown, a play time of 30 and a clock of 12 it has 18.
    if (in.messageShown && !in.emptyStatus) r = in.playTime - in.playClock;
    return r > 0.0 ? r : 0.0;
}

bool IsTimed(const TimedInput& in) {
    const bool bit6 = (in.settingsByte1 & 0x40) != 0, bit7 = (in.settingsByte1 & 0x80) != 0;
    const bool itemTimed = (in.itemFlags26 & 1) != 0, itemDecides = (in.itemFlags26 & 2) != 0;
    bool timed;
    // With settings 0x40, item flags 0 give a timed clip and flags 2 an untimed one, because bit 1
    // lets the item's own bit 0 decide.
    if (bit6 || (!bit7 && in.shortClip)) timed = itemDecides ? itemTimed : true;
    else timed = itemTimed;
    // This test and the next only turn timing on, so they win over an item that decided against
    // it.
    if (in.webVideo && in.playTime > 0.0f) timed = true;
    if (in.still) timed = true;
    return timed;
}

UsageTargets UsageFor(const UsageInput& in) {
    UsageTargets t;
    // A web video from a URL stops at 696 and does not reach 712.
    if (in.sourceForm == layerblock::kSecondText) {
        t.usageTable = true;
        t.counterA = 692;
        t.total = true;
    } else if (in.still) {
        t.counterA = in.media == MEDIA_GIF || in.media == MEDIA_ANIMATION ? 700 : 704;
    } else if (in.webVideo) {
        t.counterA = 696;
        t.total = true;
    } else if (in.media == MEDIA_VIDEO) {
        t.counterA = 688;
        if (in.playerInfo1) t.counterB = 692;
        t.total = true;
    } else if (in.source == SRC_URL) {
        t.counterA = 712;
        t.total = true;
    } else if (in.media == MEDIA_AUDIO) {
        t.counterA = 708;
    }
    return t;
}

}  // namespace layerrules
