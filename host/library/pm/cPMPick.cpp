// Picking with the file dialog for the current playlist: files, folders and
// zipped folders for an item playlist, root folders for a folder tree. The
// dialog runs modally on the UI thread; its pick goes to the own thread as a
// job made for the playlist that was current when the dialog opened.
#include <cwchar>

#include "BoundedCopy.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FilePicker.h"
#include "PathList.h"
#include "PickTexts.h"
#include "PmLog.h"
#include "UIValues.h"
#include "cPM.h"
#include "cUIScript.h"

using pm::Log;

namespace {

PathList* Take(PathList** list) {
    PathList* taken = *list;
    *list = nullptr;
    return taken;
}

}  // namespace

bool cPM::RunPicker(PickMode mode, pm::PickPurpose purpose, PickRequest* request) {
    // The dialog's modal loop dispatches the page's calls: a second pick
    // meanwhile would run a dialog over the first.
    if (picker_) {
        Log(pm::kEvNote, "pick busy");
        return false;
    }
    if (stopped_ || !shared_) return false;
    pm::FillPickTexts(request, purpose);
    request->owner = script_ ? script_->pageWindow() : nullptr;
    // The field may hold no terminator: it is read within its own size.
    request->folder.Assign(
        std::wstring(shared_->lastFolder, BoundedLength(shared_->lastFolder, shared::kLastFolderChars - 1)).c_str());
    FilePicker picker;
    picker_ = &picker;
    bool ran = true;
    try {
        picker.Run(mode, request);
    } catch (...) {
        ran = false;  // out of memory while the dialog was set up
    }
    picker_ = nullptr;
    if (!ran) {
        Log(pm::kEvNote, "pick!");
        return false;
    }
    if (stopped_) return false;
    CopyTerminated(shared_->lastFolder, request->folder.text(), request->folder.length());
    return true;
}

UIValue cPM::PickItems() {
    Entry entry(this);
    if (!shared_) return uivalue::Bool(false);
    // What the pick is for is fixed when the dialog opens: the page may
    // switch playlists while it is open.
    const int32_t playlist = shared_->currentPlaylist;
    const uint8_t type = shared_->playlistHeader.type;
    PickMode mode;
    pm::PickPurpose purpose;
    if (type == PLT_TREE) {
        mode = PICK_FOLDERS;
        purpose = pm::PickPurpose::kTreeRoots;
    } else if (type == PLT_ITEMS) {
        mode = PICK_FILES;
        purpose = pm::PickPurpose::kItems;
    } else {
        return uivalue::Bool(false);
    }
    PickRequest request;
    if (!RunPicker(mode, purpose, &request)) return uivalue::Bool(false);
    std::unique_ptr<Job> job;
    if (mode == PICK_FOLDERS && request.folders)
        job = MakeJob(pm::MSG_PM_ADD_TREE_ROOTS, Take(&request.folders), nullptr, nullptr, 0);
    else if (mode == PICK_FILES && request.anyList())
        job = MakeJob(pm::MSG_PM_ADD_PICKED, Take(&request.folders), Take(&request.zips), Take(&request.files),
                      request.kindMask);
    bool posted = false;
    if (job) {
        job->playlist = playlist;
        job->type = type;
        posted = PostJob(std::move(job));
    }
    // The caller's quit, eaten by the dialog's loop while the page went.
    if (pm::PageGoingAway()) PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0);
    return uivalue::Bool(posted);
}
