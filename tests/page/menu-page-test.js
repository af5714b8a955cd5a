// The library page's menus in headless Chromium, where they have a real
// layout: a fake native host answers "TIS_Menu_Get" with record arrays laid
// out as the native side lays them out, and calls the page's row-text
// function while it handles a choice, as the native side does. The menus
// must stay inside the window (also a small one, also opened at its corner),
// scroll when taller, and work by keyboard. Saves a screenshot with a menu
// open; fails on any page error or wrong call.
//   node menu-page-test.js PAGE_FOLDER OUTPUT_PNG
"use strict";
const { fail, openPage } = require("./page-browser");

const [pageFolder, outputPng] = process.argv.slice(2);
if (!pageFolder || !outputPng) {
  console.error("usage: node menu-page-test.js PAGE_FOLDER OUTPUT_PNG");
  process.exit(2);
}

function installFakeHost() {
  const none = "menu-none";
  const times = [10, 15, 20, 30, 60, 120, 180, 300, 600, 900, 1200, 1800, 3600, 7200, 10800, 14400, 21600, 43200,
                 86400, 31536000];
  const timeList = (id, current) => {
    const out = [3, id, times.length + 1, current, 0, "As the playlist"];
    times.forEach(t => out.push(t, t < 60 ? t + " s" : t / 60 + " min"));
    return out;
  };
  const menus = {
    0: [1, 4, "Display", "Fit", 1, 6, "Playback speed", "Normal", 1, 8, "Video", none, 1, 21, "Pictures", none,
        1, 28, "GIF / Animation", none],
    4: [3, 5, 3, 1, 1, "Fit", 2, "Fill", 3, "Stretch"],
    8: [1, 0x8009, "Display", "Fit", 1, 0x800A, "Show for", "5 min", 1, 11, "Stop after the time", "Off"],
    21: [1, 22, "Display", "As the playlist", 1, 23, "Show for", "5 min", 2, 24, "Fill the screen", true],
    // An image's menu, then the lists its rows open.
    1: [1, 38, "Display", "As the playlist", 1, 44, "Show for", "As the playlist", 7, 46, 0x06],
    38: [3, 39, 4, 0, 0, "As the playlist", 1, "Fit", 2, "Fill", 3, "Stretch"],
    44: timeList(45, 0)
  };
  globalThis.fakeCalls = [];
  // Item 139 is marked at first; the marks follow "TIS_PMC" 1 and 3.
  const marks = new Set([139]);
  globalThis.orvnHost = {
    call(name, args) {
      globalThis.fakeCalls.push([name].concat(args));
      switch (name) {
        case "TIS_OnFrameReady": return [false, 1, 6500];
        case "TIS_GetPLItem": {
          const i = args[0];
          return i < 40 ? ["item " + i + ".jpg", 2 + (marks.has(100 + i) ? 256 : 0), 100 + i] : undefined;
        }
        case "TIS_PMC": {
          const [op, a, b] = args;
          if (op === 3) { marks.clear(); if (a) for (let i = 0; i < 40; ++i) marks.add(100 + i); }
          if (op === 1) { if (b) marks.add(a); else marks.delete(a); }
          return op === 0 ? marks.size : 0;
        }
        case "TIS_Menu_Get": return menus[args[0]] ? menus[args[0]].slice() : undefined;
        case "TIS_PL_PrepareSelected": return [false, "C:\\pictures\\item 39.jpg"];
        case "TIS_Menu_OnList": {
          // The row of the list shows the choice's text, set from inside
          // the call, as the native side does.
          const row = { 5: 4, 39: 38, 45: 44 }[args[0]];
          if (row) globalThis.nc_MenuRowText(row, args[3]);
          return undefined;
        }
        default: return undefined;
      }
    }
  };
}

