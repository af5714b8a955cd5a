// Script calls on the current playlist and its items: the view values and
// the shuffle of the playlist, an item's position, thumbnails, the page's
// item rows, the item to play, the marks and the menu's target.
#include <cstring>
#include <vector>

#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "ItemRows.h"
#include "PmScriptCall.h"
#include "ProgressText.h"
#include "StoreLock.h"
#include "TextTables.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIThumbs.h"

using pm::Log;
using pmcall::IntOr;

// Routes the page's script calls on the current playlist to their handlers, which leave a result
// in c.answer or c.integer; a call not listed returns false. Handlers read and mark store items
// under a read hold and copy out what they need, so UI values, page calls and PlayItem's engine
// messages come after its release. The marks tie the calls together: MarkOperation sets and counts
// them, stepping to an item moves them, and PrepareSelected turns them into the menu's target.
// MarkOperation also keeps the neighbours that SelectItem falls back on after a removal.
bool cPM::ItemScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::GetPLItem:
        c.answer = GetPLItem(c.argv[0]);
        return true;
    case Call::GetTI:
        c.answer = GetTI(c.argv[0]);
        return true;
    case Call::PMS:
        PlayItem(c.argv[0], c.argv[1]);
        return true;
    case Call::PMC:
        c.integer = MarkOperation(c.args[0].integer, c.args[1].integer, c.args[2].integer);
        return true;
    case Call::PL_PrepareSelected:
        c.answer = PrepareSelected();
        return true;
    case Call::RequestThumb:
        // The thumbnail is bound only when the request returns true; without a thumbs_ object the
        // call still counts as handled.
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
    // EditScriptCall catches standard exceptions for these two, such as a failed allocation; the
    // cases above have no such catch here.
    case Call::PME:
    case Call::Drop:
        return EditScriptCall(c);
    default:
        return false;
    }
}

// The arguments land crosswise: SaveView(3, 7) stores 7 in pageValue1 and 3 in pageValue2. Both
// are written before the message is posted, which carries no values itself.
void cPM::SaveView(int32_t a, int32_t b) {
    shared_->viewState.pageValue1 = b;
    shared_->viewState.pageValue2 = a;
    if (instance_ && instance_->callerWindow) PostMessageW(instance_->callerWindow, MSG_CALLER_NOTIFY, 0, 0);
}

// Switching off clears only the flag and leaves the seed as it is. Switching on makes a new seed
// each time, even when shuffle was on already.
void cPM::ChangeShuffle(bool on) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, 289, "%d", on ? 1 : 0);
    shared_->viewState.shuffle = on ? 1 : 0;
    if (!on) return;
    LARGE_INTEGER first, second;
    QueryPerformanceCounter(&first);
    // Gives up the rest of the time slice between the two readings, so that their low bits can
    // differ.
    Sleep(0);
    QueryPerformanceCounter(&second);
    // The low 15 bits of the first reading go above the low 16 bits of the second, so the seed is
    // never negative. Readings ending in 0x5678 and 0xABCD give 0x5678ABCD.
    shared_->viewState.shuffleSeed =
        static_cast<int32_t>(((static_cast<uint32_t>(first.LowPart) & 0x7FFF) << 16) |
                             (static_cast<uint32_t>(second.LowPart) & 0xFFFF));
    // Cleared after the new seed is in place; removing and moving items clear the same flag.
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->shuffleValid), 0);
}

int32_t cPM::ItemPosition(int32_t itemId) {
    Log(201);
    library_.LockShared();
    const int32_t position = store_->ListIndexOf(&shared_->itemList, itemId);
    library_.UnlockShared();
    return position;
}

// ---------------------------------------------------------------------------
// Rows

// The kept place is this playlist's as long as no write of this process
// came between (another side's changes move the list's ends or count).
ListCursor::Stamp cPM::RowStamp() const {
    return {shared_->currentPlaylist, storelock::ExclusiveHoldsTaken()};
}

// The caller must hold the store lock for as long as it uses the returned item. Null means there
// is no such row.
StoreItem* cPM::RowAt(int position) {
    return rowCursor_.At(*store_, &shared_->itemList, position, RowStamp());
}

// Copies the row while the hold lasts, because the text pointer leads into the store. On false,
// *row is left untouched.
bool cPM::CollectRow(int position, Row* row) {
    storelock::SharedGuard hold(shared_);
    const StoreItem* it = RowAt(position);
    if (!it) return false;
    const wchar_t* text = store_->GetString(it->text2);
    row->text = text ? text : L"";
    row->flags = itemrows::RowFlags(*it);
    row->id = it->id;
    return true;
}

