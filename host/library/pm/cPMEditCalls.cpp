// Editing the current playlist's items from the page ("TIS_PME"): pick
// through the file dialog, check or add a link, remove one item or the
// marked ones, move the marked ones a step, select an item, and select
// again after a removal took the playing one. Store changes hold the write
// lock, selections the read lock; every page function runs after the hold
// is released.
#include <exception>

#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "MediaKind.h"
#include "PmScriptCall.h"
#include "StoreLock.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"

using pm::Log;
using pmcall::IntOf;
using pmcall::IntOr;

namespace {

// "TIS_PME" operations and the event each records; 3 and those outside
// 0..8 record none.
enum Operation : int32_t {
    kPick = 0,
    kCheckLink = 1,
    kAddLink = 2,
    kRemoveOne = 4,
    kRemoveMarked = 5,
    kMoveMarked = 6,
    kSelect = 7,
    kSelectAfterRemoval = 8,
};
constexpr int kOperationEvents[] = {213, 214, 215, 0, 216, 217, 218, 219, 220};

// The mark operation's event ("TIS_PMC" operation 1), which the
// selections' mark of the chosen item records.
constexpr int kEvMarkItem = 206;

void ClearShuffle(EngineSharedBlock* shared) {
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared->shuffleValid), 0);
}

}  // namespace

bool cPM::EditScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    if (c.call != Call::PME && c.call != Call::Drop) return false;
    // An allocation that fails here (a huge drop) is the call's failure, not
    // the UI engine's: the answer stays undefined and the store locks were
    // released by their guards.
    try {
        c.answer = c.call == Call::PME ? EditItems(c.argv) : DropOnPage(c.argv);
    } catch (const std::exception&) {
        Log(pm::kEvNote, c.call == Call::PME ? "pme!mem" : "drop!mem");
    }
    return true;
}

UIValue cPM::EditItems(const UIValue* argv) {
    const int32_t operation = IntOr(argv[0], 1);
    if (operation < 0 || operation > kSelectAfterRemoval || operation == 3) return uivalue::Empty();
    Log(kOperationEvents[operation]);
    switch (operation) {
    case kCheckLink:
        return uivalue::Int(CheckLink(uivalue::ReadText(argv[1])));
    case kAddLink:
        AddLinkItem(uivalue::ReadText(argv[1]));
        return uivalue::Empty();
    case kRemoveOne:
        return RemoveOneItem(argv[1]);
    case kRemoveMarked:
        return uivalue::Int(RemoveMarkedItems());
    case kMoveMarked:
        MoveMarkedItems(IntOr(argv[1], 1));
        return uivalue::Empty();
    case kPick:
        return PickItems();
    case kSelect:
        SelectItem(IntOr(argv[1], 1), false);
        return uivalue::Empty();
    case kSelectAfterRemoval:
        SelectItem(0, true);
        return uivalue::Empty();
    default:
        return uivalue::Empty();
    }
}

// Operation 7 chooses `id` (the first item when the list has none of that
// id), operation 8 the first of the kept neighbours still in the list (the
// first item when none is). The choice and its mark are made under one read
// hold, the page's mark after it.
void cPM::SelectItem(int32_t id, bool afterRemoval) {
    int32_t position = -1;
    {
        storelock::SharedGuard hold(shared_);
        if (afterRemoval) {
            id = 0;
            for (int32_t neighbour : neighbourIds_)
                if (neighbour != 0 && library_.FindItem(neighbour)) {
                    id = neighbour;
                    break;
                }
            if (id == 0)
                if (const StoreItem* first = library_.GetItemAt(0)) id = first->id;
        } else if (!library_.FindItem(id)) {
            id = library_.FirstItemId();
        }
        position = RestoreUnderHold(id);
    }
    ShowCurrentItemAt(id, position);
}

// Under a read hold: `id` becomes current; the engine goes to it while a
// player runs, an emptied list says it is empty; the item is marked. Its
// row position, -1 for none.
int32_t cPM::RestoreUnderHold(int32_t id) {
    library_.SetCurrentItem(id);
    if (shared_->playerStatus != 0)
        PostToEngine(MSG_ENG_GOTO_ITEM, static_cast<WPARAM>(id), 0);
    else if (shared_->itemList.count <= 0)
        shared_->playlistState = 0;
    Log(kEvMarkItem);
    StoreItem* it = library_.FindItem(id);
    if (it) it->item.mark = 1;
    return it ? store_->ListIndexOf(&shared_->itemList, id) : -1;
}

// 0: no link; 2: a list of the video service; 1: any other link.
int32_t cPM::CheckLink(const std::wstring& link) {
    MediaKind kind;
    ClassifyMedia(&kind, link.c_str(), false);
    if (kind.source != SRC_URL) return 0;
    return kind.media == MEDIA_WEB_LIST ? 2 : 1;
}

// Only an item playlist takes a link, as seen under the lock; the page hears
// of the item once the lock is released, and only when there is one.
void cPM::AddLinkItem(const std::wstring& link) {
    int32_t base = 0;
    bool added = false;
    {
        storelock::ExclusiveGuard hold(shared_);
        if (shared_->playlistHeader.type != PLT_ITEMS) return;
        base = shared_->itemList.count;
        added = library_.AddUrlItem(link.c_str()) != nullptr;
    }
    if (added)
        ReportItemsAdded(base, 1);
    else
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "link!%u", static_cast<unsigned>(link.size()));
}

// The id of the item that takes the removed one's place (the new last when
// the last went), 0 when none is left. An id that is no integer removes
// nothing: it would otherwise remove item 1.
UIValue cPM::RemoveOneItem(const UIValue& value) {
    int32_t id = 0;
    if (!IntOf(value, &id)) {
        Log(pm::kEvNote, "pme4!id");
        return uivalue::Empty();
    }
    int32_t result = 0;
    {
        storelock::ExclusiveGuard hold(shared_);
        int32_t position = store_->ListIndexOf(&shared_->itemList, id);
        library_.RemoveItem(id);
        shared_->playlistDirty = 1;
        ClearShuffle(shared_);
        const int32_t count = shared_->itemList.count;
        if (position >= count) position = count - 1;
        if (position < 0) position = 0;
        if (StoreItem* it = library_.GetItemAt(position)) result = it->id;
    }
    return uivalue::Int(result);
}

int32_t cPM::RemoveMarkedItems() {
    storelock::ExclusiveGuard hold(shared_);
    const int32_t left = library_.RemoveMarkedItems();
    shared_->playlistDirty = 1;
    ClearShuffle(shared_);
    return left;
}

void cPM::MoveMarkedItems(int32_t direction) {
    storelock::ExclusiveGuard hold(shared_);
    if (!library_.MoveMarkedItems(direction)) return;  // fewer than 2 items: nothing changes
    shared_->playlistDirty = 1;
    ClearShuffle(shared_);
}
