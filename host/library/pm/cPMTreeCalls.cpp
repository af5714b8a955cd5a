// Script calls on the folder tree of the current playlist: its rebuild with
// a kind mask, and the page's tree: one level of a folder, a node's name and
// flags, leaving a node out or in, removing a root, opening the tree down to
// the playing item and preparing a node's menu. Nodes are found by id
// through the manager's index of the node lists; what the page is given is
// collected under a hold and handed over with none.
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "MediaKind.h"
#include "PageNames.h"
#include "PathHeads.h"
#include "PmScriptCall.h"
#include "SavedStates.h"
#include "StoreLock.h"
#include "TreeRecords.h"
#include "UIEngineBinding.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIScript.h"

using pm::Log;
using pmcall::IntOf;
using pmcall::IntOr;

namespace pagetree {
bool AppendNode(UIElement parent, const char* tag, int32_t id, bool root, uint32_t set, uint32_t clear);
}

namespace {

enum TreeEvent {
    kEvFileRow = 221,
    kEvFolderRow = 222,
    kEvFill = 223,
    kEvToggle = 224,
    kEvToggled = 225,
    kEvRemoveRoot = 226,
    kEvPrepare = 227,
    kEvStateUpdated = 228,
    kEvStateAdded = 229,
    kEvStateRemoved = 230,
    kEvStateUnchanged = 231,
    kEvExpand = 291,
    kEvExpanded = 292,
};

// Flags of a node row.
constexpr int32_t kOnExpandedPath = 8;
constexpr int32_t kPlaying = 32;
constexpr int32_t kLeftOut = 128;
// A folder's path as the menu gets it: at most this many units with the
// terminator.
constexpr size_t kPreparedPathUnits = 32767;

bool LeftOut(StoreItem* node) { return (tree::NodeState(node)[2] & tree::kLeftOutBit) != 0; }

// The media class a file row shows: 1 video, 2 still image, GIF or
// animation, 3 audio, 0 anything else.
int32_t MediaClass(uint8_t media) {
    switch (media) {
    case MEDIA_VIDEO: return 1;
    case MEDIA_IMAGE:
    case MEDIA_GIF:
    case MEDIA_ANIMATION: return 2;
    case MEDIA_AUDIO: return 3;
    default: return 0;
    }
}

// The last element of a path, as the row's name.
std::wstring NameOf(const wchar_t* path) { return path ? std::wstring(PathFindFileNameW(path)) : std::wstring(); }

}  // namespace

bool cPM::TreeScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::TreeRebuild:
        TreeRebuild(c.args[0].integer);
        return true;
    case Call::OnGetTreeFolder:
        c.answer = TreeNodeRow(true, IntOr(c.argv[0], 1));
        return true;
    case Call::OnGetTreeItem:
        c.answer = TreeNodeRow(false, IntOr(c.argv[0], 1));
        return true;
    case Call::OnFillTreeSubFolder:
        FillTreeSubFolder(IntOr(c.argv[0], 1));
        return true;
    case Call::TreeRS:
        c.answer = TreeRS(IntOr(c.argv[0], 1), IntOr(c.argv[1], 1));
        return true;
    case Call::TreeExpand:
        TreeExpand();
        return true;
    case Call::TreePrepareSelected:
        c.answer = TreePrepareSelected(c.argv[0], IntOr(c.argv[1], 1));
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
    ForgetTree();
    std::unique_ptr<Job> job = MakeJob(pm::MSG_PM_REBUILD_TREE, nullptr, nullptr, nullptr,
                                       static_cast<uint8_t>(kindMask));
    PostJob(std::move(job));
}

