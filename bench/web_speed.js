// Browser against host: shape-demo passes per second in the page (headless Chromium, the
// canvas drawn as usual) and headless on the host, for the same key script; and how long
// the page takes to its first frame. node bench/web_speed.js [PROGRAM...] (after ./run web
// --build and the plain build; VGAKIT_WEB_SITE: another built site, to compare two builds).
// Two pass counts, so that start-up cancels out of the rate; the long one lasts a few
// seconds on the host. Rates are passes per CPU second of the program's thread (in the page,
// the worker threads of this benchmark's own browser only).
'use strict';
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const top = path.resolve(__dirname, '..');
const site = process.env.VGAKIT_WEB_SITE || path.join(top, 'build/web/site');
const nativeBin = process.env.VGAKIT_NATIVE_BIN || path.join(top, 'build/plain/bin');
const {playwright: {chromium}, serveSite} = require('../tests/web/serve_site');
const programs = process.argv.length > 2 ? process.argv.slice(2) : ['palshapes1', 'rgbshapes1'];
const longRuns = {palshapes1: 1000000, rgbshapes1: 250000};
const rounds = Number(process.env.VGAKIT_BENCH_ROUNDS || 5);

// CPU seconds, not wall-clock ones: on a shared host the wall clock says more about the other
// tenants than about the program. The host run's from its resource usage; the page run's from
// its worker thread, read from /proc while it runs (the thread ends with the run).
function nativeSeconds(program, passes) {
  const run = spawnSync('/usr/bin/time', ['-f', '%U %S', path.join(nativeBin, program),
                        '--display=none', '--clock=real', `--keys=${passes}:x`],
                        {cwd: path.join(top, 'assets'), encoding: 'utf8'});
  const [user, system] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
  return user + system;
}

const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}).stdout) || 100;
// The processes descended from `root` (this script: the browser it launched, and the
// renderer that runs the worker among them), so that other browsers on the host count not.
function browserProcesses(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(pid);
    } catch { /* the process ended meanwhile */ }
  }
  const own = [String(root)];
  for (let i = 0; i < own.length; ++i) own.push(...(children.get(own[i]) || []));
  return own;
}

// CPU seconds of every thread of the browser's processes named like a dedicated worker, by
// thread id.
function workerSeconds(root) {
  const seconds = new Map();
  for (const pid of browserProcesses(root)) {
    let tasks;
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { continue; }
    for (const tid of tasks) {
      try {
        if (!fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').startsWith('DedicatedWorker')) continue;
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        seconds.set(tid, (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
      } catch { /* the thread ended meanwhile */ }
    }
  }
  return seconds;
}

async function pageSeconds(page, root, base, program, passes) {
  // What each worker thread had used before (Chromium may give a new worker an old thread).
  const before = workerSeconds(root);
  const seen = new Map();
  const sample = () => {
    for (const [tid, s] of workerSeconds(root)) seen.set(tid, s - (before.get(tid) || 0));
  };
  const timer = setInterval(sample, 20);
  await page.goto(`${base}?program=${program}&clock=real&keys=${passes}:x`);
  await page.waitForFunction(() => window.vgakit.ended !== null, null, {timeout: 300000});
  clearInterval(timer);
  sample();
  let seconds = 0;
  for (const s of seen.values()) seconds += s;
  return {seconds, firstFrame: await page.evaluate(() => window.vgakit.firstFrame)};
}

(async () => {
  const {server, base} = await serveSite({site});
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
  const page = await browser.newPage();
  const root = process.pid;  // the browser runs as this script's child
  for (const program of programs) {
    // Host and page runs take turns, so that a change in the host's load reaches both: each
    // round gives a ratio of its own, and the median of the rounds' ratios is reported
    // (VGAKIT_BENCH_ROUNDS, default 5), with the quickest rates seen.
    const counts = [20000, longRuns[program] || 300000];
    const rate = (t) => (counts[1] - counts[0]) / (t[1] - t[0]);
    const ratios = [];
    let hostBest = 0, pageBest = 0, firstFrame = Infinity;
    for (let round = 0; round < rounds; ++round) {
      const n = counts.map((c) => nativeSeconds(program, c));
      const w = [];
      for (const c of counts) {
        const r = await pageSeconds(page, root, base, program, c);
        w.push(r.seconds);
        firstFrame = Math.min(firstFrame, r.firstFrame);
      }
      ratios.push(rate(w) / rate(n));
      hostBest = Math.max(hostBest, rate(n));
      pageBest = Math.max(pageBest, rate(w));
    }
    ratios.sort((a, b) => a - b);
    const percent = (r) => (100 * r).toFixed(0);
    console.log(`${program}: page / host ${percent(ratios[rounds >> 1])} %, median of ${rounds} rounds (` +
                `${ratios.map(percent).join(' ')}); quickest host ${hostBest.toFixed(0)} passes/s, ` +
                `page ${pageBest.toFixed(0)}; first frame ${firstFrame.toFixed(0)} ms after the page's start`);
  }
  await browser.close();
  server.close();
})();
