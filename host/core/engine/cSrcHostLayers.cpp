// The engine's layer operations: they keep the current and next layer, the
// ring of retired layers and what the engine decides on (numbers, item ids,
// how a layer leaves, the shared block's item fields and player status), and
// make each layer's LayerBlock and its children's command lines.
#include <cstring>

#include "BoundedCopy.h"
#include "ChildCommandLine.h"
#include "LayerBlockMapping.h"
#include "MediaKind.h"

#include "EngineMessages.h"
#include "EventRecorder.h"
#include "HostGlobals.h"
#include "cMediaLayer.h"
#include "cSrcHost.h"

namespace {

// A layer with its pointers, number and flags, and its LayerBlock filled
// with what every kind of layer carries; null (event 170) when no block
// could be mapped.
cMediaLayer* NewLayer(cSrcHost& host, bool quickMode, bool chosen, bool startLayer) {
    auto* layer = new cMediaLayer();
    layer->layerNumber = static_cast<uint32_t>(++host.layerCounter);
    layer->params = host.params;
    layer->instance = host.instance;
    layer->shared = host.shared();
    layer->store = &host.store;
    layer->library = &host.library;
    layer->quick = quickMode;
    layer->chosen = chosen;
    layer->startLayer = startLayer;
    layer->playlistNumber = host.shared()->currentPlaylist;
    layer->loadGeneration = host.library.loadGeneration();
    const wchar_t* instanceName = host.instance ? host.instance->instanceName : L"";
    const std::wstring name = LayerBlockName(host.params->instanceIndex, layer->layerNumber, instanceName);
    if (name.empty() || res::Failed(layer->mapping.Create(name))) {
        LogEvent(engine::kLogTag, 170, nullptr);
        delete layer;
        return nullptr;
    }
    LayerBlock* b = layer->view = layer->mapping.block();
    memcpy(b, &host.params->monitorBlock, sizeof(MonitorBlock));
    b->hostMode = static_cast<uint32_t>(HostMode);
    b->desktopWindow = host.sandwich.window();
    b->desktopWidth = host.sandwich.rect.width;
    b->desktopHeight = host.sandwich.rect.height;
    b->layerValue = host.instance ? host.instance->layerValue : 0;
    b->layerNumber = layer->layerNumber;
    if (host.instance) {
        b->optionA = host.instance->playerOptionADone ? 0 : host.params->playerOptionA;
        b->optionB = host.instance->playerOptionBDone ? 0 : host.params->playerOptionB;
    }
    return layer;
}

void BuildCommandLines(cSrcHost& host, cMediaLayer* layer) {
    const wchar_t* instanceName = host.instance ? host.instance->instanceName : L"";
    for (int i = 0; i < layerblock::kSlots; ++i) {
        ChildSlot& c = layer->children[i];
        BuildChildCommandLine(c.commandLine, c.token, 5, 5, 0, layerblock::BlockNumber(layer->layerNumber, i),
                              static_cast<uint8_t>(host.params->instanceIndex), instanceName,
                              host.params->ChildModuleName);
    }
}

void StartLayer(cSrcHost& host, cMediaLayer*& layer) {
    if (host.StartLayerThread(layer)) return;
    LogEvent(engine::kLogTag, 170, nullptr);
    cMediaLayer::Free(layer);
    layer = nullptr;
}

}  // namespace

bool cSrcHost::StartLayerThread(cMediaLayer* layer) { return layer->StartThread(); }

cMediaLayer* cSrcHost::CreateItemLayer(StoreItem* item, int32_t position, bool held, bool quickMode, bool chosen,
                                       bool startLayer) {
    if (!item) return CreateEmptyLayer(quickMode, startLayer);
    LogEvent(logTag, 167, nullptr);
    cMediaLayer* layer = NewLayer(*this, quickMode, chosen, startLayer);
    if (!layer) return nullptr;
    layer->itemId = item->id;
    memcpy(layer->mediaKind, item->item.mediaKind, sizeof layer->mediaKind);
    LayerBlock* b = layer->view;
    const MediaKind& kind = *reinterpret_cast<const MediaKind*>(item->item.mediaKind);
    b->mediaKind = kind.media;
    b->sourceForm = (item->item.flags & 0x10)   ? layerblock::kSecondText
                    : (item->item.flags & 0x01) ? layerblock::kSlashPath
                    : kind.source == SRC_URL    ? layerblock::kUrl
                                                : layerblock::kPlainPath;
    if (IsWebVideo(kind)) b->webVideo = 1;
    else if (IsImageOrAnimation(kind)) b->still = 1;
    b->instanceIndex = static_cast<uint32_t>(params->instanceIndex);
    b->startPosition = static_cast<uint32_t>(position);
    b->held = held;
    const wchar_t* path = store.GetString(item->text);
    CopyTerminated(b->itemPath, path, layerblock::kItemPathUnits);
    layer->sourceText.Assign(path ? path : L"");
    library.SetCurrentItemText(path ? path : L"");
    ViewState& view = shared_->viewState;
    view.currentItemId = item->id;
    memcpy(view.mediaKind, item->item.mediaKind, sizeof view.mediaKind);
    if (!held) {
        shared_->startedLayer = static_cast<int32_t>(layer->layerNumber);
        shared_->playerStatus = 1;
        shared_->loadingValue = 0;
    }
    LogEventFormat(ActiveEventLog, logTag, 167, "%ls", path ? path : L"");
    BuildCommandLines(*this, layer);
    StartLayer(*this, layer);
    return layer;
}

cMediaLayer* cSrcHost::CreateEmptyLayer(bool quickMode, bool startLayer) {
    LogEvent(logTag, 168, nullptr);
    cMediaLayer* layer = NewLayer(*this, quickMode, false, startLayer);
    if (!layer) return nullptr;
    layer->empty = 1;
    library.SetCurrentItemText(L"");
    memset(&shared_->viewState, 0, sizeof shared_->viewState);
    shared_->playlistState = 0;
    shared_->playerStatus = 6;
    StartLayer(*this, layer);
    return layer;
}

cMediaLayer* cSrcHost::CreateResumeLayer(bool quickMode) {
    LogEvent(logTag, 169, nullptr);
    cMediaLayer* layer = NewLayer(*this, quickMode, false, true);
    if (!layer) return nullptr;
    layer->resume = 1;
    LayerBlock* b = layer->view;
    b->startPosition = static_cast<uint32_t>(shared_->viewState.playPosition);
    b->timed = shared_->viewState.timed != 0;
    memcpy(b->itemModes, shared_->viewState.layerSettings, 16);
    b->sampleNumber = shared_->viewState.sampleNumber;
    memcpy(layer->mediaKind, shared_->viewState.mediaKind, sizeof layer->mediaKind);
    const wchar_t* path = library.currentItemText();
    CopyTerminated(b->itemPath, path, layerblock::kItemPathUnits);
    layer->sourceText.Assign(path ? path : L"");
    shared_->startedLayer = static_cast<int32_t>(layer->layerNumber);
    shared_->playerStatus = 1;
    shared_->loadingValue = 0;
    LogEventFormat(ActiveEventLog, logTag, 169, "%ls", path ? path : L"");
    BuildCommandLines(*this, layer);
    StartLayer(*this, layer);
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
    shared_->startedLayer = static_cast<int32_t>(currentLayer->layerNumber);
    if (currentLayer->empty || currentLayer->HasMessage()) {
        shared_->playerStatus = 6;
    } else {
        shared_->playTime = currentLayer->Duration();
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
