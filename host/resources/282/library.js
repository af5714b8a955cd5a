// The library page: the playlist list, the current playlist's folder tree
// (its items are items.js's), the play controls and the status line. The
// native side calls the nc_ functions below (declared with their units in
// bridge.js); the page calls it only through Bridge.
"use strict";

var Page = {
  rows: [],          // playlist rows in list order: {number, type, name, li}
  current: 0,        // the number of the chosen playlist; 0 when none
  confirmed: null,   // what the open question does on its yes
  confirmBack: null, // where the keyboard goes when it is answered "keep"
  type: 0,
  viewGeneration: 0,
  seeking: false,    // the user holds the seek slider
  renaming: null,    // the open name editor: {number, input}
  holdSelection: false, heldSelection: -1  // a row the native side selected while held
};

// Playlist types and their marks in the list.
var Kinds = { 1: "\u2630", 2: "\u25A2", 3: "\u25A6", 4: "\u229E", 10: "\u25B6" };
var KindNames = { 1: "Items", 2: "Folder", 3: "Zipped folder", 4: "Folder tree", 10: "Online list" };

function $(id) { return document.getElementById(id); }

function setText(id, text) {
  var e = $(id);
  if (e && typeof text === "string" && text.length) e.textContent = text;
}

function show(id, visible) { $(id).classList.toggle("hidden", !visible); }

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
    if (p[1]) {
      $(p[0]).title = p[1];
      $(p[0]).setAttribute("aria-label", p[1]);
    }
  });
}

function nc_SetListTexts(empty, hint, shuffle) {
  setText("lists-empty", empty);
  setText("list-hint", hint);
  setText("shuffle-label", shuffle);
}

// -------------------------------------------------------- playlist list
// Rows are known by their playlist number; a position is looked up only
// when the native side needs one, so moves and deletions never leave the
// choice on another playlist.

function positionOf(number) {
  for (var i = 0; i < Page.rows.length; ++i) if (Page.rows[i].number === number) return i;
  return -1;
}

function rowOf(number) { return Page.rows[positionOf(number)]; }

function makeRow(row) {
  var li = document.createElement("li");
  li.dataset.number = String(row.number);
  li.dataset.type = String(row.type);
  li.tabIndex = 0;
  li.setAttribute("role", "option");
  li.innerHTML = '<span class="kind" aria-hidden="true"></span><span class="name"></span>' +
    '<span class="actions"><button class="up" title="Move up" aria-label="Move up">\u25B2</button>' +
    '<button class="down" title="Move down" aria-label="Move down">\u25BC</button>' +
    '<button class="ren" title="Rename" aria-label="Rename">\u270E</button>' +
    '<button class="del" title="Delete" aria-label="Delete">\u2715</button></span>';
  li.querySelector(".kind").textContent = Kinds[row.type] || "";
  setRowName(li, row.name);
  li.addEventListener("click", function () { choosePlaylist(row.number); });
  li.addEventListener("keydown", function (e) { rowKey(row.number, e); });
  li.addEventListener("dblclick", function () { startRename(row.number); });
  li.querySelector(".up").addEventListener("click", function (e) { e.stopPropagation(); movePlaylist(row.number, -1); });
  li.querySelector(".down").addEventListener("click", function (e) { e.stopPropagation(); movePlaylist(row.number, 1); });
  li.querySelector(".ren").addEventListener("click", function (e) { e.stopPropagation(); startRename(row.number); });
  li.querySelector(".del").addEventListener("click", function (e) { e.stopPropagation(); askDelete(row.number); });
  li.querySelectorAll("button").forEach(function (b) {
    b.addEventListener("keydown", function (e) { e.stopPropagation(); });
  });
  return li;
}

// Long names stay on one line; the whole name is the tooltip.
function setRowName(li, name) {
  li.querySelector(".name").textContent = name;
  li.title = name;
}

function nc_AddPlaylistRow(number, type, name) {
  var row = { number: number, type: type, name: String(name), li: null };
  row.li = makeRow(row);
  Page.rows.push(row);
  $("playlists").appendChild(row.li);
  if (number === Page.current) markCurrent(number);
  updateHints();
  return Page.rows.length;
}

