// The playlist manager behind the library page: it answers the page's script
// calls, fills the page's playlist list and keeps it in step with the engine
// through the MSG_UI_* notifications, polls the player status every 100 ms,
// runs the long store jobs on a thread of its own, turns WM_COPYDATA pairs
// into items and owns the thumbnail service.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DroppedPaths.h"
#include "PickRequest.h"
#include "MenuTarget.h"
#include "PlaylistManager.h"
#include "PmCallKinds.h"
#include "PmLog.h"
#include "ReadyHandshake.h"
#include "TreeNodeIndex.h"
#include "UIEngineApi.h"
#include "cBaseThread.h"
#include "cBaseWindow.h"
#include "cLibrary.h"
#include "MenuChoices.h"
#include "ListCursor.h"
#include "cTimerThread.h"

class FilePicker;
class cStore;
class cUIScript;
struct PickRequest;
class cUIThumbs;
class UIThumbPage;
struct PmScriptCall;
namespace importpairs { struct Pair; }
struct EngineSharedBlock;
struct PathList;

namespace pm {
// Messages of the manager's own thread; lParam carries the job record.
constexpr UINT MSG_PM_ADD_PICKED = 0x8065;
constexpr UINT MSG_PM_ADD_TREE_ROOTS = 0x8066;
constexpr UINT MSG_PM_REBUILD_TREE = 0x8067;

// Bound of the waits for the manager's two threads at Stop: both only ever
// post or run store jobs, whose scans and lock waits end at the stop word,
// so a thread still running after this is hung (in a file system call).
constexpr DWORD kThreadStopMs = 30000;

// Texts of the status poll, section "S" and "KQ" (the translation tables').
constexpr const wchar_t* kSectionShared = L"S";
constexpr const wchar_t* kSectionProgress = L"KQ";
constexpr const wchar_t* kKeyNothingPlaying = L"St_Nothing";
constexpr const wchar_t* kKeyEmptyList = L"St_Empty";
constexpr const wchar_t* kKeyLoading = L"St_Loading";
constexpr const wchar_t* kKeyLoadingNumber = L"St_LoadingN";
constexpr const wchar_t* kKeyItemsProgress = L"Pr_Items";
constexpr const wchar_t* kKeyFolderProgress = L"Pr_Folder";
constexpr const wchar_t* kKeyTreeProgress = L"Pr_Tree";
constexpr const wchar_t* kKeyImportProgress = L"Pr_Import";
// The menu's text for several marked items (section "S"), one integer
// conversion for their number; the built-in one when the tables have none.
constexpr const wchar_t* kKeySeveralItems = L"Sel_Items";
constexpr const wchar_t* kSeveralItemsDefault = L"%d items";
constexpr size_t kSeveralItemsChars = 255;

// WM_COPYDATA imports: pairs added under one hold of the write lock, and
// the blocks of each pool they leave to the rest of the system.
constexpr size_t kImportPairsPerHold = 1000;
constexpr int kImportReserveItemBlocks = 4;
constexpr int kImportReserveStringBlocks = 16;
// What a drop of paths that become new playlists leaves likewise: it makes
// no playlist past that.
constexpr int kNewPlaylistReserveItemBlocks = 4;
constexpr int kNewPlaylistReserveStringBlocks = 16;

// Events beyond those of the manager's life (source 10).
constexpr int kEvNote = 0;              // short texts: rows, selection, rejected input
constexpr int kEvJobStale = 153;        // a job met another playlist than it was posted for

enum class PickPurpose;

// The UI state byte of the event log: 3 while the page goes away.
bool PageGoingAway();
}  // namespace pm

class cPM : public cBaseThread, public cBaseWindow, public iPlaylistManager {
public:
    cPM(int instanceIndex, HWND uiWindow, cUIScript* script, cStore* store, EngineParams* params,
        InstanceBlock* instance);
    ~cPM() override;

    // iPlaylistManager
    bool OnScriptCall(UIElement element, const char* name, uint32_t argc, const UIValue* argv,
                      UIValue* result) override;
    void OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Start(const void* samples, uint32_t samplesSize, const void* blobA, uint32_t blobASize, const void* blobB,
               uint32_t blobBSize) override;
    bool Stop() override;
    void StopThumbnails() override;
    void Delete() override;

