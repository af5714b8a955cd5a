// The current playlist's items: a virtual list. Only the rows in view, and a
// few beyond each edge, exist as elements; each is pulled from the native
// side by its position when it comes into view, and only those rows ask for
// their thumbnails. Every row has the same height, so the scroll bar stands
// for the whole list, however long. A click plays a row's item by its id;
// marks go through "TIS_PMC"; the keyboard reaches every row.
"use strict";

var Items = {
  rowHeight: 44,       // px; the styles take it from here (--row-height)
  overscan: 4,         // rows made beyond each edge of the view
  maxScroll: 8000000,  // px of scroll area at most; a longer list is mapped into it
  cacheSize: 400,      // thumbnails kept for rows that come back into view
  type: 0,
  count: 0,
  generation: 0,
  currentId: 0,
  playlist: 0,         // the playlist the rows were pulled for
  focus: -1,           // the position of the row the keyboard is on
  marked: 0,           // marked items, as the native side counts them
  rows: new Map(),     // position -> {li, pos, id, text, flags}
  images: new Map()    // item id -> its thumbnail, this generation
};

// Row classes of items (video, picture, audio, online video, link).
var ItemMarks = { 0: "\u2022", 1: "\u25B6", 2: "\u25A8", 3: "\u266B", 4: "\u25B7", 5: "\u2197" };
var kMarkedFlag = 256;

function itemsView() { return document.getElementById("items"); }

// The height the list shows: its own, or ten rows where it has no layout
// of its own (yet).
function itemsViewHeight() { return itemsView().clientHeight || Items.rowHeight * 10; }

function itemsFullHeight() { return Items.count * Items.rowHeight; }
function itemsScrollHeight() { return Math.min(itemsFullHeight(), Items.maxScroll); }

// A scroll position of the view as a pixel of the whole list, and back: the
// same unless the list is longer than the scroll area.
function itemsListY(scrollTop) {
  var full = itemsFullHeight(), area = itemsScrollHeight(), h = itemsViewHeight();
  return full <= area || area <= h ? scrollTop : scrollTop * (full - h) / (area - h);
}
function itemsScrollTopFor(listY) {
  var full = itemsFullHeight(), area = itemsScrollHeight(), h = itemsViewHeight();
  return full <= area || area <= h ? listY : listY * (area - h) / (full - h);
}

// ------------------------------------------------------------- rows

function itemRowLabel(id) { return "t" + Items.generation + "-" + id; }

function setThumb(thumb, image) {
  thumb.style.backgroundImage = 'url("' + String(image) + '")';
  thumb.textContent = "";
}

function makeItemRow(pos) {
  var li = document.createElement("li");
  li.setAttribute("role", "option");
  li.innerHTML = '<span class="thumb" aria-hidden="true"></span><span class="label"></span>' +
    '<span class="pos" aria-hidden="true"></span>';
  return { li: li, pos: pos, id: 0, text: "", flags: 0 };
}

function showRowState(row) {
  var li = row.li, marked = !!(row.flags & kMarkedFlag), current = row.id !== 0 && row.id === Items.currentId;
  li.classList.toggle("marked", marked);
  li.classList.toggle("current", current);
  li.classList.toggle("focused", row.pos === Items.focus);
  li.setAttribute("aria-selected", marked ? "true" : "false");
  if (current) li.setAttribute("aria-current", "true");
  else li.removeAttribute("aria-current");
}

