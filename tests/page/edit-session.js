// The edit bar, its keys and the drops of the library page in Chromium,
// against a fake of the native side's current list that keeps ids, marks
// and the editing calls' answers as the native side does. Used by
// library-page-test.js: installEditFake before the page loads (the fake
// host hands it the calls it takes), runEditSession once the page runs.
"use strict";

// Runs in the page: the fake list. `take` answers a script call it keeps,
// or gives EditFake.pass for one the main fake host answers.
function installEditFake() {
  class EditFake {
    constructor(count) {
      this.items = [];
      this.nextId = 201;
      for (let i = 0; i < count; ++i) this.add("Clip " + (i + 1));
      this.current = 0;
      this.neighbours = [0, 0, 0, 0];
      this.playlists = 0;
    }
    add(title) { this.items.push({ id: this.nextId++, title, marked: false }); }
    at(id) { return this.items.findIndex(it => it.id === id); }
    step(id, by) {
      const n = this.items.length, i = this.at(id);
      return n && i >= 0 ? this.items[(i + by + n) % n].id : 0;
    }
    // The list's restore steps: current, marked, shown.
    select(id) {
      this.current = id;
      const i = this.at(id);
      if (i >= 0) this.items[i].marked = true;
      if (i >= 0) globalThis.nc_ListCurrent(id, i, true);
    }
    row(i) {
      const it = this.items[i];
      return it && { id: it.id, flags: 1 + (it.marked ? 256 : 0), title: it.title };
    }
    take(name, args) {
      const [a, b, c] = args;
      switch (name) {
        case "TIS_GetPLItem": { const r = this.row(a); return r ? [r.title, r.flags, r.id] : undefined; }
        case "TIS_GetTI": { const r = this.row(a); return r ? [r.id, r.flags, r.title] : [-1, 0, ""]; }
        case "TIS_GetIX": return this.at(a);
        case "TIS_PMS": if (a === 0) this.current = b; return undefined;
        case "TIS_PMC":
          if (a === 0) return this.items.filter(it => it.marked).length;
          if (a === 1) this.items.forEach(it => { if (it.id === b) it.marked = c !== 0; });
          if (a === 3) this.items.forEach(it => { it.marked = b !== 0; });
          if (a === 5 && b) {
            const next = this.step(this.current, 1), before = this.step(this.current, -1);
            this.neighbours = [next, this.step(next, 1), before, this.step(before, -1)];
          }
          return 0;
        case "TIS_PME": return this.edit(a, b);
        case "TIS_Drop": return this.drop(a, b);
        default: return EditFake.pass;
      }
    }
    edit(op, v) {
      switch (op) {
        case 0: return true;
        case 1: return !/^https?:\/\//.test(v) ? 0 : /list=/.test(v) && !/watch/.test(v) ? 2 : 1;
        case 2: this.add(String(v)); globalThis.nc_ItemsAdded(1); return undefined;
        case 4: {
          const i = this.at(v);
          if (i >= 0) this.items.splice(i, 1);
          const r = this.items[Math.max(0, Math.min(i, this.items.length - 1))];
          return r ? r.id : 0;
        }
        case 5: this.items = this.items.filter(it => !it.marked); return this.items.length;
        case 6: {
          const s = this.items, n = s.length;
          if (n < 2) return undefined;
          if (v < 0) { for (let i = 1; i < n; ++i) if (s[i].marked && !s[i - 1].marked) [s[i - 1], s[i]] = [s[i], s[i - 1]]; }
          else for (let l = n - 1; l >= 1; --l) if (s[l - 1].marked && !s[l].marked) [s[l - 1], s[l]] = [s[l], s[l - 1]];
          return undefined;
        }
        case 8: {
          const kept = this.neighbours.find(id => id && this.at(id) >= 0);
          this.select(kept || (this.items[0] ? this.items[0].id : 0));
          return undefined;
        }
        default: return undefined;
      }
    }
    drop(mode, data) {
      const link = /^https?:\/\//.test(String(data));
      if (mode === 0 && link) { this.add(String(data)); globalThis.nc_ItemsAdded(1); }
      if (mode === 1 && link && /list=/.test(data)) this.newPlaylist(10);
      if (mode === 4) data.filter(p => !/\.txt$/.test(p)).forEach(() => this.newPlaylist(2));
      return mode === 2 || mode === 3 ? true : undefined;
    }
    newPlaylist(type) {
      const rows = globalThis.nc_AddPlaylistRow(700 + this.playlists, type, "Dropped #" + ++this.playlists);
      globalThis.nc_SelectPlaylistRow(rows - 1);
    }
  }
  EditFake.pass = Symbol("pass");
  globalThis.EditFake = EditFake;
  globalThis.editFake = null;
}

