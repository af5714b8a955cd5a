// "TIS_Menu_Get": one level of a menu for the page. What the level shows is
// read first (the one-item menus under the read lock), then the lock is
// released and the records are built as the UI engine's values.
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "MenuModel.h"
#include "MenuValues.h"
#include "PmScriptCall.h"
#include "StoreLock.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"

using pm::Log;

namespace {

constexpr int kEvMenuGet = 233;

}  // namespace

bool cPM::MenuTargetCurrent() const {
    return menuTarget_.targetId != 0 && menuOrigin_.playlist == shared_->currentPlaylist &&
           menuOrigin_.view == viewGeneration_;
}

bool cPM::PlaylistMenuCurrent() const {
    return playlistMenu_.open && playlistMenu_.playlist == shared_->currentPlaylist &&
           playlistMenu_.view == viewGeneration_;
}

StoreItem* cPM::MenuTreeNode() {
    if (shared_->playlistHeader.type != PLT_TREE) return nullptr;
    const int32_t id = menuTarget_.targetId;
    return menuTarget_.isFolder ? nodeIndex_.Folder(*store_, id) : nodeIndex_.File(*store_, id);
}

bool cPM::MenuTargetRecord(menu::ItemRecordBits* bits) {
    *bits = {};
    if (!MenuTargetCurrent()) return false;
    StoreItem* record = library_.FindItem(menuTarget_.targetId);
    if (shared_->playlistHeader.type == PLT_TREE) {
        // A folder node is a node, whatever item shares its number; a file
        // node left out of play has no item in the list.
        StoreItem* node = MenuTreeNode();
        if (!node) return false;
        if (menuTarget_.isFolder) return true;
        if (!record) record = node;
    } else if (!record || menuTarget_.isFolder) {
        return false;
    }
    *bits = {record->item.flags, record->item.flags43};
    return true;
}

bool cPM::ReadMenuInputs(menu::MenuScope scope, int32_t number, menu::MenuInputs* in) {
    // A guard: the node index a tree's menu asks may run out of memory.
    storelock::SharedGuard hold(shared_);
    in->target = menuTarget_;
    in->playlistType = shared_->playlistHeader.type;
    in->settings = shared_->playlistSettings;
    in->editHold = shared_->editHold;
    in->offered = {shared_->playerReport.minHeight, shared_->playerReport.maxHeight};
    switch (scope) {
    case menu::MenuScope::kPlaylist:
        // The playlist menu opens at its first level, or at any level when
        // none is open; a level of one opened before a switch is not shown
        // with the new playlist's values.
        if (number == 0 || !playlistMenu_.open) playlistMenu_ = {true, shared_->currentPlaylist, viewGeneration_};
        return PlaylistMenuCurrent();
    case menu::MenuScope::kOneItem:
        return MenuTargetRecord(&in->item);
    case menu::MenuScope::kSeveralItems:
        return MenuTargetCurrent();
    case menu::MenuScope::kUnlisted:
        break;
    }
    return false;
}

UIValue cPM::OnMenuGet(const UIValue& argument) {
    int32_t number = 1;
    if (!pmcall::IntOf(argument, &number)) number = 1;
    LogEventFormat(ActiveEventLog, pm::kLogSource, kEvMenuGet, "%d", number);
    const menu::MenuTexts texts = menu::LookupMenuTexts();
    const menu::MenuScope scope = menu::ScopeOf(number, menuTarget_.multi != 0);
    if (scope == menu::MenuScope::kUnlisted) {
        Log(kEvMenuGet, "UNK");
        return uivalue::Empty();
    }

    menu::MenuInputs in;
    if (!ReadMenuInputs(scope, number, &in)) {
        Log(kEvMenuGet, "end");
        return uivalue::Empty();
    }

    MenuValues values;
    menu::BuildMenu(number, in, texts, menuText_, values);
    Log(kEvMenuGet, "end");
    return values.TakeArray();
}