    uint32_t Run() override;

    void OnStatusTimer();
    void ReportStatus(int32_t playerStatus, int32_t playlistState);
    // Runs the file dialog for the current playlist (files, folders and
    // zipped folders for an item playlist, root folders for a folder tree)
    // and hands the pick to the own thread; a boolean: true when a job was
    // posted. False with no dialog for other types or while a pick is open.
    UIValue PickItems();

    // New playlists, each under its own write hold, the page's row after it;
    // the number, or 0 when nothing was made.
    int32_t NewFolderPlaylist(const wchar_t* folderPath, bool zip);
    int32_t NewYouTubePlaylist(const wchar_t* link);
    // The text that stands for the current item; empty when there is none.
    bool GetCurrentItemText(std::wstring* text);

    // The page's playlist list.
    struct PlaylistRow {
        int32_t number;
        int32_t type;
        std::wstring name;
    };
    // The current playlist's line of the page: its list entry (when it has
    // one), the shuffle flag and the tree's kind mask.
    struct CurrentLine {
        bool listed = false;
        PlaylistRow row{0, 0, {}};
        int32_t shuffle = 0;
        int32_t kindMask = 0;
    };
    // The fill sequence: the rows read under the read lock, then handed to
    // the page with no lock held.
    void FillSequence();
    // Page calls only: what they show was collected under a hold before.
    void AddPlaylistRow(const PlaylistRow& row);
    void SelectPlaylistRow(int position);
    void ShowCurrentPlaylist(const CurrentLine& line);
    void AnnouncePlaylistType(const CurrentLine& line);

    // The current playlist in the page. Each is called with no store hold
    // and takes its own: the view after a load (the current item marked),
    // a finished thumbnail.
    void RefreshView();
    void BindThumbnail(int32_t entryId);
    void ReportItemsAdded(int32_t base, int32_t added);
    // The folder tree's part of the view refresh and of the current-item
    // mark; called with no store hold.
    void RefreshTreeView();
    void ShowTreeCurrent(int32_t itemId);
    // The tree forgets the path it was opened to (the page picked an item).
    void ForgetExpandedPath();

    // What the next item menu is for, as the selection handlers of the list
    // and the tree leave it, and beside it what it was prepared from: the
    // ids of the items it covers (list order), and the playlist and view
    // (viewGeneration) it was made in, so that a choice made after a switch
    // or a reload can tell that the target is not the list's any more.
    struct MenuOrigin {
        std::vector<int32_t> ids;
        int32_t playlist = 0;
        int32_t view = -1;
    };
    menu::MenuTarget& menuTarget() { return menuTarget_; }
    const MenuOrigin& menuOrigin() const { return menuOrigin_; }
    // A new preparation: no target, no kinds, no items, made now.
    void BeginMenuTarget();

    // The marks of the current list ("TIS_PMC"): an operation with its two
    // values, under a read hold of its own.
    int32_t MarkOperation(int32_t operation, int32_t a, int32_t b);
    // After the current item, after that one, before it, before that one,
    // as the editing operation last kept them.
    const int32_t* neighbourIds() const { return neighbourIds_; }
    bool editing() const { return editing_ != 0; }
    // The steps the row pulls took along the item chain so far.
    uint64_t rowSteps() const { return rowCursor_.steps(); }

    // The folder tree: a node's state bytes written into the saved folder
    // states (under the write lock the caller holds), the path
    // "TIS_TreeExpand" last opened the tree to (its own copy; forgotten on
    // a load, a rebuild, a new playing item and a pick), and the index of
    // its nodes by id.
    void SaveNodeState(StoreItem* node);
    const std::wstring& expandedPath() const { return expandedPath_; }
    const TreeNodeIndex& treeNodeIndex() const { return nodeIndex_; }

