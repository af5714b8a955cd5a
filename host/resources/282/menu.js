// The menus: the current playlist's settings (its menu button) and those of
// the marked items or a tree node (their context action: a right-click, the
// context-menu key or Shift+F10). The native side builds one level at a time
// ("TIS_Menu_Get") as one flat array of records; this draws it, reports each
// choice as it is made, follows the row texts and states the native side
// sets while it handles a choice, and ends every menu with "TIS_MenuClose".
// The keyboard reaches everything; Escape closes and the focus goes back to
// where the menu was opened from.
"use strict";

var MenuRecord = { row: 1, checkbox: 2, list: 3, checkboxRow: 4, mark: 5, turnFlip: 7 };
var kMenuInactive = 0x8000;
var kMenuIdMask = 0x7FFF;
// Fixed texts of the page's own (the native side gives none for these).
var MenuTexts = {
  button: "Settings of this playlist",
  back: "Back",
  close: "Close",
  reset: "Reset to the playlist's settings",
  empty: "Nothing to set here",
  turns: ["0\u00B0", "90\u00B0", "180\u00B0", "-90\u00B0"],
  turnLabel: "Turn",
  flips: ["Mirror", "Upside down"],
  applied: "The playing item shows the change"
};

var Menu = {
  open: false,
  scope: "",       // "playlist" or "items"
  title: "",
  levels: [],      // {number, records, title, focus}; the last is shown
  texts: {},       // row id -> the text the native side set while this menu is open
  states: {},      // row id -> its inactive flag, likewise
  opener: null,    // where the focus goes back to
  anchor: null,    // {x, y, below}: where the menu opened
  applied: 0       // how often the playing item took changed settings
};

function menuEl() { return document.getElementById("menu"); }

// ---------------------------------------------------------------- records

// The records of one level as the page reads them; a malformed tail ends
// the level where it went wrong.
function parseMenuRecords(values) {
  var out = [], i = 0;
  var text = function (v) { return v === undefined || v === null ? "" : String(v); };
  // The placeholder stands where a row has no value text.
  var valueText = function (v) { return v === MenuNoValue || v === undefined || v === null ? null : String(v); };
  while (i < values.length) {
    var kind = values[i];
    if (kind === MenuRecord.row && i + 3 < values.length) {
      var id = values[i + 1] | 0;
      out.push({ kind: kind, id: id & kMenuIdMask, inactive: (id & kMenuInactive) !== 0, label: text(values[i + 2]),
                 text: valueText(values[i + 3]) });
      i += 4;
    } else if (kind === MenuRecord.checkbox && i + 3 < values.length) {
      out.push({ kind: kind, id: values[i + 1] | 0, label: text(values[i + 2]), checked: !!values[i + 3] });
      i += 4;
    } else if (kind === MenuRecord.list && i + 3 < values.length) {
      var n = values[i + 2] | 0, options = [];
      if (n < 0 || i + 4 + 2 * n > values.length) break;
      for (var k = 0; k < n; ++k) options.push({ value: values[i + 4 + 2 * k] | 0, text: text(values[i + 5 + 2 * k]) });
      out.push({ kind: kind, id: values[i + 1] | 0, current: values[i + 3] | 0, options: options });
      i += 4 + 2 * n;
    } else if (kind === MenuRecord.checkboxRow && i + 6 < values.length) {
      out.push({ kind: kind, boxId: values[i + 1] | 0, id: values[i + 2] | 0, label: text(values[i + 3]),
                 text: valueText(values[i + 4]), boxLabel: text(values[i + 5]), checked: !!values[i + 6] });
      i += 7;
    } else if (kind === MenuRecord.mark && i + 1 < values.length) {
      out.push({ kind: kind });
      i += 2;
    } else if (kind === MenuRecord.turnFlip && i + 2 < values.length) {
      out.push({ kind: kind, id: values[i + 1] | 0, value: values[i + 2] & 0x0F });
      i += 3;
    } else {
      break;
    }
  }
  return out;
}

