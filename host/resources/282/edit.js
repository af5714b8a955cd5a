// Editing the current playlist from the page: the edit bar over the item
// list (add through the file dialog, add a link checked first, remove the
// marked or the focused item, move the marked a step), its keys (Delete,
// Alt+Up, Alt+Down), and drops of links and paths onto the current list and
// onto the playlist list. Each is offered only where the native side takes
// it: links, removals and moves for item playlists, picks also for folder
// trees (their root folders).
"use strict";

var Edit = {
  confirmAt: 10  // removing this many items or more asks first
};

var kItemsType = 1, kTreeType = 4;

function editsItems() { return !!Page.current && Page.type === kItemsType; }
function editsTree() { return !!Page.current && Page.type === kTreeType; }

// The item the keyboard is on, as the native side has it: its id, or 0.
function focusedItemId() {
  if (Items.focus < 0 || Items.focus >= Items.count) return 0;
  var row = Items.rows.get(Items.focus);
  if (row && row.id) return row.id;
  var data = Bridge.call("TIS_GetTI", Items.focus);
  return Array.isArray(data) && data[0] > 0 ? data[0] : 0;
}

// ------------------------------------------------------------ the bar

function setButton(id, enabled, title) {
  var b = $(id);
  b.disabled = !enabled;
  if (title) {
    b.title = title;
    b.setAttribute("aria-label", title);
  }
}

// What the bar offers follows the playlist's type, its marks and the
// keyboard's row. A note on the last edit stands until the list changes.
function updateEditBar() {
  var items = editsItems(), tree = editsTree();
  note("");
  show("edit-bar", items || tree);
  if (!items && !tree) {
    show("link-form", false);
    return;
  }
  $("edit-pick").textContent = tree ? "Add folders\u2026" : "Add\u2026";
  $("edit-pick").title = tree ? "Add folders to the tree" : "Add files, folders and zipped folders";
  ["edit-link", "edit-remove", "edit-up", "edit-down"].forEach(function (id) { show(id, items); });
  if (!items) {
    show("link-form", false);
    return;
  }
  var marked = Items.marked, focused = Items.focus >= 0 && Items.focus < Items.count;
  $("edit-remove").textContent = marked > 1 ? "Remove " + marked.toLocaleString("en") : "Remove";
  setButton("edit-remove", marked > 0 || focused,
            marked > 1 ? "Remove the " + marked.toLocaleString("en") + " marked items" :
            marked === 1 ? "Remove the marked item" : "Remove the item");
  setButton("edit-up", marked > 0 && Items.count > 1);
  setButton("edit-down", marked > 0 && Items.count > 1);
}

function pickItems() {
  if (!editsItems() && !editsTree()) return;
  // The dialog is modal: the call returns once it closed; the pick is
  // added later (nc_ItemsAdded, nc_TreeChanged).
  var posted = Bridge.call("TIS_PME", 0, 0);
  if (editsItems()) note(posted === true ? "Adding\u2026" : "");
  $("edit-pick").focus();
}

// ----------------------------------------------------------- a link
// The page's own field: the address is checked first (operation 1) and
// added (operation 2) only when it is a link that is no online list.

function openLinkForm() { openField("link", "link-text"); }
function closeLinkForm() { closeField("link", "edit-link"); }

function submitLinkForm(e) {
  if (e) e.preventDefault();
  var link = $("link-text").value.trim(), problem = "";
  if (!link) problem = "Enter the address of a video or a picture.";
  var kind = problem ? 0 : Bridge.call("TIS_PME", 1, link);
  if (!problem && kind === 0) problem = "This is not a web address.";
  if (!problem && kind === 2) problem = "This is an online list: add it under Playlists as an online list.";
  if (!problem) {
    // The item is reported (nc_ItemsAdded) before the call returns.
    var before = Items.count;
    Bridge.call("TIS_PME", 2, link);
    if (Items.count === before) problem = "This address could not be added.";
  }
  $("link-error").textContent = problem;
  if (problem) {
    $("link-text").focus();
    return;
  }
  closeLinkForm();
  scrollToItem(Items.count - 1, "nearest");
}

// ---------------------------------------------------------- removing

function removeItems() {
  if (!editsItems() || !Items.count) return;
  var marked = Items.marked, id = marked ? 0 : focusedItemId();
  if (!marked && !id) return;
  if (marked >= Edit.confirmAt) return askRemove(marked);
  removeNow(marked > 0, id);
}

// The page's question (library.js); kept, the keyboard goes back to the list.
function askRemove(count) {
  askConfirm("Remove the " + count.toLocaleString("en") + " marked items from the playlist?", "Remove",
             function () {
               closeConfirm();
               removeNow(true, 0);
             }, itemsView());
}

// The playing item keeps playing while the list changes (the editing
// hold); when it was among the removed, the native side selects the
// neighbour it kept. The keyboard stays on the same place of the list.
function removeNow(marked, id) {
  var playing = Items.currentId, focus = Items.focus;
  Bridge.call("TIS_PMC", 5, 1, 0);
  var left = marked ? Bridge.call("TIS_PME", 5, 0) : null;
  if (!marked && Bridge.call("TIS_PME", 4, id) !== undefined) left = Items.count - 1;
  if (typeof left === "number") Items.count = Math.max(0, left | 0);
  if (playing && Bridge.call("TIS_GetIX", playing) < 0) Bridge.call("TIS_PME", 8, 0);
  Bridge.call("TIS_PMC", 5, 0, 0);
  Items.focus = Items.count ? Math.min(Math.max(focus, 0), Items.count - 1) : -1;
  refreshItemRows();
  renderItems();
  if (Items.focus >= 0) scrollToItem(Items.focus, "nearest");
  countMarked();
  itemsView().focus();
}

