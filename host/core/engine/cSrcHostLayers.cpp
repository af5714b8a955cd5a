// The engine's layer operations: creating a layer for an item, for no item
// or from the saved view state (its LayerBlock filled, its four child
// command lines built, its thread started), the current and next layer,
// promotion, and the ring of 32 retired layers. A layer pushed out of the
// ring is destroyed only after the store lock is released: layer threads take
// that lock in their handlers, so waiting for one under it would deadlock.
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "Deadline.h"
#include "ChildCommandLine.h"
#include "LayerBlockMapping.h"
#include "EngineMessages.h"
#include "EventRecorder.h"
#include "HostGlobals.h"
#include "ItemData.h"
#include "MediaKind.h"
#include "StoreLock.h"
#include "cMediaLayer.h"
#include "cSrcHost.h"

namespace {

constexpr int kTokenNameUnits = sizeof(LaunchRecord::instanceTail);
// How long a new layer's thread may take to make its message queue.
constexpr DWORD kLayerQueueWaitMs = 5000;

// The child rebuilds the block's name from its token: an index or a name
// the token cannot carry whole would make it open another block.
const char* Untokenizable(int instanceIndex, const wchar_t* name) {
    // BuildCommandLines narrows the index to a uint8_t. An index of 256 would arrive in the child
    // as 0 and name another instance's block.
    if (instanceIndex < 0 || instanceIndex > 255) return "idx!";
    // Counting one unit past the limit tells a name that just fits from one that is too long,
    // without walking an overlong name to its end. A null name counts as empty and passes.
    const size_t n = name ? wcsnlen(name, kTokenNameUnits + 1) : 0;
    if (n > static_cast<size_t>(kTokenNameUnits)) return "name!";
    for (size_t i = 0; i < n; ++i)
        if (name[i] > 0xFF) return "name!";
    return nullptr;
}

}  // namespace

cMediaLayer* cSrcHost::NewLayer() { return new cMediaLayer(); }

bool cSrcHost::StartLayerThread(cMediaLayer* layer) {
    if (!layer->StartThread()) return false;
    // Only until the thread has its queue, not its start-up: what the
    // engine posts to the layer next (pause, quick mode, texts) must not be
    // lost on a busy machine.
    layer->WaitForQueue(kLayerQueueWaitMs);
    return true;
}

const wchar_t* cSrcHost::InstanceName() const { return store.instanceName(); }

// First half of every create operation: checks that a child could name the block, makes the layer
// object, ties it to the engine's store, library and current playlist, and maps its shared block.
// On null nothing is left to clean up and the caller gives up. The counter advances even on
// failure, so a failed attempt does not hand its number to the next layer.
cMediaLayer* cSrcHost::BeginLayer(int code, bool quickMode, bool chosen, bool startLayer) {
    LogEvent(logTag, code, nullptr);
    ++layerCounter;
    if (const char* why = Untokenizable(instanceIndex, InstanceName())) {
        LogEvent(logTag, 170, why);
        return nullptr;
    }
    cMediaLayer* layer = NewLayer();
    layer->params = params;
    layer->instance = instance;
    layer->shared = shared_;
    layer->store = &store;
    layer->library = &library;
    layer->layerNumber = static_cast<uint32_t>(layerCounter);
    layer->quick = quickMode;
    layer->chosen = chosen;
    layer->startLayer = startLayer;
    layer->playlistNumber = shared_->currentPlaylist;
    // Together with the playlist number this ties the layer's later item updates to the playlist
    // as loaded at this moment. StartUp stamps both again for a layer that was made before its
    // playlist was loaded.
    layer->loadGeneration = library.loadGeneration();
    const std::wstring name = LayerBlockName(instanceIndex, layer->layerNumber, InstanceName());
    // The block's name contains the layer number, so each layer gets a mapping of its own. The
    // object exists by now and has to go through FreeLayer, although its thread was not started.
    if (name.empty() || res::Failed(layer->mapping.Create(name))) {
        LogEvent(logTag, 170, nullptr);
        FreeLayer(layer);
        return nullptr;
    }
    layer->view = layer->mapping.block();
    return layer;
}