// Level `number` from the native side: its records, or null when there is
// no such menu (any more).
function fetchMenuLevel(number) {
  var answer = Bridge.call("TIS_Menu_Get", number);
  return Array.isArray(answer) ? parseMenuRecords(answer) : null;
}

// ---------------------------------------------------------------- drawing

function menuItem(role, className) {
  var li = document.createElement("li");
  li.setAttribute("role", role);
  li.className = "menu-item " + (className || "");
  li.tabIndex = -1;
  return li;
}

function rowText(row) {
  return Object.prototype.hasOwnProperty.call(Menu.texts, row.id) ? Menu.texts[row.id] : row.text;
}

function rowInactive(row) {
  return Object.prototype.hasOwnProperty.call(Menu.states, row.id) ? !!Menu.states[row.id] : row.inactive;
}

function showRowText(li, text) {
  li.querySelector(".menu-value").textContent = text === null ? "" : text;
  li.classList.toggle("opens", text === null);
}

function drawRow(row) {
  var li = menuItem("menuitem", "menu-row");
  li.dataset.row = String(row.id);
  li.setAttribute("aria-haspopup", "true");
  li.innerHTML = '<span class="menu-label"></span><span class="menu-value"></span><span class="menu-more" aria-hidden="true">\u203A</span>';
  li.querySelector(".menu-label").textContent = row.label;
  showRowText(li, rowText(row));
  var off = rowInactive(row);
  li.classList.toggle("inactive", off);
  li.setAttribute("aria-disabled", off ? "true" : "false");
  li.addEventListener("click", function () { openMenuRow(row.id); });
  return li;
}

function drawCheckbox(id, label, checked) {
  var li = menuItem("menuitemcheckbox", "menu-check");
  li.dataset.box = String(id);
  li.setAttribute("aria-checked", checked ? "true" : "false");
  li.innerHTML = '<span class="menu-box" aria-hidden="true"></span><span class="menu-label"></span>';
  li.querySelector(".menu-label").textContent = label;
  li.addEventListener("click", function () { toggleMenuBox(li); });
  return li;
}

function drawOption(list, option, index) {
  var li = menuItem("menuitemradio", "menu-option");
  li.dataset.value = String(option.value);
  li.dataset.index = String(index);
  li.setAttribute("aria-checked", option.value === list.current ? "true" : "false");
  li.innerHTML = '<span class="menu-box" aria-hidden="true"></span><span class="menu-label"></span>';
  li.querySelector(".menu-label").textContent = option.text;
  li.addEventListener("click", function () { chooseMenuOption(list, option, index); });
  return li;
}

// The turn-and-flip control of a still image: four turns, two flips, each
// change reported as the whole byte (bits 0-1 quarter turns, bit 2 the
// first flip, bit 3 the second).
function drawTurnFlip(record, body) {
  var value = record.value;
  var group = document.createElement("li");
  group.setAttribute("role", "none");
  group.className = "menu-turnflip";
  group.dataset.control = String(record.id);
  group.innerHTML = '<span class="menu-label"></span><ul class="menu-turns" role="group"></ul><ul class="menu-flips" role="group"></ul>';
  group.querySelector(".menu-label").textContent = MenuTexts.turnLabel;
  var turns = group.querySelector(".menu-turns"), flips = group.querySelector(".menu-flips");
  var report = function (next) {
    value = next & 0x0F;
    record.value = value;
    Bridge.call("TIS_Menu_OnRotFlip", value);
    showTurnFlip(group, value);
  };
  MenuTexts.turns.forEach(function (text, quarter) {
    var li = menuItem("menuitemradio", "menu-turn");
    li.dataset.turn = String(quarter);
    li.textContent = text;
    li.addEventListener("click", function () { report((value & ~3) | quarter); });
    turns.appendChild(li);
  });
  MenuTexts.flips.forEach(function (text, which) {
    var li = menuItem("menuitemcheckbox", "menu-flip");
    li.dataset.flip = String(which);
    li.textContent = text;
    li.addEventListener("click", function () { report(value ^ (4 << which)); });
    flips.appendChild(li);
  });
  showTurnFlip(group, value);
  body.appendChild(group);
}

