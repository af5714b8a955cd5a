// The engine's re-reading of the playing item's settings into its layer
// (engine thread, exclusive store lock held). A child restart the new
// settings need is asked of the layer thread, which owns the children, so
// the engine never starts one behind its back.
#include <cstring>

#include "EngineSharedBlock.h"
#include "ItemData.h"
#include "LayerMessages.h"
#include "cLayerBase.h"
#include "cLibrary.h"

namespace {
constexpr float kPlayTimeEpsilon = 1.1920929e-7f;
// Offsets within ViewState's 16 layer-settings bytes (LayerBlock 784 to 799).
constexpr int kViewModeByte = 4, kViewAnimModeByte = 5, kViewOption = 6, kViewVideoHeight = 12;
}  // namespace

bool cLayerBase::RefreshSettings() {
    if (!IsReady() || !view || !library) return false;
    LayerBlock* b = view;
    const uint8_t oldImageMode = b->itemModes[2], oldModeByte = b->modeByte, oldOption = b->option;
    StoreItem* item = OwnItem();
    if (!item) return false;
    ViewState& state = shared->viewState;

    const itemdata::ItemModes modes = library->GetItemModes(item);
    memcpy(b->itemModes, &modes, sizeof b->itemModes);
    memcpy(&state.layerSettings[0], &modes, sizeof modes);
    const uint8_t option = library->GetItemOption(item);
    if (option != b->option) {
        b->option = option;
        state.layerSettings[kViewOption] = option;
    }
    const uint8_t modeByte = b->still ? itemdata::SecondModeByte(*item) : library->GetLayerModeByte(item);
    if (modeByte != b->modeByte) {
        b->modeByte = modeByte;
        state.layerSettings[kViewModeByte] = modeByte;
    }
    const uint8_t animMode = library->GetLayerAnimModeByte(item);
    if (animMode != b->animModeByte) {
        b->animModeByte = animMode;
        state.layerSettings[kViewAnimModeByte] = animMode;
    }
    const float time = library->GetItemPlayTime(item);
    // A message shown instead of the item keeps its own play time.
    if (!HasMessage() && (time - playTime > kPlayTimeEpsilon || playTime - time > kPlayTimeEpsilon)) {
        playTime = time;
        state.playTime = time;
    }
    bool restarted = false;
    if (b->webVideo && b->maxHeight > 0) {
        int32_t h = library->GetItemVideoHeight(item);
        if (h < b->minHeight) h = b->minHeight;
        if (h > b->maxHeight) h = b->maxHeight;
        if (h != b->playedHeight) {
            memcpy(&state.layerSettings[kViewVideoHeight], &h, sizeof h);
            restarted = PostThreadMessageW(threadId, MSG_LAYER_RESTART, static_cast<WPARAM>(h), 0) != FALSE;
        }
    }
    UpdateTimedFlag();
    if (itemdata::KindOf(*item).media == MEDIA_IMAGE) {
        const HWND control = ControlWindow();
        if (control && (b->itemModes[2] != oldImageMode || b->option != oldOption))
            PostMessageW(control, MSG_PLAYER_SETTINGS, 0, 0);
        if (control && b->modeByte != oldModeByte) PostMessageW(control, MSG_PLAYER_SETTINGS, 0, 0);
    }
    return restarted;
}
