// The folder tree's part of the browser session (library-page-test.js): a
// fake native side for the tree's script calls, which inserts a folder's
// level into the page as the native side does and answers names and flags,
// and the session a user plays on it: opening and closing folders, the
// keyboard, leaving out and taking in, removing a root after the page's
// confirmation, showing the playing item.
"use strict";

// Runs in the page before its scripts (evaluateOnNewDocument): the tree as
// the native side holds it, and its answers.
function installTreeFake() {
  const folders = {
    1: { name: "Holidays", children: [[1, 2], [1, 3], [0, 11], [0, 12]] },
    2: { name: "\u5BCC\u58EB\u5C71 2024", children: [[1, 4], [0, 13], [0, 14]] },
    3: { name: "A folder whose name is far too long to show whole in the tree's column, so it is cut short with an " +
                "ellipsis and the whole of it goes into the row's tooltip for whoever wants to read it", children: [[0, 15]] },
    4: { name: "Summit", children: [[0, 16], [0, 17]] },
    5: { name: "Missing drive", children: [] },
  };
  const files = {
    11: ["beach.mp4", 1], 12: ["notes.mp3", 3], 13: ["lake.jpg", 2], 14: ["path.gif", 2],
    15: ["long.mp4", 1], 16: ["top.jpg", 2], 17: ["sunrise.mp4", 1],
  };
  const parents = {};
  for (const id of Object.keys(folders)) for (const [, c] of folders[id].children) parents[c] = Number(id);
  const leftOut = new Set();
  const state = { current: 17, expanded: 0, fills: [] };
  globalThis.treeFakeState = state;
  const above = (folder, file) => { for (let p = parents[file]; p; p = parents[p]) if (p === folder) return true; return false; };
  globalThis.treeFake = function (name, args) {
    const id = args[0];
    switch (name) {
      case "TIS_OnFillTreeSubFolder": {
        state.fills.push(id);
        const f = folders[id];
        const sub = document.querySelector('#tree lf[i="' + id + '"] sub');
        if (!f || !sub) return undefined;
        // Sub-folders first, then files, as the native side puts them in.
        for (const pass of [1, 0])
          for (const [isFolder, c] of f.children) {
            if (isFolder !== pass) continue;
            const e = document.createElement(isFolder ? "lf" : "li");
            e.setAttribute("i", String(c));
            sub.appendChild(e);
          }
        return undefined;
      }
      case "TIS_OnGetTreeFolder":
        return folders[id] ? [folders[id].name, (leftOut.has("f" + id) ? 128 : 0) +
                              (state.expanded && above(id, state.expanded) ? 8 : 0)] : undefined;
      case "TIS_OnGetTreeItem":
        return files[id] ? [files[id][0], files[id][1] + (leftOut.has("i" + id) ? 128 : 0) +
                            (id === state.current ? 32 : 0) + (id === state.expanded ? 8 : 0)] : undefined;
      case "TIS_TreeRS": {
        const [mode, node] = args;
        if (mode === 2) return undefined;
        const key = (mode === 0 ? "f" : "i") + node;
        if (leftOut.has(key)) leftOut.delete(key); else leftOut.add(key);
        return leftOut.has(key);
      }
      case "TIS_TreeExpand": {
        const chain = [];
        for (let p = parents[state.current]; p; p = parents[p]) chain.unshift(p);
        for (const p of chain) globalThis.nc_ExpandFolder(p);
        state.expanded = state.current;
        return undefined;
      }
      default: return undefined;
    }
  };
  // What the native side does after a load: the roots into the tree.
  globalThis.treeFakeRoots = function () {
    globalThis.nc_TreeBegin(state.current);
    for (const [id, empty] of [[1, false], [5, true]]) {
      const lf = document.createElement("lf");
      lf.setAttribute("i", String(id));
      if (empty) lf.classList.add("empty");  // the element state of a root with no children
      lf.setAttribute("r", "1");
      document.querySelector("ul.tree").appendChild(lf);
    }
    globalThis.nc_TreeView(0, 0);
  };
}

