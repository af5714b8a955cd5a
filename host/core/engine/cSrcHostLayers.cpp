// The engine's layer operations in their first form: they keep the current
// and next layer, the ring of retired layers and what the engine decides on
// (numbers, item ids, how a layer leaves, the shared block's item fields and
// player status). Filling a layer's block from the item and starting its
// player children is left to the layer work, which completes these.
#include <cstring>

#include "EngineMessages.h"
#include "EventRecorder.h"
#include "HostGlobals.h"
#include "cMediaLayer.h"
#include "cSrcHost.h"

namespace {

cMediaLayer* NewLayer(cSrcHost& host, bool quickMode, bool chosen, bool startLayer) {
    auto* layer = new cMediaLayer();
    layer->layerNumber = ++host.layerCounter;
    layer->quick = quickMode;
    layer->chosen = chosen;
    layer->startLayer = startLayer;
    layer->engineThreadId = GetCurrentThreadId();
    layer->block.layerValue = host.instance ? host.instance->layerValue : 0;
    return layer;
}

void StartLayer(cMediaLayer*& layer) {
    layer->queued.Reset();
    if (layer->StartThread()) {
        layer->queued.WaitReadyFor(layer->thread, cLayerBase::kQueueWaitMs);
        return;
    }
    LogEvent(engine::kLogTag, 170, nullptr);
    delete layer;
    layer = nullptr;
}

}  // namespace

cMediaLayer* cSrcHost::CreateItemLayer(StoreItem* item, int32_t position, bool held, bool quickMode, bool chosen,
                                       bool startLayer) {
    if (!item) return CreateEmptyLayer(quickMode, startLayer);
    LogEvent(logTag, 167, nullptr);
    cMediaLayer* layer = NewLayer(*this, quickMode, chosen, startLayer);
    layer->itemId = item->id;
    layer->startPosition = position;
    layer->held = held;
    const wchar_t* path = store.GetString(item->text);
    library.SetCurrentItemText(path ? path : L"");
    ViewState& view = shared_->viewState;
    view.currentItemId = item->id;
    memcpy(view.mediaKind, item->item.mediaKind, sizeof view.mediaKind);
    if (!held) {
        shared_->startedLayer = layer->layerNumber;
        shared_->playerStatus = 1;
        shared_->loadingValue = 0;
    }
    LogEventFormat(ActiveEventLog, logTag, 167, "%ls", path ? path : L"");
    StartLayer(layer);
    return layer;
}

cMediaLayer* cSrcHost::CreateEmptyLayer(bool quickMode, bool startLayer) {
    LogEvent(logTag, 168, nullptr);
    cMediaLayer* layer = NewLayer(*this, quickMode, false, startLayer);
    layer->empty = 1;
    library.SetCurrentItemText(L"");
    memset(&shared_->viewState, 0, sizeof shared_->viewState);
    shared_->playlistState = 0;
    shared_->playerStatus = 6;
    StartLayer(layer);
    return layer;
}

cMediaLayer* cSrcHost::CreateResumeLayer(bool quickMode) {
    LogEvent(logTag, 169, nullptr);
    cMediaLayer* layer = NewLayer(*this, quickMode, false, true);
    layer->resume = 1;
    layer->startPosition = shared_->viewState.playPosition;
    shared_->startedLayer = layer->layerNumber;
    shared_->playerStatus = 1;
    shared_->loadingValue = 0;
    const wchar_t* path = library.currentItemText();
    LogEventFormat(ActiveEventLog, logTag, 169, "%ls", path ? path : L"");
    StartLayer(layer);
    return layer;
}

void cSrcHost::RetireLayer(cMediaLayer* layer) {
    cMediaLayer::Free(retired[retireIndex]);
    retired[retireIndex] = layer;
    retireIndex = (retireIndex + 1) % engine::kRetiredLayers;
}

void cSrcHost::RetireNow(cMediaLayer*& slot) {
    if (!slot) return;
    slot->RequestStop();
    RetireLayer(slot);
    slot = nullptr;
}

void cSrcHost::RetireFading(cMediaLayer*& slot, int32_t kind) {
    if (!slot) return;
    slot->RequestFadeOut(kind);
    RetireLayer(slot);
    slot = nullptr;
}

void cSrcHost::RetireAll() {
    shared_->playerStatus = 5;
    RetireNow(nextLayer);
    RetireFading(currentLayer, 3);
    ClearHandshake();
}

void cSrcHost::PromoteNext(bool immediate) {
    if (!nextLayer) return;  // nothing prepared: a stray notification
    if (!immediate && nextLayer->thread) PostThreadMessageW(nextLayer->threadId, MSG_LAYER_RESUME, 0, 0);
    RetireFading(currentLayer, immediate ? 2 : 1);
    currentLayer = nextLayer;
    nextLayer = nullptr;
    Publish(nextLayerItemId);
    PostToUi(MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(nextLayerItemId));
    ClearHandshake();
    shared_->startedLayer = currentLayer->layerNumber;
    if (currentLayer->empty) {
        shared_->playerStatus = 6;
    } else {
        shared_->playTime = currentLayer->block.duration;
        shared_->playerStatus = 3;
    }
}

void cSrcHost::GoToItem(int32_t itemId, bool quickMode) {
    sandwich.Cover();
    StoreItem* item = FindListItem(itemId);
    if (quickMode) {
        RetireNow(nextLayer);
        nextLayerItemId = itemId;
        nextLayer = CreateItemLayer(item, 0, false, true, true, false);
        shared_->playerStatus = 1;
    } else {
        RetireAll();
        currentLayer = CreateItemLayer(item, 0, false, false, true, false);
    }
    ClearHandshake();
}

void cSrcHost::DestroyRetiredLayers() {
    for (auto& layer : retired) {
        cMediaLayer::Free(layer);
        layer = nullptr;
    }
}

void cSrcHost::PostToUi(UINT message, WPARAM wParam) {
    if (shared_->uiWindow) PostMessageW(shared_->uiWindow, message, wParam, 0);
}

StoreItem* cSrcHost::FindListItem(int32_t itemId) { return itemId > 0 ? library.FindItem(itemId) : nullptr; }

void cSrcHost::Publish(int32_t itemId) { library.SetCurrentItem(itemId); }

int32_t cSrcHost::FirstId() { return shared_->itemList.count > 0 ? library.FirstItemId() : 0; }