// A folder's row: left out, on the opened path (a folder above it). A
// file's: its media class, left out, the playing item, the opened path's
// end (by text: the item's path is a copy of the node's, never the same
// string).
UIValue cPM::TreeNodeRow(bool folder, int32_t id) {
    Log(folder ? kEvFolderRow : kEvFileRow);
    bool found = false;
    std::wstring name;
    int32_t flags = 0;
    {
        storelock::SharedGuard hold(shared_);
        if (StoreItem* node = folder ? nodeIndex_.Folder(*store_, id) : nodeIndex_.File(*store_, id)) {
            found = true;
            const wchar_t* path = store_->GetString(node->text);
            name = NameOf(path);
            if (LeftOut(node)) flags |= kLeftOut;
            if (!folder) flags |= MediaClass(node->item.mediaKind[1]);
            if (!folder && id == shared_->currentItemId) flags |= kPlaying;
            if (path && !expandedPath_.empty() &&
                (folder ? pathheads::IsAbove(path, expandedPath_) : expandedPath_ == path))
                flags |= kOnExpandedPath;
        }
    }
    // [name, flags] for the page.
    return found ? uivalue::Array({uivalue::Text(name.c_str()), uivalue::Int(flags)}) : uivalue::Empty();
}

void cPM::FillTreeSubFolder(int32_t id) {
    Log(kEvFill);
    std::vector<int32_t> folders, files;
    {
        storelock::SharedGuard hold(shared_);
        StoreItem* node = nodeIndex_.Folder(*store_, id);
        if (StoreLink* children =
                node && tree::ChildrenOf(node) >= 0 ? store_->GetLink(tree::ChildrenOf(node)) : nullptr) {
            int32_t index = children->first;
            for (int32_t n = children->count; index >= 0 && n > 0; --n) {
                const StoreItem* child = store_->GetItem(index);
                if (!child) break;
                (tree::IsFolderRecord(child) ? folders : files).push_back(child->id);
                index = child->next;
            }
        }
    }
    if ((folders.empty() && files.empty()) || !script_) return;
    // The folder's own "sub", found once for the whole level: sub-folders
    // first, then files, each in the order the scan sorted them.
    char selector[64];
    snprintf(selector, sizeof selector, page::kTreeChildrenFormat, id);
    UIElement target = script_->Find(selector);
    if (!target) {
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "fill!%d", id);
        return;
    }
    for (int32_t child : folders) pagetree::AppendNode(target, page::kTreeFolderTag, child, false, 0, 0);
    for (int32_t child : files) pagetree::AppendNode(target, page::kTreeFileTag, child, false, 0, 0);
    GetUIEngineApi()->ElementRelease(target);
}

void cPM::SaveNodeState(StoreItem* node) {
    switch (savedstates::Save(*store_, node)) {
    case savedstates::Change::kUpdated:
        Log(kEvStateUpdated);
        break;
    case savedstates::Change::kAdded:
        Log(kEvStateAdded);
        shared_->playlistDirty = 1;
        break;
    case savedstates::Change::kRemoved:
        Log(kEvStateRemoved);
        shared_->playlistDirty = 1;
        break;
    case savedstates::Change::kNone:
        Log(kEvStateUnchanged);
        break;
    case savedstates::Change::kNoRoom:
        Log(kEvStateAdded, "store full");
        break;
    }
}

UIValue cPM::TreeRS(int32_t mode, int32_t id) {
    Log(kEvToggle);
    library_.LockExclusive();
    // Only a folder tree has nodes to toggle: elsewhere the item list would
    // be rebuilt from no file nodes, that is, wiped (the page may still ask
    // between a switch of playlists and the engine's word that it loaded).
    if (shared_->playlistHeader.type != PLT_TREE) {
        const int type = shared_->playlistHeader.type;
        library_.UnlockExclusive();
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "trs!%d", type);
        return mode == 2 ? uivalue::Empty() : uivalue::Bool(false);
    }
    shared_->playlistDirty = 1;
    if (mode == 2) return RemoveTreeRoot(id);
    bool nowLeftOut = false;
    if (mode == 0 || mode == 1) {
        StoreItem* node = mode == 0 ? nodeIndex_.Folder(*store_, id) : nodeIndex_.File(*store_, id);
        if (node) {
            tree::NodeState(node)[2] ^= tree::kLeftOutBit;
            nowLeftOut = LeftOut(node);
            SaveNodeState(node);
        }
    }
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->shuffleValid), 0);
    library_.BuildTreeItemList();
    library_.UnlockExclusive();
    Log(kEvToggled);
    return uivalue::Bool(nowLeftOut);
}