// A row as the native side gives it ([title, flags, id], or nothing past
// the list's end). The picture of the same item stays until its new one
// comes, so a refresh does not blank the rows.
function fillItemRow(row, data) {
  var li = row.li, pos = row.pos;
  li.id = "item-" + pos;
  li.dataset.pos = String(pos);
  li.classList.toggle("odd", pos % 2 === 1);
  li.querySelector(".pos").textContent = String(pos + 1);
  var thumb = li.querySelector(".thumb");
  if (!Array.isArray(data)) {
    row.id = 0;
    row.text = "";
    row.flags = 0;
    li.dataset.id = "";
    li.title = "";
    li.querySelector(".label").textContent = "";
    thumb.style.backgroundImage = "";
    thumb.textContent = "";
    showRowState(row);
    return;
  }
  var id = data[2] | 0, text = String(data[0]), same = row.id === id && row.text === text;
  row.id = id;
  row.text = text;
  row.flags = data[1] | 0;
  li.dataset.id = String(id);
  li.title = text;
  li.querySelector(".label").textContent = text;
  showRowState(row);
  if (!same) thumb.style.backgroundImage = "";
  var image = Items.images.get(id);
  if (image) {
    setThumb(thumb, image);
    return;
  }
  if (!thumb.style.backgroundImage) thumb.textContent = ItemMarks[row.flags & 255] || "";
  // A thumbnail that is ready comes back at once, inside this call.
  Bridge.call("TIS_RequestThumb", id, itemRowLabel(id));
  image = Items.images.get(id);
  if (image) setThumb(thumb, image);
}

function pullItemRow(row) { fillItemRow(row, Bridge.call("TIS_GetPLItem", row.pos)); }

function clearItemRows() {
  Items.rows.forEach(function (row) { row.li.remove(); });
  Items.rows.clear();
}

// The rows in view made, those out of it dropped, each in its place. Rows
// that stay are neither pulled nor touched.
function sizeItems() {
  var view = itemsView();
  view.style.setProperty("--row-height", Items.rowHeight + "px");
  view.style.setProperty("--list-height", itemsScrollHeight() + "px");
}

function renderItems() {
  var view = itemsView();
  sizeItems();
  if (Items.count <= 0) {
    clearItemRows();
    return;
  }
  var top = view.scrollTop, y = itemsListY(top), h = itemsViewHeight();
  var first = Math.max(0, Math.floor(y / Items.rowHeight) - Items.overscan);
  var last = Math.min(Items.count - 1, Math.floor((y + h) / Items.rowHeight) + Items.overscan);
  var lowest = Infinity;
  Items.rows.forEach(function (row, pos) {
    if (pos < first || pos > last) {
      row.li.remove();
      Items.rows.delete(pos);
    } else if (pos < lowest) {
      lowest = pos;
    }
  });
  var before = lowest === Infinity ? null : Items.rows.get(lowest).li;
  for (var pos = first; pos <= last; ++pos) {
    var row = Items.rows.get(pos);
    if (!row) {
      row = makeItemRow(pos);
      Items.rows.set(pos, row);
      view.insertBefore(row.li, pos < lowest ? before : null);
      pullItemRow(row);
    }
    row.li.style.top = (top + pos * Items.rowHeight - y) + "px";
  }
  if (Items.rows.has(Items.focus)) view.setAttribute("aria-activedescendant", "item-" + Items.focus);
  else view.removeAttribute("aria-activedescendant");
}

// Every row in view pulled again where it stands (after a refresh of the
// same list, or a change of its length), in order.
function refreshItemRows() {
  var positions = Array.from(Items.rows.keys()).sort(function (a, b) { return a - b; });
  positions.forEach(function (pos) {
    var row = Items.rows.get(pos);
    if (pos >= Items.count) {
      row.li.remove();
      Items.rows.delete(pos);
    } else {
      pullItemRow(row);
    }
  });
}

// Brings a row into view: "nearest" moves as little as needed, "center"
// puts it in the middle.
function scrollToItem(pos, how) {
  if (pos < 0 || pos >= Items.count) return;
  var view = itemsView(), h = itemsViewHeight(), y = itemsListY(view.scrollTop);
  var rowY = pos * Items.rowHeight, target = y;
  if (how === "center") target = rowY - (h - Items.rowHeight) / 2;
  else if (rowY < y) target = rowY;
  else if (rowY + Items.rowHeight > y + h) target = rowY + Items.rowHeight - h;
  target = Math.max(0, Math.min(target, itemsFullHeight() - h));
  if (target !== y) view.scrollTop = itemsScrollTopFor(target);
  renderItems();
}

