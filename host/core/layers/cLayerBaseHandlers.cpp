// The layer's answers to its players and overlays, and its item updates.
#include "cLayerBase.h"

#include <cstring>
#include <cwchar>

#include "BoundedCopy.h"
#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "LayerMessages.h"
#include "LayerRules.h"
#include "MediaKind.h"
#include "OverlayText.h"
#include "SpinLock.h"
#include "StoreLock.h"
#include "TextTables.h"
#include "cLibrary.h"
#include "cStoreCore.h"

namespace {
constexpr int kPeriodFade = 25, kPeriodIdle = 100;
constexpr float kMessagePlaySeconds = 15.0f;
constexpr float kShortClipSeconds = 60.0f;
}  // namespace

// After NextSlot the previous player can still have a report in the queue. Its slot no longer
// matches, so it is logged with the given text and must not change the layer's state.
bool cLayerBase::ReportsCurrentSlot(int slot, const char* badText) {
    if (slot == currentChild) return true;
    LogEventFormat(ActiveEventLog, logTag, 172, badText, layerNumber);
    return false;
}

void cLayerBase::TellToStop(int slot) {
    slot &= 3;
    // A reaped slot is left as it is: a stop request there would end the
    // next child the slot starts.
    if (!children[slot].process) return;
    layerblock::SetByte(&view->stopRequest[slot], 1);
    PostThreadMessageW(children[slot].threadId, WM_QUIT, 0, 0);
}