void cSrcHost::FillCommon(cMediaLayer* layer, int32_t position, bool held) {
    LayerBlock* b = layer->block();
    // The monitor data is copied over the very start of the block. CreateItemLayer has already
    // stored the item's fields by then, so those fields must lie behind this range or they would
    // be overwritten.
    memcpy(b, &params->monitorBlock, sizeof params->monitorBlock);
    b->hostMode = static_cast<uint32_t>(HostMode);
    // The window and size are read from the sandwich as it is now. It must therefore be started
    // before a layer is created, and a restarted sandwich needs new layers.
    b->desktopWindow = sandwich.window();
    b->desktopWidth = sandwich.rect.width;
    b->desktopHeight = sandwich.rect.height;
    b->layerValue = instance ? instance->layerValue : 0;
    b->startPosition = static_cast<uint32_t>(position);
    b->held = held;
    b->layerNumber = static_cast<uint32_t>(layer->layerNumber);
}

// An option is passed on as 0 once the instance block marks it as done; without an instance block
// the value from the parameters is used. Empty layers do not come through here.
void cSrcHost::FillOptions(cMediaLayer* layer) {
    LayerBlock* b = layer->block();
    b->instanceIndex = static_cast<uint32_t>(instanceIndex);
    b->optionA = instance && instance->playerOptionADone ? 0 : params->playerOptionA;
    b->optionB = instance && instance->playerOptionBDone ? 0 : params->playerOptionB;
}

// Gives every child slot its own block number, derived from the layer number and the slot. The
// cast of the instance index loses nothing, because BeginLayer has refused values outside 0..255.
void cSrcHost::BuildCommandLines(cMediaLayer* layer) {
    for (int slot = 0; slot < layerblock::kSlots; ++slot) {
        ChildSlot& child = layer->children[slot];
        BuildChildCommandLine(child.commandLine, child.token, kLaunchChild, kRoleChild, 0,
                              layerblock::BlockNumber(layer->layerNumber, slot), static_cast<uint8_t>(instanceIndex),
                              InstanceName(), params->ChildModuleName);
    }
}

// Makes the layer the one the shared block reports as starting, with its progress reset. A held
// layer skips this, so the current layer's status stays visible until PromoteNext.
void cSrcHost::Announce(cMediaLayer* layer) {
    shared_->startedLayer = static_cast<int32_t>(layer->layerNumber);
    shared_->playerStatus = 1;
    layer->block()->loadProgress = 0;
    shared_->loadingValue = 0;
}

// Last step of every create operation, so the thread finds its block and command lines complete.
// On failure the layer is freed here and the caller gets null; it must not touch its old pointer.
cMediaLayer* cSrcHost::StartLayer(cMediaLayer* layer) {
    if (StartLayerThread(layer)) return layer;
    LogEvent(logTag, 170, "thread!");
    FreeLayer(layer);
    return nullptr;
}