    // The menus (cPMMenu*.cpp): one level of a menu for the page, the
    // choices made in it, the writing of one target's settings, the close.
    // Each takes the holds it needs and calls the page only after release.
    UIValue OnMenuGet(const UIValue& number);
    void OnMenuList(int32_t listId, int32_t index, int32_t value, const std::wstring& text);
    void OnMenuCheckbox(int32_t boxId, int32_t state);
    void OnMenuButton(int32_t value);
    void OnMenuRotFlip(int32_t value);
    void CommitMenuSettings();
    void OnMenuClose();
    // Page calls only: a row's value text, a row inactive (flag non-zero).
    void SetMenuRowText(int32_t rowId, const wchar_t* text);
    void SetMenuRowState(int32_t rowId, int32_t flag);

    // A job of the own thread: the lists it works on travel with it, with the
    // playlist it was made for.
    struct Job {
        UINT kind = 0;
        int32_t playlist = 0;
        uint8_t type = 0;
        uint8_t kindMask = 0;
        PathList* folders = nullptr;
        PathList* zips = nullptr;
        PathList* files = nullptr;
        // Set by the job's poster: a job that does not run frees changeLock.
        bool freesChangeLock = false;
        ~Job();
    };
    // Posts the job to the own thread; false (and the job freed) when it
    // could not be posted.
    bool PostJob(std::unique_ptr<Job> job);
    // The job for the current playlist, with these lists (taken over).
    std::unique_ptr<Job> MakeJob(UINT kind, PathList* folders, PathList* zips, PathList* files, uint8_t kindMask);

    // Editing the current playlist's items (cPMEditCalls.cpp) and drops
    // onto the page (cPMDrops.cpp). The dropped paths by kind, each list in
    // name order; texts of kDropTextLimit units or more and elements that are no
    // text are left out, and anything but an array gives no path.
    static constexpr size_t kDropTextLimit = 32767;
    DroppedPaths ParseDroppedPaths(const UIValue& data);

    cLibrary& library() { return library_; }
    cUIThumbs* thumbs() { return thumbs_; }
    int32_t listFilled() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&listFilled_), 0, 0); }
    int32_t replacementPlaylist() const { return replacementPlaylist_; }
    // The bound of each thread's stop (tests shorten it).
    void SetThreadStopBound(DWORD ms) { threadStopMs_ = ms; }

