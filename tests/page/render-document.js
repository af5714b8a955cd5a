// Renders a saved document of the library page (as the native side and the
// page's scripts left it, styles inlined, no scripts, its scroll positions
// in attributes) in headless Chromium and saves it as a PNG. Fails when the document is missing or holds no
// playlist rows.
//   node render-document.js DOCUMENT_HTML OUTPUT_PNG
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

const [documentPath, outputPng] = process.argv.slice(2);
if (!documentPath || !outputPng) {
  console.error("usage: node render-document.js DOCUMENT_HTML OUTPUT_PNG");
  process.exit(2);
}
if (!fs.existsSync(documentPath)) {
  console.error("FAIL: no document at " + documentPath);
  process.exit(1);
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.ORVN_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu"]
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 720 });
    await page.setJavaScriptEnabled(false);
    await page.goto("file://" + path.resolve(documentPath), { waitUntil: "load" });
    // The scroll positions the document was saved with.
    await page.evaluate(() => document.querySelectorAll("[data-scroll-top]").forEach(e => {
      e.scrollTop = Number(e.getAttribute("data-scroll-top"));
    }));
    const rows = await page.$$("#playlists li");
    if (rows.length === 0) {
      console.error("FAIL: the document shows no playlist");
      process.exitCode = 1;
    }
    await page.screenshot({ path: outputPng });
    console.log(`rendered ${rows.length} playlists into ${outputPng}`);
  } finally {
    await browser.close();
  }
})().catch(e => {
  console.error("FAIL: " + e.stack);
  process.exit(1);
});
