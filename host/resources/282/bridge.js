// The page's one meeting point with the native side, and the contract of
// both directions in one place. The UI engine puts its host object in place
// as globalThis.orvnHost; a browser test puts a fake one there.
//
// ScriptCalls: every script call the page makes, with its argument count; a
// call that does not match is a fault of the page.
// PageFunctions: every function of this page the native side calls, with
// its argument count and what the arguments carry. The native side calls
// them through the library's root element, in this document, once its
// scripts ran. (The start and close functions belong to the caller's
// document of the page window, not to this page.)
"use strict";

var ScriptCalls = {
  "DOG1": 1,
  "DOG2": 1,
  "TIS_OnView": 1,
  "TIS_OnMore": 0,
  "TIS_OnVolume": 1,
  "TIS_OnFrameReady": 0,
  "TIS_OnFrameLoaded": 0,
  "TIS_GetPLItem": 1,
  "TIS_GetTI": 1,
  "TIS_RequestThumb": 2,
  "TIS_OnGetTreeItem": 1,
  "TIS_OnGetTreeFolder": 1,
  "TIS_OnFillTreeSubFolder": 1,
  "TIS_PMS": 2,
  "TIS_LPLC": 3,
  "TIS_LPL_SaveView": 2,
  "TIS_LPL_OnEmpty": 0,
  "TIS_LPL_OnPreChange": 0,
  "TIS_LPL_OnChange": 1,
  "TIS_LPL_AddNew_Items": 0,
  "TIS_LPL_AddNew_FolderTree": 0,
  "TIS_LPL_AddNew_Folder": 0,
  "TIS_LPL_AddNew_ZippedFolder": 0,
  "TIS_LPL_AddNew_Youtube": 2,
  "TIS_LPL_Rename": 2,
  "TIS_LPL_Delete": 3,
  "TIS_LPL_Move": 2,
  "TIS_LPL_ChangeShuffle": 1,
  "TIS_TreeRebuild": 1,
  "TIS_TreePrepareSelected": 2,
  "TIS_TreeExpand": 0,
  "TIS_TreeRS": 2,
  "TIS_PL_PrepareSelected": 0,
  "TIS_Menu_Get": 1,
  "TIS_Menu_OnList": 4,
  "TIS_Menu_OnCheckbox": 2,
  "TIS_Menu_OnButton": 1,
  "TIS_Menu_OnRotFlip": 1,
  "TIS_MenuClose": 0,
  "TIS_GetIX": 1,
  "TIS_LockChange": 1,
  "TIS_Command": 1,
  "TIS_OnSeek": 1,
  "TIS_PMC": 3,
  "TIS_PME": 2,
  "TIS_Drop": 2,
  "TIS_Busy": 1,
  "TIS_GetS": 2
};

// Units: a playlist number names a playlist of the list (never a row); a
// row position counts rows of the list from 0; an item id names an item of
// the current playlist; a type is the playlist type (1 items, 2 folder,
// 3 zipped folder, 4 folder tree, 10 online list); progress and seek
// positions are percent of the play time, 0 to 100.
var PageFunctions = {
  nc_Volume: { args: 1, units: "volume 0 to 10000; above 10000 while muted" },
  nc_SetControlTexts: { args: 4, units: "texts: stop, pause, previous, next" },
  nc_SetListTexts: { args: 3, units: "texts: no playlists, no playlist chosen, shuffle" },
  nc_AddPlaylistRow: { args: 3, units: "playlist number, type, name; answers the row count" },
  nc_SelectPlaylistRow: { args: 1, units: "row position of the current playlist" },
  nc_ShowCurrentPlaylist: { args: 4, units: "type, name, shuffle flag, tree kind mask" },
  nc_AnnounceType: { args: 1, units: "type of the current playlist" },
  nc_ListView: { args: 6, units: "type, item count, current item id, view option, view value, view generation" },
  nc_ListCurrent: { args: 3, units: "item id, row position, scroll flag" },
  nc_TreeCurrent: { args: 1, units: "item id" },
  nc_BindImage: { args: 2, units: "thumbnail label as the page asked, image" },
  nc_ItemTitle: { args: 2, units: "item id, title" },
  nc_ItemKind: { args: 2, units: "item id, row class (0 other, 1 video, 2 picture, 3 audio, 4 online video, 5 link)" },
  nc_PlaylistName: { args: 2, units: "playlist number, name" },
  nc_SettingsApplied: { args: 0, units: "the playing item took the settings changed in a menu" },
  nc_PageValue: { args: 1, units: "integer" },
  nc_TreeChanged: { args: 0, units: "" },
  nc_Status: { args: 4, units: "player status, list state, type, item count" },
  nc_StatusText: { args: 3, units: "play time in seconds, number, text" },
  nc_Progress: { args: 1, units: "position, percent of the play time" },
  nc_ViewValue: { args: 0, units: "answers the view value (0 tree hidden, 1 items shown)" },
  nc_TreeBegin: { args: 1, units: "current item id" },
  nc_TreeView: { args: 2, units: "view values" },
  nc_ExpandFolder: { args: 1, units: "tree node id" },
  nc_ItemsAdded: { args: 1, units: "count of items added" },
  nc_MenuRowText: { args: 2, units: "menu row id, text" },
  nc_MenuRowState: { args: 2, units: "menu row id, flag" }
};

// A menu row's value where it has none (the UI engine's symbol of this name).
var MenuNoValue = "menu-none";

var Bridge = {
  // Calls the native side; the answer, or undefined with no host.
  call: function (name) {
    var args = Array.prototype.slice.call(arguments, 1);
    if (!Object.prototype.hasOwnProperty.call(ScriptCalls, name) || ScriptCalls[name] !== args.length)
      throw new Error("undeclared script call " + name + "/" + args.length);
    var host = globalThis.orvnHost;
    return host ? host.call(name, args) : undefined;
  }
};