// The native side selects the current playlist's row when it fills the
// list, and a new playlist's row once it added it. A new one becomes the
// chosen playlist, so the engine loads it and its items can be added.
function nc_SelectPlaylistRow(position) {
  // A drop that makes several playlists chooses only the last (edit.js).
  if (Page.holdSelection) {
    Page.heldSelection = position;
    return;
  }
  var row = Page.rows[position];
  if (!row) return;
  if (!Page.current || row.number === Page.current) {
    markCurrent(row.number);
    return;
  }
  choosePlaylist(row.number);
  if (row.li.scrollIntoView) row.li.scrollIntoView({ block: "nearest" });
  row.li.focus();
}

function markCurrent(number) {
  Page.current = number;
  Page.rows.forEach(function (r) {
    r.li.classList.toggle("selected", r.number === number);
    r.li.setAttribute("aria-selected", r.number === number ? "true" : "false");
  });
  updateHints();
}

function nc_ShowCurrentPlaylist(type, name, shuffle, kindMask) {
  Page.type = type;
  $("current-name").textContent = String(name);
  $("current-name").title = String(name);
  $("current-type").textContent = KindNames[type] || "";
  $("shuffle").checked = !!shuffle;
  show("tree", type === 4);
  show("tree-bar", type === 4);
  show("items", type !== 4);
  updateHints();
  // A tree gets no list view after this, so the bar follows the type here.
  updateEditBar();
}

function nc_AnnounceType(type) { Page.type = type; }

// The name the native side keeps for a playlist (after a rename it could
// not keep, the old one).
function nc_PlaylistName(number, name) {
  var row = rowOf(number);
  if (!row) return;
  row.name = String(name);
  setRowName(row.li, row.name);
}

// ------------------------------------------------------ rename in place
// Double-click, F2 or the row's rename button put an editor over the name;
// Enter keeps the new name, Escape the old one, and so does leaving the
// editor with the name emptied. The row shows the new name at once; when
// the native side cannot keep it, it tells the name it kept
// (nc_PlaylistName) before the call returns.

function startRename(number) {
  var row = rowOf(number);
  if (!row) return;
  if (Page.renaming) {
    if (Page.renaming.number === number) return;
    endRename(false);
  }
  var input = document.createElement("input");
  input.type = "text";
  input.className = "rename";
  input.value = row.name;
  input.spellcheck = false;
  input.setAttribute("aria-label", "Name of the playlist");
  var name = row.li.querySelector(".name");
  name.classList.add("hidden");
  name.parentNode.insertBefore(input, name.nextSibling);
  Page.renaming = { number: number, input: input };
  // The row's own keys and clicks stay with the row.
  input.addEventListener("keydown", function (e) {
    e.stopPropagation();
    if (e.key === "Enter") {
      e.preventDefault();
      endRename(true);
    } else if (e.key === "Escape") {
      e.preventDefault();
      endRename(false);
    }
  });
  input.addEventListener("input", function () { nameProblem(""); });
  input.addEventListener("click", function (e) { e.stopPropagation(); });
  input.addEventListener("dblclick", function (e) { e.stopPropagation(); });
  input.addEventListener("blur", function () {
    if (Page.renaming && Page.renaming.input === input) endRename(input.value.trim() !== "");
  });
  input.focus();
  if (input.select) input.select();
}

// Ends the edit: with `keep`, the new name (never an empty one: the editor
// then stays and says why). false when the editor stays.
function endRename(keep) {
  var edit = Page.renaming;
  if (!edit) return true;
  var name = edit.input.value.trim();
  if (keep && !name) {
    nameProblem("A playlist needs a name.");
    edit.input.focus();
    return false;
  }
  Page.renaming = null;
  nameProblem("");
  edit.input.remove();
  var row = rowOf(edit.number);
  if (!row) return true;
  row.li.querySelector(".name").classList.remove("hidden");
  if (row.li.focus) row.li.focus();
  if (!keep || name === row.name) return true;
  row.name = name;
  setRowName(row.li, name);
  Bridge.call("TIS_LPL_Rename", row.number, name);
  return true;
}