function showTurnFlip(group, value) {
  group.querySelectorAll(".menu-turn").forEach(function (li) {
    li.setAttribute("aria-checked", Number(li.dataset.turn) === (value & 3) ? "true" : "false");
  });
  group.querySelectorAll(".menu-flip").forEach(function (li) {
    li.setAttribute("aria-checked", value & (4 << Number(li.dataset.flip)) ? "true" : "false");
  });
}

function drawMenuLevel() {
  var menu = menuEl(), level = Menu.levels[Menu.levels.length - 1];
  var body = menu.querySelector(".menu-body");
  body.textContent = "";
  menu.querySelector(".menu-title").textContent = level.title;
  menu.querySelector(".menu-title").title = level.title;
  menu.querySelector(".menu-back").classList.toggle("hidden", Menu.levels.length < 2);
  menu.dataset.level = String(level.number);
  level.records.forEach(function (r) {
    if (r.kind === MenuRecord.row) {
      body.appendChild(drawRow(r));
    } else if (r.kind === MenuRecord.checkbox) {
      body.appendChild(drawCheckbox(r.id, r.label, r.checked));
    } else if (r.kind === MenuRecord.list) {
      body.dataset.list = String(r.id);
      r.options.forEach(function (o, index) { body.appendChild(drawOption(r, o, index)); });
    } else if (r.kind === MenuRecord.checkboxRow) {
      body.appendChild(drawRow({ id: r.id, label: r.label, text: r.text, inactive: false }));
      body.appendChild(drawCheckbox(r.boxId, r.boxLabel, r.checked));
    } else if (r.kind === MenuRecord.mark) {
      var sep = document.createElement("li");
      sep.setAttribute("role", "separator");
      sep.className = "menu-mark";
      body.appendChild(sep);
    } else if (r.kind === MenuRecord.turnFlip) {
      drawTurnFlip(r, body);
    }
  });
  if (!level.records.length) {
    var empty = document.createElement("li");
    empty.setAttribute("role", "none");
    empty.className = "menu-empty";
    empty.textContent = MenuTexts.empty;
    body.appendChild(empty);
  }
  if (!level.records.some(function (r) { return r.kind === MenuRecord.list; })) delete body.dataset.list;
  // The reset is the item menus' own, on their first level.
  menu.querySelector(".menu-foot").classList.toggle("hidden", !(Menu.scope === "items" && level.number === 1));
  placeMenu();
  focusMenuItem(level.focus);
}

// The menu stays on the screen: beside its anchor where it fits, pushed
// inside the window where it does not, never taller than the window.
function placeMenu() {
  var menu = menuEl(), a = Menu.anchor || { x: 0, y: 0, below: 0 };
  var w = window.innerWidth || document.documentElement.clientWidth || 0;
  var h = window.innerHeight || document.documentElement.clientHeight || 0;
  var margin = 8;
  menu.style.maxHeight = Math.max(120, h - 2 * margin) + "px";
  var box = menu.getBoundingClientRect();
  // Without a layout (a document only kept, not shown) the styles' place.
  if (!box.width && !box.height) {
    menu.style.left = menu.style.top = menu.style.right = "";
    return;
  }
  menu.style.right = "auto";
  var left = Math.min(a.x, w - box.width - margin), top = a.y;
  if (top + box.height > h - margin) top = a.below && a.y - a.below - box.height >= margin ? a.y - a.below - box.height : h - box.height - margin;
  menu.style.left = Math.max(margin, left) + "px";
  menu.style.top = Math.max(margin, top) + "px";
}

// ------------------------------------------------------------- the items

function menuItems() {
  return Array.prototype.slice.call(menuEl().querySelectorAll(".menu-item"));
}

function focusMenuItem(index) {
  var items = menuItems();
  if (!items.length) {
    menuEl().querySelector(".menu-close").focus();
    return;
  }
  var at = Math.max(0, Math.min(items.length - 1, index | 0));
  items.forEach(function (li, i) { li.tabIndex = i === at ? 0 : -1; });
  items[at].focus();
  Menu.levels[Menu.levels.length - 1].focus = at;
}

function focusedMenuIndex() {
  return menuItems().indexOf(document.activeElement);
}

