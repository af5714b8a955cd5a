// Plays a session of the library page in headless Chromium through a fake
// native host that answers as the native side does: the page reports ready,
// the playlist list is filled, a playlist is selected, moved and deleted
// (after its confirmation), its current list and status are shown in the
// native side's units (progress in percent), an item is played by its id,
// an online list is checked and then added. Saves a screenshot and fails on
// any page error, undeclared script call, missing element or wrong call.
//   node library-page-test.js PAGE_FOLDER OUTPUT_PNG
"use strict";
const path = require("path");
const puppeteer = require("puppeteer-core");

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
          return i < titles.length ? [titles[i], kinds[i] + (i === 2 ? 256 : 0), 10 + i] : undefined;
        }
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
        default: return undefined;
      }
    }
  };
}

function fail(message) {
  console.error("FAIL: " + message);
  process.exitCode = 1;
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.ORVN_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--allow-file-access-from-files"]
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 700 });
    const errors = [];
    page.on("pageerror", e => errors.push(String(e)));
    page.on("console", m => { if (m.type() === "error") errors.push(m.text()); });
    await page.evaluateOnNewDocument(installFakeHost);
    await page.goto("file://" + path.resolve(pageFolder, "library.html"), { waitUntil: "load" });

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

    // A click on an item plays that item: mode 0 with its id.
    mark = (await calls()).length;
    await page.click("#items li[data-id='14']");
    const played = await since(mark);
    if (!same(played, [["TIS_PMS", 0, 14]])) fail("item click sent " + JSON.stringify(played));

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

    await page.screenshot({ path: outputPng });
    console.log("library page: " + names.length + " script calls; screenshot " + outputPng);
  } finally {
    await browser.close();
  }
})().catch(e => {
  console.error(e);
  process.exit(1);
});