function nameProblem(text) {
  $("list-error").textContent = text;
  if (Page.renaming) {
    if (text) Page.renaming.input.setAttribute("aria-invalid", "true");
    else Page.renaming.input.removeAttribute("aria-invalid");
  }
}

// The empty states: no playlists under the heading; the hint to choose
// one only while none is chosen.
function updateHints() {
  show("lists-empty", Page.rows.length === 0);
  show("list-hint", Page.rows.length > 0 && !Page.current);
  if (!Page.current) show("items-empty", false);
}

function choosePlaylist(number) {
  if (number === Page.current || positionOf(number) < 0) return;
  Bridge.call("TIS_LPL_OnPreChange");
  markCurrent(number);
  Bridge.call("TIS_LPL_OnChange", number);
}

function movePlaylist(number, direction) {
  var i = positionOf(number), j = i + direction;
  if (i < 0 || j < 0 || j >= Page.rows.length) return;
  Bridge.call("TIS_LPL_Move", i, direction);
  var row = Page.rows.splice(i, 1)[0];
  Page.rows.splice(j, 0, row);
  var list = $("playlists");
  list.insertBefore(row.li, j + 1 < Page.rows.length ? Page.rows[j + 1].li : null);
  var button = row.li.querySelector(direction < 0 ? ".up" : ".down");
  if (button && button.focus) button.focus();
}

function rowKey(number, e) {
  var i = positionOf(number);
  if (e.key === "Enter" || e.key === " ") {
    e.preventDefault();
    choosePlaylist(number);
  } else if (e.key === "F2") {
    e.preventDefault();
    startRename(number);
  } else if (e.key === "Delete") {
    e.preventDefault();
    askDelete(number);
  } else if ((e.key === "ArrowUp" || e.key === "ArrowDown") && e.altKey) {
    e.preventDefault();
    movePlaylist(number, e.key === "ArrowUp" ? -1 : 1);
  } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
    e.preventDefault();
    var next = Page.rows[i + (e.key === "ArrowUp" ? -1 : 1)];
    if (next) next.li.focus();
  }
}

// Deleting asks first, in the page.
function askDelete(number) {
  var row = rowOf(number);
  if (!row) return;
  askConfirm("Delete the playlist \u201C" + row.name + "\u201D?", "Delete", function () { confirmDelete(number); });
}

// The page's one question: `text`, answered by `yes` (the button's text)
// or by keeping things as they are; kept, the keyboard goes to `back` when
// one is given.
function askConfirm(text, yes, action, back) {
  Page.confirmed = action;
  Page.confirmBack = back || null;
  $("confirm-text").textContent = text;
  $("confirm-yes").textContent = yes;
  show("confirm", true);
  $("confirm-no").focus();
}

function closeConfirm() {
  Page.confirmed = null;
  Page.confirmBack = null;
  show("confirm", false);
}

function keepConfirm() {
  var back = Page.confirmBack;
  closeConfirm();
  if (back) back.focus();
}

// Each action closes the question itself, once it has read what it needs.
function confirmYes() {
  if (Page.confirmed) Page.confirmed();
  else closeConfirm();
}

function confirmDelete(number) {
  closeConfirm();
  var i = positionOf(number);
  if (i < 0) return;
  var wasCurrent = number === Page.current;
  var neighbour = Page.rows[i + 1] || Page.rows[i - 1];
  var replacement = neighbour ? neighbour.number : 0;
  Bridge.call("TIS_LPL_Delete", i, replacement, Page.rows.length);
  Page.rows.splice(i, 1)[0].li.remove();
  if (Page.rows.length === 0) {
    Page.current = 0;
    updateHints();
    // The native side makes the demonstration playlists and adds their rows.
    Bridge.call("TIS_LPL_OnEmpty");
    return;
  }
  if (wasCurrent) {
    Page.current = 0;
    choosePlaylist(replacement);
  }
  updateHints();
}

// ------------------------------------------------------ current playlist
// The item list is items.js's.

function nc_ViewValue() { return $("items").classList.contains("hidden") ? 0 : 1; }

// -------------------------------------------------------------- status

