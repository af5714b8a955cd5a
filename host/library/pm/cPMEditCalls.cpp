// Editing the current playlist's items from the page: "TIS_PME" (check or
// add a link, remove one item or the marked ones, move the marked ones a
// step) and "TIS_Drop" (links and paths dropped onto the page). Store
// changes hold the write lock; every page function runs after it is
// released, and the drop's lists go to the own thread inside their job.
#include <exception>

#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "MediaKind.h"
#include "PickedPaths.h"
#include "PmScriptCall.h"
#include "StoreLock.h"
#include "UIEngineBinding.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"

using pm::Log;
using pmcall::IntOr;
using pmcall::IntOf;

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

// "TIS_Drop" modes.
enum DropMode : int32_t {
    kDropLink = 0,
    kDropLinkAsPlaylist = 1,
    kDropPaths = 2,
    kDropTreeRoots = 3,
    kDropPathsAsPlaylists = 4,
};
constexpr int kEvDrop = 197;
// Dropped folders, zipped folders and files take every media kind.
constexpr uint8_t kEveryKind = 7;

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
    case kPick:                // the picker's run for the current playlist
    case kSelect:              // and the selections of the current list:
    case kSelectAfterRemoval:  // an empty value until they are built
    default:
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "unbuilt:TIS_PME %d", static_cast<int>(operation));
        return uivalue::Empty();
    }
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

UIValue cPM::DropOnPage(const UIValue* argv) {
    Log(kEvDrop);
    const int32_t mode = IntOr(argv[0], 1);
    switch (mode) {
    case kDropLink: {
        const std::wstring text = uivalue::ReadText(argv[1]);
        MediaKind kind;
        ClassifyMedia(&kind, text.c_str(), false);
        if (kind.source == SRC_URL) AddLinkItem(text);
        return uivalue::Empty();
    }
    case kDropPaths:
        // A look without the lock spares reading the paths for a playlist
        // of another type; the job is made only after the look under it.
        if (shared_->playlistHeader.type != PLT_ITEMS) return uivalue::Empty();
        return PostDroppedPaths(pm::MSG_PM_ADD_PICKED, PLT_ITEMS, ParseDroppedPaths(argv[1]), kEveryKind)
                   ? uivalue::Bool(true)
                   : uivalue::Empty();
    case kDropTreeRoots: {
        if (shared_->playlistHeader.type != PLT_TREE) return uivalue::Empty();
        DroppedPaths lists = ParseDroppedPaths(argv[1]);
        DroppedPaths::Drop(lists.zips);
        DroppedPaths::Drop(lists.files);
        return PostDroppedPaths(pm::MSG_PM_ADD_TREE_ROOTS, PLT_TREE, std::move(lists), 0) ? uivalue::Bool(true)
                                                                                         : uivalue::Empty();
    }
    case kDropLinkAsPlaylist:
    case kDropPathsAsPlaylists:
        // New playlists from a link or from folders and zipped folders: with
        // the adding of playlists.
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "unbuilt:TIS_Drop %d", static_cast<int>(mode));
        return uivalue::Empty();
    default:
        return uivalue::Empty();
    }
}

bool cPM::PostDroppedPaths(UINT kind, uint8_t type, DroppedPaths lists, uint8_t kindMask) {
    if (lists.empty()) return false;
    std::unique_ptr<Job> job;
    {
        storelock::SharedGuard hold(shared_);
        if (shared_->playlistHeader.type != type) return false;
        job = MakeJob(kind, lists.folders, lists.zips, lists.files, kindMask);
        lists.folders = lists.zips = lists.files = nullptr;  // the job's now
    }
    return PostJob(std::move(job));
}

DroppedPaths cPM::ParseDroppedPaths(const UIValue& data) {
    // By kind and in name order, as a pick is.
    picker::PickedPaths picked;
    int32_t count = 0, skipped = 0;
    const UIEngineApi* api = GetUIEngineApi();
    if (uivalue::TypeOf(data) == kUIArray && api->ValueElementCount(&data, &count) == kUIOk) {
        for (int32_t i = 0; i < count; ++i) {
            cUIValue element;
            uint32_t units = 0;
            if (api->ValueNthElement(&data, i, element.get()) != kUIOk ||
                uivalue::TypeOf(element.value(), &units) != kUIString || units != kUIStringPlain) {
                ++skipped;
                continue;
            }
            std::wstring text = uivalue::ReadText(element.value());
            if (text.size() >= kDropTextLimit) {
                ++skipped;
                continue;
            }
            const bool folder = picker::IsFolderPath(text.c_str());
            picked.Add(std::move(text), folder);
        }
    } else {
        ++skipped;
    }
    if (skipped) LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "drop!%d", static_cast<int>(skipped));
    DroppedPaths out;
    out.folders = picked.TakeFolders();
    out.zips = picked.TakeZips();
    out.files = picked.TakeFiles();
    return out;
}
