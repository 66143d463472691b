// The editor's edit-run loop: each of the kit's examples compiled by ./run web's server and
// started in the editor page, ROUNDS times (default 5), the examples interleaved; for each,
// the median time from Ctrl+Enter to the new run's first frame, and of that the server's
// build (compile and link, as the page's fetch sees it). The load average and the CPUs are
// printed with them. node bench/editor_compile.js [ROUNDS] (after ./run web --build;
// VGAKIT_WEB_SITE: another built site).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {launchChromium, startCompileServer, top} = require('../tests/web/serve_site');

const rounds = Number(process.argv[2] || 5);
const examples = ['plasma', 'fire', 'truezoom'];
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const server = await startCompileServer();
  const browser = await launchChromium();
  const times = Object.fromEntries(examples.map((e) => [e, {start: [], build: []}]));
  const loads = [os.loadavg()[0]];
  try {
    const page = await browser.newPage();
    await page.goto(`${server.base}editor.html`);
    await page.waitForFunction(() => window.vgakitEditor && window.vgakitEditor.ready);
    for (let round = 0; round < rounds; ++round) {
      for (const example of examples) {
        await page.click(`#examples button:text-is("${example}")`);
        await page.waitForFunction((n) => document.getElementById('name').value === n, example);
        const built = await page.evaluate(() => window.vgakitEditor.built);
        await page.click('.cm-content');
        const sent = Date.now();
        await page.keyboard.press('Control+Enter');
        await page.waitForFunction((n) => window.vgakitEditor.built > n, built, {timeout: 60000});
        const answered = Date.now();
        await page.waitForFunction(() => window.vgakit.run && window.vgakit.run.frames > 0,
                                   null, {timeout: 60000, polling: 10});
        times[example].start.push(Date.now() - sent);
        times[example].build.push(answered - sent);
        loads.push(os.loadavg()[0]);
      }
    }
  } finally {
    await browser.close();
    server.stop();
  }
  console.log(`${os.cpus().length} CPUs, load average ${Math.min(...loads).toFixed(1)}–` +
              `${Math.max(...loads).toFixed(1)} (1 min) over the run; ${rounds} rounds`);
  for (const example of examples) {
    const {start, build} = times[example];
    const bytes = fs.statSync(path.join(top, 'examples', `${example}.cpp`)).size;
    console.log(`${example.padEnd(9)} (${bytes} bytes): Ctrl+Enter to first frame ` +
                `${(median(start) / 1000).toFixed(2)} s (median; ${(Math.min(...start) / 1000).toFixed(2)}–` +
                `${(Math.max(...start) / 1000).toFixed(2)}), of which the build ${(median(build) / 1000).toFixed(2)} s`);
  }
})();