function nc_Status(playerStatus, listState, type, count) {
  document.body.dataset.player = String(playerStatus);
  var paused = playerStatus === 4;
  $("ctl-pause").classList.toggle("paused", paused);
  $("ctl-pause").setAttribute("aria-pressed", paused ? "true" : "false");
  show("items-empty", type !== 4 && count === 0 && !!Page.current);
  followItemCount(type, count);
}

function nc_StatusText(a, b, text) { $("status-text").textContent = String(text); }

// The native side's scale: percent of the play time. The seek slider
// follows playback unless the user holds it.
function nc_Progress(x) {
  var percent = Math.max(0, Math.min(100, +x || 0));
  $("progress").value = percent;
  if (!Page.seeking) $("seek").value = String(percent);
}

function nc_Volume(volume) { $("volume").value = volume > 10000 ? 0 : volume; }
function nc_PageValue(value) { document.body.dataset.value = String(value); }

// ------------------------------------------------------ an online list
// The page's own field: the address is checked first (link, 1) and added
// (link, 0) only when the native side takes it for an online list.

// A field of the page's own (`name`-form, its input, `name`-error), opened
// empty with the keyboard in it; closed, the keyboard goes back to `back`.
function openField(name, input) {
  $(name + "-error").textContent = "";
  $(input).value = "";
  show(name + "-form", true);
  $(input).focus();
}

function closeField(name, back) {
  show(name + "-form", false);
  $(back).focus();
}

function openOnlineForm() { openField("online", "online-link"); }
function closeOnlineForm() { closeField("online", "add-online"); }

function submitOnlineForm(e) {
  if (e) e.preventDefault();
  var link = $("online-link").value.trim();
  if (!link) {
    $("online-error").textContent = "Enter the address of an online list.";
    return;
  }
  if (Bridge.call("TIS_LPL_AddNew_Youtube", link, 1) !== 1) {
    $("online-error").textContent = "This address is not an online list.";
    return;
  }
  // The new playlist's row comes, and is chosen, before the call returns;
  // none came when the native side could not keep the address.
  var rows = Page.rows.length;
  Bridge.call("TIS_LPL_AddNew_Youtube", link, 0);
  if (Page.rows.length === rows) {
    $("online-error").textContent = "This address could not be added.";
    return;
  }
  show("online-form", false);
}

// ----------------------------------------------------------- controls

function wireControls() {
  $("ctl-stop").onclick = function () { Bridge.call("TIS_Command", 0); };
  $("ctl-pause").onclick = function () { Bridge.call("TIS_Command", 1); };
  $("ctl-previous").onclick = function () { Bridge.call("TIS_Command", 2); };
  $("ctl-next").onclick = function () { Bridge.call("TIS_Command", 3); };
  $("volume").onchange = function () { Bridge.call("TIS_OnVolume", this.value | 0); };
  $("more").onclick = function () { Bridge.call("TIS_OnMore"); };
  $("shuffle").onchange = function () { Bridge.call("TIS_LPL_ChangeShuffle", this.checked ? 1 : 0); };
  $("seek").addEventListener("input", function () { Page.seeking = true; });
  $("seek").addEventListener("change", function () {
    Page.seeking = false;
    Bridge.call("TIS_OnSeek", Number(this.value));
  });
  $("add-items").onclick = function () { Bridge.call("TIS_LPL_AddNew_Items"); };
  $("add-folder").onclick = function () { Bridge.call("TIS_LPL_AddNew_Folder"); };
  $("add-tree").onclick = function () { Bridge.call("TIS_LPL_AddNew_FolderTree"); };
  $("add-zip").onclick = function () { Bridge.call("TIS_LPL_AddNew_ZippedFolder"); };
  $("add-online").onclick = openOnlineForm;
  $("online-form").addEventListener("submit", submitOnlineForm);
  $("online-cancel").onclick = closeOnlineForm;
  $("online-link").addEventListener("keydown", function (e) { if (e.key === "Escape") closeOnlineForm(); });
  $("confirm-yes").onclick = confirmYes;
  $("confirm-no").onclick = keepConfirm;
  $("confirm").addEventListener("keydown", function (e) { if (e.key === "Escape") keepConfirm(); });
}

document.addEventListener("DOMContentLoaded", function () {
  wireControls();
  updateHints();
  frameReady();
});