// A list opens on its current option.
function checkedOption(records) {
  for (var i = 0; i < records.length; ++i) {
    if (records[i].kind !== MenuRecord.list) continue;
    for (var k = 0; k < records[i].options.length; ++k)
      if (records[i].options[k].value === records[i].current) return k;
  }
  return 0;
}

function openMenuRow(id) {
  var li = menuEl().querySelector('.menu-row[data-row="' + id + '"]');
  if (!li || li.classList.contains("inactive")) return;
  Menu.levels[Menu.levels.length - 1].focus = Math.max(0, menuItems().indexOf(li));
  var records = fetchMenuLevel(id);
  if (!records) {
    closeMenu();
    return;
  }
  Menu.levels.push({ number: id, records: records, title: li.querySelector(".menu-label").textContent,
                     focus: checkedOption(records) });
  drawMenuLevel();
}

function menuBack() {
  if (Menu.levels.length < 2) return;
  Menu.levels.pop();
  drawMenuLevel();
}

// A choice in a list: reported, then the level it was opened from again,
// whose row the native side has given the choice's text meanwhile.
function chooseMenuOption(list, option, index) {
  Bridge.call("TIS_Menu_OnList", list.id, index, option.value, option.text);
  list.current = option.value;
  if (!Menu.open) return;
  if (Menu.levels.length > 1) menuBack();
  else drawMenuLevel();
}

function toggleMenuBox(li) {
  var checked = li.getAttribute("aria-checked") !== "true";
  var id = Number(li.dataset.box);
  Bridge.call("TIS_Menu_OnCheckbox", id, checked ? 1 : 0);
  li.setAttribute("aria-checked", checked ? "true" : "false");
  var level = Menu.levels[Menu.levels.length - 1];
  level.records.forEach(function (r) {
    if (r.kind === MenuRecord.checkbox && r.id === id) r.checked = checked;
    if (r.kind === MenuRecord.checkboxRow && r.boxId === id) r.checked = checked;
  });
}

// Every setting of the item menu's targets back to the playlist's: the
// level is fetched anew, as the native side now has it.
function resetMenu() {
  Bridge.call("TIS_Menu_OnButton", 0);
  Menu.texts = {};
  Menu.states = {};
  var records = fetchMenuLevel(1);
  if (!records) {
    closeMenu();
    return;
  }
  Menu.levels = [{ number: 1, records: records, title: Menu.title, focus: 0 }];
  drawMenuLevel();
}

function activateMenuItem(li) {
  if (li && li.click) li.click();
}

function menuKey(e) {
  var items = menuItems(), at = focusedMenuIndex();
  var li = at >= 0 ? items[at] : null;
  if (e.key === "Escape") {
    closeMenu();
  } else if (e.key === "Tab") {
    closeMenu();
  } else if (e.key === "ArrowDown") {
    focusMenuItem(at < 0 ? 0 : (at + 1) % items.length);
  } else if (e.key === "ArrowUp") {
    focusMenuItem(at <= 0 ? items.length - 1 : at - 1);
  } else if (e.key === "Home") {
    focusMenuItem(0);
  } else if (e.key === "End") {
    focusMenuItem(items.length - 1);
  } else if (e.key === "ArrowRight") {
    if (li && li.dataset.row) openMenuRow(Number(li.dataset.row));
  } else if (e.key === "ArrowLeft" || e.key === "Backspace") {
    menuBack();
  } else if (e.key === "Enter" || e.key === " ") {
    if (li) activateMenuItem(li);
    else if (e.target && e.target.click) e.target.click();
  } else {
    return;
  }
  e.preventDefault();
  e.stopPropagation();
}

// -------------------------------------------------------- open and close

