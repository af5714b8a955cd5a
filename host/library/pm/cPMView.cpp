// The current playlist in the page: the view's refresh after a load (the
// page then pulls the rows it shows), the current-item mark, finished
// thumbnails and the report of added items. What the page is given is
// collected under a hold and handed over after it.
#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "PageNames.h"
#include "StoreLock.h"
#include "ThumbBind.h"
#include "UIThumbPage.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIScript.h"
#include "cUIThumbs.h"

using pm::Log;

void cPM::RefreshView() {
    // The page's rows are made anew: old thumbnails and places must not
    // reach them.
    ++viewGeneration_;
    if (thumbs_) thumbs_->Reset();
    rowCursor_.Drop();
    if (shared_->playlistHeader.type == PLT_TREE) return RefreshTreeView();
    Log(206);
    int32_t type, count, current, option, value;
    {
        storelock::SharedGuard hold(shared_);
        current = shared_->currentItemId;
        if (StoreItem* it = library_.FindItem(current)) it->item.mark = 1;
        type = shared_->playlistHeader.type;
        count = shared_->itemList.count;
        option = shared_->viewOption;
        value = shared_->viewState.pageValue1;
    }
    if (!script_) return;
    UIValue r = script_->Call6(page::kListView, uivalue::Int(type), uivalue::Int(count), uivalue::Int(current),
                               uivalue::Int(option), uivalue::Int(value), uivalue::Int(viewGeneration_));
    uivalue::Clear(r);
}

void cPM::ShowCurrentItemAt(int32_t itemId, int32_t position) {
    if (shared_->playlistHeader.type == PLT_TREE) return ShowTreeCurrent(itemId);
    // An item the list does not hold has no row to mark.
    if (position < 0 || !script_) return;
    UIValue r = script_->Call3(page::kListCurrent, uivalue::Int(itemId), uivalue::Int(position), uivalue::Bool(true));
    uivalue::Clear(r);
}

void cPM::BindThumbnail(int32_t entryId) {
    if (thumbs_ && thumbPage_) ::BindThumbnail(*thumbs_, entryId, *thumbPage_);
}

void cPM::ReportItemsAdded(int32_t base, int32_t added) {
    if (script_) {
        UIValue r = script_->Call1(page::kItemsAdded, uivalue::Int(added));
        uivalue::Clear(r);
    }
    if (added < 1) return;
    shared_->playlistDirty = 1;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->shuffleValid), 0);
    if (base == 0) {
        PostToEngine(MSG_ENG_PLAY_FIRST, 0, 0);
        shared_->playlistState = 2;
    }
    // The items went into the store before this report came: a status
    // sent in between already counted them, and the page added them again.
    // The length as the store has it now sets the page right.
    ReportStatus(shared_->playerStatus, shared_->playlistState);
}
