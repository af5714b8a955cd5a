// The choices made in an open menu and what they write: playlist-menu
// choices change PlaylistSettings under the write lock at once, one-item
// choices change the target's working copy and commit it, several-item
// choices wait for the close, which merges them into the items prepared for
// the menu in one pass. Each writes only while its menu still belongs to
// the playlist and view shown now, and calls the page after release.
#include <cstring>

#include "EngineMessages.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "MenuItemsPass.h"
#include "MenuModel.h"
#include "StoreLock.h"
#include "cPM.h"
#include "cStore.h"

using pm::Log;

namespace {

constexpr int kEvMenuList = 234;
constexpr int kEvMenuCheckbox = 235;
constexpr int kEvMenuButton = 236;

}  // namespace

bool cPM::ChangePlaylistSettings(const std::function<void(PlaylistSettings&)>& change) {
    library_.LockExclusive();
    const bool current = PlaylistMenuCurrent();
    if (current) change(shared_->playlistSettings);
    const int32_t playlist = shared_->currentPlaylist;
    library_.UnlockExclusive();
    if (!current) LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "menu!pl:%d", playlist);
    return current;
}

void cPM::FollowChoice(const menu::ChoiceEffect& e, const wchar_t* rowText) {
    if (e.rowTextId) SetMenuRowText(e.rowTextId, rowText);
    if (e.setRowStates)
        for (int32_t row : menu::kTimedRows) SetMenuRowState(row, e.rowStateFlag);
    if (e.commit) CommitMenuSettings();
    if (e.postItemSettings) PostToEngine(MSG_ENG_ITEM_SETTINGS, 0, 0);
}

void cPM::OnMenuList(int32_t listId, int32_t index, int32_t value, const std::wstring& text) {
    // The page's text is cut in the record so that the event is kept.
    LogEventFormatW(ActiveEventLog, pm::kLogSource, kEvMenuList, L"%d=ix:%d|val:%d|sz:%.100ls", listId, index, value,
                    text.c_str());
    menu::ChoiceEffect e;
    if (menu::ChoiceRangeOf(listId) == menu::ChoiceRange::kPlaylist) {
        if (!ChangePlaylistSettings(
                [&](PlaylistSettings& ps) { e = menu::ApplyListChoice(listId, value, ps, menuTarget_); }))
            e = {};
    } else {
        PlaylistSettings unused = {};
        e = menu::ApplyListChoice(listId, value, unused, menuTarget_);
    }
    FollowChoice(e, text.c_str());
    shared_->playlistDirty = 1;
    Log(kEvMenuList, "end");
}

void cPM::OnMenuCheckbox(int32_t boxId, int32_t state) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, kEvMenuCheckbox, "%d=%d", boxId, state);
    menu::ChoiceEffect e;
    switch (menu::ChoiceRangeOf(boxId)) {
    case menu::ChoiceRange::kPlaylist:
        if (!ChangePlaylistSettings(
                [&](PlaylistSettings& ps) { e = menu::ApplyCheckbox(boxId, state, ps, menuTarget_, {}); }))
            e = {};
        break;
    case menu::ChoiceRange::kOneItem: {
        // The item's short-clip bit and the playlist's switch decide what
        // box 47 writes; they are read under the read lock, released before
        // the commit takes the write lock.
        menu::ItemRecordBits item;
        bool found = false;
        PlaylistSettings ps;
        {
            storelock::SharedGuard hold(shared_);
            found = MenuTargetRecord(&item);
            ps = shared_->playlistSettings;
        }
        if (!found) {
            Log(kEvMenuCheckbox, "end");
            return;
        }
        e = menu::ApplyCheckbox(boxId, state, ps, menuTarget_, item);
        break;
    }
    default:
        break;
    }
    FollowChoice(e, nullptr);
    shared_->playlistDirty = 1;
    Log(kEvMenuCheckbox, "end");
}

void cPM::OnMenuButton(int32_t value) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, kEvMenuButton, "%d", value);
    if (menuTarget_.multi) {
        ApplyToPreparedItems(true);
    } else {
        menu::ResetMenuFields(menuTarget_.stateBytes, menuTarget_.hasAnimation != 0);
        CommitMenuSettings();
    }
    shared_->playlistDirty = 1;
    Log(kEvMenuButton, "end");
}

void cPM::OnMenuRotFlip(int32_t value) {
    FollowChoice(menu::ApplyTurnFlip(value, menuTarget_), nullptr);
    shared_->playlistDirty = 1;
}

void cPM::CommitMenuSettings() {
    // Several items are written at the close, field by field.
    if (menuTarget_.multi) return;
    menu::SettingsBytes& s = menuTarget_.stateBytes;
    bool post = false;
    library_.LockExclusive();
    if (MenuTargetCurrent()) {
        StoreItem* item = menuTarget_.isFolder ? nullptr : library_.FindItem(menuTarget_.targetId);
        if (shared_->playlistHeader.type == PLT_TREE) {
            if (StoreItem* node = MenuTreeNode()) {
                // The left-out mark is the tree's own (it may have changed
                // since the menu opened): the menu's copy follows the node.
                s[2] = menu::Merge(s[2], menu::bits::kLeftOut, node->item.settings[2]);
                memcpy(node->item.settings, s, sizeof s);
                if (item) memcpy(item->item.settings, s, sizeof s);
                SaveNodeState(node);
                post = !menu::ItemLeftOut(s);
            }
        } else if (item) {
            memcpy(item->item.settings, s, sizeof s);
            post = true;
        }
    }
    library_.UnlockExclusive();
    if (post) PostToEngine(MSG_ENG_ITEM_SETTINGS, 0, 0);
}

void cPM::ApplyToPreparedItems(bool reset) {
    // The items marked when the menu was prepared, whatever is marked now
    // (the engine marks the item it moves to meanwhile).
    if (menuOrigin_.ids.empty()) return;
    bool post = false;
    library_.LockExclusive();
    if (MenuTargetCurrent()) {
        // Marked for saving in the hold of the write (the saver holds the
        // lock too), so also a write cut short by a lack of memory is
        // saved: the choices marked it before, and a save in between took
        // none of what the close writes.
        shared_->playlistDirty = 1;
        post = menupass::ChangePreparedItems(*store_, shared_->itemList, menuOrigin_.ids,
                                             reset ? menupass::Change::kReset : menupass::Change::kPendingValues,
                                             menuTarget_.pendingValues, shared_->currentItemId);
    }
    library_.UnlockExclusive();
    if (post) PostToEngine(MSG_ENG_ITEM_SETTINGS, 0, 0);
}

void cPM::OnMenuClose() {
    // The page has taken its menu down: the playing item's hold and the open
    // playlist menu end here, also when the write runs out of memory.
    struct EndMenu {
        cPM* pm;
        ~EndMenu() {
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&pm->shared_->changeLock), 0);
            pm->playlistMenu_.open = false;
        }
    } end{this};
    if (menu::HasPendingValues(menuTarget_)) ApplyToPreparedItems(false);
}