private:
    // Held by every call that comes in from the page: a Delete that arrives
    // while one is on the stack (the page reloaded or went from inside the
    // file dialog's modal loop) is carried out when the outermost returns.
    class Entry {
    public:
        explicit Entry(cPM* pm) : pm_(pm) { ++pm_->entries_; }
        ~Entry() {
            if (--pm_->entries_ == 0 && pm_->deletePending_) delete pm_;
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        cPM* pm_;
    };

    // The picker for one request, on the UI thread. False with nothing run
    // while another pick is open, and false when the manager was stopped
    // while the dialog was open: the store and the page may be gone then,
    // and the caller touches neither. Otherwise the dialog's last folder is
    // kept in the shared block.
    bool RunPicker(PickMode mode, pm::PickPurpose purpose, PickRequest* request);

    // Adding and renaming playlists (the script calls and their parts).
    void AddNewPlaylist(uint8_t type);
    UIValue AddNewPickedPlaylist(PickMode mode);
    UIValue AddNewLinkPlaylist(const UIValue* argv);
    UIValue RenamePlaylist(const UIValue* argv);
    std::wstring DefaultPlaylistName();
    // Under the write hold: the entry appended to the playlist list; 0, with
    // nothing kept, when its number, record or name could not be had.
    int32_t RegisterPlaylist(const std::wstring& name, uint8_t type);
    void UnregisterLastPlaylist();
    // Registers, writes the file through `writeFile` and, when both came
    // through, adds and selects the page's row once the hold is released.
    int32_t NewPlaylist(const std::wstring& name, uint8_t type, int registeredEvent,
                        const std::function<bool(int32_t number)>& writeFile);
    void LogCount(int code, const char* format);
    void ReleaseStoreState();
    // An exception caught at an entry (the own thread's job, a window
    // message, a script call): the write hold this thread took through the
    // library goes, and the failure is logged.
    void EndCaught(const std::exception& e);

    // Under the read lock: the rows of the playlist list and the position
    // of the current playlist among them.
    std::vector<PlaylistRow> CollectRows(int* currentPosition);
    void FillPlaylistList(const std::vector<PlaylistRow>& rows, int currentPosition, const CurrentLine& line);
    // Under a hold the caller has: the list entry of playlist `number`.
    bool PlaylistRowOf(int32_t number, PlaylistRow* out);
    // The current line: under a hold the caller has, or under a read hold
    // of its own (the collecting forms take no other lock and call no page).
    CurrentLine CollectCurrentLine();
    CurrentLine ReadCurrentLine();
    void SetMarks(int32_t markedId);
    // A record with `text` as its first text, or null (nothing kept) when the
    // store has no room.
    StoreItem* NewRecord(const std::wstring& text, int32_t* index);
    void ImportPairs(const COPYDATASTRUCT* data);
    bool ImportTargetStill(int32_t playlist);
    bool AddImportedItem(const importpairs::Pair& pair);

    // Jobs of the own thread.
    void RunJob(Job& job);
    bool JobStillCurrent(const Job& job);
    bool LockForJob(const Job& job);
    void AddPickedItems(Job& job);
    void AddTreeRoots(Job& job);
    void RebuildTree(Job& job, bool* endThread);
    bool RebuildAndRelease();
    int32_t AddPickedFolders(PathList* list, uint8_t kindMask);
    int32_t AddPickedZips(PathList* list);
    int32_t AddPickedEntries(PathList* list, uint8_t kindMask, bool zip);

    // The script calls by concern, each true for a row it answers: the
    // playlist list, the current playlist's items, the folder tree, the
    // menus, playback.
    bool ListScriptCall(PmScriptCall& call);
    bool ItemScriptCall(PmScriptCall& call);
    bool TreeScriptCall(PmScriptCall& call);
    bool MenuScriptCall(PmScriptCall& call);
    // Under a hold: whether the item menu's target and the playlist menu
    // are still those of the playlist and view shown now.
    bool MenuTargetCurrent() const;
    bool PlaylistMenuCurrent() const;
    // Under a hold: the record the one-item menu reads bytes 40 and 43 of
    // (a file node's item, or the node itself while the list lacks it; none
    // for a folder node), false when the target is gone; and the target's
    // node in a folder tree, or null.
    bool MenuTargetRecord(menu::ItemRecordBits* bits);
    // Under a read hold of its own: what a level of `scope` shows; false
    // when the menu's target is gone (or its playlist is not shown now).
    bool ReadMenuInputs(menu::MenuScope scope, int32_t number, menu::MenuInputs* in);
    StoreItem* MenuTreeNode();
    // A playlist-menu choice: `change` runs on a copy of the settings under
    // the write lock, which is written back only while the menu is the
    // current playlist's; true when it was.
    bool ChangePlaylistSettings(const std::function<void(PlaylistSettings&)>& change);
    // Acts on a choice's effect once no hold is left.
    void FollowChoice(const menu::ChoiceEffect& effect, const wchar_t* rowText);
    // The several-item passes: the pending values merged, or the menu's
    // fields reset, in every item prepared for the menu.
    void ApplyToPreparedItems(bool reset);
    bool PlaybackScriptCall(PmScriptCall& call);
    // "TIS_PME" and "TIS_Drop", which the items' concern hands on.
    bool EditScriptCall(PmScriptCall& call);
    UIValue EditItems(const UIValue* argv);
    UIValue DropOnPage(const UIValue* argv);
    int32_t CheckLink(const std::wstring& link);
    void AddLinkItem(const std::wstring& link);
    UIValue RemoveOneItem(const UIValue& value);
    int32_t RemoveMarkedItems();
    void MoveMarkedItems(int32_t direction);
    void SelectItem(int32_t id, bool afterRemoval);
    int32_t RestoreUnderHold(int32_t id);
    // New folder and zipped-folder playlists from dropped paths, while the
    // store has room for them.
    void NewDroppedPlaylists(DroppedPaths lists);
    bool RoomForPlaylist();
    // Hands the lists to the own thread as a job of `kind` while the current
    // playlist has `type`, checked under the lock; false when nothing went.
    bool PostDroppedPaths(UINT kind, uint8_t type, DroppedPaths lists, uint8_t kindMask);
    void SaveView(int32_t a, int32_t b);
    void ChangeShuffle(bool on);
    void TreeRebuild(int32_t kindMask);
    UIValue TreeNodeRow(bool folder, int32_t id);
    void FillTreeSubFolder(int32_t id);
    UIValue TreeRS(int32_t mode, int32_t id);
    UIValue RemoveTreeRoot(int32_t id);
    void TreeExpand();
    UIValue TreePrepareSelected(const UIValue& kind, int32_t id);
    // The tree the page shows is made anew: what the manager kept of it goes.
    void ForgetTree();
    int32_t ItemPosition(int32_t itemId);
    // The page's item rows and the selection of an item to play.
    struct Row {
        std::wstring text;
        int32_t flags = 0;
        int32_t id = 0;
    };
    // Under a hold: the item at a row position, through the kept place.
    StoreItem* RowAt(int position);
    bool CollectRow(int position, Row* row);
    UIValue GetPLItem(const UIValue& position);
    UIValue GetTI(const UIValue& position);
    void PlayItem(const UIValue& mode, const UIValue& value);
    // Under a read hold: the item a step (mode 1 previous, 2 next, 3 by
    // `value` rows) goes to; 0 for none.
    int32_t StepTarget(int32_t mode, int32_t value, int32_t countBefore);
    // Under a read hold: the item becomes current and the one marked; its
    // row position.
    int32_t SelectUnderHold(int32_t id);
    // The page's current-item mark at a position found before (-1: none).
    void ShowCurrentItemAt(int32_t itemId, int32_t position);
    UIValue PrepareSelected();
    ListCursor::Stamp RowStamp() const;
    void Seek(float position);
    UIValue DeletePlaylist(const UIValue* argv);
    UIValue OnListEmpty();
    UIValue MovePlaylist(const UIValue* argv);
    UIValue GetText(const UIValue* argv);
    void PostToEngine(UINT message, WPARAM wParam, LPARAM lParam);
    void StatusText(float a, float b, const wchar_t* text);
    void BusyText();
    void LoadingText();

    EngineSharedBlock* shared() const { return shared_; }

    int logSource_ = pm::kLogSource;
    int instanceIndex_ = 0;
    EngineParams* params_ = nullptr;
    InstanceBlock* instance_ = nullptr;
    EngineSharedBlock* shared_ = nullptr;
    ReadyHandshake ready_;
    cStore* store_ = nullptr;
    cUIThumbs* thumbs_ = nullptr;
    UIThumbPage* thumbPage_ = nullptr;
    HWND uiWindow_ = nullptr;
    cUIScript* script_ = nullptr;
    cLibrary library_;
    cTimerThread timer_;
    uint8_t editing_ = 0;
    volatile LONG listFilled_ = 0;
    int32_t replacementPlaylist_ = 0;
    int32_t preChangeState_ = -1;  // playlistState before "TIS_LPL_OnPreChange"; -1 none pending
    int32_t tick_ = 0;
    int32_t viewGeneration_ = 0;
    menu::MenuTarget menuTarget_;
    MenuOrigin menuOrigin_;
    // The playlist menu, from its first level on: the playlist and view it
    // shows, so a choice made in it after a switch changes nothing.
    struct PlaylistMenu {
        bool open = false;
        int32_t playlist = 0;
        int32_t view = -1;
    } playlistMenu_;
    menu::MenuText menuText_ = {};
    int32_t neighbourIds_[4] = {};
    ListCursor rowCursor_;  // the page pulls its rows in order: no walk from the head per row
    int32_t snapPlayerStatus_ = -1, snapPlaylistState_ = -1, snapType_ = -1, snapCount_ = -1;
    TreeNodeIndex nodeIndex_;
    std::wstring expandedPath_;
    bool threadStarted_ = false;
    bool stopped_ = false;
    FilePicker* picker_ = nullptr;   // while a file dialog is open
    int entries_ = 0;
    bool deletePending_ = false;
    bool storeReleased_ = false;
    bool threadsEnded_ = true;
    DWORD threadStopMs_ = pm::kThreadStopMs;
    // Raised by Stop: the jobs' scans, expansions and lock waits end at it.
    volatile uint8_t stopWord_ = 0;
};

// The factory the UI host uses to make the manager.
iPlaylistManager* CreatePlaylistManager(const PlaylistManagerArgs& args);
