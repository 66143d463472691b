// The page under a program that writes on every pass: palshapes2 at full speed (its rate at
// the top left, a line a pass) for SECONDS (default 60) in headless Chromium; the renderer's
// memory (the resident size of Chromium's renderer processes, which hold the page and the
// run's worker) every five seconds, then how long x takes to end the run (from the key to
// the page's exit status). node bench/web_console.js [SECONDS] (after ./run web --build;
// VGAKIT_WEB_SITE: another built site, to compare two builds).
'use strict';
const fs = require('node:fs');
const {serveSite, launchChromium} = require('../tests/web/serve_site');

const seconds = Number(process.argv[2] || 60);

// Resident kilobytes of the browser's renderer processes.
function rendererKb(browserPid) {
  let total = 0;
  const children = (pid) => {
    let list = [];
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        list = list.concat(fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8')
                               .trim().split(/\s+/).filter(Boolean));
      } catch { /* gone */ }
    }
    return list;
  };
  const walk = (pid) => {
    for (const child of children(pid)) {
      try {
        const cmd = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8');
        if (cmd.includes('--type=renderer')) {
          total += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${child}/status`, 'utf8'))[1]);
        }
      } catch { continue; }
      walk(child);
    }
  };
  walk(browserPid);
  return total;
}

(async () => {
  const {server, base} = await serveSite();
  const browser = await launchChromium();
  const pid = browser.process().pid;
  try {
    const page = await browser.newPage();
    await page.goto(`${base}?program=palshapes2`);
    await page.waitForFunction(() => document.getElementById('console').textContent.length > 0);
    const samples = [];
    const start = Date.now();
    for (let t = 0; t <= seconds; t += 5) {
      while (Date.now() - start < t * 1000) await page.waitForTimeout(100);
      samples.push({t, mb: rendererKb(pid) / 1024});
      console.log(`${String(t).padStart(3)} s  renderer ${(rendererKb(pid) / 1024).toFixed(1)} MB`);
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
