// Replays in the page against the same address natively: the wall-clock seconds from the
// address to the exit status on the virtual clock, in headless Chromium (from page.goto, so
// the page's load is in it, about a quarter second) and headless on the host, taking turns.
// node bench/web_replay.js (after ./run web --build and the plain build). VGAKIT_WEB_SITE:
// another built site as well, run in the same turns (the site before a change, say);
// VGAKIT_BENCH_ROUNDS: rounds (default 3; the median is reported). Arguments: only the cases
// whose names contain one of them (node bench/web_replay.js 2000000:x, say).
//
// The cases: palshapes1 drawing a million passes, then a million more filtered through
// kernel 0 ('1000000:a 2000000:x'); the million unfiltered passes alone; and key scripts of
// 8,000, 16,000 and 24,000 keys, one a poll (the time should grow with the keys, not with
// their square).
'use strict';
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const top = path.resolve(__dirname, '..');
const sites = [path.join(top, 'build/web/site'), ...(process.env.VGAKIT_WEB_SITE ? [process.env.VGAKIT_WEB_SITE] : [])];
const nativeBin = process.env.VGAKIT_NATIVE_BIN || path.join(top, 'build/plain/bin');
const {playwright: {chromium}, serveSite} = require('../tests/web/serve_site');
const rounds = Number(process.env.VGAKIT_BENCH_ROUNDS || 3);

// Keys without a poll of their own (the program takes one a poll): a short argument natively.
const manyKeys = (n) => Array.from({length: n}, (_, i) => 'ab'[i % 2]).join(' ') + ' x';
const wanted = process.argv.slice(2);
const cases = [
  {name: "palshapes1 '1000000:a 2000000:x'", program: 'palshapes1', keys: '1000000:a 2000000:x'},
  {name: "palshapes1 '1000000:x'", program: 'palshapes1', keys: '1000000:x'},
  ...[8000, 16000, 24000].map((n) => ({name: `palshapes1, ${n} keys`, program: 'palshapes1', keys: manyKeys(n)})),
].filter((c) => wanted.length === 0 || wanted.some((w) => c.name.includes(w)));

function nativeSeconds({program, keys}) {
  const start = process.hrtime.bigint();
  const run = spawnSync(path.join(nativeBin, program), ['--display=none', '--clock=virtual', `--keys=${keys}`],
                        {cwd: path.join(top, 'assets'), stdio: 'ignore'});
  if (run.status !== 0) throw new Error(`${program} natively: status ${run.status} ${run.error || ''}`);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

// The keys after the #, where the page reads them there (a site older than that: in the query).
async function pageSeconds(page, {base, keysAfterHash}, {program, keys}) {
  const script = `keys=${encodeURIComponent(keys)}`;
  const address = `${base}?program=${program}&clock=virtual${keysAfterHash ? '#' : '&'}${script}`;
  const start = process.hrtime.bigint();
  await page.goto(address);
  await page.waitForFunction(() => window.vgakit.ended !== null, null, {timeout: 600000, polling: 100});
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const status = await page.evaluate(() => window.vgakit.ended);
  if (status !== 0) throw new Error(`${program} in the page: status ${status}`);
  return seconds;
}

// A server for each site; a long address (the key scripts, in the query for a site older
// than the keys after the #) in the request line is let in.
async function serve(site) {
  const served = await serveSite({site, maxHeaderSize: 1 << 22});
  const keysAfterHash = fs.readFileSync(path.join(site, 'page.js'), 'utf8').includes('location.hash');
  return {...served, keysAfterHash};
}

(async () => {
  const servers = await Promise.all(sites.map(serve));
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
  const page = await browser.newPage();
  console.log(`${os.cpus()[0].model}, ${os.cpus().length} CPUs; load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
  for (const c of cases) {
    const native = [], pages = sites.map(() => []);
    for (let round = 0; round < rounds; ++round) {
      native.push(nativeSeconds(c));
      for (const [i, served] of servers.entries()) pages[i].push(await pageSeconds(page, served, c));
    }
    const line = [`${c.name}: native ${median(native).toFixed(2)} s`];
    for (const [i, times] of pages.entries()) {
      line.push(`${i === 0 ? 'page' : sites[i]} ${median(times).toFixed(2)} s (${(median(times) / median(native)).toFixed(1)}x)`);
    }
    console.log(line.join(', ') + `; medians of ${rounds}`);
  }
  console.log(`load average at the end ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  await browser.close();
  for (const {server} of servers) server.close();
})();
