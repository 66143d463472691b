// What the browser tests of the page share: the programs run natively headless for the
// screens the page must show, the page's address for a run, the run's progress, and the run
// as the page ends it.
'use strict';
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const top = path.resolve(__dirname, '../..');
const nativeBin = process.env.VGAKIT_NATIVE_BIN || path.join(top, 'build/plain/bin');
const assets = path.join(top, 'assets');

// RGBA bytes of a PNG, by ImageMagick.
function pngRgba(file) {
  const size = spawnSync('identify', ['-format', '%w %h', file], {encoding: 'utf8'});
  const [width, height] = size.stdout.split(' ').map(Number);
  const pixels = spawnSync('convert', [file, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24});
  assert.equal(pixels.status, 0, `convert ${file}`);
  return {width, height, data: pixels.stdout};
}

// Console text as a terminal leaves it: \r goes back to the start of the line.
function terminalText(text) {
  const lines = [];
  for (const part of text.split('\n')) {
    let line = '';
    for (const piece of part.split('\r')) line = piece + line.slice(piece.length);
    lines.push(line);
  }
  return lines.join('\n');
}

// The program headless on the host, recording its screens; its texts read as `encoding`.
function nativeRun(program, options, encoding = 'latin1') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `vgakit-${program}-`));
  const run = spawnSync(path.join(nativeBin, program), ['--display=none', `--record=${dir}`, ...options],
                        {cwd: assets, encoding, timeout: 60000});
  const screens = fs.readdirSync(dir).filter((f) => f.endsWith('.png')).sort()
      .map((f) => ({name: f, ...pngRgba(path.join(dir, f))}));
  fs.rmSync(dir, {recursive: true});
  return {status: run.status, stdout: run.stdout, stderr: run.stderr, screens};
}

// The page's address at `base` for the program (none: the page waits for a pick) and options.
function pageAddress(base, program, options) {
  const query = new URLSearchParams(program ? {program} : {});
  for (const option of options) {
    const [, name, value] = /^--([^=]+)=(.*)$/.exec(option);
    query.append(name, value);
  }
  return base + '?' + query.toString().replace(/\+/g, '%20');
}

// The run once the page has ended it: status, the lines and texts, the screenshots of
// --record and the canvas's size.
async function ended(page, timeout = 60000) {
  await page.waitForFunction(() => window.vgakit && window.vgakit.ended !== null, null, {timeout});
  return page.evaluate(() => {
    const base64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    return {
      status: window.vgakit.ended,
      statusLine: document.getElementById('status').textContent,
      title: document.getElementById('title').textContent,
      console: document.getElementById('console').textContent,
      messages: document.getElementById('messages').textContent,
      screens: window.vgakit.screens.map((s) => ({name: s.name, width: s.image.width,
                                                  height: s.image.height, data: base64(s.image.data)})),
      canvas: {width: document.getElementById('screen').width,
               height: document.getElementById('screen').height},
    };
  }).then((r) => {
    for (const s of r.screens) s.data = Buffer.from(s.data, 'base64');
    return r;
  });
}

// Waits for the current run's progress as the run counts it, whatever the host's speed:
// `count` more frames sent by its worker, or `count` more turns of the worker's event loop.
async function moreFrames(page, count) {
  const start = await page.evaluate(() => window.vgakit.run.frames);
  await page.waitForFunction((n) => window.vgakit.run.frames >= n, start + count, {timeout: 30000});
}
async function moreTurns(page, count) {
  const end = (await progress(page)).turns + count;
  await progressUntil(page, (p) => p.turns >= end, `${count} more turns`);
}
// Waits until done(progress) holds for the run's progress (asked from here: waitForFunction
// takes a promise for a true value and returns at once); `what` names it in a failure.
async function progressUntil(page, done, what) {
  const giveUp = Date.now() + 30000;
  while (!done(await progress(page))) {
    if (Date.now() > giveUp) throw new Error(`the run did not reach ${what} in 30 s`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
// {turns, polls, samplesSent, nonSilentSent}: the worker's turns, the program's keyboard polls
// and the speaker's samples the worker sent to the page's audio thread so far. A worker that
// does not answer within 30 s (stuck, or ended) fails the test rather than holding it.
async function progress(page) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error("the run's worker did not answer in 30 s")), 30000);
  });
  try {
    return await Promise.race([page.evaluate(() => window.vgakit.run.progress()), late]);
  } finally {
    clearTimeout(timer);
  }
}

// The same screenshots, by name, size and every pixel; `except` names some left out.
function assertSameScreens(web, native, except = []) {
  const keep = (screens) => screens.filter((s) => !except.includes(s.name));
  const w = keep(web.screens), n = keep(native.screens);
  assert.deepEqual(w.map((s) => s.name), n.map((s) => s.name));
  n.forEach((ns, i) => {
    const ws = w[i];
    assert.deepEqual([ws.width, ws.height], [ns.width, ns.height], `${ns.name}: size`);
    if (!ws.data.equals(ns.data)) {
      let first = 0;
      while (ws.data[first] === ns.data[first]) ++first;
      const pixel = first >> 2;
      assert.fail(`${ns.name}: first different pixel (${pixel % ns.width}, ${Math.floor(pixel / ns.width)})`);
    }
  });
}

module.exports = {pngRgba, terminalText, nativeRun, pageAddress, ended, assertSameScreens,
                  moreFrames, moreTurns, progressUntil, progress};
