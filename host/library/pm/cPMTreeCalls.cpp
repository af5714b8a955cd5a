// Script calls on the folder tree of the current playlist: its rebuild with
// a kind mask, and the page's tree rows, folders, expansion and selection.
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "PmScriptCall.h"
#include "cPM.h"

using pm::Log;

bool cPM::TreeScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::TreeRebuild:
        TreeRebuild(c.args[0].integer);
        return true;
    default:
        return false;
    }
}

void cPM::TreeRebuild(int32_t kindMask) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, 290, "%d", kindMask);
    // A rebuild wipes the items of any other kind of playlist.
    if (shared_->playlistHeader.type != PLT_TREE) return;
    if (shared_->treeKindMask != kindMask) {
        Log(290);
        shared_->treeKindMask = kindMask;
        shared_->playlistDirty = 1;
    }
    std::unique_ptr<Job> job = MakeJob(pm::MSG_PM_REBUILD_TREE, nullptr, nullptr, nullptr,
                                       static_cast<uint8_t>(kindMask));
    PostJob(std::move(job));
}