// A drag event carrying paths (as files with their full paths, which the UI
// engine gives) or links, as a user's drag would.
function dragEvent(type, selector, what) {
  return `(() => {
    const files = ${JSON.stringify(what.paths || [])}.map(p => ({ name: p.replace(/^.*[\\\\/]/, ""), path: p }));
    const links = ${JSON.stringify(what.links || [])};
    const data = { "text/uri-list": links.join("\\r\\n") };
    const e = new Event(${JSON.stringify(type)}, { bubbles: true, cancelable: true });
    Object.defineProperty(e, "dataTransfer", { value: {
      files, types: (files.length ? ["Files"] : []).concat(links.length ? ["text/uri-list"] : []),
      getData: t => data[t] || "", dropEffect: "none" } });
    document.querySelector(${JSON.stringify(selector)}).dispatchEvent(e);
    return e.defaultPrevented;
  })()`;
}

async function runEditSession(page, t) {
  const { calls, since, visible, same, fail } = t;
  const shownIds = () => page.evaluate(() => Array.from(document.querySelectorAll("#items li"))
    .sort((a, b) => a.dataset.pos - b.dataset.pos).map(li => Number(li.dataset.id)));
  const state = id => page.evaluate(i => {
    const b = document.getElementById(i);
    return { disabled: b.disabled, text: b.textContent, hidden: !!b.closest(".hidden") };
  }, id);
  const edits = list => list.filter(c => c[0] !== "TIS_GetPLItem" && c[0] !== "TIS_RequestThumb" && c[0] !== "TIS_GetTI");

  // An item playlist of 14 clips, the third playing (and so marked).
  await page.evaluate(() => {
    globalThis.editFake = new EditFake(14);
    globalThis.editFake.items[2].marked = true;
    nc_AddPlaylistRow(600, 1, "Edits");
    nc_SelectPlaylistRow(Page.rows.length - 1);
    nc_ShowCurrentPlaylist(1, "Edits", 0, 7);
    globalThis.editFake.current = 203;
    nc_ListView(1, 14, 203, 0, 1, 30);
    nc_ListCurrent(203, 2, true);
  });
  if (!(await visible("#edit-bar"))) fail("no edit bar for an item playlist");
  let s = await state("edit-remove");
  const current203 = await page.evaluate(() => Bridge.call("TIS_PMC", 0, 0, 0));
  // The playing row is the one marked: Remove takes it; moves take it too.
  if (current203 !== 1 || s.disabled) fail("Remove with the playing row marked: " + JSON.stringify(s));
  await page.evaluate(() => { Bridge.call("TIS_PMC", 3, 0, 0); countMarked(); });
  s = await state("edit-remove");
  const up = await state("edit-up");
  if (!s.disabled || !up.disabled) fail("with nothing marked and no row focused the bar offers " + JSON.stringify([s, up]));

  // Pick through the dialog.
  let mark = (await calls()).length;
  await page.click("#edit-pick");
  if (!same(await since(mark), [["TIS_PME", 0, 0]])) fail("pick sent " + JSON.stringify(await since(mark)));

  // A link: checked first, added only when it is a link but no online list.
  mark = (await calls()).length;
  await page.click("#edit-link");
  if (!(await visible("#link-form"))) fail("no field for a link");
  const typeAndSubmit = async text => {
    await page.evaluate(() => { document.getElementById("link-text").value = ""; });
    await page.type("#link-text", text);
    await page.click("#link-add");
    return page.evaluate(() => document.getElementById("link-error").textContent);
  };
  const said = [await typeAndSubmit("just words"), await typeAndSubmit("https://video.invalid/playlist?list=PL1")];
  if (said.some(x => !x)) fail("a refused link said nothing: " + JSON.stringify(said));
  if (!(await visible("#link-form"))) fail("the link field closed on a refused address");
  await typeAndSubmit("https://media.invalid/\u590F.mp4");
  const linked = edits(await since(mark));
  if (!same(linked, [["TIS_PME", 1, "just words"], ["TIS_PME", 1, "https://video.invalid/playlist?list=PL1"],
                     ["TIS_PME", 1, "https://media.invalid/\u590F.mp4"], ["TIS_PME", 2, "https://media.invalid/\u590F.mp4"]]))
    fail("the link sent " + JSON.stringify(linked));
  const afterLink = await page.evaluate(() => ({ open: !document.getElementById("link-form").classList.contains("hidden"),
    focus: document.activeElement.id, count: document.getElementById("current-count").textContent }));
  if (!same(afterLink, { open: false, focus: "edit-link", count: "15 items" })) fail("after the link " + JSON.stringify(afterLink));

  // Marks with Ctrl, then moves: the button, then Alt+Up on the list; the
  // rows show the new order and the keyboard stays on its row.
  await page.evaluate(() => scrollToItem(0, "nearest"));
  await page.keyboard.down("Control");
  await page.click("#items li[data-pos='3']");
  await page.click("#items li[data-pos='4']");
  await page.keyboard.up("Control");
  s = await state("edit-remove");
  if (s.disabled || s.text !== "Remove 2") fail("two marked: " + JSON.stringify(s));
  mark = (await calls()).length;
  await page.click("#edit-down");
  // The keyboard's row (id 205) is looked up where it went.
  if (!same(edits(await since(mark)), [["TIS_PME", 6, 1], ["TIS_GetIX", 205]])) fail("move down sent " + JSON.stringify(await since(mark)));
  let ids = await shownIds();
  if (!same(ids.slice(0, 6), [201, 202, 203, 206, 204, 205])) fail("after moving down the rows are " + ids);
  await page.focus("#items");
  await page.evaluate(() => focusItem(5));
  mark = (await calls()).length;
  await page.keyboard.down("Alt");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.up("Alt");
  const moved = edits(await since(mark));
  if (!same(moved.filter(c => c[0] === "TIS_PME"), [["TIS_PME", 6, -1], ["TIS_PME", 6, -1]])) fail("Alt+Up sent " + JSON.stringify(moved));
  ids = await shownIds();
  const focus = await page.evaluate(() => Items.focus);
  if (!same(ids.slice(0, 6), [201, 202, 204, 205, 203, 206]) || focus !== 3) fail("after Alt+Up twice: " + ids + " focus " + focus);

  // Delete removes the marked; the playing item among them: the edit hold
  // around it, and the neighbour the native side kept plays.
  await page.evaluate(() => { Bridge.call("TIS_PMC", 1, 203, 1); countMarked(); });
  mark = (await calls()).length;
  await page.keyboard.press("Delete");
  const removed = edits(await since(mark));
  if (!same(removed, [["TIS_PMC", 5, 1, 0], ["TIS_PME", 5, 0], ["TIS_GetIX", 203], ["TIS_PME", 8, 0],
                      ["TIS_PMC", 5, 0, 0], ["TIS_PMC", 0, 0, 0]]))
    fail("Delete sent " + JSON.stringify(removed));
  const afterRemove = await page.evaluate(() => ({ count: document.getElementById("current-count").textContent,
    current: (document.querySelector("#items li.current") || { dataset: {} }).dataset.id,
    focus: document.activeElement.id, at: Items.focus }));
  if (!same(afterRemove, { count: "12 items", current: "206", focus: "items", at: 3 })) fail("after Delete " + JSON.stringify(afterRemove));

  // The focused item, nothing marked: Remove takes only it.
  await page.evaluate(() => { Bridge.call("TIS_PMC", 3, 0, 0); countMarked(); focusItem(0); });
  mark = (await calls()).length;
  await page.click("#edit-remove");
  const one = edits(await since(mark)).filter(c => c[0] === "TIS_PME");
  if (!same(one, [["TIS_PME", 4, 201]])) fail("removing the focused row sent " + JSON.stringify(one));

  // Many marked: asked first; Keep removes nothing, Remove all of them.
  await page.focus("#items");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  mark = (await calls()).length;
  await page.keyboard.press("Delete");
  if (!(await visible("#confirm"))) fail("no question before removing many");
  const asked = await page.evaluate(() => [document.getElementById("confirm-text").textContent, document.getElementById("confirm-yes").textContent]);
  if (!/^Remove the \d+ marked items/.test(asked[0]) || asked[1] !== "Remove") fail("the question reads " + JSON.stringify(asked));
  await page.click("#confirm-no");
  if ((await since(mark)).some(c => c[0] === "TIS_PME")) fail("removed without a yes");
  await page.keyboard.press("Delete");
  await page.click("#confirm-yes");
  const all = (await since(mark)).filter(c => c[0] === "TIS_PME");
  if (!same(all, [["TIS_PME", 5, 0], ["TIS_PME", 8, 0]])) fail("removing many sent " + JSON.stringify(all));
  const emptied = await page.evaluate(() => ({ rows: document.querySelectorAll("#items li").length,
    hint: !document.getElementById("items-empty").classList.contains("hidden"), remove: document.getElementById("edit-remove").disabled }));
  if (!same(emptied, { rows: 0, hint: true, remove: true })) fail("the emptied list " + JSON.stringify(emptied));

  // Drops on the current list: a link (mode 0) and paths (mode 2); a drag
  // that can land says so while dragging.
  mark = (await calls()).length;
  if (!(await page.evaluate(dragEvent("dragover", "#items", { paths: ["D:\\a.mp4"] })))) fail("a drag of files cannot land on the list");
  await page.evaluate(dragEvent("drop", "#items", { links: ["https://media.invalid/\u6d77.webm"] }));
  await page.evaluate(dragEvent("drop", "#items", { paths: ["D:\\clips\\\u6625.mp4", "D:\\clips"] }));
  const dropped = (await since(mark)).filter(c => c[0] === "TIS_Drop");
  if (!same(dropped, [["TIS_Drop", 0, "https://media.invalid/\u6d77.webm"], ["TIS_Drop", 2, ["D:\\clips\\\u6625.mp4", "D:\\clips"]]]))
    fail("drops on the list sent " + JSON.stringify(dropped));

  // Drops on the playlist list: a list link (mode 1), then folders and a
  // zip (mode 4): each new playlist gets its row, only the last is chosen.
  mark = (await calls()).length;
  await page.evaluate(dragEvent("drop", "#playlists", { links: ["https://video.invalid/playlist?list=PL9"] }));
  await page.evaluate(dragEvent("drop", "#playlists", { paths: ["D:\\Summer", "D:\\\u51ac.zip", "D:\\notes.txt"] }));
  const onLists = (await since(mark)).filter(c => !/^TIS_(GetPLItem|RequestThumb|GetTI|PMC|GetIX)$/.test(c[0]));
  if (!same(onLists, [["TIS_Drop", 1, "https://video.invalid/playlist?list=PL9"], ["TIS_LPL_OnPreChange"], ["TIS_LPL_OnChange", 700],
                      ["TIS_Drop", 4, ["D:\\Summer", "D:\\\u51ac.zip", "D:\\notes.txt"]], ["TIS_LPL_OnPreChange"], ["TIS_LPL_OnChange", 702]]))
    fail("drops on the playlist list sent " + JSON.stringify(onLists));
  const chosen = await page.evaluate(() => document.querySelector("#playlists li.selected").dataset.number);
  if (chosen !== "702") fail("after the drop the chosen playlist is " + chosen);
  mark = (await calls()).length;
  await page.evaluate(dragEvent("drop", "#playlists", { links: ["https://video.invalid/watch?v=1"] }));
  if (!(await page.evaluate(() => document.getElementById("list-error").textContent))) fail("a dropped single video said nothing");

  // Other types: a folder playlist has no bar and takes no drop; a folder
  // tree offers only the pick and takes dropped paths as root folders.
  await page.evaluate(() => { nc_ShowCurrentPlaylist(2, "Folder", 0, 7); nc_ListView(2, 3, 0, 0, 1, 31); });
  if (await visible("#edit-bar")) fail("an edit bar on a folder playlist");
  if (await page.evaluate(dragEvent("dragover", "#items", { paths: ["D:\\a.mp4"] }))) fail("a folder playlist takes a drag");
  await page.evaluate(dragEvent("drop", "#items", { paths: ["D:\\a.mp4"] }));
  await page.evaluate(() => { nc_ShowCurrentPlaylist(4, "Tree", 0, 7); nc_TreeBegin(0); nc_TreeView(0, 0); });
  const tree = await Promise.all(["edit-pick", "edit-link", "edit-remove"].map(state));
  if (tree[0].hidden || !tree[1].hidden || !tree[2].hidden || tree[0].text !== "Add folders\u2026") fail("the bar of a tree " + JSON.stringify(tree));
  await page.evaluate(dragEvent("drop", "#current", { links: ["https://media.invalid/a.mp4"] }));
  await page.evaluate(dragEvent("drop", "#current", { paths: ["D:\\Roots"] }));
  const other = (await since(mark)).filter(c => c[0] === "TIS_Drop");
  if (!same(other, [["TIS_Drop", 1, "https://video.invalid/watch?v=1"], ["TIS_Drop", 3, ["D:\\Roots"]]]))
    fail("drops on other types sent " + JSON.stringify(other));

  // The session's rows go: the rest of the test sees the list it made.
  await page.evaluate(() => {
    globalThis.editFake = null;
    Page.rows.filter(r => r.number >= 600).forEach(r => r.li.remove());
    Page.rows = Page.rows.filter(r => r.number < 600);
    document.getElementById("list-error").textContent = "";
  });
}

module.exports = { installEditFake, runEditSession };