cMediaLayer* cSrcHost::CreateItemLayer(StoreItem* item, int32_t position, bool held, bool quickMode, bool chosen,
                                       bool startLayer) {
    if (!item) return CreateEmptyLayer(quickMode, startLayer, held);
    cMediaLayer* layer = BeginLayer(167, quickMode, chosen, startLayer);
    if (!layer) return nullptr;
    LayerBlock* b = layer->block();
    const MediaKind kind = itemdata::KindOf(*item);
    memcpy(layer->mediaKind, &kind, sizeof layer->mediaKind);
    layer->itemId = item->id;
    const itemdata::ItemModes modes = library.GetItemModes(item);
    memcpy(b->itemModes, &modes, sizeof b->itemModes);
    b->option = library.GetItemOption(item);
    b->modeByte = library.GetLayerModeByte(item);
    b->animModeByte = library.GetLayerAnimModeByte(item);
    b->mediaKind = kind.media;
    b->sourceForm = itemdata::SourceForm(*item);
    layer->playTime = library.GetItemPlayTime(item);

    const bool sourceFits = library.GetItemSource(item, b->itemPath, layerblock::kItemPathUnits);
    layer->sourceText.Assign(b->itemPath);
    const int sample = library.ResolveItemPath(item, b->itemPath, layerblock::kItemPathUnits);
    if (sample == cLibrary::kPathTooLong || !sourceFits) {
        // A cut path would play another file: nothing starts, the message
        // shows the item's name.
        b->status = layerblock::kStatusMissingFile;
        itemdata::CopyWhole(b->itemPath, layerblock::kItemPathUnits, layer->sourceText.text());
        LogEvent(logTag, 170, "path!");
    }
    b->sampleNumber = static_cast<uint8_t>(sample > 0 ? sample : 0);
    if (IsWebVideo(kind)) {
        b->webVideo = 1;
        b->videoHeight = library.GetItemVideoHeight(item);
    } else if (IsImageOrAnimation(kind)) {
        b->still = 1;
        b->modeByte = itemdata::SecondModeByte(*item);
    }
    FillCommon(layer, position, held);
    FillOptions(layer);
    library.SetCurrentItemText(b->itemPath);

    ViewState& view = shared_->viewState;
    view.currentItemId = item->id;
    memcpy(view.mediaKind, &kind, sizeof view.mediaKind);
    view.playTime = layer->playTime;
    view.sampleNumber = b->sampleNumber;
    memcpy(view.layerSettings, b->itemModes, sizeof view.layerSettings);
    if (!held) Announce(layer);
    if (b->sampleNumber == 0 && b->sourceForm != layerblock::kSecondText && b->status >= 0) {
        const wchar_t* name = PathFindFileNameW(b->itemPath);
        const size_t n = name ? wcslen(name) : 0;
        if (n >= 1 && n <= 259) AppendJournal(name);
    }
    LogEventFormatW(ActiveEventLog, logTag, 167, L"%ls", layer->sourceText.text() ? layer->sourceText.text() : L"");
    BuildCommandLines(layer);
    return StartLayer(layer);
}

cMediaLayer* cSrcHost::CreateEmptyLayer(bool quickMode, bool startLayer, bool held) {
    cMediaLayer* layer = BeginLayer(168, quickMode, false, startLayer);
    if (!layer) return nullptr;
    layer->empty = 1;
    // Prepared as the next layer (its item went missing), it is held like an
    // item layer: it reports ready once its message is up and waits to be
    // promoted, and the current item's state stays the current layer's.
    FillCommon(layer, 0, held);
    if (!held) {
        library.SetCurrentItemText(L"");
        memset(&shared_->viewState, 0, sizeof shared_->viewState);
        shared_->playlistState = 0;
        shared_->playerStatus = 6;
    }
    return StartLayer(layer);
}

// Rebuilds a layer from the view state and the library's current text, without a store item, so it
// can start before the playlist is loaded. LoadViewState must have succeeded before. The item id
// is left open, and StartUp fills it in once the list is there.
cMediaLayer* cSrcHost::CreateResumeLayer(bool quickMode) {
    cMediaLayer* layer = BeginLayer(169, quickMode, false, true);
    if (!layer) return nullptr;
    LayerBlock* b = layer->block();
    const ViewState& view = shared_->viewState;
    layer->resume = 1;
    layer->playTime = view.playTime;
    memcpy(layer->mediaKind, view.mediaKind, sizeof layer->mediaKind);
    FillCommon(layer, view.playPosition, false);
    const wchar_t* path = library.currentItemText();
    layer->sourceText.Assign(path ? path : L"");
    if (!itemdata::CopyWhole(b->itemPath, layerblock::kItemPathUnits, path ? path : L"")) {
        b->status = layerblock::kStatusMissingFile;
        LogEvent(logTag, 170, "path!");
    }
    memcpy(b->itemModes, view.layerSettings, sizeof view.layerSettings);
    b->sampleNumber = view.sampleNumber;
    b->timed = view.timed != 0;
    b->mediaKind = layer->mediaKind[1];
    b->sourceForm = layer->mediaKind[0] == SRC_URL ? layerblock::kUrl : layerblock::kPlainPath;
    FillOptions(layer);
    // Must follow FillOptions, which has just stored the index. The command lines below still
    // carry the real one, because they read the member and not the block.
    b->instanceIndex = 0;  // written by item layers only
    Announce(layer);
    LogEventFormatW(ActiveEventLog, logTag, 169, L"%ls", b->itemPath);
    BuildCommandLines(layer);
    return StartLayer(layer);
}

// ------------------------------------------------------------ retiring

