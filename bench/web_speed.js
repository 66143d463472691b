// Browser against host: shape-demo passes per second in the page (headless Chromium, the
// canvas drawn as usual) and headless on the host, for the same key script; and how long
// the page takes to its first frame. node bench/web_speed.js (after ./run web --build and
// the plain build; VGAKIT_WEB_SITE: another built site, to compare two builds). Two pass
// counts, so that start-up cancels out of the rate.
'use strict';
const {spawnSync} = require('node:child_process');
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const top = path.resolve(__dirname, '..');
const site = process.env.VGAKIT_WEB_SITE || path.join(top, 'build/web/site');
const nativeBin = process.env.VGAKIT_NATIVE_BIN || path.join(top, 'build/plain/bin');
const {chromium} = require(path.join(top, 'build/web/node_modules/playwright-core'));
const programs = process.argv.length > 2 ? process.argv.slice(2) : ['palshapes1', 'rgbshapes1'];
const counts = [20000, 300000];
const rounds = Number(process.env.VGAKIT_BENCH_ROUNDS || 5);

function nativeSeconds(program, passes) {
  const start = process.hrtime.bigint();
  spawnSync(path.join(nativeBin, program), ['--display=none', '--clock=real', `--keys=${passes}:x`],
            {cwd: path.join(top, 'assets')});
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function pageSeconds(page, base, program, passes) {
  const start = Date.now();
  await page.goto(`${base}?program=${program}&clock=real&keys=${passes}:x`);
  await page.waitForFunction(() => window.vgakit.ended !== null, null, {timeout: 120000});
  return {seconds: (Date.now() - start) / 1000, firstFrame: await page.evaluate(() => window.vgakit.firstFrame)};
}

(async () => {
  const types = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html', '.css': 'text/css'};
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(site, path.normalize(name));
    if (!fs.existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    res.end(fs.readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
  const page = await browser.newPage();
  for (const program of programs) {
    // Host and page runs take turns, so that a change in the host's load reaches both; the
    // quickest of each over the rounds (VGAKIT_BENCH_ROUNDS, default 5) is kept.
    const n = counts.map(() => Infinity);
    const w = counts.map(() => Infinity);
    let firstFrame = Infinity;
    for (let round = 0; round < rounds; ++round) {
      counts.forEach((c, i) => { n[i] = Math.min(n[i], nativeSeconds(program, c)); });
      for (const [i, c] of counts.entries()) {
        const r = await pageSeconds(page, base, program, c);
        w[i] = Math.min(w[i], r.seconds);
        firstFrame = Math.min(firstFrame, r.firstFrame);
      }
    }
    const rate = (t) => (counts[1] - counts[0]) / (t[1] - t[0]);
    console.log(`${program}: host ${rate(n).toFixed(0)} passes/s, page ${rate(w).toFixed(0)} passes/s ` +
                `(${(100 * rate(w) / rate(n)).toFixed(0)} %), first frame ${firstFrame.toFixed(0)} ms after the page's start`);
  }
  await browser.close();
  server.close();
})();
