// The page's folder tree. The native side puts the root folders into
// #tree after each load (elements "lf" with the node id in "i" and "r" = 1)
// and one level of a folder into that folder's "sub" when the page asks
// ("TIS_OnFillTreeSubFolder"); sub-folders are "lf", files "li". The page
// gives every node it gets its row (open mark, kind, name, actions) from
// the node's name and flags, asked once per node, and keeps the rest:
// opening and closing, the keyboard, leaving a node out of play, removing a
// root, opening down to the playing item.
"use strict";

// A file's kind is a row class of the item list's, and shows its mark
// (ItemMarks, items.js).
var Tree = {
  flags: { kindMask: 3, onPath: 8, playing: 32, leftOut: 128 }
};

function treeRoot() { return $("tree"); }
function nodeId(node) { return Number(node.getAttribute("i")); }
function isFolder(node) { return node.tagName.toLowerCase() === "lf"; }
function isRoot(node) { return node.getAttribute("r") === "1"; }
// The node's [name, flags], or undefined for an id of a tree that is no more.
function askNode(node) {
  return isFolder(node) ? Bridge.call("TIS_OnGetTreeFolder", nodeId(node)) : Bridge.call("TIS_OnGetTreeItem", nodeId(node));
}
function subOf(folder) {
  for (var c = folder.firstElementChild; c; c = c.nextElementSibling) if (c.tagName.toLowerCase() === "sub") return c;
  return null;
}
function rowOfNode(node) { return node.firstElementChild && node.firstElementChild.classList.contains("row") ? node.firstElementChild : null; }
function parentNode(node) {
  var sub = node.parentElement;
  return sub && sub.tagName.toLowerCase() === "sub" ? sub.parentElement : null;
}
function levelOf(node) { var n = 1; for (var p = parentNode(node); p; p = parentNode(p)) ++n; return n; }

// A node the native side just put in: its row, its place for children and
// its name and flags.
function decorateNode(node) {
  if (rowOfNode(node)) return;
  var folder = isFolder(node);
  var row = document.createElement("span");
  row.className = "row";
  row.innerHTML = '<span class="twist" aria-hidden="true"></span><span class="kind" aria-hidden="true"></span>' +
    '<span class="name"></span><span class="acts"><button class="out" tabindex="-1"></button>' +
    (folder && isRoot(node) ? '<button class="remove" tabindex="-1" title="Remove from this tree" aria-label="Remove from this tree">\u2715</button>' : "") +
    "</span>";
  node.insertBefore(row, node.firstChild);
  node.setAttribute("role", "treeitem");
  node.setAttribute("aria-level", String(levelOf(node)));
  node.tabIndex = -1;
  if (folder) {
    node.setAttribute("aria-expanded", "false");
    if (!subOf(node)) {
      var sub = document.createElement("sub");
      sub.setAttribute("role", "group");
      node.appendChild(sub);
    }
  }
  var answer = askNode(node);
  if (!Array.isArray(answer)) {
    node.classList.add("gone");  // of a tree that is no more: the next load replaces it
    return;
  }
  row.querySelector(".name").textContent = String(answer[0]);
  node.title = String(answer[0]);
  if (!folder) row.querySelector(".kind").textContent = ItemMarks[answer[1] & Tree.flags.kindMask] || "";
  applyFlags(node, answer[1] | 0);
}

function applyFlags(node, flags) {
  var out = !!(flags & Tree.flags.leftOut);
  node.classList.toggle("left-out", out);
  node.classList.toggle("on-path", !!(flags & Tree.flags.onPath));
  if (!isFolder(node)) node.classList.toggle("playing", !!(flags & Tree.flags.playing));
  var button = node.firstElementChild.querySelector(".out");
  button.textContent = out ? "\u25CB" : "\u25CF";
  button.title = out ? "Include in play" : "Leave out of play";
  button.setAttribute("aria-label", button.title);
  button.setAttribute("aria-pressed", out ? "true" : "false");
}

// The flags again for every node shown (after the native side marked a path).
function refreshFlags() {
  Array.prototype.forEach.call(treeRoot().querySelectorAll("lf, li"), function (node) {
    if (!rowOfNode(node)) return;
    var answer = askNode(node);
    if (Array.isArray(answer)) applyFlags(node, answer[1] | 0);
  });
}

function decorateChildren(parent) {
  Array.prototype.forEach.call(parent.children, function (c) {
    var tag = c.tagName.toLowerCase();
    if (tag === "lf" || tag === "li") decorateNode(c);
  });
}

// Opens a folder; its children come from the native side the first time.
function openFolder(folder) {
  if (!isFolder(folder) || folder.classList.contains("empty")) return;
  if (!folder.dataset.filled) {
    folder.dataset.filled = "1";
    Bridge.call("TIS_OnFillTreeSubFolder", nodeId(folder));
    decorateChildren(subOf(folder));
  }
  folder.classList.add("open");
  folder.setAttribute("aria-expanded", "true");
}

function closeFolder(folder) {
  folder.classList.remove("open");
  folder.setAttribute("aria-expanded", "false");
}

function toggleFolder(folder) {
  if (folder.classList.contains("open")) closeFolder(folder);
  else openFolder(folder);
}