UIValue cPM::GetPLItem(const UIValue& position) {
    Log(199);
    Row row;
    if (!CollectRow(IntOr(position, 1), &row)) {
        Log(200);
        return uivalue::Empty();
    }
    return uivalue::Array({uivalue::Text(row.text.c_str()), uivalue::Int(row.flags), uivalue::Int(row.id)});
}

// Unlike GetPLItem, a missing row still answers with an array, its id being -1, and the order is
// id, flags, text.
UIValue cPM::GetTI(const UIValue& position) {
    Row row;
    if (!CollectRow(IntOr(position, 1), &row)) row.id = -1;
    return uivalue::Array({uivalue::Int(row.id), uivalue::Int(row.flags), uivalue::Text(row.text.c_str())});
}

// ---------------------------------------------------------------------------
// The item to play

int32_t cPM::SelectUnderHold(int32_t id) {
    library_.SetCurrentItem(id);
    Log(208);
    SetMarks(0);
    Log(206);
    SetMarks(id);
    return store_->ListIndexOf(&shared_->itemList, id);
}

// Mode 0 plays the item with id v and leaves the marks alone. Modes 1 and 2 step back and forward,
// and mode 3 moves by v rows; these also move the mark and show the item in the page.
void cPM::PlayItem(const UIValue& modeValue, const UIValue& value) {
    if (shared_->itemList.count <= 0) return;
    const int32_t mode = IntOr(modeValue, 1);
    const int32_t v = IntOr(value, 1);
    if (mode == 0) {
        // Only an item of the list: another id would leave the list with a
        // current item it does not hold.
        Log(202);
        library_.LockShared();
        const bool held = library_.FindItem(v) != nullptr;
        if (held) library_.SetCurrentItem(v);
        library_.UnlockShared();
        if (!held) {
            LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "pms!%d", v);
            return;
        }
        PostToEngine(MSG_ENG_GOTO_ITEM, static_cast<WPARAM>(v), 0);
        ForgetExpandedPath();
        return;
    }
    if (mode < 1 || mode > 3) return;
    const int32_t countBefore = shared_->itemList.count;
    int32_t id = 0, position = -1;
    {
        // Choosing and selecting share one hold, so the item cannot be removed in between. An id
        // of 0 means no target was found, and nothing is selected or played.
        storelock::SharedGuard hold(shared_);
        id = StepTarget(mode, v, countBefore);
        if (id != 0) position = SelectUnderHold(id);
    }
    if (id == 0) return;
    ShowCurrentItemAt(id, position);
    PostToEngine(MSG_ENG_GOTO_ITEM, static_cast<WPARAM>(id), 0);
}

int32_t cPM::StepTarget(int32_t mode, int32_t value, int32_t countBefore) {
    StoreList* list = &shared_->itemList;
    if (mode == 3) {
        // Summed in 64 bits so a huge step cannot overflow, then clamped to the list. With 10
        // items and the current one at row 8, a step of 5 gives 13 and lands on row 9; a step of
        // -20 lands on row 0.
        int64_t p = int64_t(store_->ListIndexOf(list, shared_->currentItemId)) + value;
        if (p > countBefore - 1) p = countBefore - 1;
        if (p < 0) p = 0;
        const StoreItem* it = library_.GetItemAt(static_cast<int>(p));
        return it ? it->id : 0;
    }
    Log(mode == 1 ? 203 : 204);
    const int32_t current = shared_->currentItemId;
    int32_t id = mode == 1 ? store_->ListPrevId(list, current) : store_->ListNextId(list, current);
    // When the list gives no neighbour, the id kept in the shared block is tried, then the first
    // item. Stepping past the end therefore goes to the first item unless nextItemId is set.
    if (id == 0) id = mode == 1 ? shared_->previousItemId : shared_->nextItemId;
    if (id == 0) id = library_.FirstItemId();
    return id;
}

// ---------------------------------------------------------------------------
// Marks

