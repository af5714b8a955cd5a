// The folder tree's part of the current playlist in the page: the view
// refresh and the current-item mark of a tree playlist.
#include "EngineSharedBlock.h"
#include "PageNames.h"
#include "UIValues.h"
#include "cPM.h"
#include "cUIScript.h"

void cPM::RefreshTreeView() {
    if (!script_) return;
    library_.LockShared();
    const int32_t type = shared_->playlistHeader.type;
    const int32_t count = shared_->itemList.count;
    const int32_t current = shared_->currentItemId;
    library_.UnlockShared();
    UIValue r = script_->Call6(page::kListView, uivalue::Int(type), uivalue::Int(count), uivalue::Int(current),
                               uivalue::Int(shared_->viewOption), uivalue::Int(shared_->viewState.pageValue1),
                               uivalue::Int(viewGeneration_));
    uivalue::Clear(r);
}

void cPM::ShowTreeCurrent(int32_t itemId) {
    if (!script_) return;
    UIValue r = script_->Call1(page::kTreeCurrent, uivalue::Int(itemId));
    uivalue::Clear(r);
}

void cPM::ForgetExpandedPath() {}
