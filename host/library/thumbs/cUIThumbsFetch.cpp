// Fetches through the helper child: handing requests out to ThumbSlot
// records, collecting the answers, and watching the helper.
#include <cstdio>

#include "EngineParams.h"
#include "EventRecorder.h"
#include "SrwGuard.h"
#include "cUIThumbs.h"

using namespace thumbsvc;

namespace {

// The acquire load pairs with the release store in StoreByte: whoever sees the new state byte also
// sees the slot fields written before it.
uint8_t LoadByte(volatile uint8_t* b) { return __atomic_load_n(b, __ATOMIC_ACQUIRE); }
void StoreByte(volatile uint8_t* b, uint8_t v) { __atomic_store_n(b, v, __ATOMIC_RELEASE); }

// Longer text is cut to 259 characters. wcsncpy pads short text with zeros, so nothing of a slot's
// previous request is left behind, but it adds no terminator to text that fills the count, hence
// the last cell.
void CopyBounded(wchar_t (&out)[260], const wchar_t* text) {
    wcsncpy(out, text, 259);
    out[259] = 0;
}

void LogSlot(int tag, int code, int slot) {
    char text[16];
    snprintf(text, sizeof text, "slot:%d", slot);
    LogEvent(tag, code, text);
}

}  // namespace

// Without an active event log the state lives in this object. Callers get a reference and use
// atomic operations on it.
uint8_t& cUIThumbs::HelperState() {
    EventLogBlock* b = ActiveEventLog ? ActiveEventLog->block : nullptr;
    return b ? b->thumbHelperState : ownHelperState_;
}

// The caller holds queueLock. Clearing busy lets a later RequestThumb queue the entry again; a
// retired request has no entry to clear. The claim is dropped last, because from then on the slot
// can be taken anew.
void cUIThumbs::ReleasePendingLocked(int j) {
    if (pending_[j].entry) InterlockedExchange(&pending_[j].entry->busy, 0);
    pending_[j] = PendingFetch();
    ThumbSlot& slot = instance->thumbSlots[j];
    StoreByte(&slot.state, thumbslot::kDone);
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&slot.claim), 0);
}

// Moves one waiting entry into a free slot. True means a request was written, even when the helper
// then failed to start; in that case StartThumbHelper has already released the entry.
bool cUIThumbs::HandOutFetch() {
    // Nothing to fetch: the slots, which the helper reads too, stay untouched.
    if (InterlockedCompareExchange(&fetchWaiting_, 0, 0) == 0) return false;
    int j = 0;
    // Swapping claim from 0 to 1 gives a slot to one taker only. With all slots claimed the entry
    // simply stays queued for a later call.
    for (; j < thumbslot::kCount; ++j)
        if (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&instance->thumbSlots[j].claim), 1, 0) == 0)
            break;
    if (j == thumbslot::kCount) return false;
    ThumbSlot& slot = instance->thumbSlots[j];
    {
        SrwExclusive hold(queueLock);
        // The count was read without the lock, so the queue may have been emptied since. The claim
        // must go back here: held is not set yet, so CollectFetches would never free the slot.
        if (fetchQueue_.empty()) {
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&slot.claim), 0);
            return false;
        }
        ThumbEntry* e = fetchQueue_.back();
        fetchQueue_.pop_back();
        InterlockedExchange(&fetchWaiting_, static_cast<LONG>(fetchQueue_.size()));
        pending_[j].held = true;
        pending_[j].entry = e;
        pending_[j].since = LogClock();
        CopyBounded(slot.targetPath, ThumbFile(e).c_str());
        wchar_t url[260] = {};
        // A url that cannot be converted goes out as empty text instead of a half-filled buffer.
        if (MultiByteToWideChar(CP_UTF8, 0, e->url, -1, url, 260) <= 0) url[0] = 0;
        url[259] = 0;
        CopyBounded(slot.url, url);
        CopyBounded(slot.urlCopy, slot.url);
        slot.sizeLimit = thumbslot::kSizeLimit;
        slot.helperByte2 = 0;
        slot.helperByte1 = 0;
        // Last, so the helper sees a whole request.
        StoreByte(&slot.state, thumbslot::kPending);
    }
    // Called after the lock's scope has closed, because the failure path takes queueLock itself
    // and an SRW lock cannot be taken twice by one thread.
    StartThumbHelper();
    return true;
}

// Frees each answered slot and sends its entry on to decoding if the file is usable. True when at
// least one slot came free, retired requests included.
bool cUIThumbs::CollectFetches() {
    bool active = false;
    for (int j = 0; j < thumbslot::kCount; ++j) {
        // Only this thread sets or clears `held`.
        if (!pending_[j].held) continue;
        ThumbSlot& slot = instance->thumbSlots[j];
        if (LoadByte(&slot.state) != thumbslot::kDone) continue;
        SrwExclusive hold(queueLock);
        ThumbEntry* e = pending_[j].entry;
        // The entry pointer was copied out just above, since this wipes the record.
        pending_[j] = PendingFetch();
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&slot.claim), 0);
        active = true;
        if (!e) continue;  // retired by a reset or a deadline
        bool decode = false;
        {
            // queueLock first, then the entry's lock, the same order as in RequestThumb; the
            // reverse order elsewhere could deadlock.
            SrwExclusive entryHold(e->lock);
            const uint32_t size = ThumbFileSize(e);
            // A clip must have exactly its announced size: with expectedSize 5000, a file of 4096
            // bytes is refused and busy is cleared, so the next request tries again. Other types
            // only need a file that is not empty. On success busy stays 1, which keeps
            // RequestThumb from queueing the entry twice.
            decode = size != 0 && (e->type != THUMB_AV1_CLIP || size == static_cast<uint32_t>(e->expectedSize));
            if (!decode) InterlockedExchange(&e->busy, 0);
        }
        if (decode && running()) decodeQueue_.push_back(e);
    }
    return active;
}