int32_t cPM::MarkOperation(int32_t operation, int32_t a, int32_t b) {
    if (operation < 0 || operation > 6) return operation;
    Log(205 + operation);
    if (operation == 5) {
        editing_ = a != 0 ? 1 : 0;
        // The shared value takes a itself, not 0 or 1. Ending the edit returns here, so the
        // neighbours noted at its start stay available to SelectItem.
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->editHold), a);
        if (a == 0) return 0;
    }
    StoreList* list = &shared_->itemList;
    int32_t result = 0;
    storelock::SharedGuard hold(shared_);
    switch (operation) {
    case 0:
    case 4:
    case 6: {
        // The marked items in list order: count them, or the first.
        result = operation == 0 ? 0 : -1;
        int32_t index = list->first;
        // Bounded by the count as well as by the links, so the walk ends even if the links form a
        // ring.
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* it = store_->GetItem(index);
            if (!it) break;
            if (it->item.mark) {
                if (operation == 0) {
                    ++result;
                } else {
                    if (operation == 4) it->item.mark = 0;
                    result = operation == 4 ? 0 : it->id;
                    break;
                }
            }
            index = it->next;
        }
        break;
    }
    case 1:
        if (StoreItem* it = library_.FindItem(a)) it->item.mark = b != 0 ? 1 : 0;
        break;
    case 2:
        if (StoreItem* it = RowAt(a)) it->item.mark = b != 0 ? 1 : 0;
        break;
    case 3: {
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* it = store_->GetItem(index);
            if (!it) break;
            it->item.mark = a != 0 ? 1 : 0;
            index = it->next;
        }
        break;
    }
    case 5: {
        const int32_t current = shared_->currentItemId;
        // Stored in order of preference: in a list 10, 11, 12, 13, 14 with 12 current, this keeps
        // 13, 14, 11, 10. SelectItem takes the first that is still in the list and skips zeros.
        neighbourIds_[0] = store_->ListNextId(list, current);
        neighbourIds_[1] = store_->ListNextId(list, neighbourIds_[0]);
        neighbourIds_[2] = store_->ListPrevId(list, current);
        neighbourIds_[3] = store_->ListPrevId(list, neighbourIds_[2]);
        break;
    }
    default:
        break;
    }
    return result;
}

// ---------------------------------------------------------------------------
// What the next item menu is for

void cPM::BeginMenuTarget() {
    menuTarget_.multi = 0;
    menuTarget_.targetId = 0;
    std::memset(menuTarget_.stateBytes, 0, sizeof menuTarget_.stateBytes);
    menuTarget_.hasVideo = menuTarget_.hasImage = menuTarget_.hasAudio = 0;
    menuTarget_.hasWebVideo = menuTarget_.hasAnimation = menuTarget_.isFolder = 0;
    menuOrigin_.ids.clear();
    menuOrigin_.playlist = shared_->currentPlaylist;
    menuOrigin_.view = viewGeneration_;
}

// Gathers the marked items in list order; the first becomes the target. Answers whether there are
// several and the text to show, or empty when none is marked.
UIValue cPM::PrepareSelected() {
    Log(232);
    // No target until one is found: a menu must not open for the item of
    // an earlier preparation.
    BeginMenuTarget();
    if (shared_->itemList.count <= 0) return uivalue::Empty();
    StoreList* list = &shared_->itemList;
    std::wstring text;
    size_t marked = 0;
    {
        storelock::SharedGuard hold(shared_);
        StoreItem* first = nullptr;
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* it = store_->GetItem(index);
            if (!it) break;
            if (it->item.mark) {
                // Kinds add up over all marked items, so the flags describe the whole selection.
                itemrows::NoteKind(menuTarget_, itemrows::KindOf(*it));
                menuOrigin_.ids.push_back(it->id);
                if (!first) first = it;
            }
            index = it->next;
        }
        marked = menuOrigin_.ids.size();
        if (first) {
            menuTarget_.targetId = first->id;
            // Raised while the hold that found the target still lasts, and left set on return.
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 1);
        }
        // Settings and a name are taken only for a single item; for several, stateBytes stay zero.
        if (marked == 1) {
            std::memcpy(menuTarget_.stateBytes, first->item.settings, sizeof menuTarget_.stateBytes);
            const wchar_t* path = store_->GetString(first->text);
            switch (itemrows::NameOf(*first, path)) {
            case itemrows::NameText::kSecondText: {
                const wchar_t* t = store_->GetString(first->text2);
                text = t ? t : L"";
                break;
            }
            case itemrows::NameText::kPath:
                text = path ? path : L"";
                break;
            case itemrows::NameText::kSource: {
                // One extra character leaves room for the terminator, and the zero fill makes the
                // text empty if nothing is written.
                std::vector<wchar_t> source(shared::kLastFolderChars + 1, L'\0');
                library_.GetItemSource(first, source.data(), static_cast<int>(source.size()));
                text = source.data();
                break;
            }
            }
        }
    }
    // The text for several items needs only the count, so it is built after the hold is released.
    if (marked == 0) return uivalue::Empty();
    if (marked > 1) {
        menuTarget_.multi = 1;
        for (int32_t& v : menuTarget_.pendingValues) v = menu::kNotChosen;
        const wchar_t* format = LookupText(pm::kSectionShared, pm::kKeySeveralItems);
        wchar_t several[pm::kSeveralItemsChars] = {};
        const int n = static_cast<int>(marked);
        pmtext::FormatNumbers(several, pm::kSeveralItemsChars, format ? format : pm::kSeveralItemsDefault, &n, 1);
        text = several;
    }
    return uivalue::Array({uivalue::Bool(menuTarget_.multi != 0), uivalue::Text(text.c_str())});
}
