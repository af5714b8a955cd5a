// The playlist manager's long store jobs, run on its own thread: picked
// files, folders and zipped folders for an item playlist, root folders and
// rebuilds of a folder tree. Each job carries its lists and the playlist it
// was made for, and does nothing when that playlist is no longer current.
#include <cstring>

#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "MediaKind.h"
#include "PathList.h"
#include "cPM.h"
#include "cStore.h"

using pm::Log;

namespace {
constexpr Result kCancelled = res::kCancelled;
}  // namespace

// Takes a snapshot of the playlist number and type, which JobStillCurrent compares once the job
// runs. The lists are kept as the pointers given, not copied. Any of them may be null; the
// handlers test for that.
std::unique_ptr<cPM::Job> cPM::MakeJob(UINT kind, PathList* folders, PathList* zips, PathList* files,
                                       uint8_t kindMask) {
    std::unique_ptr<Job> job(new Job);
    job->kind = kind;
    job->playlist = shared_->currentPlaylist;
    job->type = shared_->playlistHeader.type;
    job->kindMask = kindMask;
    job->folders = folders;
    job->zips = zips;
    job->files = files;
    return job;
}

// Allocates the item first, then its string. The record comes back in no list, so the caller must
// append it with the index given here. On failure the result is null and *index is negative.
StoreItem* cPM::NewRecord(const std::wstring& text, int32_t* index) {
    StoreItem* record = store_->AllocItem(index);
    if (*index < 0) return nullptr;
    const int32_t t = store_->AddString(text.c_str());
    if (t < 0) {
        // Without a string the item would stay allocated with no list leading to it.
        store_->FreeItem(*index);
        *index = -1;
        return nullptr;
    }
    record->text = t;
    // A negative text2 means no linked list; AddPickedEntries tests for it before clearing one.
    record->text2 = -1;
    return record;
}

bool cPM::PostJob(std::unique_ptr<Job> job) {
    if (!job || !threadId) return false;
    // The pointer travels as the message's LPARAM. If posting fails, for instance because the
    // thread has no message queue yet, the unique_ptr still owns the job and deletes it on return.
    // Only a successful post may give up ownership.
    if (!PostThreadMessageW(threadId, job->kind, 0, reinterpret_cast<LPARAM>(job.get()))) {
        Log(pm::kEvJobStale, "post!");
        return false;
    }
    job.release();  // the thread owns it now
    return true;
}

// Under the exclusive lock.
bool cPM::JobStillCurrent(const Job& job) {
    // The type is compared as well as the number, so a job made for an item playlist does not run
    // on a folder tree that has the same number.
    if (shared_->currentPlaylist == job.playlist && shared_->playlistHeader.type == job.type) return true;
    LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvJobStale, "%d/%d", job.playlist,
                   static_cast<int>(job.type));
    return false;
}

void cPM::RunJob(Job& job) {
    if (job.kind == pm::MSG_PM_ADD_PICKED)
        AddPickedItems(job);
    else if (job.kind == pm::MSG_PM_ADD_TREE_ROOTS)
        AddTreeRoots(job);
}

// The exclusive lock for a job; false (logged) once the manager stops.
bool cPM::LockForJob(const Job& job) {
    if (library_.LockExclusiveUnlessStopped()) return true;
    LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvJobStale, "stop %d/%d", job.playlist,
                   static_cast<int>(job.type));
    return false;
}

void cPM::AddPickedItems(Job& job) {
    Log(149);
    if (!LockForJob(job)) return;
    if (!JobStillCurrent(job) || job.type != PLT_ITEMS) {
        library_.UnlockExclusive();
        return;
    }
    // The UI gets the old count and the number added. With 10 items listed, a folder that brings 4
    // and two accepted files, it receives 10 and 6.
    const int32_t base = shared_->itemList.count;
    int32_t added = 0;
    // A zero mask skips the folders altogether, but not the zips or the single files.
    if (job.kindMask != 0 && job.folders) added = AddPickedFolders(job.folders, job.kindMask);
    if (job.zips) added += AddPickedZips(job.zips);
    for (PathNode* node = job.files ? job.files->first : nullptr; node; node = node->next) {
        ClassifyMedia(&node->kind, node->text.c_str(), true);
        const uint8_t media = node->kind.media;
        // Files of any other kind are passed over and use up neither a record nor an id.
        if (media != MEDIA_VIDEO && media != MEDIA_IMAGE && media != MEDIA_AUDIO && media != MEDIA_GIF &&
            media != MEDIA_ANIMATION)
            continue;
        int32_t index = -1;
        StoreItem* it = NewRecord(node->text, &index);
        // When the store gives no record the loop ends. Items already appended stay and are still
        // reported to the UI.
        if (!it) break;
        it->id = ++shared_->lastItemId;
        it->item.parentEntry = static_cast<int32_t>(node->value);
        std::memcpy(it->item.mediaKind, &node->kind, sizeof it->item.mediaKind);
        std::memcpy(it->item.settings, node->settings, sizeof it->item.settings);
        it->item.flags = node->flags;
        library_.MakeItemTitle(it);
        store_->ListAppend(&shared_->itemList, it, index);
        shared_->playlistDirty = 1;
        ++added;
    }
    library_.UnlockExclusive();
    Log(150);
    // Posted after the lock is released, also when nothing was added.
    PostMessageW(uiWindow_, MSG_UI_ITEMS_ADDED, static_cast<WPARAM>(base), static_cast<LPARAM>(added));
}