void cLayerBase::RaiseDisplay() {
    // Asynchronous: the window belongs to a player that may hang.
    if (HWND display = view->displayWindow[currentChild])
        SetWindowPos(display, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

// Common start of the first fade-in, with status 2 for a playing item and 6 for a message window.
// A held layer stops in kHeld until OnResume continues it. True, which ends the loop, comes back
// only when a held layer is already asked to leave.
bool cLayerBase::FirstPlay(int32_t status) {
    if (view->held) {
        if (StopAsked() || fadeOutRequested) return true;
        state = kHeld;
        PostEngine(MSG_ENG_LAYER_3, 0);
        return false;
    }
    state = kFadingIn;
    periodMs = kPeriodFade;
    fadeClock.Start();
    playClock.Start();
    // From here IsStartedLayer is true for this layer and false for the one before it, which
    // thereby loses the right to write titles and progress.
    shared->startedLayer = static_cast<int32_t>(layerNumber);
    if (status == 2) shared->playTime = view->duration;
    shared->playerStatus = status;
    if (status == 2 && shared->playlistLoaded && LockStore(false)) {
        UpdateTimedFlag();
        UnlockStore(false);
    }
    if (chosen && quick) PostEngine(MSG_ENG_LAYER_4, 0);
    return false;
}

bool cLayerBase::OnChildUp(int slot) {
    LogEventFormat(ActiveEventLog, logTag, 172, "u%x", layerNumber);
    if (!ReportsCurrentSlot(slot, "u%x badix!")) return false;
    if (Leaving()) {
        TellToStop(slot);
        return false;
    }
    RaiseDisplay();
    PlayerReport& report = shared->playerReport;
    report.playerInfo0 = view->playerInfo0;
    report.playerInfo1 = view->playerInfo1;
    report.playerInfo3 = view->playerInfo3;
    report.playerInfo4 = view->playerInfo4;
    report.playerInfo2 = view->playerInfo2;
    report.playedHeight = view->playedHeight;
    report.minHeight = view->minHeight;
    report.maxHeight = view->maxHeight;

    if (view->webVideo && instance) {
        if (view->optionB) {
            if (view->playerInfo4 && !view->playerInfo2) {
                view->optionB = 0;
                instance->playerOptionBDone = 1;
                LogEvent(logTag, 328, nullptr);
            }
        } else if (view->optionA) {
            if (view->playerInfo3 && !view->playerInfo2) {
                view->optionA = 0;
                instance->playerOptionADone = 1;
                LogEvent(logTag, 327, nullptr);
            }
        } else if (!view->playerInfo2) {
            instance->playerNoticeDone = 1;
            LogEvent(logTag, 326, nullptr);
        }
    }
    if (shared->playlistLoaded && LockStore(true)) {
        if (StoreItem* item = OwnItem()) {
            if (!view->webVideo && view->duration <= kShortClipSeconds) item->item.flags |= 2;
            item->item.flags43 = static_cast<uint8_t>((item->item.flags43 & ~2) | (view->playerInfo0 ? 2 : 0));
        }
        UnlockStore(true);
    }
    if (loadingOverlay) loadingOverlay->BeginFadeOut(static_cast<float>(fadeInSeconds_));
    return FirstPlay(2);
}

// A later slot has come up, so the layer cross-fades instead of starting over. previousChild still
// plays and is stopped by OnTick when the fade is complete.
void cLayerBase::OnChildRestarted(int slot, const char* badText) {
    if (!ReportsCurrentSlot(slot, badText)) return;
    if (Leaving()) {
        TellToStop(slot);
        return;
    }
    RaiseDisplay();
    state = kCrossFading;
    periodMs = kPeriodFade;
    // The fade runs from 1 s to 2 s on the fade clock. At t = 1.25 the new player's level is 0.25
    // and the old one's 0.75.
    fadeStart_ = fadeInSeconds_ = 1.0;
    fadeClock.Start();
    shared->playTime = view->duration;
    shared->playerStatus = 2;
    if (LockStore(false)) {
        UpdateTimedFlag();
        UnlockStore(false);
    }
}

// A window without a playing item is shown for a fixed 15 s. playTime is set before FirstPlay so
// that the playing state finds it, and status 6 skips the steps that need a duration.
bool cLayerBase::OnWindowReady() {
    if (Leaving()) return false;
    LogEventFormat(ActiveEventLog, logTag, 171, "u%x", layerNumber);
    RaiseDisplay();
    if (loadingOverlay) loadingOverlay->BeginFadeOut(static_cast<float>(fadeInSeconds_));
    playTime = kMessagePlaySeconds;
    return FirstPlay(6);
}

void cLayerBase::OnStatus(WPARAM code) {
    LogEventFormat(ActiveEventLog, logTag, 174, "u%x %x", layerNumber, static_cast<unsigned>(code));
    if (Leaving()) return;
    // Samples count from 1 and the keys from 0, so sample 3 uses the third key. The caption
    // replaces the path before the overlay is made from the block; without a translation the path
    // stays.
    if (view->sampleNumber >= 1 && view->sampleNumber <= 4) {
        const wchar_t* caption = LookupText(overlay::kSection, layer::kSampleCaptionKeys[view->sampleNumber - 1]);
        if (caption && caption[0]) CopyTerminated(view->itemPath, caption, layerblock::kSampleCaptionUnits);
    }
    ShowMessage();
}

void cLayerBase::OnTitle() {
    // The player's text, cut to its field and terminated; an empty one is no title.
    wchar_t title[layerblock::kTitleUnits];
    // Works on a local copy, because the player can write the field again while the title is
    // compared and stored.
    if (!CopyTerminated(title, view->reportedTitle, layerblock::kTitleUnits)) return;
    if (!IsStartedLayer() || !LockStore(true)) return;
    if (StoreItem* item = OwnItem()) {
        // With bit 1 set, the item keeps the title it has, whatever the player reports.
        if (!(item->item.flags43 & 1)) {
            const wchar_t* old = store->GetString(item->text2);
            // The comparison ignores case, so a title that differs only in case causes no update.
            if (!old || lstrcmpiW(old, title) != 0) {
                // The new string is added before the old one is freed. If the store has no room
                // for it, the item keeps its old title.
                const int32_t added = store->AddString(title);
                if (added != store::kNone) {
                    if (item->text2 != store::kNone) store->FreeString(item->text2);
                    item->text2 = added;
                    if (shared->uiWindow) PostMessageW(shared->uiWindow, MSG_UI_ITEM_TITLE, itemId, 0);
                    shared->playlistDirty = 1;
                }
            }
        }
    }
    UnlockStore(true);
}

// The player has finished its part. The next slot goes on from the resume mark, with the reason
// and position in the block before that player starts.
void cLayerBase::OnChildDone() {
    LogEventFormat(ActiveEventLog, logTag, 173, "u%x", layerNumber);
    if (Leaving()) return;
    view->held = 0;
    view->restartReason = layerblock::kPreviousFinished;
    view->startPosition = view->resumeMark;
    NextSlot();
}

// Moves around the ring of four slots, so 3 is followed by 0. StartChild first stops what the new
// slot still holds, while the previous player runs on for the cross-fade.
void cLayerBase::NextSlot() {
    previousChild = currentChild;
    currentChild = (currentChild + 1) & 3;
    if (!StartChild(currentChild)) ShowFailure();
}

void cLayerBase::OnMediaKind(WPARAM kind) {
    // Index 0 is a placeholder, as kinds count from 1; kind 2 becomes MEDIA_IMAGE. Another value
    // leaves the item's kind alone, but the window is still notified and the playlist marked as
    // changed.
    static const uint8_t kMedia[] = {0, MEDIA_VIDEO, MEDIA_IMAGE, MEDIA_GIF, MEDIA_ANIMATION};
    if (!IsStartedLayer() || !LockStore(true)) return;
    if (StoreItem* item = OwnItem()) {
        if (kind >= 1 && kind <= 4) item->item.mediaKind[1] = kMedia[kind];
        if (shared->uiWindow) PostMessageW(shared->uiWindow, MSG_UI_ITEM_KIND, itemId, 0);
        shared->playlistDirty = 1;
    }
    UnlockStore(true);
}

// Continues a layer that FirstPlay left in kHeld. The usage count starts again from 0 together
// with the play clock.
void cLayerBase::OnResume() {
    if (Leaving()) return;
    if (HWND control = view->controlWindow[currentChild]) PostMessageW(control, MSG_PLAYER_PLAY, 0, 0);
    fadeClock.Start();
    playClock.Start();
    usageSeconds = 0;
    state = kFadingIn;
    periodMs = kPeriodFade;
    if (LockStore(false)) {
        UpdateTimedFlag();
        UnlockStore(false);
    }
}

int cLayerBase::SlotForMessage() {
    // A second message takes the first one's place.
    if (messageOverlay) return messageOverlay->slot;
    ChildSlot& player = children[currentChild];
    if (!player.process && !view->displayWindow[currentChild]) return currentChild;
    // The player's slot stays the player's (it may still write its windows
    // there): the message takes the next slot, as a restart would, and the
    // player is told to stop.
    TellToStop(currentChild);
    if (state == kCrossFading) TellToStop(previousChild);
    previousChild = currentChild;
    currentChild = (currentChild + 1) & 3;
    if (children[currentChild].process) StopChild(currentChild, 1);
    view->displayWindow[currentChild] = nullptr;
    view->controlWindow[currentChild] = nullptr;
    return currentChild;
}

void cLayerBase::ShowMessage() {
    const int slot = SlotForMessage();
    // A second failure replaces the first overlay: its thread and window end.
    StopOverlay(messageOverlay, 0);
    messageOverlay = std::make_unique<cLayerMsg>(view, shared, sourceText.text(), slot);
    InterlockedExchange(&showsMessage_, 1);
}

void cLayerBase::ShowFailure() {
    // The status must be in the block before the overlay is created from it.
    view->status = layer::kStatusPlayerGone;
    ShowMessage();
}

bool cLayerBase::CurrentChildDied() {
    ChildSlot& c = children[currentChild];
    if (!c.process || WaitForSingleObject(c.process.get(), 0) == WAIT_TIMEOUT) return false;
    // Ended after it said it has finished: the next slot takes over.
    if (layerblock::ReadByte(&view->childState[currentChild]) == layerblock::kChildFinished) return false;
    // A report it posted before it died is still to come.
    MSG pending;
    if (PeekMessageW(&pending, hwnd, MSG_LAYER_CHILD_1, MSG_LAYER_WINDOW_READY, PM_NOREMOVE)) return false;
    LogEventFormat(ActiveEventLog, logTag, layer::kEvChildGone, "u%x", layerNumber);
    StopChild(currentChild, 0);
    // As after a failed start: the failure's message comes up in its own
    // time, and the layer then shows it for its play time and moves on.
    state = kWaiting;
    periodMs = kPeriodIdle;
    fadeClock.Start();
    ShowFailure();
    return true;
}

void cLayerBase::DropLoading() {
    if (loadingOverlay) StopOverlay(loadingOverlay, 330);
}

bool cLayerBase::LockStore(bool exclusive) {
    // The same form as UnlockStore's: this process's holds are counted in its own field.
    for (int tries = 0;; ++tries) {
        if (exclusive ? storelock::TryLockExclusive(shared) : storelock::TryLockShared(shared)) return true;
        if (StopAsked()) return false;
        spin::Backoff(tries);
    }
}

void cLayerBase::UnlockStore(bool exclusive) {
    if (exclusive) storelock::UnlockExclusive(shared);
    else storelock::UnlockShared(shared);
}

StoreItem* cLayerBase::OwnItem() {
    if (!store || !library || itemId <= 0) return nullptr;
    // An unchanged playlist number is not enough: after a reload the same id may stand for another
    // item, and the load count shows that. The pointer is valid only while the store lock is held.
    if (shared->currentPlaylist != playlistNumber || library->loadGeneration() != loadGeneration) return nullptr;
    return store->ListFind(&shared->itemList, itemId, nullptr);
}

bool cLayerBase::IsStartedLayer() const { return shared->startedLayer == static_cast<int32_t>(layerNumber); }

// Needs the store lock, as it reads the item. The result goes to the block for the player and to
// the shared view state; without an item both keep their values.
void cLayerBase::UpdateTimedFlag() {
    if (!shared->playlistLoaded) return;
    StoreItem* item = OwnItem();
    if (!item) return;
    const layerrules::TimedInput in = {reinterpret_cast<const uint8_t*>(&shared->playlistSettings)[1],
                                       item->item.settings[2], (item->item.flags & 2) != 0, view->webVideo != 0,
                                       playTime, view->still != 0};
    view->timed = layerrules::IsTimed(in) ? 1 : 0;
    shared->viewState.timed = view->timed;
}

void cLayerBase::UpdateProgress() {
    if (!IsStartedLayer()) return;
    // The player may change both fields at any time, so one copy serves the tests and the
    // division. 30 s of 120 s gives 0.25, and an unknown duration gives 0.
    const float duration = view->duration, position = view->position;
    shared->playProgress = duration > 0.0f ? position / duration : 0.0f;
    // The resume point belongs to the playlist the layer was made for.
    if (library && (shared->currentPlaylist != playlistNumber || library->loadGeneration() != loadGeneration))
        return;
    // A resume point is kept only more than 10 s from either end. In an item of 300 s, position
    // 150 stores the mark, while 5 and 295 store 0, so the item starts from the beginning.
    shared->viewState.playPosition =
        position > 10.0f && duration - position > 10.0f ? static_cast<int32_t>(view->resumeMark) : 0;
}

namespace {

// Adds `seconds` to the usage table's entry of `key`, appended when missing
// while the table has room. A table lock that cannot be had costs these
// seconds, never a hang.
void AddToUsageTable(uint32_t key, int32_t seconds) {
    constexpr int kEntries = 8191;
    EventLogBlock* log = ActiveEventLog->block;
    if (!LockJournal(ActiveEventLog)) return;
    const int count = log->usageCount < 0 ? 0 : std::min(log->usageCount, kEntries);
    int i = 0;
    while (i < count && log->usage[i].key != key) ++i;
    if (i == count && count < kEntries) {
        log->usage[i] = {key, 0};
        log->usageCount = count + 1;
    }
    if (i < kEntries) InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(&log->usage[i].seconds), seconds);
    UnlockJournal(ActiveEventLog);
}

}  // namespace

void cLayerBase::AccountUsage() {
    const int32_t s = static_cast<int32_t>(PlaySeconds());
    const int32_t d = s - usageSeconds;
    usageSeconds = s;
    if (d < 0 || !ActiveEventLog || !ActiveEventLog->block) return;
    EventLogBlock* log = ActiveEventLog->block;
    const layerrules::UsageInput in = {view->sourceForm, view->still != 0, view->mediaKind, mediaKind[0],
                                       view->webVideo != 0, view->playerInfo1 != 0};
    const layerrules::UsageTargets to = layerrules::UsageFor(in);
    auto add = [&](int offset) {
        if (offset < 0) return;
        auto* counter = reinterpret_cast<volatile LONG*>(reinterpret_cast<uint8_t*>(log) + offset);
        InterlockedExchangeAdd(counter, d);
    };
    if (to.usageTable) AddToUsageTable(static_cast<uint32_t>(view->usageKeyHigh) << 16 | view->usageKeyLow, d);
    add(to.counterA);
    add(to.counterB);
    if (to.total && params && params->countUsage && !paused && instance)
        InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(&instance->usageSeconds), d);
}