// Leaves a node out of play, or takes it in again; the native side says
// which it is now.
function toggleLeftOut(node) {
  var now = Bridge.call("TIS_TreeRS", isFolder(node) ? 0 : 1, nodeId(node));
  var answer = askNode(node);
  applyFlags(node, Array.isArray(answer) ? answer[1] | 0 : now ? Tree.flags.leftOut : 0);
}

function askRemoveRoot(node) {
  var name = node.title || "";
  askConfirm("Remove the folder \u201C" + name + "\u201D from this tree? Its files stay on the disk.", "Remove",
             function () {
               closeConfirm();
               Bridge.call("TIS_TreeRS", 2, nodeId(node));
               // The native side rebuilds the tree; the engine's reload shows it.
               node.remove();
               focusFirstRow();
             });
}

function playNode(node) {
  if (!isFolder(node) && !node.classList.contains("left-out")) Bridge.call("TIS_PMS", 0, nodeId(node));
}

// Opens the tree down to the playing item and shows it.
function expandToPlaying() {
  Bridge.call("TIS_TreeExpand");
  refreshFlags();
  var playing = treeRoot().querySelector("li.playing");
  if (playing) {
    focusNode(playing);
    if (playing.scrollIntoView) playing.scrollIntoView({ block: "nearest" });
  }
}

// ------------------------------------------------- focus and keyboard
// One node of the tree takes the focus at a time (the others are reached
// with the arrows).

function visibleNodes() {
  var out = [];
  (function walk(parent) {
    Array.prototype.forEach.call(parent.children, function (c) {
      var tag = c.tagName.toLowerCase();
      if (tag !== "lf" && tag !== "li") return;
      out.push(c);
      if (tag === "lf" && c.classList.contains("open") && subOf(c)) walk(subOf(c));
    });
  })(treeRoot());
  return out;
}

function focusNode(node) {
  Array.prototype.forEach.call(treeRoot().querySelectorAll('[tabindex="0"]'), function (n) { n.tabIndex = -1; });
  node.tabIndex = 0;
  if (node.focus) node.focus();
}

function focusFirstRow() {
  var first = visibleNodes()[0];
  if (first) first.tabIndex = 0;
}

function treeKey(e) {
  var node = e.target;
  if (!node || !node.getAttribute || node.getAttribute("role") !== "treeitem") return;
  var nodes = visibleNodes(), at = nodes.indexOf(node), folder = isFolder(node);
  var handled = true;
  switch (e.key) {
    case "ArrowDown": if (nodes[at + 1]) focusNode(nodes[at + 1]); break;
    case "ArrowUp": if (at > 0) focusNode(nodes[at - 1]); break;
    case "Home": if (nodes.length) focusNode(nodes[0]); break;
    case "End": if (nodes.length) focusNode(nodes[nodes.length - 1]); break;
    case "ArrowRight":
      if (folder && !node.classList.contains("open")) openFolder(node);
      else if (folder && subOf(node) && subOf(node).firstElementChild) focusNode(subOf(node).firstElementChild);
      break;
    case "ArrowLeft":
      if (folder && node.classList.contains("open")) closeFolder(node);
      else if (parentNode(node)) focusNode(parentNode(node));
      break;
    case "Enter":
      if (folder) toggleFolder(node);
      else playNode(node);
      break;
    case " ": toggleLeftOut(node); break;
    case "Delete": if (folder && isRoot(node)) askRemoveRoot(node); break;
    default: handled = false;
  }
  if (handled) {
    e.preventDefault();
    e.stopPropagation();
  }
}

function treeClick(e) {
  var target = e.target;
  var row = target.closest ? target.closest(".row") : null;
  if (!row) return;
  var node = row.parentElement;
  focusNode(node);
  if (target.closest(".out")) toggleLeftOut(node);
  else if (target.closest(".remove")) askRemoveRoot(node);
  else if (isFolder(node)) toggleFolder(node);
  else playNode(node);
}

// ------------------------------------------------ the native side's calls

function nc_TreeBegin(currentId) {
  treeRoot().textContent = "";
  // Counts of the list shown before.
  $("current-count").textContent = "";
  $("current-marked").textContent = "";
}

// After the roots went in: their rows, and the tree where it was left.
function nc_TreeView(first, second) {
  decorateChildren(treeRoot());
  focusFirstRow();
  treeRoot().scrollTop = second | 0;
}

function nc_TreeCurrent(id) {
  // The native side forgot the opened path with the new item.
  Array.prototype.forEach.call(treeRoot().querySelectorAll(".on-path"), function (n) { n.classList.remove("on-path"); });
  Array.prototype.forEach.call(treeRoot().querySelectorAll("li.playing"), function (n) { n.classList.remove("playing"); });
  var li = treeRoot().querySelector('li[i="' + id + '"]');
  if (li) li.classList.add("playing");
}

// Roots were added: the engine's reload of the list shows the new tree.
function nc_TreeChanged() {}

function nc_ExpandFolder(id) {
  var folder = treeRoot().querySelector('lf[i="' + id + '"]');
  if (folder) openFolder(folder);
}

document.addEventListener("DOMContentLoaded", function () {
  var tree = treeRoot();
  tree.setAttribute("role", "tree");
  tree.setAttribute("aria-label", "Folders and files");
  tree.addEventListener("click", treeClick);
  tree.addEventListener("keydown", treeKey);
  $("tree-expand").onclick = expandToPlaying;
});
