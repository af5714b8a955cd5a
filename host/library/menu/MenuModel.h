// The per-item menus of the library page, without windows, locks or the UI
// engine: which records each menu level holds, the option lists and value
// texts, and what each choice, the reset and the close change in the
// settings bytes. cPM keeps a MenuTarget and a MenuText and does the rest in
// a thin layer around these calls:
//
// "TIS_Menu_Get" (number; not an integer: 1). Log 233 "%d". texts =
//   LookupMenuTexts(). ScopeOf(number, target.multi) kUnlisted: log "UNK",
//   answer undefined. Fill MenuInputs: the playlist type, PlaylistSettings,
//   editHold and playerReport's minHeight/maxHeight from the shared block,
//   the target. For kOneItem and no folder node, under the read lock find
//   targetId in itemList and copy its bytes 40 and 43 into `item`; for a
//   folder node check the node exists instead; when it is gone release,
//   log "end", answer undefined. Release the lock, THEN BuildMenu into a
//   MenuValues, log "end", answer MenuValues::TakeArray().
//
// "TIS_Menu_OnList" (id, index, value, text). Log 234 "%d=ix:%d|val:%d|sz:%s".
//   e = ApplyListChoice(id, value, settings, target): playlist settings are
//   changed under the write lock, for the playlist the menu was opened for
//   only. After release: e.rowTextId -> row-text function (id, page's text);
//   e.setRowStates -> row-state function {9, flag} and {10, flag};
//   e.commit -> CommitMenuSettings; e.postItemSettings -> MSG_ENG_ITEM_SETTINGS.
//   playlistDirty = 1, log "end".
//
// "TIS_Menu_OnCheckbox" (id, state). Log 235 "%d=%d". For ChoiceRangeOf(id)
//   kOneItem with one target: read the item's byte 40 under the read lock
//   (gone: release, log "end", answer; dirty unchanged) and release. Then
//   ApplyCheckbox and act on the effect as above; dirty, log "end".
//
// "TIS_Menu_OnButton". Log 236 "%d". One target: ResetMenuFields(stateBytes,
//   hasAnimation), CommitMenuSettings. Several: one pass over itemList under
//   the write lock, ResetMenuFields on each item prepared for the menu with
//   IsGifOrAnimation of its own media byte; post MSG_ENG_ITEM_SETTINGS once
//   when the current item was among them. Dirty, log "end".
//
// "TIS_Menu_OnRotFlip" (value). ApplyTurnFlip; on e.commit CommitMenuSettings;
//   dirty. No event.
//
// CommitMenuSettings copies stateBytes into the target's record(s) under
//   the write lock (folder tree: the node, its item, SaveNodeState; the
//   node's own left-out bit kept; post unless ItemLeftOut); never for
//   several items. Every write, here and in the choices, the reset and the
//   close, happens only while the target was prepared for the playlist and
//   view (load) shown now.
//
// "TIS_MenuClose". HasPendingValues(target): under the write lock, one pass
//   over itemList, ApplyPendingValues on each item prepared for the menu
//   (by id, not by its mark now), post after the current item. Then
//   changeLock = 0 whatever happened.
#pragma once

#include "MenuChoices.h"
#include "MenuContents.h"
#include "MenuLists.h"
#include "MenuRecords.h"
#include "MenuSettings.h"
#include "MenuTarget.h"
#include "MenuTexts.h"