function showItemCount() {
  var n = Items.count;
  $("current-count").textContent = Items.type === 4 ? "" : n === 1 ? "1 item" : n.toLocaleString("en") + " items";
  $("current-marked").textContent = Items.type !== 4 && Items.marked > 1 ? Items.marked.toLocaleString("en") + " marked" : "";
  show("items-empty", Items.type !== 4 && n === 0 && !!Page.current);
  itemsView().classList.toggle("none", n === 0);
  updateEditBar();
}

function countMarked() {
  Items.marked = Bridge.call("TIS_PMC", 0, 0, 0) | 0;
  showItemCount();
}

// ------------------------------------------------------------ the user

// A row plays as the user's choice: it becomes the one marked row (marks
// are the selection) and the playing one, by its item id.
function playItemRow(row) {
  if (!row || !row.id) return;
  Bridge.call("TIS_PMC", 3, 0, 0);
  Bridge.call("TIS_PMC", 1, row.id, 1);
  Bridge.call("TIS_PMS", 0, row.id);
  showPlayingItem(row.id, row.pos);
}

// The row's mark as the page shows it (the native side keeps its own).
function setRowMarked(row, on) {
  row.flags = on ? row.flags | kMarkedFlag : row.flags & ~kMarkedFlag;
  showRowState(row);
}

function markItemRow(row, on) {
  if (!row || !row.id) return;
  Bridge.call("TIS_PMC", 1, row.id, on ? 1 : 0);
  setRowMarked(row, on);
  countMarked();
}

function markAllItems(on) {
  if (!Items.count) return;
  Bridge.call("TIS_PMC", 3, on ? 1 : 0, 0);
  Items.rows.forEach(function (row) {
    if (row.id) setRowMarked(row, on);
  });
  countMarked();
}

function focusItem(pos) {
  if (!Items.count) return;
  var old = Items.rows.get(Items.focus);
  Items.focus = Math.max(0, Math.min(Items.count - 1, pos));
  if (old) showRowState(old);
  scrollToItem(Items.focus, "nearest");
  var row = Items.rows.get(Items.focus);
  if (row) showRowState(row);
}

function itemRowOf(target) {
  var li = target && target.closest ? target.closest("li[data-pos]") : null;
  return li && li.parentNode === itemsView() ? Items.rows.get(Number(li.dataset.pos)) : null;
}

function itemsClick(e) {
  var row = itemRowOf(e.target);
  if (!row) return;
  focusItem(row.pos);
  if (e.ctrlKey || e.metaKey) markItemRow(row, !(row.flags & kMarkedFlag));
  else playItemRow(row);
}

function itemsKey(e) {
  // Delete and Alt with the arrows edit the list (edit.js).
  if (editKey(e)) {
    e.preventDefault();
    return;
  }
  var page = Math.max(1, Math.floor(itemsViewHeight() / Items.rowHeight) - 1);
  var at = Items.focus < 0 ? 0 : Items.focus, row = Items.rows.get(at);
  var command = e.ctrlKey || e.metaKey;
  if (command && (e.key === "ArrowRight" || e.key === "ArrowLeft")) {
    // The next or previous item plays, as the native side steps.
    Bridge.call("TIS_PMS", e.key === "ArrowRight" ? 2 : 1, 0);
  } else if (command && (e.key === "a" || e.key === "A")) {
    markAllItems(true);
  } else if (e.key === "Escape") {
    markAllItems(false);
  } else if (e.key === "ArrowDown") {
    focusItem(Items.focus < 0 ? 0 : at + 1);
  } else if (e.key === "ArrowUp") {
    focusItem(at - 1);
  } else if (e.key === "PageDown") {
    focusItem(at + page);
  } else if (e.key === "PageUp") {
    focusItem(at - page);
  } else if (e.key === "Home") {
    focusItem(0);
  } else if (e.key === "End") {
    focusItem(Items.count - 1);
  } else if (e.key === "Enter") {
    playItemRow(row);
  } else if (e.key === " ") {
    markItemRow(row, row ? !(row.flags & kMarkedFlag) : false);
  } else {
    return;
  }
  e.preventDefault();
}

