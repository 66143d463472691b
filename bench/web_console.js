// The page under a program that writes on every pass: palshapes2 at full speed (its rate at
// the top left, a line a pass) for SECONDS (default 60) in headless Chromium; the renderer's
// memory (the resident size of Chromium's renderer processes, which hold the page and the
// run's worker) every five seconds, then how long x takes to end the run (from the key to
// the page's exit status). node bench/web_console.js [SECONDS [PROGRAM]] (after ./run web --build;
// VGAKIT_WEB_SITE: another built site, to compare two builds).
'use strict';
const fs = require('node:fs');
const {serveSite, launchChromium} = require('../tests/web/serve_site');

const seconds = Number(process.argv[2] || 60);
const program = process.argv[3] || 'palshapes2';  // another, to compare: palshapes1 writes nothing

// Resident kilobytes of the browser's renderer processes (their ids from the browser itself).
async function rendererKb(cdp) {
  const {processInfo} = await cdp.send('SystemInfo.getProcessInfo');
  let total = 0;
  for (const p of processInfo.filter((p) => p.type === 'renderer')) {
    try {
      total += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p.id}/status`, 'utf8'))[1]);
    } catch { /* gone */ }
  }
  return total;
}

(async () => {
  const {server, base} = await serveSite();
  const browser = await launchChromium();
  const cdp = await browser.newBrowserCDPSession();
  try {
    const page = await browser.newPage();
    // From tick 0: palshapes2 prints nothing for the hour after the tick word's low 16
    // bits wrap, which the default count (ticks since midnight) reaches just before each hour.
    await page.goto(`${base}?program=${program}&ticks=0`);
    await page.waitForFunction(() => window.vgakit.firstFrame !== null);
    const samples = [];
    const start = Date.now();
    for (let t = 0; t <= seconds; t += 5) {
      while (Date.now() - start < t * 1000) await page.waitForTimeout(100);
      const mb = (await rendererKb(cdp)) / 1024;
      samples.push({t, mb});
      console.log(`${String(t).padStart(3)} s  renderer ${mb.toFixed(1)} MB`);
    }
    const rate = await page.evaluate(() => document.getElementById('console').textContent.trim());
    await page.focus('#screen');
    const pressed = Date.now();
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.vgakit.ended !== null, null, {polling: 'raf', timeout: 60000});
    const took = Date.now() - pressed;
    const mbs = samples.map((s) => s.mb);
    console.log(`renderer memory: start ${mbs[0].toFixed(1)} MB, highest ${Math.max(...mbs).toFixed(1)} MB, ` +
                `end ${mbs[mbs.length - 1].toFixed(1)} MB (growth ${(Math.max(...mbs) - mbs[0]).toFixed(1)} MB)`);
    console.log(`the last rate line: ${rate}; x to exit status: ${took} ms ` +
                `(status ${await page.evaluate(() => window.vgakit.ended)})`);
  } finally {
    await browser.close();
    server.close();
  }
})();