// Under the write lock, which it releases.
UIValue cPM::RemoveTreeRoot(int32_t id) {
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 1);
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->shuffleValid), 0);
    Log(kEvRemoveRoot);
    int32_t index = -1;
    if (StoreItem* root = store_->ListFind(&shared_->rootFolderList, id, &index); root && index >= 0) {
        store_->FreeString(root->text);
        store_->ListRemove(&shared_->rootFolderList, id);
        store_->FreeItem(index);
    }
    shared_->playlistDirty = 1;
    library_.SavePlaylist();
    std::unique_ptr<Job> job = MakeJob(pm::MSG_PM_REBUILD_TREE, nullptr, nullptr, nullptr,
                                       static_cast<uint8_t>(shared_->treeKindMask));
    job->freesChangeLock = true;
    library_.UnlockExclusive();
    ForgetTree();
    // The rebuild's end tells the engine, which frees changeLock; a rebuild
    // that never runs must free it here.
    if (!PostJob(std::move(job))) InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 0);
    return uivalue::Empty();
}

void cPM::TreeExpand() {
    Log(kEvExpand);
    std::vector<int32_t> folders;
    std::wstring path;
    bool found = false;
    {
        storelock::SharedGuard hold(shared_);
        if (StoreItem* item = library_.FindItem(shared_->currentItemId)) {
            const wchar_t* p = store_->GetString(item->text);
            found = p != nullptr;
            if (found) path = p;
            // Folder nodes come parents first: the page can open each in turn.
            const StoreList& nodes = shared_->treeNodeList;
            int32_t index = nodes.first;
            for (int32_t n = nodes.count; found && index >= 0 && n > 0; --n) {
                const StoreItem* node = store_->GetItem(index);
                if (!node) break;
                const wchar_t* q = store_->GetString(node->text);
                if (q && pathheads::IsAbove(q, path)) folders.push_back(node->id);
                index = node->next;
            }
        }
    }
    if (found && script_) {
        for (int32_t id : folders) {
            UIValue r = script_->Call1(page::kExpandFolder, uivalue::Int(id));
            uivalue::Clear(r);
        }
    }
    if (found) expandedPath_ = path;
    Log(kEvExpanded);
}

UIValue cPM::TreePrepareSelected(const UIValue& kind, int32_t id) {
    Log(kEvPrepare);
    // No target until one is found: a menu must not open for the node of an
    // earlier preparation.
    BeginMenuTarget();
    menu::MenuTarget& t = menuTarget_;
    int32_t k = 1;
    const bool folder = IntOf(kind, &k) && k == 0;
    if (folder) {
        t.isFolder = 1;
        for (int32_t& v : t.pendingValues) v = menu::kNotChosen;
    }
    bool found = false;
    std::wstring text;
    {
        storelock::SharedGuard hold(shared_);
        if (StoreItem* node = folder ? nodeIndex_.Folder(*store_, id) : nodeIndex_.File(*store_, id)) {
            found = true;
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), 1);
            t.targetId = id;
            memcpy(t.stateBytes, tree::NodeState(node), sizeof t.stateBytes);
            if (!folder) menuOrigin_.ids.push_back(id);  // a file node's id is its item's
            const wchar_t* path = store_->GetString(node->text);
            text = path ? path : L"";
            if (folder) {
                // The terminator and the added separator within the bound.
                if (text.size() > kPreparedPathUnits - 1) text.resize(kPreparedPathUnits - 1);
                if ((text.empty() || text.back() != L'\\') && text.size() < kPreparedPathUnits - 1) text += L'\\';
            } else {
                switch (node->item.mediaKind[1]) {
                case MEDIA_VIDEO: t.hasVideo = 1; break;
                case MEDIA_IMAGE: t.hasImage = 1; break;
                case MEDIA_AUDIO: t.hasAudio = 1; break;
                case MEDIA_GIF:
                case MEDIA_ANIMATION: t.hasAnimation = 1; break;
                default: break;
                }
            }
        }
    }
    return found ? uivalue::Text(text.c_str()) : uivalue::Empty();
}