(async () => {
  const { browser, page, errors } = await openPage(pageFolder, installFakeHost);
  try {
    const calls = () => page.evaluate(() => globalThis.fakeCalls.slice());
    const since = async n => (await calls()).slice(n);
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    // The menu's box and the window's; whether the one lies inside the other.
    const placement = () => page.evaluate(() => {
      const m = document.getElementById("menu"), r = m.getBoundingClientRect(), b = m.querySelector(".menu-body");
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, w: innerWidth, h: innerHeight,
               shown: getComputedStyle(m).display !== "none", scrolls: b.scrollHeight > b.clientHeight + 1 };
    });
    const inside = p => p.shown && p.left >= 0 && p.top >= 0 && p.right <= p.w && p.bottom <= p.h;
    const focused = () => page.evaluate(() => {
      const a = document.activeElement;
      return a ? a.id || a.dataset.row || a.dataset.value || a.dataset.box || a.dataset.turn || a.localName : "";
    });

    await page.evaluate(() => {
      nc_AddPlaylistRow(11, 1, "Favourites");
      nc_SelectPlaylistRow(0);
      nc_ShowCurrentPlaylist(1, "Favourites", 0, 7);
      nc_ListView(1, 40, 100, 1, 0, 1);
    });

    // The playlist's menu from its button: the first level beside the button.
    let mark = (await calls()).length;
    await page.click("#playlist-menu");
    if (!same(await since(mark), [["TIS_Menu_Get", 0]])) fail("the button asked " + JSON.stringify(await since(mark)));
    let p = await placement();
    if (!inside(p)) fail("the playlist menu is not inside the window " + JSON.stringify(p));
    const button = await page.evaluate(() => document.getElementById("playlist-menu").getBoundingClientRect().bottom);
    if (Math.abs(p.top - button) > 1) fail("the menu does not open below its button: " + p.top + " vs " + button);
    if ((await focused()) !== "4") fail("the first row has not the focus: " + (await focused()));

    // Keyboard: down to the video row, open it; its two inactive rows.
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    mark = (await calls()).length;
    await page.keyboard.press("ArrowRight");
    if (!same(await since(mark), [["TIS_Menu_Get", 8]])) fail("the video row asked " + JSON.stringify(await since(mark)));
    const inactive = await page.evaluate(() => Array.from(document.querySelectorAll("#menu .menu-row.inactive"))
      .map(r => r.dataset.row + ":" + getComputedStyle(r).opacity));
    if (!same(inactive, ["9:0.45", "10:0.45"])) fail("inactive rows " + JSON.stringify(inactive));
    mark = (await calls()).length;
    await page.click("#menu .menu-row[data-row='9']");
    if ((await since(mark)).length) fail("an inactive row opened something");
    await page.keyboard.press("Backspace");
    // The general mode by keyboard: its list, a choice with Enter, the row's text.
    await page.keyboard.press("Home");
    await page.keyboard.press("Enter");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    mark = (await calls()).length;
    await page.keyboard.press("Enter");
    if (!same(await since(mark), [["TIS_Menu_OnList", 5, 2, 3, "Stretch"]])) fail("the choice sent " + JSON.stringify(await since(mark)));
    const row4 = await page.evaluate(() => document.querySelector("#menu .menu-row[data-row='4'] .menu-value").textContent);
    if (row4 !== "Stretch") fail("the row shows " + row4);
    if ((await focused()) !== "4") fail("back on the row, not " + (await focused()));
    mark = (await calls()).length;
    await page.keyboard.press("Escape");
    if (!same(await since(mark), [["TIS_MenuClose"]])) fail("Escape sent " + JSON.stringify(await since(mark)));
    if ((await placement()).shown) fail("Escape left the menu open");
    if ((await focused()) !== "playlist-menu") fail("the focus is not back on the button: " + (await focused()));

    // A small window, and an item's menu opened at its bottom right corner
    // by a right-click: the menu is pushed inside, and a long list scrolls.
    await page.setViewport({ width: 520, height: 340 });
    mark = (await calls()).length;
    await page.evaluate(() => {
      const row = document.querySelector("#items li[data-id='101']");
      row.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 515, clientY: 335 }));
    });
    // Of what it sent, the marks and the menu (the rows in view are pulled
    // again to show the marks).
    const opened = (await since(mark)).filter(c => /^TIS_(PMC|PL_|Menu)/.test(c[0]) && !(c[0] === "TIS_PMC" && c[1] === 0));
    if (!same(opened, [["TIS_PMC", 3, 0, 0], ["TIS_PMC", 1, 101, 1], ["TIS_PL_PrepareSelected"], ["TIS_Menu_Get", 1]]))
      fail("the right-click on an unmarked row sent " + JSON.stringify(opened));
    const markedNow = await page.evaluate(() => Array.from(document.querySelectorAll("#items li.marked")).map(li => li.dataset.id));
    if (!same(markedNow, ["101"])) fail("the row is not the only one marked: " + JSON.stringify(markedNow));
    p = await placement();
    if (!inside(p)) fail("the item menu at the corner is not inside the window " + JSON.stringify(p));
    // The turn-and-flip control: a quarter turn keeps the flips.
    mark = (await calls()).length;
    await page.click("#menu .menu-turn[data-turn='1']");
    await page.click("#menu .menu-flip[data-flip='1']");
    if (!same(await since(mark), [["TIS_Menu_OnRotFlip", 5], ["TIS_Menu_OnRotFlip", 13]]))
      fail("the turn and flips sent " + JSON.stringify(await since(mark)));
    await page.click("#menu .menu-row[data-row='44']");
    p = await placement();
    if (!inside(p) || !p.scrolls) fail("the long list is not inside the window or does not scroll " + JSON.stringify(p));
    await page.click("#menu .menu-close");

    // Back to a large window, an image's menu open for the picture.
    await page.setViewport({ width: 1100, height: 700 });
    await page.evaluate(() => {
      const row = document.querySelector("#items li[data-id='102']");
      const r = row.getBoundingClientRect();
      row.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true,
                                                        clientX: r.left + 40, clientY: r.top + 30 }));
    });
    await page.click("#menu .menu-row[data-row='38']");
    await page.click("#menu .menu-option[data-value='2']");
    const text38 = await page.evaluate(() => document.querySelector("#menu .menu-row[data-row='38'] .menu-value").textContent);
    if (text38 !== "Fill") fail("the item row shows " + text38);
    if (!inside(await placement())) fail("the image's menu is not inside the window");
    await page.screenshot({ path: outputPng });

    // A press outside closes it.
    mark = (await calls()).length;
    await page.mouse.click(5, 690);
    if ((await placement()).shown) fail("a press outside left the menu open");
    if (!(await since(mark)).some(c => c[0] === "TIS_MenuClose")) fail("no close sent");
    if (errors.length) fail("page errors: " + errors.join("; "));
  } finally {
    await browser.close();
  }
  if (!process.exitCode) console.log("menu page test passed");
})().catch(e => {
  console.error(e);
  process.exit(1);
});
