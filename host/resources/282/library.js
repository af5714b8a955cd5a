// The library page: the playlist list, the current playlist's items or
// folder tree, the play controls and the status line. The native side
// calls the nc_ functions below; the page calls it only through Bridge.
"use strict";

var Page = {
  id: "",
  instance: 0,
  rows: [],          // playlist rows: {number, type, name}
  selected: -1,
  type: 0,
  viewGeneration: 0,
  currentId: 0,
  menuRows: {}
};

// Playlist types and their marks in the list.
var Kinds = { 1: "\u2630", 2: "\u25A2", 3: "\u25A6", 4: "\u229E", 10: "\u25B6" };
var KindNames = { 1: "Items", 2: "Folder", 3: "Zipped folder", 4: "Folder tree", 10: "Online list" };
// Row classes of items (video, picture, audio, online video, link).
var ItemMarks = { 0: "\u2022", 1: "\u25B6", 2: "\u25A8", 3: "\u266B", 4: "\u25B7", 5: "\u2197" };

function $(id) { return document.getElementById(id); }

function setText(id, text) {
  var e = $(id);
  if (e && typeof text === "string" && text.length) e.textContent = text;
}

// ---------------------------------------------------------------- start

function nc_Start(pageId) { Page.id = String(pageId); }
function nc_StartIndexed(pageId, index) { Page.id = String(pageId); Page.instance = index; }
function nc_Close(pageId) { Page.rows = []; renderPlaylists(); }

function frameReady() {
  Bridge.call("TIS_OnFrameLoaded");
  var answer = Bridge.call("TIS_OnFrameReady");
  if (Array.isArray(answer)) {
    document.body.classList.toggle("black", !!answer[0]);
    nc_Volume(answer[2]);
  }
}

// ---------------------------------------------------------------- texts

function nc_SetControlTexts(stop, pause, previous, next) {
  [["ctl-stop", stop], ["ctl-pause", pause], ["ctl-previous", previous], ["ctl-next", next]].forEach(function (p) {
    if (p[1]) $(p[0]).title = p[1];
  });
}

function nc_SetListTexts(empty, hint, shuffle) {
  setText("lists-empty", empty);
  setText("list-hint", hint);
  setText("shuffle-label", shuffle);
}

// -------------------------------------------------------- playlist list

function nc_AddPlaylistRow(number, type, name) {
  Page.rows.push({ number: number, type: type, name: String(name) });
  renderPlaylists();
  return Page.rows.length;
}

function nc_SelectPlaylistRow(position) {
  Page.selected = position;
  renderPlaylists();
}

function nc_ShowCurrentPlaylist(type, name, shuffle, kindMask) {
  Page.type = type;
  $("current-name").textContent = String(name);
  $("current-type").textContent = KindNames[type] || "";
  $("shuffle").checked = !!shuffle;
  $("tree").classList.toggle("hidden", type !== 4);
  $("items").classList.toggle("hidden", type === 4);
}

function nc_AnnounceType(type) { Page.type = type; }

function nc_PlaylistName(number, name) {
  Page.rows.forEach(function (r) { if (r.number === number) r.name = String(name); });
  renderPlaylists();
}

function renderPlaylists() {
  var list = $("playlists");
  list.textContent = "";
  Page.rows.forEach(function (row, i) {
    var li = document.createElement("li");
    li.className = i === Page.selected ? "selected" : "";
    li.innerHTML = '<span class="kind"></span><span class="name"></span>' +
      '<button class="up">\u25B2</button><button class="down">\u25BC</button><button class="del">\u2715</button>';
    li.querySelector(".kind").textContent = Kinds[row.type] || "";
    li.querySelector(".name").textContent = row.name;
    li.onclick = function () { choosePlaylist(i); };
    li.querySelector(".up").onclick = function (e) { e.stopPropagation(); movePlaylist(i, -1); };
    li.querySelector(".down").onclick = function (e) { e.stopPropagation(); movePlaylist(i, 1); };
    li.querySelector(".del").onclick = function (e) { e.stopPropagation(); deletePlaylist(i); };
    list.appendChild(li);
  });
  $("lists-empty").classList.toggle("hidden", Page.rows.length > 0);
}

function choosePlaylist(i) {
  if (i === Page.selected) return;
  Bridge.call("TIS_LPL_OnPreChange");
  Page.selected = i;
  renderPlaylists();
  Bridge.call("TIS_LPL_OnChange", Page.rows[i].number);
}

function movePlaylist(i, direction) {
  var j = i + direction;
  if (j < 0 || j >= Page.rows.length) return;
  Bridge.call("TIS_LPL_Move", i, direction);
  var row = Page.rows.splice(i, 1)[0];
  Page.rows.splice(j, 0, row);
  if (Page.selected === i) Page.selected = j;
  renderPlaylists();
}

function deletePlaylist(i) {
  var replacement = Page.rows.length > 1 ? Page.rows[i === 0 ? 1 : 0].number : 0;
  Bridge.call("TIS_LPL_Delete", i, replacement, Page.rows.length);
  Page.rows.splice(i, 1);
  if (Page.rows.length === 0) {
    Page.selected = -1;
    var first = Bridge.call("TIS_LPL_OnEmpty");
    renderPlaylists();
    return first;
  }
  if (Page.selected >= Page.rows.length) Page.selected = Page.rows.length - 1;
  renderPlaylists();
}

// ------------------------------------------------------ current playlist

