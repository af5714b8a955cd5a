// cLayerBase: the item's settings re-read while it plays (engine thread,
// exclusive store lock held) and the timed flag. A child restart that the
// new settings need is asked of the layer thread, which owns the children.
#include <cstring>

#include "EngineSharedBlock.h"
#include "ItemData.h"
#include "LayerMessages.h"
#include "cLayerBase.h"
#include "cLibrary.h"

namespace {
// This is the value of FLT_EPSILON. From 2 upwards two different floats lie further apart than
// this, so there the test in RefreshSettings amounts to plain inequality.
constexpr float kPlayTimeEpsilon = 1.1920929e-7f;
}  // namespace

// True means a restart was posted to the layer thread. False covers an unready layer and a missing
// item as well as a height that needs no change.
bool cLayerBase::RefreshSettings() {
    if (!IsReady() || !library || !shared) return false;
    LayerBlock* b = block();
    // Kept before the block is overwritten, because the checks at the end decide from old against
    // new whether the player must be told.
    const uint8_t oldImageMode = b->itemModes[2], oldModeByte = b->modeByte, oldOption = b->option;
    StoreItem* item = library->FindItem(itemId);
    if (!item) return false;
    ViewState& view = shared->viewState;

    const itemdata::ItemModes modes = library->GetItemModes(item);
    memcpy(b->itemModes, &modes, sizeof b->itemModes);
    memcpy(&view.layerSettings[0], &modes, sizeof modes);
    const uint8_t option = library->GetItemOption(item);
    if (option != b->option) {
        b->option = option;
        view.layerSettings[6] = option;
    }
    const uint8_t modeByte = b->still ? itemdata::SecondModeByte(*item) : library->GetLayerModeByte(item);
    if (modeByte != b->modeByte) {
        b->modeByte = modeByte;
        view.layerSettings[4] = modeByte;
    }
    const uint8_t animMode = library->GetLayerAnimModeByte(item);
    if (animMode != b->animModeByte) {
        b->animModeByte = animMode;
        view.layerSettings[5] = animMode;
    }
    const float time = library->GetItemPlayTime(item);
    if (time - playTime > kPlayTimeEpsilon || playTime - time > kPlayTimeEpsilon) {
        playTime = time;
        view.playTime = time;
    }
    bool restarted = false;
    // The lower bound is applied first, so maxHeight wins if the two conflict. With bounds 360 and
    // 1080, a setting of 2160 becomes 1080, and a playedHeight of 720 then leads to a restart.
    // playedHeight is not written here, so another refresh posts again until it changes.
    if (b->webVideo && b->maxHeight > 0) {
        int32_t h = library->GetItemVideoHeight(item);
        if (h < b->minHeight) h = b->minHeight;
        if (h > b->maxHeight) h = b->maxHeight;
        if (h != b->playedHeight) {
            int32_t stored = h;
            memcpy(&view.layerSettings[12], &stored, sizeof stored);
            // The layer thread starts the next slot and cross-fades to it.
            restarted = PostThreadMessageW(threadId, MSG_LAYER_RESTART, static_cast<WPARAM>(h), 0) != FALSE;
        }
    }
    // Must follow the playTime update above, which it reads for web video.
    UpdateTimedFlag();
    if (itemdata::KindOf(*item).media == MEDIA_IMAGE) {
        const HWND control = b->controlWindow[currentChild];
        if (control && (b->itemModes[2] != oldImageMode || b->option != oldOption))
            PostMessageW(control, MSG_PLAYER_SETTINGS, 0, 0);
        if (control && b->modeByte != oldModeByte) PostMessageW(control, MSG_PLAYER_SETTINGS, 0, 0);
    }
    return restarted;
}

void cLayerBase::UpdateTimedFlag() {
    if (!library || !shared || !shared->playlistLoaded) return;
    StoreItem* item = library->FindItem(itemId);
    if (!item) return;
    LayerBlock* b = block();
    const uint8_t settings = shared->playlistSettings.videoMode;
    const bool bit6 = settings & 0x40, bit7 = settings & 0x80;
    const uint8_t flags = itemdata::LayerFlags(*item);
    const bool shortClip = item->item.flags & 0x02;
    bool timed;
    // Bit 1 of flags says that the item decides for itself through bit 0; without it the item is
    // timed. For a short clip with videoMode 0, flags 0x00 give true, 0x02 false and 0x03 true.
    // With only bit 7 set, bit 0 alone decides.
    if (bit6 || (!bit7 && shortClip)) timed = (flags & 0x02) ? (flags & 0x01) : true;
    else timed = flags & 0x01;
    if (b->webVideo && playTime > 0) timed = true;
    if (b->still) timed = true;
    b->timed = timed;
    shared->viewState.timed = timed;
}
