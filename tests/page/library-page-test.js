// Plays a session of the library page in headless Chromium through a fake
// native host: the page reports ready, the playlist list is filled, a
// playlist is selected and its current list and status are shown. Saves a
// screenshot and fails on any page error, undeclared script call or
// missing element.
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

    // What the native side does once the page is ready.
    await page.evaluate(() => {
      nc_Start("lib");
      nc_SetControlTexts("Stop", "Pause", "Previous", "Next");
      nc_SetListTexts("No playlists yet", "Choose a playlist to see its items", "Shuffle");
      nc_AddPlaylistRow(1, 1, "Favourites");
      nc_AddPlaylistRow(2, 2, "Wallpapers folder");
      nc_AddPlaylistRow(3, 4, "Photo archive");
      nc_AddPlaylistRow(4, 10, "Nature clips");
      nc_SelectPlaylistRow(0);
      nc_ShowCurrentPlaylist(1, "Favourites", 0, 7);
    });
    // The user picks the second playlist; the engine loads it and the
    // native side shows it.
    await page.click("#playlists li:nth-child(2)");
    await page.evaluate(() => {
      nc_ShowCurrentPlaylist(2, "Wallpapers folder", 1, 7);
      nc_ListView(2, 6, 12, 1, 0, 1);
      nc_ListCurrent(12, 2, true);
      nc_Status(2, 2, 2, 6);
      nc_StatusText(0, 0, "Playing sunset.jpg");
      nc_Progress(0.4);
      nc_Volume(6500);
    });
    await page.waitForFunction(() => globalThis.thumbsBound === 6, { timeout: 60000 });

    const state = await page.evaluate(() => ({
      calls: globalThis.fakeCalls.map(c => [c.name, c.args.length, c.args[0]]),
      rows: Array.from(document.querySelectorAll("#playlists li .name")).map(e => e.textContent),
      selected: (document.querySelector("#playlists li.selected .name") || {}).textContent,
      name: document.getElementById("current-name").textContent,
      items: document.querySelectorAll("#items li").length,
      current: (document.querySelector("#items li.current") || { dataset: {} }).dataset.id,
      shuffle: document.getElementById("shuffle").checked,
      status: document.getElementById("status-text").textContent,
      declared: Object.keys(ScriptCalls).length
    }));
    const names = state.calls.map(c => c[0]);
    const count = n => names.filter(x => x === n).length;
    if (errors.length) fail("page errors: " + errors.join(" | "));
    if (state.declared !== 48) fail("the bridge declares " + state.declared + " script calls");
    if (names[0] !== "TIS_OnFrameLoaded" || names[1] !== "TIS_OnFrameReady") fail("start calls: " + names.slice(0, 2));
    const change = state.calls.find(c => c[0] === "TIS_LPL_OnChange");
    if (!change || change[2] !== 2) fail("the selection did not ask for playlist 2");
    if (names.indexOf("TIS_LPL_OnPreChange") > names.indexOf("TIS_LPL_OnChange")) fail("pre-change after change");
    if (count("TIS_GetPLItem") !== 6 || count("TIS_RequestThumb") !== 6) fail("rows or thumbnails not asked for");
    if (state.rows.join("|") !== "Favourites|Wallpapers folder|Photo archive|Nature clips") fail("rows " + state.rows);
    if (state.selected !== "Wallpapers folder" || state.name !== "Wallpapers folder") fail("selection shown wrong");
    if (state.items !== 6 || state.current !== "12" || !state.shuffle) fail("current list shown wrong");
    if (state.status !== "Playing sunset.jpg") fail("status " + state.status);

    await page.screenshot({ path: outputPng });
    console.log("library page: " + names.length + " script calls; screenshot " + outputPng);
  } finally {
    await browser.close();
  }
})().catch(e => {
  console.error(e);
  process.exit(1);
});