int32_t cPM::AddPickedEntries(PathList* list, uint8_t kindMask, bool zip) {
    const int32_t count0 = shared_->itemList.count;
    for (PathNode* node = list->first; node; node = node->next) {
        // An entry found for this path and mask is used again with its id. Only the list linked
        // from its text2 is emptied before it is expanded.
        StoreItem* entry = library_.FindEntry(node->text.c_str(), kindMask);
        bool isNew = false;
        if (entry) {
            if (StoreLink* removed = store_->GetLink(entry->text2); removed && entry->text2 >= 0)
                library_.ClearList(removed);
        } else {
            int32_t index = -1;
            entry = NewRecord(node->text, &index);
            if (!entry) break;
            entry->id = ++shared_->lastEntryId;
            entry->entry.pathLength = static_cast<uint16_t>(node->text.size());
            entry->entry.kindMask = kindMask;
            entry->entry.flags = zip ? 1 : 0;
            // The entry is in the list before ExpandEntry runs on it.
            store_->ListAppend(&shared_->entryList, entry, index);
            isNew = true;
        }
        const Result r = library_.ExpandEntry(entry, isNew);
        if (r < 0) {
            Log(103);
            return 0;
        }
    }
    shared_->playlistState = 2;
    // Counts items, not entries: one picked folder that expands to 12 items gives 12.
    return shared_->itemList.count - count0;
}

int32_t cPM::AddPickedFolders(PathList* list, uint8_t kindMask) {
    shared_->playlistState = 1;
    return AddPickedEntries(list, kindMask, false);
}

// The mask is fixed here, so zips are expanded even when the job's own mask is 0.
int32_t cPM::AddPickedZips(PathList* list) { return AddPickedEntries(list, 7, true); }

void cPM::AddTreeRoots(Job& job) {
    Log(151);
    // Set before waiting for the lock, so every way out that does not reach the engine must clear
    // it again. RebuildAndRelease does so for a cancelled rebuild.
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 1);
    if (!LockForJob(job)) {
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 0);
        return;
    }
    // Root folders belong to folder trees only.
    if (!JobStillCurrent(job) || job.type != PLT_TREE) {
        library_.UnlockExclusive();
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 0);
        return;
    }
    // Read now because the list is deleted before n is tested at the end.
    const int n = job.folders ? job.folders->count : 0;
    for (PathNode* node = job.folders ? job.folders->first : nullptr; node; node = node->next) {
        int32_t index = -1;
        StoreItem* root = NewRecord(node->text, &index);
        if (!root) break;
        // Roots take no number from the id counters and have no parent entry.
        root->id = 0;
        root->item.parentEntry = -1;
        root->item.flags43 = 1;
        store_->ListAppend(&shared_->rootFolderList, root, index);
    }
    DeletePathList(job.folders);
    job.folders = nullptr;
    // Saved with the new roots already in the list, ahead of a rebuild that may be cancelled.
    library_.SavePlaylist();
    if (!RebuildAndRelease()) return;
    Log(152);
    PostMessageW(uiWindow_, MSG_UI_TREE_CHANGED, 0, 0);
    if (n >= 1) shared_->playlistDirty = 1;
}

// endThread is only ever set to true here, so the caller must start it as false. A stale job
// leaves it alone; a stop or a cancelled rebuild sets it.
void cPM::RebuildTree(Job& job, bool* endThread) {
    // Stopped before it began: as a cancelled rebuild, nobody else frees
    // changeLock, and the thread ends.
    if (!LockForJob(job)) {
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 0);
        *endThread = true;
        return;
    }
    if (!JobStillCurrent(job) || job.type != PLT_TREE) {
        library_.UnlockExclusive();
        // No rebuild, so no word to the engine, which would free it.
        if (job.freesChangeLock) InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 0);
        return;
    }
    if (!RebuildAndRelease()) *endThread = true;
}

// Under the exclusive lock, which it releases. False when the rebuild was
// cancelled: the engine hears of no change then, so nobody else would clear
// changeLock.
bool cPM::RebuildAndRelease() {
    shared_->playlistState = 1;
    const Result r = library_.RebuildFolderTree();
    // Released before the result is looked at, so both outcomes leave the lock free and callers
    // must not unlock again.
    library_.UnlockExclusive();
    if (r == kCancelled) {
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 0);
        return false;
    }
    // Any result but kCancelled is announced, other failures included, and changeLock stays set
    // for the engine to clear.
    PostToEngine(MSG_ENG_LIST_CHANGED, 0, 0);
    return true;
}
