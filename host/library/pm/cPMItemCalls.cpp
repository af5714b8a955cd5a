// Script calls on the current playlist and its items: the view values and
// the shuffle of the playlist, an item's position, thumbnails, and the rows,
// selection, editing and drops of the page's item list.
#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "PmScriptCall.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIThumbs.h"

using pm::Log;

bool cPM::ItemScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::RequestThumb:
        if (thumbs_ && thumbs_->RequestThumb(c.args[0].integer, c.args[1].text.c_str()))
            BindThumbnail(c.args[0].integer);
        return true;
    case Call::LPL_SaveView:
        SaveView(c.args[0].integer, c.args[1].integer);
        return true;
    case Call::LPL_ChangeShuffle:
        ChangeShuffle(c.args[0].flag);
        return true;
    case Call::GetIX:
        c.integer = ItemPosition(c.args[0].integer);
        return true;
    case Call::PME:
    case Call::Drop:
        return EditScriptCall(c);
    default:
        return false;
    }
}

void cPM::SaveView(int32_t a, int32_t b) {
    shared_->viewState.pageValue1 = b;
    shared_->viewState.pageValue2 = a;
    if (instance_ && instance_->callerWindow) PostMessageW(instance_->callerWindow, MSG_CALLER_NOTIFY, 0, 0);
}

void cPM::ChangeShuffle(bool on) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, 289, "%d", on ? 1 : 0);
    shared_->viewState.shuffle = on ? 1 : 0;
    if (!on) return;
    LARGE_INTEGER first, second;
    QueryPerformanceCounter(&first);
    Sleep(0);
    QueryPerformanceCounter(&second);
    shared_->viewState.shuffleSeed =
        static_cast<int32_t>(((static_cast<uint32_t>(first.LowPart) & 0x7FFF) << 16) |
                             (static_cast<uint32_t>(second.LowPart) & 0xFFFF));
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->shuffleValid), 0);
}

int32_t cPM::ItemPosition(int32_t itemId) {
    Log(201);
    library_.LockShared();
    const int32_t position = store_->ListIndexOf(&shared_->itemList, itemId);
    library_.UnlockShared();
    return position;
}