void cUIThumbs::ExpireDeadlines(int32_t now) {
    SrwExclusive hold(queueLock);
    for (int j = 0; j < thumbslot::kCount; ++j) {
        PendingFetch& p = pending_[j];
        // With a deadline of 60 and a request made at 100, the entry is kept at 159 and let go at
        // 160.
        if (!p.held || !p.entry || now - p.since < fetchDeadline_) continue;
        InterlockedExchange(&p.entry->busy, 0);
        // Only the entry is let go. held and the claim stay until CollectFetches sees the answer,
        // so no new request overwrites a slot the helper may be working on. The null also keeps
        // this deadline from being logged again.
        p.entry = nullptr;
        LogSlot(logSource, kEvFetchDeadline, j);
    }
}

// Polls with a zero time-out, so it never blocks, and sees only a helper this object started.
void cUIThumbs::WatchHelper() {
    if (!helperProcess_ || WaitForSingleObject(helperProcess_.get(), 0) != WAIT_OBJECT_0) return;
    helperProcess_.reset();
    uint8_t& state = HelperState();
    uint8_t seen = __atomic_load_n(&state, __ATOMIC_ACQUIRE);
    // A helper that ends says so (4); one that did not died on its way.
    const bool died = seen == kHelperStarting || seen == kHelperRunning;
    // Compare and exchange, so a state written since the load above is not overwritten.
    if (died) __atomic_compare_exchange_n(&state, &seen, kHelperIdle, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    bool waiting = false;
    {
        SrwExclusive hold(queueLock);
        for (int j = 0; j < thumbslot::kCount; ++j) {
            // Requests answered before the helper ended are left for CollectFetches.
            if (!pending_[j].held || LoadByte(&instance->thumbSlots[j].state) == thumbslot::kDone) continue;
            if (died) {
                LogSlot(logSource, kEvFetchAbandoned, j);
                ReleasePendingLocked(j);
            } else {
                waiting = true;
            }
        }
    }
    // A helper that ended in good order may have missed the last requests.
    if (waiting) StartThumbHelper();
}

void cUIThumbs::GiveBackAnswered() {
    // Answered slots go back; a slot still pending stays the helper's.
    SrwExclusive hold(queueLock);
    for (int j = 0; j < thumbslot::kCount; ++j) {
        if (!pending_[j].held) continue;
        if (LoadByte(&instance->thumbSlots[j].state) == thumbslot::kDone)
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&instance->thumbSlots[j].claim), 0);
        // The record is forgotten either way. For an unanswered slot the claim stays 1, which
        // makes HandOutFetch pass over it.
        pending_[j] = PendingFetch();
    }
}

// Does nothing while a helper is starting or running, so it may be called after each request. The
// caller must not hold queueLock.
Result cUIThumbs::StartThumbHelper() {
    uint8_t& state = HelperState();
    const uint8_t seen = __atomic_load_n(&state, __ATOMIC_ACQUIRE);
    if (seen != kHelperIdle && seen != kHelperEnded) return res::kOk;
    wchar_t commandLine[childline::kCommandLineChars] = {};
    wchar_t token[childline::kTokenChars] = {};
    const Result built =
        hasSite_ ? BuildChildCommandLineAt(site_, commandLine, token, helperMode_, 6, 0, 0, 0, instance->instanceName,
                                           nullptr)
                 : BuildChildCommandLine(commandLine, token, helperMode_, 6, 0, 0, 0, instance->instanceName, nullptr);
    if (hasSite_)
        LogChildCommandLineAt(&site_, kHelperLogSource, commandLine);
    else
        LogChildCommandLine(kHelperLogSource, commandLine);
    __atomic_exchange_n(&state, kHelperStarting, __ATOMIC_ACQ_REL);
    PROCESS_INFORMATION process = {};
    // A command line that could not be built skips the launch and takes the same failure path as a
    // failed start.
    if (!res::Failed(built) && StartChildProcess(commandLine, STARTF_FORCEOFFFEEDBACK, &process)) {
        __atomic_exchange_n(&state, kHelperRunning, __ATOMIC_ACQ_REL);
        // The thread handle closes at the end of this scope; the process handle is kept for
        // WatchHelper.
        UniqueHandle threadHandle(process.hThread);
        helperProcess_.reset(process.hProcess);
        return res::kOk;
    }
    // Back to idle, so the next call may try again.
    __atomic_exchange_n(&state, kHelperIdle, __ATOMIC_ACQ_REL);
    LogEvent(kHelperLogSource, kEvHelperStartFailed, nullptr);
    // No helper runs: every request written so far would wait for ever, so
    // each pending entry is free again and every slot goes back.
    SrwExclusive hold(queueLock);
    // Slots without a record are freed too, which covers claims that GiveBackAnswered left in
    // place.
    for (int j = 0; j < thumbslot::kCount; ++j) {
        if (pending_[j].held)
            ReleasePendingLocked(j);
        else
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&instance->thumbSlots[j].claim), 0);
    }
    return res::kFail;
}
