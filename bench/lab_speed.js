// The kernel lab's re-filtering: for each change of kernel (all 38 in turn, in 256 colours
// and in true colour, and an edit of one's own coefficients) the milliseconds from the
// change to the filtered screen drawn, to everything redrawn (the figures of every byte,
// the differences view and the panel), and to the next frame. Headless Chromium on the
// built site: node bench/lab_speed.js (after ./run web --build). Reports medians and the
// slowest; one frame is 16 ms.
'use strict';
const os = require('node:os');
const path = require('node:path');
const {serveSite, launchChromium} = require(path.join(__dirname, '../tests/web/serve_site.js'));

const rounds = Number(process.env.VGAKIT_BENCH_ROUNDS || 3);

const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
const fmt = (v) => v.toFixed(1).padStart(6);

(async () => {
  const {server, base} = await serveSite();
  const browser = await launchChromium();
  const page = await browser.newPage();
  console.log(`host: ${os.cpus()[0].model}, ${os.cpus().length} CPUs, load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log('                        filtered   all redrawn   next frame   (ms; median, slowest)');
  for (const depth of [8, 24]) {
    await page.goto(`${base}lab.html?kernel=0&depth=${depth}&picture=sample`);
    await page.waitForFunction(() => window.lab.ready);
    const wait = (n) => page.waitForFunction((m) => lab.changes.length > m &&
                                             lab.changes[m].nextFrameMs !== undefined, n);
    for (let r = 0; r < rounds; ++r) {
      for (let k = 0; k < 38; ++k) {
        const n = await page.evaluate(() => lab.changes.length);
        await page.selectOption('#kernel', String((k + 1) % 38));
        await wait(n);
      }
      const n = await page.evaluate(() => lab.changes.length);
      await page.fill('#divisor', String(3 + r));  // an edit: one's own kernel
      await wait(n);
    }
    const changes = (await page.evaluate(() => lab.changes)).slice(1);  // not the first, cold
    const row = (name, f) => `${fmt(median(changes.map(f)))} ${fmt(Math.max(...changes.map(f)))}`;
    console.log(`${depth === 8 ? '320 x 200, 256 colours' : '160 x 120, true colour '}` +
                `  ${row('', (c) => c.filterMs)}  ${row('', (c) => c.totalMs)}  ${row('', (c) => c.nextFrameMs)}` +
                `   (${changes.length} changes)`);
  }
  await browser.close();
  server.close();
})();
