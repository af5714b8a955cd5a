// Plays a session of the library page in headless Chromium through a fake
// native host that answers as the native side does: the page reports ready,
// the playlist list is filled, a playlist is selected, moved and deleted
// (after its confirmation), its current list and status are shown in the
// native side's units (progress in percent), an item is played by its id,
// an online list is checked and then added, and a list of 100,000 items is
// shown, scrolled, marked and refreshed as a virtual list; the current list
// is edited through the edit bar, its keys and drops. Saves a
// screenshot and fails on any page error, undeclared script call, missing
// element or wrong call.
//   node library-page-test.js PAGE_FOLDER OUTPUT_PNG
"use strict";
const { fail, openPage } = require("./page-browser");
const { installTreeFake, runTreeSession } = require("./tree-session");
const { installEditFake, runEditSession } = require("./edit-session");

const [pageFolder, outputPng] = process.argv.slice(2);
if (!pageFolder || !outputPng) {
  console.error("usage: node library-page-test.js PAGE_FOLDER OUTPUT_PNG");
  process.exit(2);
}

// The fake host the UI engine's place takes: records every script call and
// answers the few the page needs an answer to.
function installFakeHost() {
  const titles = ["beach.mp4", "forest.jpg", "sunset.jpg", "city-night.webm", "rain.gif", "mountains.png"];
  const kinds = [1, 2, 2, 1, 2, 2];
  globalThis.fakeCalls = [];
  globalThis.orvnHost = {
    call(name, args) {
      globalThis.fakeCalls.push({ name, args });
      // The edit session's list answers its calls while it runs.
      const edit = globalThis.editFake ? globalThis.editFake.take(name, args) : undefined;
      if (globalThis.editFake && edit !== globalThis.EditFake.pass) return edit;
      switch (name) {
        case "TIS_OnFrameReady": return [false, 1, 6500];
        // Check only (1): an online list is an address with a list in it.
        // Adding (0): the new playlist's row comes and is selected before the call returns.
        case "TIS_LPL_AddNew_Youtube": {
          if (args[1] === 1) return String(args[0]).includes("list=") ? 1 : 0;
          const rows = globalThis.nc_AddPlaylistRow(90, 10, "Playlist #1");
          globalThis.nc_SelectPlaylistRow(rows - 1);
          return undefined;
        }
        // A name the native side cannot keep: it tells the page the old one.
        case "TIS_LPL_Rename":
          if (args[1] === "refused") globalThis.nc_PlaylistName(args[0], "Kept name");
          return undefined;
        case "TIS_GetPLItem": {
          const i = args[0];
          const long = globalThis.fakeLong;
          if (long) return i >= 0 && i < long.count ? ["Row " + i, 1 + (i % 3) + (long.marks.has(1000 + i) ? 256 : 0), 1000 + i] : undefined;
          return i < titles.length ? [titles[i], kinds[i] + (i === 2 ? 256 : 0), 10 + i] : undefined;
        }
        // A long list's marks and positions, as the native side keeps them.
        case "TIS_PMC": {
          const long = globalThis.fakeLong;
          if (!long) return 0;
          const [op, a, b] = args;
          if (op === 0) return long.marks.size;
          if (op === 1) { if (b) long.marks.add(a); else long.marks.delete(a); }
          if (op === 3) { long.marks.clear(); if (a) for (let i = 0; i < long.count; ++i) long.marks.add(1000 + i); }
          return 0;
        }
        case "TIS_GetIX": return globalThis.fakeLong ? args[0] - 1000 : -1;
        case "TIS_RequestThumb": {
          // A thumbnail arrives later, as the native side binds it.
          const [id, label] = args;
          setTimeout(() => {
            const c = document.createElement("canvas");
            c.width = 160; c.height = 90;
            const g = c.getContext("2d");
            const hue = (id * 47) % 360;
            const grad = g.createLinearGradient(0, 0, 160, 90);
            grad.addColorStop(0, `hsl(${hue},60%,55%)`);
            grad.addColorStop(1, `hsl(${(hue + 60) % 360},60%,25%)`);
            g.fillStyle = grad; g.fillRect(0, 0, 160, 90);
            globalThis.nc_BindImage(label, c.toDataURL());
            globalThis.thumbsBound = (globalThis.thumbsBound || 0) + 1;
          }, 10);
          return undefined;
        }
        default: return globalThis.treeFake ? globalThis.treeFake(name, args) : undefined;
      }
    }
  };
}

