// What the library page's browser tests share: headless Chromium with the
// page of a folder loaded over a fake native host (the functions given,
// run in the page before its scripts), and the page's errors collected.
"use strict";
const path = require("path");
const puppeteer = require("puppeteer-core");

// A failure that lets the test go on to tell the rest.
function fail(message) {
  console.error("FAIL: " + message);
  process.exitCode = 1;
}

// The browser (the caller closes it), the page at 1100 x 700, and the list
// the page's errors and error messages go into.
async function openPage(pageFolder, ...installers) {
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
    for (const install of installers) await page.evaluateOnNewDocument(install);
    await page.goto("file://" + path.resolve(pageFolder, "library.html"), { waitUntil: "load" });
    return { browser, page, errors };
  } catch (e) {
    await browser.close();
    throw e;
  }
}

module.exports = { fail, openPage };