function nc_ListView(type, count, currentId, viewOption, viewValue, generation) {
  Page.viewGeneration = generation;
  Page.currentId = currentId;
  var list = $("items");
  list.textContent = "";
  for (var i = 0; i < count; ++i) {
    var row = Bridge.call("TIS_GetPLItem", i);
    if (!Array.isArray(row)) continue;
    var li = document.createElement("li");
    var flags = row[1] | 0, id = row[2] | 0;
    li.dataset.id = String(id);
    li.className = (flags & 256 ? "marked " : "") + (id === currentId ? "current" : "");
    li.innerHTML = '<div class="thumb"></div><div class="label"></div>';
    li.querySelector(".thumb").textContent = ItemMarks[flags & 255] || "";
    li.querySelector(".label").textContent = String(row[0]);
    li.onclick = (function (position) { return function () { Bridge.call("TIS_PMS", 3, position); }; })(i);
    list.appendChild(li);
    Bridge.call("TIS_RequestThumb", id, "t" + generation + "-" + id);
  }
}

function nc_ListCurrent(id, position, scroll) {
  Page.currentId = id;
  Array.prototype.forEach.call($("items").children, function (li) {
    li.classList.toggle("current", li.dataset.id === String(id));
    if (scroll && li.dataset.id === String(id) && li.scrollIntoView) li.scrollIntoView({ block: "nearest" });
  });
}

// A thumbnail for the row its label names; the image is what the UI engine
// gives (a URL in a browser).
function nc_BindImage(label, image) {
  var id = String(label).split("-")[1];
  var li = $("items").querySelector('li[data-id="' + id + '"]');
  if (!li || !image) return;
  var thumb = li.querySelector(".thumb");
  thumb.style.backgroundImage = "url(" + image + ")";
  thumb.textContent = "";
}

function nc_ItemTitle(id, title) {
  var li = $("items").querySelector('li[data-id="' + id + '"]');
  if (li) li.querySelector(".label").textContent = String(title);
}

function nc_ItemKind(id, category) {
  var li = $("items").querySelector('li[data-id="' + id + '"]');
  if (li && !li.querySelector(".thumb").style.backgroundImage) li.querySelector(".thumb").textContent = ItemMarks[category] || "";
}

function nc_ItemsAdded(count) { setText("status-text", "+" + count); }

function nc_ViewValue() { return $("items").classList.contains("hidden") ? 0 : 1; }

// ---------------------------------------------------------- folder tree

function nc_TreeBegin(currentId) { Page.currentId = currentId; $("tree").textContent = ""; }
function nc_TreeView(first, second) { $("tree").scrollTop = second | 0; }
function nc_TreeCurrent(id) { Page.currentId = id; }
function nc_TreeChanged() { Bridge.call("TIS_TreeExpand"); }
function nc_ExpandFolder(id) {
  var folder = $("tree").querySelector('lf[i="' + id + '"]');
  if (folder) folder.classList.add("open");
}

// -------------------------------------------------------------- status

function nc_Status(playerStatus, listState, type, count) {
  document.body.dataset.player = String(playerStatus);
  $("ctl-pause").classList.toggle("paused", playerStatus === 4);
  $("list-hint").classList.toggle("hidden", count > 0);
}

function nc_StatusText(a, b, text) { $("status-text").textContent = String(text); }
function nc_Progress(x) { $("progress").value = Math.max(0, Math.min(1, +x || 0)); }
function nc_Volume(volume) { $("volume").value = volume > 10000 ? 0 : volume; }
function nc_SettingsApplied() {}
function nc_PageValue(value) { document.body.dataset.value = String(value); }

// ------------------------------------------------------------- menus

function nc_MenuRowText(rowId, text) { Page.menuRows[rowId] = String(text); }
function nc_MenuRowState(rowId, flag) { Page.menuRows["state" + rowId] = flag; }

// ----------------------------------------------------------- controls

function wireControls() {
  $("ctl-stop").onclick = function () { Bridge.call("TIS_Command", 0); };
  $("ctl-pause").onclick = function () { Bridge.call("TIS_Command", 1); };
  $("ctl-previous").onclick = function () { Bridge.call("TIS_Command", 2); };
  $("ctl-next").onclick = function () { Bridge.call("TIS_Command", 3); };
  $("volume").onchange = function () { Bridge.call("TIS_OnVolume", this.value | 0); };
  $("more").onclick = function () { Bridge.call("TIS_OnMore"); };
  $("shuffle").onchange = function () { Bridge.call("TIS_LPL_ChangeShuffle", this.checked ? 1 : 0); };
  $("seek").onchange = function () { Bridge.call("TIS_OnSeek", this.value / 1000); };
  $("add-items").onclick = function () { Bridge.call("TIS_LPL_AddNew_Items"); };
  $("add-folder").onclick = function () { Bridge.call("TIS_LPL_AddNew_Folder"); };
  $("add-tree").onclick = function () { Bridge.call("TIS_LPL_AddNew_FolderTree"); };
  $("add-zip").onclick = function () { Bridge.call("TIS_LPL_AddNew_ZippedFolder"); };
  $("add-online").onclick = function () {
    var url = window.prompt ? window.prompt("Address of the list") : "";
    if (url) Bridge.call("TIS_LPL_AddNew_Youtube", url, "");
  };
}

document.addEventListener("DOMContentLoaded", function () {
  wireControls();
  renderPlaylists();
  frameReady();
});