(async () => {
  const { browser, page, errors } = await openPage(pageFolder, installFakeHost, installTreeFake, installEditFake);
  try {

    const calls = () => page.evaluate(() => globalThis.fakeCalls.map(c => [c.name].concat(c.args)));
    const since = async n => (await calls()).slice(n);
    const visible = sel => page.evaluate(s => {
      const e = document.querySelector(s);
      return !!e && getComputedStyle(e).display !== "none" && !e.closest(".hidden");
    }, sel);
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

    // Before any row: the empty list says so under its heading.
    if (!(await visible("#lists-empty"))) fail("no 'No playlists yet' with an empty list");
    const emptyBelowHeading = await page.evaluate(() =>
      document.getElementById("lists-head").nextElementSibling.id === "lists-empty");
    if (!emptyBelowHeading) fail("the empty-list text is not under the heading");

    // What the native side does once the page is ready.
    const longName = "Pictures from the long summer in the mountains and by the sea, sorted by day, by place and by who took them";
    await page.evaluate(longName => {
      nc_SetControlTexts("Stop", "Pause", "Previous", "Next");
      nc_SetListTexts("No playlists yet", "Choose a playlist to see its items", "Shuffle");
      nc_AddPlaylistRow(11, 1, "Favourites");
      nc_AddPlaylistRow(12, 2, "Wallpapers folder");
      nc_AddPlaylistRow(13, 4, longName);
      nc_AddPlaylistRow(14, 10, "\u590F\u306E\u65C5\u884C");
      nc_SelectPlaylistRow(0);
      nc_ShowCurrentPlaylist(1, "Favourites", 0, 7);
    }, longName);
    if (await visible("#lists-empty")) fail("'No playlists yet' with playlists");
    if (await visible("#list-hint")) fail("'Choose a playlist' while one is chosen");

    // A long name: one line, cut with an ellipsis, the whole name as tooltip.
    const long = await page.evaluate(() => {
      const li = document.querySelector("#playlists li[data-number='13']");
      const n = li.querySelector(".name"), st = getComputedStyle(n);
      return { title: li.title, cut: n.scrollWidth > n.clientWidth, nowrap: st.whiteSpace, ellipsis: st.textOverflow,
               height: li.getBoundingClientRect().height, other: document.querySelector("#playlists li").getBoundingClientRect().height };
    });
    if (long.title !== longName || !long.cut || long.nowrap !== "nowrap" || long.ellipsis !== "ellipsis" ||
        Math.abs(long.height - long.other) > 1) fail("long name shown wrong: " + JSON.stringify(long));

    // The user picks the second playlist; the engine loads it and the
    // native side shows it.
    let mark = (await calls()).length;
    await page.click("#playlists li:nth-child(2)");
    const picked = await since(mark);
    if (!same(picked, [["TIS_LPL_OnPreChange"], ["TIS_LPL_OnChange", 12]])) fail("selection calls " + JSON.stringify(picked));
    await page.evaluate(() => {
      nc_ShowCurrentPlaylist(2, "Wallpapers folder", 1, 7);
      nc_ListView(2, 6, 12, 1, 0, 1);
      nc_ListCurrent(12, 2, true);
      nc_Status(2, 2, 2, 6);
      nc_StatusText(0, 0, "Playing sunset.jpg");
      nc_Progress(40);
      nc_Volume(6500);
    });
    await page.waitForFunction(() => globalThis.thumbsBound === 6, { timeout: 60000 });

    // Progress in the native side's percent; the seek slider follows it.
    const progress = await page.evaluate(() => ({ bar: document.getElementById("progress").value / document.getElementById("progress").max,
                                                  seek: Number(document.getElementById("seek").value) / Number(document.getElementById("seek").max) }));
    if (Math.abs(progress.bar - 0.4) > 1e-6 || Math.abs(progress.seek - 0.4) > 1e-6) fail("progress 40% shown as " + JSON.stringify(progress));

    // A click on an item plays that item: it becomes the one marked row and
    // plays by its id (mode 0); the page shows it playing.
    mark = (await calls()).length;
    await page.click("#items li[data-id='14']");
    const played = await since(mark);
    if (!same(played, [["TIS_PMC", 3, 0, 0], ["TIS_PMC", 1, 14, 1], ["TIS_PMS", 0, 14]]))
      fail("item click sent " + JSON.stringify(played));
    const clicked = await page.evaluate(() => ["12", "14"].map(id => document.querySelector("#items li[data-id='" + id + "']").className));
    if (!/current/.test(clicked[1]) || !/marked/.test(clicked[1]) || /current|marked/.test(clicked[0]))
      fail("after the click the rows are " + JSON.stringify(clicked));
    await page.evaluate(() => nc_ListCurrent(12, 2, true));

    // Seeking sends the position in percent.
    mark = (await calls()).length;
    await page.evaluate(() => {
      const seek = document.getElementById("seek");
      seek.value = "75";
      seek.dispatchEvent(new Event("input", { bubbles: true }));
      nc_Progress(41);  // playback goes on while the user holds the slider
      seek.dispatchEvent(new Event("change", { bubbles: true }));
    });
    const sought = await since(mark);
    if (!same(sought, [["TIS_OnSeek", 75]])) fail("seek sent " + JSON.stringify(sought));

    // A move keeps the chosen playlist by its number.
    mark = (await calls()).length;
    await page.click("#playlists li[data-number='12'] .up");
    const moved = await since(mark);
    if (!same(moved, [["TIS_LPL_Move", 1, -1]])) fail("move sent " + JSON.stringify(moved));
    const afterMove = await page.evaluate(() => ({
      order: Array.from(document.querySelectorAll("#playlists li")).map(li => Number(li.dataset.number)),
      selected: Number(document.querySelector("#playlists li.selected").dataset.number) }));
    if (!same(afterMove, { order: [12, 11, 13, 14], selected: 12 })) fail("after the move " + JSON.stringify(afterMove));

    // Deleting asks first, in the page; the answer "keep" deletes nothing.
    mark = (await calls()).length;
    await page.click("#playlists li[data-number='12'] .del");
    if (!(await visible("#confirm"))) fail("no confirmation before deleting");
    await page.click("#confirm-no");
    if ((await since(mark)).length) fail("deleted without a yes");
    // Deleting the chosen playlist (now first): its neighbour replaces it.
    await page.click("#playlists li[data-number='12'] .del");
    await page.click("#confirm-yes");
    const deleted = await since(mark);
    if (!same(deleted, [["TIS_LPL_Delete", 0, 11, 4], ["TIS_LPL_OnPreChange"], ["TIS_LPL_OnChange", 11]]))
      fail("delete sent " + JSON.stringify(deleted));
    const afterDelete = await page.evaluate(() => Number(document.querySelector("#playlists li.selected").dataset.number));
    if (afterDelete !== 11) fail("after deleting, chosen " + afterDelete);

    // Row actions by keyboard: a row takes the focus, its buttons show, Delete asks.
    await page.focus("#playlists li[data-number='13']");
    const keyboard = await page.evaluate(() => {
      const li = document.querySelector("#playlists li[data-number='13']");
      return { actions: getComputedStyle(li.querySelector(".actions")).opacity, focusable: li.tabIndex === 0 };
    });
    if (keyboard.actions !== "1" || !keyboard.focusable) fail("row actions by keyboard " + JSON.stringify(keyboard));
    await page.keyboard.press("Delete");
    if (!(await visible("#confirm"))) fail("Delete on a row asks nothing");
    await page.keyboard.press("Escape");
    if (await visible("#confirm")) fail("Escape keeps the confirmation");
    mark = (await calls()).length;
    await page.focus("#playlists li[data-number='13']");
    await page.keyboard.press("Enter");
    if (!same(await since(mark), [["TIS_LPL_OnPreChange"], ["TIS_LPL_OnChange", 13]])) fail("Enter on a row");

    // An online list: the page's own field; checked, then added.
    mark = (await calls()).length;
    await page.click("#add-online");
    if (!(await visible("#online-form"))) fail("no field for an online list");
    await page.type("#online-link", "https://video.invalid/watch?v=1");
    await page.click("#online-add");
    const rejected = await page.evaluate(() => document.getElementById("online-error").textContent);
    if (!rejected) fail("a single video's address was taken without a word");
    await page.evaluate(() => { document.getElementById("online-link").value = ""; });
    await page.type("#online-link", "https://video.invalid/playlist?list=PL1");
    await page.click("#online-add");
    const online = await since(mark);
    if (!same(online, [["TIS_LPL_AddNew_Youtube", "https://video.invalid/watch?v=1", 1],
                       ["TIS_LPL_AddNew_Youtube", "https://video.invalid/playlist?list=PL1", 1],
                       ["TIS_LPL_AddNew_Youtube", "https://video.invalid/playlist?list=PL1", 0],
                       ["TIS_LPL_OnPreChange"], ["TIS_LPL_OnChange", 90]]))
      fail("online list sent " + JSON.stringify(online));
    if (await visible("#online-form")) fail("the field stays after adding");
    const added90 = await page.evaluate(() => ({
      selected: Number(document.querySelector("#playlists li.selected").dataset.number),
      focused: document.activeElement && document.activeElement.dataset.number }));
    if (!same(added90, { selected: 90, focused: "90" })) fail("the new playlist is not chosen and focused " + JSON.stringify(added90));

    // Renaming in place, in a real browser's focus: a double-click opens the
    // editor with the name selected; Enter keeps the new name.
    const editor = "#playlists li[data-number='14'] input.rename";
    mark = (await calls()).length;
    await page.click("#playlists li[data-number='14'] .name", { clickCount: 2 });
    const opened = await page.evaluate(sel => {
      const e = document.querySelector(sel);
      return e && { focused: document.activeElement === e, from: e.selectionStart, to: e.selectionEnd, value: e.value };
    }, editor);
    if (!opened || !opened.focused || opened.from !== 0 || opened.to !== opened.value.length || opened.value !== "\u590F\u306E\u65C5\u884C")
      fail("the editor " + JSON.stringify(opened));
    await page.keyboard.type(" \u51AC\u306E\u65C5");
    await page.keyboard.press("Enter");
    const renamed = (await since(mark)).filter(c => c[0] === "TIS_LPL_Rename");
    if (!same(renamed, [["TIS_LPL_Rename", 14, "\u51AC\u306E\u65C5"]])) fail("rename sent " + JSON.stringify(renamed));
    const afterRename = await page.evaluate(() => {
      const li = document.querySelector("#playlists li[data-number='14']");
      return { name: li.querySelector(".name").textContent, title: li.title, editors: document.querySelectorAll("input.rename").length,
               focused: document.activeElement === li };
    });
    if (!same(afterRename, { name: "\u51AC\u306E\u65C5", title: "\u51AC\u306E\u65C5", editors: 0, focused: true }))
      fail("after the rename " + JSON.stringify(afterRename));
    // F2 and Escape: nothing sent; an emptied name cannot be kept, the
    // editor says so and stays; leaving it then keeps the old name.
    mark = (await calls()).length;
    await page.keyboard.press("F2");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Escape");
    await page.keyboard.press("F2");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Enter");
    const empty = await page.evaluate(sel => ({ open: !!document.querySelector(sel), said: document.getElementById("list-error").textContent }), editor);
    if (!empty.open || !empty.said) fail("an empty name " + JSON.stringify(empty));
    await page.focus("#add-items");
    const left = await page.evaluate(() => ({ editors: document.querySelectorAll("input.rename").length,
      name: document.querySelector("#playlists li[data-number='14'] .name").textContent, said: document.getElementById("list-error").textContent }));
    if (!same(left, { editors: 0, name: "\u51AC\u306E\u65C5", said: "" })) fail("leaving an emptied editor " + JSON.stringify(left));
    if ((await since(mark)).length) fail("a cancelled rename sent " + JSON.stringify(await since(mark)));
    // A name the native side refuses: the row shows the name it kept.
    await page.click("#playlists li[data-number='14'] .ren");
    await page.keyboard.type("refused");
    await page.keyboard.press("Enter");
    const kept = await page.evaluate(() => document.querySelector("#playlists li[data-number='14'] .name").textContent);
    if (kept !== "Kept name") fail("a refused rename shows " + kept);

    // A folder tree instead of the list; its picture beside the session's.
    await runTreeSession(page, { calls, since, visible, same, fail,
                                 screenshot: () => page.screenshot({ path: outputPng.replace(/\.png$/, "-tree.png") }) });
    await page.evaluate(() => nc_ShowCurrentPlaylist(2, "Wallpapers folder", 1, 7));

    // Labelled sliders.
    const labels = await page.evaluate(() => ["volume", "seek", "progress"].map(id => document.getElementById(id).getAttribute("aria-label")));
    if (labels.some(l => !l)) fail("unlabelled sliders " + JSON.stringify(labels));

    // The list grows one row per call: 500 rows add 500 elements, not a
    // rebuild of the whole list each time.
    const added = await page.evaluate(() => {
      let count = 0;
      const observer = new MutationObserver(records => records.forEach(r => { count += r.addedNodes.length; }));
      observer.observe(document.getElementById("playlists"), { childList: true });
      for (let i = 0; i < 500; ++i) nc_AddPlaylistRow(1000 + i, 1, "Row " + i);
      return new Promise(resolve => setTimeout(() => { observer.disconnect(); resolve(count); }, 0));
    });
    if (added !== 500) fail("500 rows made " + added + " row insertions");

    const state = await page.evaluate(() => ({
      calls: globalThis.fakeCalls.map(c => [c.name, c.args.length, c.args[0]]),
      items: document.querySelectorAll("#items li").length,
      current: (document.querySelector("#items li.current") || { dataset: {} }).dataset.id,
      status: document.getElementById("status-text").textContent,
      declared: Object.keys(ScriptCalls).length,
      functions: Object.keys(PageFunctions).filter(n => typeof window[n] !== "function")
    }));
    const names = state.calls.map(c => c[0]);
    const count = n => names.filter(x => x === n).length;
    if (errors.length) fail("page errors: " + errors.join(" | "));
    if (state.declared !== 48) fail("the bridge declares " + state.declared + " script calls");
    if (state.functions.length) fail("declared but not defined: " + state.functions);
    if (names[0] !== "TIS_OnFrameLoaded" || names[1] !== "TIS_OnFrameReady") fail("start calls: " + names.slice(0, 2));
    if (count("TIS_GetPLItem") !== 6 || count("TIS_RequestThumb") !== 6) fail("rows or thumbnails not asked for");
    if (state.items !== 6 || state.current !== "12") fail("current list shown wrong");
    if (state.status !== "Playing sunset.jpg") fail("status " + state.status);
    // The picture shows the session, not the 500 rows.
    await page.evaluate(() => { for (let i = 0; i < 500; ++i) { const li = document.querySelector("#playlists li[data-number='" + (1000 + i) + "']"); if (li) li.remove(); } });

    // The edit bar, its keys and the drops, on a list of their own.
    await runEditSession(page, { calls, since, visible, same, fail });

    // A long list is virtual: only the rows in view are pulled and ask for
    // their thumbnails, the scroll bar stands for all 100,000 rows, every
    // row has one height, and the playing row is in view.
    const pulls = async () => (await calls()).filter(c => c[0] === "TIS_GetPLItem").map(c => c[1]);
    const thumbsAsked = async () => (await calls()).filter(c => c[0] === "TIS_RequestThumb").map(c => c[2]);
    const rowsShown = () => page.evaluate(() => {
      const view = document.getElementById("items"), box = view.getBoundingClientRect();
      return Array.from(view.querySelectorAll("li")).map(li => {
        const r = li.getBoundingClientRect();
        return { pos: Number(li.dataset.pos), id: Number(li.dataset.id), top: r.top - box.top, height: r.height,
                 inView: r.bottom > box.top && r.top < box.bottom, current: li.classList.contains("current"),
                 marked: li.classList.contains("marked"), focused: li.classList.contains("focused"),
                 label: li.querySelector(".label").textContent, thumb: li.querySelector(".thumb").style.backgroundImage };
      }).sort((a, b) => a.pos - b.pos);
    });
    let pulled = (await pulls()).length, asked = (await thumbsAsked()).length;
    await page.evaluate(() => {
      globalThis.fakeLong = { count: 100000, marks: new Set() };
      nc_SelectPlaylistRow(2);
      nc_ShowCurrentPlaylist(1, "Long", 0, 7);
      nc_ListView(1, 100000, 51000, 0, 1, 7);
    });
    let shown = await rowsShown();
    let newPulls = (await pulls()).slice(pulled);
    if (newPulls.length < 10 || newPulls.length > 40) fail("a long list pulled " + newPulls.length + " rows");
    if (newPulls.some(p => Math.abs(p - 50000) > 30)) fail("rows pulled far from the playing one: " + newPulls);
    const askedNow = (await thumbsAsked()).slice(asked);
    if (askedNow.length !== newPulls.length || askedNow.some(l => !/^t7-\d+$/.test(l))) fail("thumbnails asked: " + askedNow);
    const scroll = await page.evaluate(() => document.getElementById("items").scrollHeight);
    if (Math.abs(scroll - 100000 * 44) > 44) fail("the scroll area is " + scroll + " px for 100,000 rows");
    const playing = shown.find(r => r.id === 51000);
    if (!playing || !playing.current || !playing.inView) fail("the playing row is not shown: " + JSON.stringify(playing));
    for (let i = 1; i < shown.length; ++i)
      if (shown[i].height !== 44 || shown[i].pos !== shown[i - 1].pos + 1 || Math.abs(shown[i].top - shown[i - 1].top - 44) > 0.5)
        fail("rows are not one height apart: " + JSON.stringify([shown[i - 1], shown[i]]));

    // Scrolled to the end: the last rows, and no more pulls than the view holds.
    pulled = (await pulls()).length;
    await page.evaluate(() => { const v = document.getElementById("items"); v.scrollTop = v.scrollHeight; });
    await page.waitForFunction(() => !!document.querySelector("#items li[data-pos='99999']"), { timeout: 60000 });
    shown = await rowsShown();
    newPulls = (await pulls()).slice(pulled);
    if (newPulls.length > 40 || Math.min(...newPulls) < 99950) fail("scrolling to the end pulled " + newPulls);
    const last = shown[shown.length - 1];
    if (last.pos !== 99999 || last.label !== "Row 99999" || !last.inView) fail("the end shows " + JSON.stringify(last));

    // A thumbnail of an older view is dropped; this view's is kept.
    await page.waitForFunction(() => !!document.querySelector("#items li[data-pos='99999'] .thumb").style.backgroundImage, { timeout: 60000 });
    const older = await page.evaluate(() => {
      const thumb = document.querySelector("#items li[data-pos='99999'] .thumb"), before = thumb.style.backgroundImage;
      nc_BindImage("t6-100999", "data:image/gif;base64,R0lGODlhAQABAAAAACw=");
      return before === thumb.style.backgroundImage;
    });
    if (!older) fail("a thumbnail of the view before replaced this view's");

    // The keyboard: End, up one, Enter plays it (the one marked row), up
    // one more and Space marks that too; a click with Ctrl marks another;
    // the header counts the marks.
    mark = (await calls()).length;
    await page.focus("#items");
    await page.keyboard.press("End");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press(" ");
    await page.keyboard.down("Control");
    await page.click("#items li[data-pos='99995']");
    await page.keyboard.up("Control");
    const keyed = (await since(mark)).filter(c => c[0] !== "TIS_GetPLItem" && c[0] !== "TIS_RequestThumb");
    if (!same(keyed, [["TIS_PMC", 3, 0, 0], ["TIS_PMC", 1, 100998, 1], ["TIS_PMS", 0, 100998],
                      ["TIS_PMC", 1, 100997, 1], ["TIS_PMC", 0, 0, 0],
                      ["TIS_PMC", 1, 100995, 1], ["TIS_PMC", 0, 0, 0]])) fail("keyboard and marks sent " + JSON.stringify(keyed));
    shown = await rowsShown();
    const byPos = p => shown.find(r => r.pos === p) || {};
    if (!byPos(99998).marked || !byPos(99998).current || !byPos(99997).marked || !byPos(99995).marked ||
        byPos(99996).marked || !byPos(99995).focused) fail("marks shown " + JSON.stringify(shown.slice(-6)));
    if ((await page.evaluate(() => document.getElementById("current-marked").textContent)) !== "3 marked") fail("the marks are not counted");

    // The engine moves to row 10: the page scrolls to it and only it is marked.
    await page.evaluate(() => nc_ListCurrent(1010, 10, true));
    shown = await rowsShown();
    if (!byPos(10).current || !byPos(10).inView || shown.some(r => r.marked && r.pos !== 10)) fail("the current row 10: " + JSON.stringify(byPos(10)));

    // A refresh of the same list: rows stay where they are, pulled anew in
    // place (no row leaves the document, the place is kept).
    const refreshed = await page.evaluate(() => new Promise(resolve => {
      const view = document.getElementById("items"), top = view.scrollTop;
      let removed = 0;
      const observer = new MutationObserver(records => records.forEach(r => { removed += r.removedNodes.length; }));
      observer.observe(view, { childList: true });
      nc_ListView(1, 100000, 1010, 0, 1, 8);
      setTimeout(() => { observer.disconnect(); resolve({ removed, kept: view.scrollTop === top }); }, 0);
    }));
    if (refreshed.removed !== 0 || !refreshed.kept) fail("a refresh flickered: " + JSON.stringify(refreshed));

    // A list longer than the scroll area takes is mapped into it: its last
    // row is still reached.
    await page.evaluate(() => {
      globalThis.fakeLong = { count: 1000000, marks: new Set() };
      nc_SelectPlaylistRow(1);
      nc_ListView(1, 1000000, 0, 0, 1, 9);
      const v = document.getElementById("items");
      v.scrollTop = v.scrollHeight;
    });
    await page.waitForFunction(() => !!document.querySelector("#items li[data-pos='999999']"), { timeout: 60000 });
    const million = await page.evaluate(() => document.getElementById("items").scrollHeight);
    if (million > 8000000) fail("a million rows take " + million + " px");
    shown = await rowsShown();
    if (!byPos(999999).inView) fail("the millionth row is not in view: " + JSON.stringify(byPos(999999)));

    // The picture: the long list in its middle, the playing row marked.
    await page.evaluate(() => {
      globalThis.fakeLong = { count: 100000, marks: new Set() };
      nc_SelectPlaylistRow(2);
      nc_ListView(1, 100000, 51000, 0, 1, 10);
      nc_ListCurrent(51000, 50000, true);
    });
    await page.waitForFunction(() => Array.from(document.querySelectorAll("#items li .thumb"))
      .every(t => !!t.style.backgroundImage), { timeout: 60000 });

    await page.screenshot({ path: outputPng });
    console.log("library page: " + names.length + " script calls; screenshot " + outputPng);
  } finally {
    await browser.close();
  }
})().catch(e => {
  console.error(e);
  process.exit(1);
});
