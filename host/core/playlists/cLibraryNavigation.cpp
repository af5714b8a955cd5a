// cLibrary: the current, previous and next item and the shuffle order.
#include <windows.h>

#include "EngineSharedBlock.h"
#include "Atomics.h"
#include "ShuffleOrder.h"
#include "ShuffleSeed.h"
#include "cLibrary.h"
#include "cStoreCore.h"

// Stores the id without looking it up; on an empty list RecomputeNeighbours sets it back to 0. The
// neighbours are taken in list order even with shuffle on, so the returned id can differ from the
// one NextItemId picks.
int32_t cLibrary::SetCurrentItem(int32_t itemId) {
    shared_->currentItemId = itemId;
    RecomputeNeighbours();
    return shared_->nextItemId;
}

void cLibrary::RecomputeNeighbours() {
    // An empty list has no current item and no neighbours.
    if (shared_->itemList.count <= 0) {
        shared_->currentItemId = shared_->previousItemId = shared_->nextItemId = 0;
        return;
    }
    const int32_t id = shared_->currentItemId;
    shared_->previousItemId = store_->ListPrevId(&shared_->itemList, id);
    shared_->nextItemId = store_->ListNextId(&shared_->itemList, id);
}

StoreItem* cLibrary::GetItemAt(int position) {
    int32_t index;
    return store_->ListAt(&shared_->itemList, position, &index);
}

StoreItem* cLibrary::FindItem(int32_t itemId) {
    int32_t index;
    return store_->ListFind(&shared_->itemList, itemId, &index);
}

int32_t cLibrary::FirstItemId() {
    const StoreItem* first = GetItemAt(0);
    return first ? first->id : 0;
}

// While items remain, a step never lands on nothing: when the current item
// and its neighbours are gone, it goes to the first item.
int32_t cLibrary::FallBackToFirst(int32_t id) {
    // Id 0 stands for no item, as when a step runs off an end of the list. On an empty list the id
    // comes back unchanged.
    if (shared_->itemList.count > 0 && (id == 0 || !FindItem(id))) return FirstItemId();
    return id;
}

void cLibrary::FreeShuffleOrder() {
    shuffleOrder_.clear();
    shuffleOrder_.shrink_to_fit();
    shuffleLength_ = 0;
    SetAtomic(&shared_->shuffleValid, 0);
}

// shuffleValid is set last, once the order, its length and the position belong together. An empty
// list leaves it at 0.
void cLibrary::BuildShuffleOrder() {
    FreeShuffleOrder();
    const int n = shared_->itemList.count;
    if (n <= 0) return;
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(n));
    // Bounded by the count as well as the end mark, so a chain that loops still ends.
    for (int32_t i = shared_->itemList.first, left = n; i >= 0 && left > 0; --left) {
        const StoreItem* r = store_->GetItem(i);
        ids.push_back(r->id);
        i = r->next;
    }
    // A chain that ends early is padded with 0, so ids matches the count that CheckShuffleOrder
    // compares.
    ids.resize(static_cast<size_t>(n), 0);
    shuffleOrder_ = BuildShuffle(ids, shared_->viewState.shuffleSeed);
    shuffleLength_ = n;
    shared_->shufflePosition = 0;
    SetAtomic(&shared_->shuffleValid, 1);
}

void cLibrary::CheckShuffleOrder() {
    // The length shows only a changed count; one item removed and another added is noticed only if
    // shuffleValid was cleared.
    if (atomics::Load(&shared_->shuffleValid) == 0 || shuffleLength_ != shared_->itemList.count) BuildShuffleOrder();
}

int32_t cLibrary::NextItemId() {
    const int32_t a = shared_->currentItemId;
    if (a == 0) return 0;
    // Counts steps with shuffle off too. With 3 items, positions 1 and 2 keep the order; the third
    // step reaches 3, draws a new seed and restarts at 0.
    shared_->shufflePosition += 1;
    if (shared_->shufflePosition >= shared_->itemList.count) {
        // After a whole round a new order, with shuffle on or off.
        shared_->viewState.shuffleSeed = NewShuffleSeed();
        BuildShuffleOrder();
    }
    int32_t next;
    if (!shared_->viewState.shuffle) {
        next = store_->ListNextId(&shared_->itemList, a);
    } else {
        CheckShuffleOrder();
        next = ShuffleNext(shuffleOrder_, a);
    }
    return FallBackToFirst(next);
}

void cLibrary::StepForward() {
    if (shared_->itemList.count <= 0) return RecomputeNeighbours();
    if (shared_->currentItemId == 0) return;
    // If the current item was removed, go on from its stored previous neighbour: in 5, 7, 9 with 7
    // gone, current becomes 5 and the list-order step gives 9.
    if (!FindItem(shared_->currentItemId)) shared_->currentItemId = shared_->previousItemId;
    const int32_t next = shared_->currentItemId != 0 ? NextItemId() : FallBackToFirst(0);
    SetCurrentItem(next);
}

void cLibrary::StepBack() {
    if (shared_->itemList.count <= 0) return RecomputeNeighbours();
    if (shared_->currentItemId == 0) return;
    // Mirror of StepForward: with 7 gone from 5, 7, 9, current becomes 9 and the step back gives
    // 5. Without a stored next item, id stays 0 and the first item is taken.
    if (!FindItem(shared_->currentItemId)) shared_->currentItemId = shared_->nextItemId;
    int32_t id = shared_->currentItemId;
    if (id != 0) {
        // Takes back one step of the round that NextItemId counts, so going back and forth brings
        // a new order no nearer.
        shared_->shufflePosition -= 1;
        if (shared_->viewState.shuffle) {
            CheckShuffleOrder();
            id = ShufflePrev(shuffleOrder_, id);
        } else {
            id = store_->ListPrevId(&shared_->itemList, id);
        }
    }
    SetCurrentItem(FallBackToFirst(id));
}