async function runTreeSession(page, { calls, since, visible, same, fail, screenshot }) {
  const node = (tag, id) => `#tree ${tag}[i="${id}"]`;
  // Laid out on the page (a node inside a closed folder is not).
  const shown = sel => page.evaluate(s => { const e = document.querySelector(s); return !!e && e.getClientRects().length > 0; }, sel);
  const key = async (selector, k) => { await page.focus(selector); await page.keyboard.press(k); };

  let mark = (await calls()).length;
  await page.evaluate(() => {
    nc_ShowCurrentPlaylist(4, "Holiday tree", 0, 3);
    treeFakeRoots();
  });
  if (!(await visible("#tree")) || await visible("#items")) fail("a folder tree shows the tree, not the list");
  if (!(await visible("#tree-bar"))) fail("no way to show the playing item");
  const roots = await since(mark);
  if (!same(roots, [["TIS_OnGetTreeFolder", 1], ["TIS_OnGetTreeFolder", 5]])) fail("roots asked " + JSON.stringify(roots));
  const names = await page.evaluate(() => Array.from(document.querySelectorAll("#tree > lf .name")).map(n => n.textContent));
  if (!same(names, ["Holidays", "Missing drive"])) fail("root names " + JSON.stringify(names));

  // A folder opens on a click and is filled once; its level is indented.
  mark = (await calls()).length;
  await page.click(node("lf", 1) + " > .row");
  const opened = await since(mark);
  if (!same(opened, [["TIS_OnFillTreeSubFolder", 1], ["TIS_OnGetTreeFolder", 2], ["TIS_OnGetTreeFolder", 3],
                     ["TIS_OnGetTreeItem", 11], ["TIS_OnGetTreeItem", 12]])) fail("opening asked " + JSON.stringify(opened));
  const indent = await page.evaluate(() => {
    const x = s => document.querySelector(s).getBoundingClientRect().left;
    return x('#tree lf[i="2"] > .row .name') - x('#tree lf[i="1"] > .row .name');
  });
  if (!(indent >= 12)) fail("a level is indented by " + indent + " px");
  await page.click(node("lf", 1) + " > .row");
  if (await shown(node("lf", 2))) fail("a second click does not close the folder");
  mark = (await calls()).length;
  await page.click(node("lf", 1) + " > .row");
  if ((await since(mark)).length) fail("an opened folder was filled again");
  // The root with nothing below opens nothing.
  mark = (await calls()).length;
  await page.click(node("lf", 5) + " > .row");
  if ((await since(mark)).length) fail("an empty root asked for its children");

  // The long name: one line, cut, the whole name as tooltip.
  const long = await page.evaluate(() => {
    const lf = document.querySelector('#tree lf[i="3"]'), n = lf.querySelector(".name");
    return { cut: n.scrollWidth > n.clientWidth, title: lf.title, one: getComputedStyle(n).whiteSpace };
  });
  if (!long.cut || long.one !== "nowrap" || !long.title.startsWith("A folder whose name")) fail("long name " + JSON.stringify(long));

  // The keyboard: down to the Japanese folder, right opens it, right to its
  // first child, Enter on a file plays it, Space leaves it out and takes it in.
  await key(node("lf", 1), "ArrowDown");
  const focused = await page.evaluate(() => document.activeElement.getAttribute("i"));
  if (focused !== "2") fail("down from the root went to " + focused);
  await page.keyboard.press("ArrowRight");
  if (!(await shown(node("lf", 4)))) fail("right did not open the folder");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowDown");
  mark = (await calls()).length;
  await page.keyboard.press("Enter");
  const active = await page.evaluate(() => document.activeElement.getAttribute("i"));
  if (!same(await since(mark), [["TIS_PMS", 0, Number(active)]]) || active !== "13") fail("Enter on a file played " + JSON.stringify(await since(mark)));
  mark = (await calls()).length;
  await page.keyboard.press(" ");
  if (!same((await since(mark))[0], ["TIS_TreeRS", 1, 13])) fail("Space did not leave the file out");
  const out = await page.evaluate(() => {
    const n = document.querySelector('#tree li[i="13"]');
    return { out: n.classList.contains("left-out"), line: getComputedStyle(n.querySelector(".name")).textDecorationLine };
  });
  if (!out.out || out.line !== "line-through") fail("a left-out file shows as " + JSON.stringify(out));
  mark = (await calls()).length;
  await page.keyboard.press("Enter");
  if ((await since(mark)).length) fail("a left-out file was played");
  await page.keyboard.press(" ");
  if (await page.evaluate(() => document.querySelector('#tree li[i="13"]').classList.contains("left-out"))) fail("Space did not take the file in");
  await page.keyboard.press("ArrowLeft");
  if ((await page.evaluate(() => document.activeElement.getAttribute("i"))) !== "2") fail("left from a file did not go to its folder");

  // A folder left out by its button: everything below it shows dimmed.
  mark = (await calls()).length;
  await page.click(node("lf", 2) + " > .row .out");
  if (!same((await since(mark))[0], ["TIS_TreeRS", 0, 2])) fail("the folder's button sent " + JSON.stringify(await since(mark)));
  const dim = await page.evaluate(() => Number(getComputedStyle(document.querySelector('#tree lf[i="4"] > .row')).opacity));
  if (!(dim < 1)) fail("the files below a left-out folder are not dimmed");
  await page.click(node("lf", 2) + " > .row .out");

  // The playing item: the tree opens down to it and it takes the keyboard.
  await page.click(node("lf", 2) + " > .row");  // closed again first
  mark = (await calls()).length;
  await page.click("#tree-expand");
  const expand = await since(mark);
  if (!same(expand[0], ["TIS_TreeExpand"])) fail("the button sent " + JSON.stringify(expand));
  const playing = await page.evaluate(() => {
    const li = document.querySelector("#tree li.playing");
    const open = [];
    for (let n = li && li.parentElement; n && n.id !== "tree"; n = n.parentElement)
      if (n.tagName.toLowerCase() === "lf") open.push(n.classList.contains("open") && n.classList.contains("on-path"));
    return { id: li && li.getAttribute("i"), focused: document.activeElement === li, open };
  });
  if (!same(playing, { id: "17", focused: true, open: [true, true, true] })) fail("the playing item shown as " + JSON.stringify(playing));
  await screenshot();
  await page.evaluate(() => nc_TreeCurrent(16));
  const moved = await page.evaluate(() => ({
    playing: Array.from(document.querySelectorAll("#tree li.playing")).map(n => n.getAttribute("i")),
    path: document.querySelectorAll("#tree .on-path").length }));
  if (!same(moved, { playing: ["16"], path: 0 })) fail("a new playing item shows as " + JSON.stringify(moved));

  // Removing a root asks first; Escape keeps it, yes removes it.
  await key(node("lf", 5), "Delete");
  if (!(await visible("#confirm"))) fail("Delete on a root asks nothing");
  const question = await page.evaluate(() => [document.getElementById("confirm-text").textContent, document.getElementById("confirm-yes").textContent]);
  if (!question[0].includes("Missing drive") || question[1] !== "Remove") fail("the question reads " + JSON.stringify(question));
  mark = (await calls()).length;
  await page.keyboard.press("Escape");
  if (await visible("#confirm") || (await since(mark)).length) fail("Escape did not keep the root");
  await page.click(node("lf", 5) + " > .row .remove");
  await page.click("#confirm-yes");
  if (!same(await since(mark), [["TIS_TreeRS", 2, 5]])) fail("removing sent " + JSON.stringify(await since(mark)));
  if (await page.$(node("lf", 5))) fail("the removed root stays");
}

module.exports = { installTreeFake, runTreeSession };