// Opens a menu at `anchor` with its first level; nothing opens when the
// native side has none.
function openMenu(scope, number, title, anchor, opener) {
  if (Menu.open) closeMenu();
  Menu.scope = scope;
  Menu.title = title;
  Menu.texts = {};
  Menu.states = {};
  Menu.anchor = anchor;
  Menu.opener = opener || document.activeElement;
  var records = fetchMenuLevel(number);
  if (!records) {
    // Nothing to show, but what was prepared for it is let go.
    Bridge.call("TIS_MenuClose");
    return false;
  }
  Menu.open = true;
  Menu.levels = [{ number: number, records: records, title: title, focus: 0 }];
  var menu = menuEl();
  menu.querySelector(".menu-note").classList.add("hidden");
  menu.classList.remove("hidden");
  menu.setAttribute("aria-label", title);
  var button = document.getElementById("playlist-menu");
  if (button) button.setAttribute("aria-expanded", scope === "playlist" ? "true" : "false");
  drawMenuLevel();
  return true;
}

function closeMenu() {
  if (!Menu.open) return;
  Menu.open = false;
  Menu.levels = [];
  var menu = menuEl();
  menu.classList.add("hidden");
  menu.querySelector(".menu-body").textContent = "";
  var button = document.getElementById("playlist-menu");
  if (button) button.setAttribute("aria-expanded", "false");
  Bridge.call("TIS_MenuClose");
  var back = Menu.opener;
  Menu.opener = null;
  if (back && back.focus && document.contains(back)) back.focus();
}

function anchorOf(element, e) {
  if (e && typeof e.clientX === "number" && (e.clientX || e.clientY)) return { x: e.clientX, y: e.clientY, below: 0 };
  var r = element.getBoundingClientRect();
  return { x: r.left, y: r.bottom, below: r.height };
}

function openPlaylistMenu() {
  var button = document.getElementById("playlist-menu");
  if (Menu.open && Menu.scope === "playlist") {
    closeMenu();
    return;
  }
  var name = document.getElementById("current-name").textContent;
  openMenu("playlist", 0, name, anchorOf(button, null), button);
}

// The row an item menu is for: the one under the pointer, or the row the
// keyboard is on.
function itemRowFor(e) {
  var list = document.getElementById("items");
  var li = e.target && e.target.closest ? e.target.closest("li[data-id]") : null;
  if (!li || !list.contains(li)) li = list.querySelector("li.focused[data-id]") ||
    (document.activeElement && document.activeElement.closest && list.contains(document.activeElement) ?
      document.activeElement.closest("li[data-id]") : null);
  return li && Number(li.dataset.id) ? li : null;
}

// The menu of the marked items; a row that is not marked becomes the only
// marked one first, as users expect of a right-click.
function openItemMenu(e) {
  var li = itemRowFor(e);
  if (!li) return;
  e.preventDefault();
  if (!li.classList.contains("marked")) {
    Bridge.call("TIS_PMC", 3, 0, 0);
    Bridge.call("TIS_PMC", 1, Number(li.dataset.id), 1);
    showItemMarks(li);
  }
  var prepared = Bridge.call("TIS_PL_PrepareSelected");
  if (!Array.isArray(prepared)) return;
  openMenu("items", 1, String(prepared[1]), anchorOf(li, e), openerOr(li));
}

// The marks as the page shows them, after the native side changed them.
function showItemMarks(only) {
  if (typeof refreshItemRows === "function") {
    refreshItemRows();
    if (typeof countMarked === "function") countMarked();
    return;
  }
  document.querySelectorAll("#items li[data-id]").forEach(function (row) {
    row.classList.toggle("marked", row === only);
  });
}

function openTreeMenu(e) {
  var tree = document.getElementById("tree");
  var node = e.target && e.target.closest ? e.target.closest("lf[i], li[i]") : null;
  if (!node && document.activeElement && tree.contains(document.activeElement))
    node = document.activeElement.closest("lf[i], li[i]");
  if (!node || !tree.contains(node)) return;
  e.preventDefault();
  var kind = node.localName === "lf" ? 0 : 1;
  var path = Bridge.call("TIS_TreePrepareSelected", kind, Number(node.getAttribute("i")));
  if (typeof path !== "string") return;
  openMenu("items", 1, path, anchorOf(node, e), openerOr(node));
}

// The focus goes back where it was, or to the row the menu was for.
function openerOr(element) {
  var a = document.activeElement;
  return a && a !== document.body && a !== document.documentElement ? a : element;
}

