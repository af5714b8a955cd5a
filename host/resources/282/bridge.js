// The page's one meeting point with the native side. The UI engine puts
// its host object in place as globalThis.orvnHost; a browser test puts a
// fake one there. Every script call the page makes is declared here with
// its argument count; a call that does not match is a fault of the page.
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
