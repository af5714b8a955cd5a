// The current playlist in the page as the manager shows it now: the list
// view's refresh, the current-item mark, finished thumbnails and the report
// of added items. The page's item list, tree and menus build on these.
#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "PageNames.h"
#include "ThumbBind.h"
#include "UIThumbPage.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIScript.h"
#include "cUIThumbs.h"

void cPM::RefreshView() {
    // The page's rows are made anew: old thumbnails must not reach them.
    if (thumbs_) thumbs_->Reset();
    if (!script_) return;
    if (shared_->playlistHeader.type == PLT_TREE) {
        ++viewGeneration_;
        RefreshTreeView();
        return;
    }
    library_.LockShared();
    const int32_t type = shared_->playlistHeader.type;
    const int32_t count = shared_->itemList.count;
    const int32_t current = shared_->currentItemId;
    library_.UnlockShared();
    UIValue r = script_->Call6(page::kListView, uivalue::Int(type), uivalue::Int(count), uivalue::Int(current),
                               uivalue::Int(shared_->viewOption), uivalue::Int(shared_->viewState.pageValue1),
                               uivalue::Int(++viewGeneration_));
    uivalue::Clear(r);
}

void cPM::ShowCurrentItem(int32_t itemId, int32_t position) {
    if (shared_->playlistHeader.type == PLT_TREE) {
        ShowTreeCurrent(itemId);
        return;
    }
    if (!script_) return;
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
}