// ------------------------------------------------- the native side's calls

// A view of the current playlist after it was loaded. A list of another
// playlist starts at its top, or where its current item is; the same list
// again keeps its place and its rows, pulled anew where they stand.
function nc_ListView(type, count, currentId, viewOption, viewValue, generation) {
  var fresh = Items.playlist !== Page.current || Items.type !== type;
  Items.type = type;
  Items.count = type === 4 ? 0 : Math.max(0, count | 0);
  Items.currentId = currentId;
  Items.generation = generation;
  Items.playlist = Page.current;
  Items.images.clear();  // the native side dropped them: rows ask again
  Page.viewGeneration = generation;
  sizeItems();
  if (fresh) {
    Items.focus = -1;
    clearItemRows();
    itemsView().scrollTop = 0;
  }
  refreshItemRows();
  if (fresh && currentId && Items.count) {
    var at = Bridge.call("TIS_GetIX", currentId);
    if (typeof at === "number" && at >= 0) scrollToItem(at, "center");
  }
  renderItems();
  countMarked();
}

// The item at `position` plays and is the one marked row.
function showPlayingItem(id, position) {
  Items.currentId = id;
  var stale = false;
  Items.rows.forEach(function (row) {
    setRowMarked(row, row.id === id);
    if (row.pos === position && row.id !== id) stale = true;
  });
  // The rows are not the list's any more (it changed): pulled again.
  if (stale) refreshItemRows();
  Items.marked = 1;
  showItemCount();
}

// The item that plays now: the native side marked it, and only it.
function nc_ListCurrent(id, position, scroll) {
  showPlayingItem(id, position);
  if (scroll) scrollToItem(position, "nearest");
}

// A thumbnail for the rows of the item its label names ("t<generation>-<id>");
// the image is what the UI engine gives. One of an older view is dropped.
function nc_BindImage(label, image) {
  var parts = String(label).match(/^t(\d+)-(-?\d+)$/);
  if (!parts || Number(parts[1]) !== Items.generation || !image) return;
  var id = Number(parts[2]);
  Items.images.delete(id);
  Items.images.set(id, image);
  if (Items.images.size > Items.cacheSize) Items.images.delete(Items.images.keys().next().value);
  Items.rows.forEach(function (row) {
    if (row.id === id) setThumb(row.li.querySelector(".thumb"), image);
  });
}

function nc_ItemTitle(id, title) {
  Items.rows.forEach(function (row) {
    if (row.id !== id) return;
    row.text = String(title);
    row.li.querySelector(".label").textContent = row.text;
    row.li.title = row.text;
  });
}

function nc_ItemKind(id, category) {
  Items.rows.forEach(function (row) {
    var thumb = row.li.querySelector(".thumb");
    if (row.id === id && !thumb.style.backgroundImage) thumb.textContent = ItemMarks[category] || "";
  });
}

// Items were added at the end of the list.
function nc_ItemsAdded(count) {
  setText("status-text", "+" + count);
  if (Items.type === 4 || !(count > 0)) return;
  Items.count += count;
  showItemCount();
  renderItems();
}

// The list's length as the status reports it: rows follow a change made
// elsewhere (an import, a removal).
function followItemCount(type, count) {
  if (type === 4 || type !== Items.type || count === Items.count) return;
  Items.count = Math.max(0, count | 0);
  refreshItemRows();
  renderItems();
  countMarked();
}

function wireItems() {
  var view = itemsView();
  view.addEventListener("scroll", renderItems);
  view.addEventListener("click", itemsClick);
  view.addEventListener("keydown", itemsKey);
  // The keyboard starts on the first row in view.
  view.addEventListener("focus", function () {
    if (Items.focus < 0 && Items.count)
      focusItem(Math.min(Items.count - 1, Math.ceil(itemsListY(view.scrollTop) / Items.rowHeight)));
  });
  window.addEventListener("resize", renderItems);
}

document.addEventListener("DOMContentLoaded", wireItems);