void cSrcHost::FreeLayer(cMediaLayer* layer, DWORD waitMs) {
    // A layer whose thread (or an overlay's) outlived its bound must outlive
    // the thread.
    if (layer && !cMediaLayer::Free(layer, std::min(waitMs, layer->destroyWaitMs))) leaked_.push_back(layer);
}

bool cSrcHost::KeptLayersEnded() {
    std::vector<cMediaLayer*> kept;
    kept.swap(leaked_);
    for (cMediaLayer* layer : kept) FreeLayer(layer, 0);
    return leaked_.empty();
}

// The write index points at the oldest entry of a full ring. After 32 retirements it is back at 0,
// since (31 + 1) % 32 = 0, and the 33rd layer pushes out the first. That one is queued and not
// destroyed here, since callers such as GoToItem hold the store lock.
void cSrcHost::RetireLayer(cMediaLayer* layer) {
    if (retired[retireIndex]) evicted_.push_back(retired[retireIndex]);
    retired[retireIndex] = layer;
    retireIndex = (retireIndex + 1) % engine::kRetiredLayers;
}

void cSrcHost::DestroyEvicted() {
    while (!evicted_.empty()) {
        cMediaLayer* layer = evicted_.back();
        evicted_.pop_back();
        FreeLayer(layer);
    }
}

// Asks the layer to stop but does not wait for its thread. The object stays alive in the ring, and
// the cleared slot makes the engine ignore messages the old layer still sends.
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

// The handshake flags describe the pair of layers just given up, so they are cleared with it.
// Status 5 is provisional: callers that go on set their own afterwards.
void cSrcHost::RetireAll() {
    shared_->playerStatus = 5;
    RetireNow(nextLayer);
    RetireFading(currentLayer, 3);
    ClearHandshake();
}

void cSrcHost::PromoteNext(bool immediate) {
    if (!nextLayer) return;  // nothing prepared: a stray notification
    if (!immediate) PostThreadMessageW(nextLayer->threadId, MSG_LAYER_RESUME, 0, 0);
    RetireFading(currentLayer, immediate ? 2 : 1);
    currentLayer = nextLayer;
    nextLayer = nullptr;
    {
        storelock::SharedGuard lock(shared_);
        Publish(nextLayerItemId);
    }
    PostToUi(MSG_UI_CURRENT_ITEM, static_cast<WPARAM>(nextLayerItemId));
    ClearHandshake();
    shared_->startedLayer = currentLayer ? static_cast<int32_t>(currentLayer->layerNumber) : 0;
    if (currentLayer && !currentLayer->empty && !currentLayer->HasMessage()) {
        shared_->playTime = currentLayer->Duration();
        shared_->playerStatus = 3;
    } else {
        shared_->playerStatus = 6;
    }
}

// In quick mode the current layer keeps playing while the chosen item is prepared as the next
// layer, which takes over on its own message. Otherwise both slots are retired first and the new
// layer becomes current directly.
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
    LogEvent(logTag, 318, nullptr);
    // Every layer is told to end first and then all are waited for within
    // one bound, so 32 fading layers take the time of one (the engine's own
    // end is waited for only so long). Layers kept earlier get a new chance.
    std::vector<cMediaLayer*> going;
    going.swap(evicted_);
    going.insert(going.end(), leaked_.begin(), leaked_.end());
    leaked_.clear();
    for (auto& layer : retired) {
        if (layer) going.push_back(layer);
        layer = nullptr;
    }
    for (cMediaLayer* layer : going) layer->BeginDestroy();
    const Deadline deadline(layer::kDestroyWaitMs);
    for (cMediaLayer* layer : going) FreeLayer(layer, deadline.Remaining());
    LogEvent(logTag, 319, nullptr);
}

void cSrcHost::PostToUi(UINT message, WPARAM wParam) {
    if (shared_->uiWindow) PostMessageW(shared_->uiWindow, message, wParam, 0);
}

// Ids start at 1. Id 0, which FirstId returns for an empty list, gives null here, and
// CreateItemLayer then turns that null into an empty layer.
StoreItem* cSrcHost::FindListItem(int32_t itemId) { return itemId > 0 ? library.FindItem(itemId) : nullptr; }

void cSrcHost::Publish(int32_t itemId) { library.SetCurrentItem(itemId); }

int32_t cSrcHost::FirstId() { return shared_->itemList.count > 0 ? library.FirstItemId() : 0; }
