// Links and paths dropped onto the page ("TIS_Drop"): a link becomes an item
// of the current item playlist or a new online playlist; paths become items
// or root folders through a job of the own thread, or new folder and zipped
// folder playlists. Every page function runs with no store hold: the new
// playlists take their own holds and add their rows after them.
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

namespace {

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

MediaKind KindOf(const std::wstring& text) {
    MediaKind kind = {};
    ClassifyMedia(&kind, text.c_str(), false);
    return kind;
}

}  // namespace

UIValue cPM::DropOnPage(const UIValue* argv) {
    Log(kEvDrop);
    const int32_t mode = IntOr(argv[0], 1);
    switch (mode) {
    case kDropLink: {
        const std::wstring text = uivalue::ReadText(argv[1]);
        if (KindOf(text).source == SRC_URL) AddLinkItem(text);
        return uivalue::Empty();
    }
    case kDropLinkAsPlaylist: {
        const std::wstring text = uivalue::ReadText(argv[1]);
        const MediaKind kind = KindOf(text);
        if (kind.source == SRC_URL && (kind.media == MEDIA_WEB_LIST || kind.media == MEDIA_WEB_VIDEO_IN_LIST))
            NewYouTubePlaylist(text.c_str());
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
    case kDropPathsAsPlaylists:
        NewDroppedPlaylists(ParseDroppedPaths(argv[1]));
        return uivalue::Empty();
    default:
        return uivalue::Empty();
    }
}

// Folders first, then zipped folders, each in name order; every one under a
// hold of its own, its row in the page after it. Files make nothing.
void cPM::NewDroppedPlaylists(DroppedPaths lists) {
    DroppedPaths::Drop(lists.files);
    int made = 0, tried = 0;
    for (const PathList* list : {lists.folders, lists.zips}) {
        for (const PathNode* n = list ? list->first : nullptr; n; n = n->next) {
            if (!RoomForPlaylist()) {
                LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "drop4:full %d/%d", made,
                               static_cast<int>((lists.folders ? lists.folders->count : 0) +
                                                (lists.zips ? lists.zips->count : 0)));
                return;
            }
            ++tried;
            if (NewFolderPlaylist(n->text.c_str(), list == lists.zips) > 0) ++made;
            // The page may have gone from inside a page call: the store too.
            if (stopped_) return;
        }
    }
    if (made < tried) LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "drop4 %d/%d", made, tried);
}

bool cPM::RoomForPlaylist() {
    storelock::SharedGuard hold(shared_);
    return store_->HasRoom(cStoreCore::kItemPool, pm::kNewPlaylistReserveItemBlocks) &&
           store_->HasRoom(cStoreCore::kStringPool, pm::kNewPlaylistReserveStringBlocks);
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