// ------------------------------------------------------------ moving

function moveMarked(direction) {
  if (!editsItems() || Items.marked === 0 || Items.count < 2) return;
  var id = focusedItemId();
  Bridge.call("TIS_PME", 6, direction);
  refreshItemRows();
  // The keyboard goes with its row.
  var at = id ? Bridge.call("TIS_GetIX", id) : -1;
  if (typeof at === "number" && at >= 0) focusItem(at);
  renderItems();
}

// Keys of the item list that edit it; true when one was taken.
function editKey(e) {
  if (e.key === "Delete" && !e.altKey && !e.ctrlKey) {
    removeItems();
    return true;
  }
  if (e.altKey && (e.key === "ArrowUp" || e.key === "ArrowDown")) {
    moveMarked(e.key === "ArrowUp" ? -1 : 1);
    return true;
  }
  return false;
}

// ------------------------------------------------------------- drops
// What is dragged: paths of dropped files and folders, or links.

function dragged(dataTransfer) {
  if (!dataTransfer) return null;
  var paths = Array.prototype.map.call(dataTransfer.files || [], function (f) { return f && f.path; })
    .filter(function (p) { return typeof p === "string" && p.length > 0; });
  if (paths.length) return { paths: paths };
  var links = String(dataTransfer.getData("text/uri-list") || "").split(/\r?\n/)
    .map(function (s) { return s.trim(); }).filter(function (s) { return s && s.charAt(0) !== "#"; });
  if (!links.length) {
    var text = String(dataTransfer.getData("text/plain") || "").trim();
    if (text) links = [text];
  }
  return links.length ? { links: links } : null;
}

// Whether a drag of these types can land on the current list or the
// playlist list; read while dragging, when only the types are known.
function dragKinds(dataTransfer) {
  var types = Array.prototype.slice.call((dataTransfer && dataTransfer.types) || []);
  return { paths: types.indexOf("Files") >= 0,
           links: types.indexOf("text/uri-list") >= 0 || types.indexOf("text/plain") >= 0 };
}

function takesOnCurrent(kinds) { return editsItems() ? kinds.paths || kinds.links : editsTree() && kinds.paths; }
function takesOnLists(kinds) { return kinds.paths || kinds.links; }

function note(text) { $("current-note").textContent = text; }

function dropOnCurrent(what) {
  if (what.paths && editsItems()) {
    note(Bridge.call("TIS_Drop", 2, what.paths) === true ? "Adding\u2026" : "Nothing here can be added.");
  } else if (what.paths && editsTree()) {
    note(Bridge.call("TIS_Drop", 3, what.paths) === true ? "Adding folders\u2026" : "Only folders can be added to a folder tree.");
  } else if (what.links && editsItems()) {
    var before = Items.count;
    what.links.forEach(function (link) { Bridge.call("TIS_Drop", 0, link); });
    note(Items.count > before ? "" : "Only web addresses can be added.");
    if (Items.count > before) scrollToItem(Items.count - 1, "nearest");
  }
}

// Dropped folders and zipped folders, or list links, become playlists of
// their own; the last one made is chosen once, not each in turn.
function dropOnLists(what) {
  var rows = Page.rows.length;
  Page.heldSelection = -1;
  Page.holdSelection = true;
  try {
    if (what.paths) Bridge.call("TIS_Drop", 4, what.paths);
    else what.links.forEach(function (link) { Bridge.call("TIS_Drop", 1, link); });
  } finally {
    Page.holdSelection = false;
  }
  if (Page.heldSelection >= 0) nc_SelectPlaylistRow(Page.heldSelection);
  $("list-error").textContent = Page.rows.length > rows ? "" :
    what.paths ? "Only folders and zipped folders become playlists." : "Only an online list becomes a playlist.";
}

function wireDropTarget(id, takes, drop) {
  var target = $(id);
  target.addEventListener("dragover", function (e) {
    if (!takes(dragKinds(e.dataTransfer))) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = "copy";
    target.classList.add("drop-target");
  });
  target.addEventListener("dragleave", function (e) {
    if (!e.relatedTarget || !target.contains(e.relatedTarget)) target.classList.remove("drop-target");
  });
  target.addEventListener("drop", function (e) {
    target.classList.remove("drop-target");
    var what = dragged(e.dataTransfer);
    if (!what || !takes({ paths: !!what.paths, links: !!what.links })) return;
    e.preventDefault();
    drop(what);
  });
}

function wireEdit() {
  $("edit-pick").onclick = pickItems;
  $("edit-link").onclick = openLinkForm;
  $("edit-remove").onclick = removeItems;
  $("edit-up").onclick = function () { moveMarked(-1); };
  $("edit-down").onclick = function () { moveMarked(1); };
  $("link-form").addEventListener("submit", submitLinkForm);
  $("link-cancel").onclick = closeLinkForm;
  $("link-text").addEventListener("keydown", function (e) { if (e.key === "Escape") closeLinkForm(); });
  wireDropTarget("current", takesOnCurrent, dropOnCurrent);
  wireDropTarget("lists", takesOnLists, dropOnLists);
  updateEditBar();
}

document.addEventListener("DOMContentLoaded", wireEdit);