function isMenuKey(e) { return e.key === "ContextMenu" || (e.shiftKey && e.key === "F10"); }

// ------------------------------------------------- the native side's calls

// A row's value text, set while the native side handles a choice; it stays
// for the rest of this menu, in whichever level the row is.
function nc_MenuRowText(rowId, text) {
  Menu.texts[rowId] = String(text);
  var li = menuEl() && menuEl().querySelector('.menu-row[data-row="' + rowId + '"]');
  if (li) showRowText(li, Menu.texts[rowId]);
}

// A row made inactive (flag non-zero) or active again.
function nc_MenuRowState(rowId, flag) {
  Menu.states[rowId] = !!flag;
  var li = menuEl() && menuEl().querySelector('.menu-row[data-row="' + rowId + '"]');
  if (!li) return;
  li.classList.toggle("inactive", !!flag);
  li.setAttribute("aria-disabled", flag ? "true" : "false");
}

// The playing item took the settings a menu changed: said in the menu while
// it is open.
function nc_SettingsApplied() {
  Menu.applied += 1;
  var note = menuEl() && menuEl().querySelector(".menu-note");
  if (!note) return;
  note.textContent = MenuTexts.applied;
  note.classList.toggle("hidden", !Menu.open);
}

// ------------------------------------------------------------ the wiring

function wireMenus() {
  var menu = document.createElement("div");
  menu.id = "menu";
  menu.className = "menu hidden";
  menu.setAttribute("role", "menu");
  menu.innerHTML = '<div class="menu-head"><button class="menu-back" type="button">\u2039</button>' +
    '<span class="menu-title"></span><button class="menu-close" type="button">\u2715</button></div>' +
    '<ul class="menu-body" role="none"></ul>' +
    '<p class="menu-note hidden" role="status"></p>' +
    '<div class="menu-foot"><button class="menu-reset" type="button"></button></div>';
  menu.querySelector(".menu-back").title = MenuTexts.back;
  menu.querySelector(".menu-back").setAttribute("aria-label", MenuTexts.back);
  menu.querySelector(".menu-close").title = MenuTexts.close;
  menu.querySelector(".menu-close").setAttribute("aria-label", MenuTexts.close);
  menu.querySelector(".menu-reset").textContent = MenuTexts.reset;
  menu.querySelector(".menu-back").addEventListener("click", menuBack);
  menu.querySelector(".menu-close").addEventListener("click", closeMenu);
  menu.querySelector(".menu-reset").addEventListener("click", resetMenu);
  menu.addEventListener("keydown", menuKey);
  document.body.appendChild(menu);

  // The playlist's menu button, beside its name.
  var head = document.getElementById("current-head");
  var button = document.createElement("button");
  button.id = "playlist-menu";
  button.type = "button";
  button.textContent = "\u2699";
  button.title = MenuTexts.button;
  button.setAttribute("aria-label", MenuTexts.button);
  button.setAttribute("aria-haspopup", "menu");
  button.setAttribute("aria-expanded", "false");
  button.addEventListener("click", openPlaylistMenu);
  head.insertBefore(button, document.getElementById("shuffle-box"));

  var items = document.getElementById("items"), tree = document.getElementById("tree");
  items.addEventListener("contextmenu", openItemMenu);
  items.addEventListener("keydown", function (e) { if (isMenuKey(e)) openItemMenu(e); });
  tree.addEventListener("contextmenu", openTreeMenu);
  tree.addEventListener("keydown", function (e) { if (isMenuKey(e)) openTreeMenu(e); });
  // A press outside closes it; so does another playlist shown (or the same
  // one loaded again), whose settings the menu does not show.
  document.addEventListener("mousedown", function (e) {
    if (Menu.open && !menuEl().contains(e.target) && e.target !== button) closeMenu();
  }, true);
  new MutationObserver(function () { if (Menu.open) closeMenu(); })
    .observe(document.getElementById("current-name"), { childList: true, characterData: true, subtree: true });
  window.addEventListener("resize", function () { if (Menu.open) placeMenu(); });
}

document.addEventListener("DOMContentLoaded", wireMenus);
