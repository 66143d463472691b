// Browser tests of the site (build/web/site): every program in headless Chromium, its
// screens against the native headless --record screenshots of the same key script and
// options, pixel for pixel (the canvas read with getImageData); typed keys; option errors;
// a second run on the same page. Run by ./test: node --test tests/web
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const top = path.resolve(__dirname, '../..');
const site = process.env.VGAKIT_WEB_SITE || path.join(top, 'build/web/site');
const nativeBin = process.env.VGAKIT_NATIVE_BIN || path.join(top, 'build/plain/bin');
const assets = path.join(top, 'assets');
const {chromium} = require(process.env.VGAKIT_PLAYWRIGHT ||
                           path.join(top, 'build/web/node_modules/playwright-core'));

let server, base, browser;

before(async () => {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                 '.wasm': 'application/wasm', '.data': 'application/octet-stream'};
  server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({executablePath: process.env.VGAKIT_CHROMIUM || '/usr/bin/chromium',
                                   args: ['--no-sandbox']});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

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

// The program headless on the host, recording its screens.
function nativeRun(program, options) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `vgakit-${program}-`));
  const run = spawnSync(path.join(nativeBin, program), ['--display=none', `--record=${dir}`, ...options],
                        {cwd: assets, encoding: 'latin1', timeout: 60000});
  const screens = fs.readdirSync(dir).filter((f) => f.endsWith('.png')).sort()
      .map((f) => ({name: f, ...pngRgba(path.join(dir, f))}));
  fs.rmSync(dir, {recursive: true});
  return {status: run.status, stdout: run.stdout, stderr: run.stderr, screens};
}

function pageAddress(program, options) {
  const query = new URLSearchParams({program});
  for (const option of options) {
    const [, name, value] = /^--([^=]+)=(.*)$/.exec(option);
    query.append(name, value);
  }
  return base + '?' + query.toString().replace(/\+/g, '%20');
}

async function ended(page) {
  await page.waitForFunction(() => window.vgakit && window.vgakit.ended !== null, null,
                             {timeout: 60000});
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

async function browserRun(page, program, options) {
  await page.goto(pageAddress(program, options));
  return ended(page);
}

function assertSameScreens(web, native) {
  assert.deepEqual(web.screens.map((s) => s.name), native.screens.map((s) => s.name));
  native.screens.forEach((n, i) => {
    const w = web.screens[i];
    assert.deepEqual([w.width, w.height], [n.width, n.height], `${n.name}: size`);
    if (!w.data.equals(n.data)) {
      let first = 0;
      while (w.data[first] === n.data[first]) ++first;
      const pixel = first >> 2;
      assert.fail(`${n.name}: first different pixel (${pixel % n.width}, ${Math.floor(pixel / n.width)})`);
    }
  });
}

// Each program with a key script that ends it, under the virtual clock, so that the page
// replays exactly what the host records.
const replays = [
  ['rowedge', ['--keys=a b c']],
  ['gradmag1', ['--keys=a <space> <enter> d']],
  ['gradmag2', ['--keys=a b c d', '--heap=200000']],
  ['hipass', ['--keys=<f1> <up> z']],
  ['kernelshow', ['--keys=a b c x']],
  ['palshapes1', ['--keys=300:a 600:Q 650:b 700:x', '--ticks=5', '--polls-per-tick=3']],
  ['palshapes2', ['--keys=200:a 400:x']],
  ['rgbshapes1', ['--keys=300:a 600:x']],
  ['rgbshapes2', ['--keys=200:a 300:b 400:x', '--heap=100000']],
  ['rgbshapes3', ['--keys=100:a 200:q 300:/ 400:= 500:x']],
  ['vbefill', ['--keys=a', '--vbe-granularity=16']],
  ['vbefill', ['--vbe=absent']],
];

for (const [program, options] of replays) {
  test(`${program} ${options.join(' ')}: the page's screens, status and text are the host's`, async () => {
    const all = ['--clock=virtual', ...options];
    const native = nativeRun(program, all);
    const page = await browser.newPage();
    try {
      const web = await browserRun(page, program, [...all, '--record=shots']);
      assert.equal(web.status, native.status);
      assert.equal(web.statusLine, `exit status ${native.status}`);
      assertSameScreens(web, native);
      assert.equal(web.console, terminalText(native.stdout));
      assert.equal(web.messages, native.stderr);
      // The last screen stays on the canvas.
      const last = native.screens[native.screens.length - 1];
      assert.deepEqual([web.canvas.width, web.canvas.height], [last.width, last.height]);
    } finally {
      await page.close();
    }
  });
}

async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join(',');
  });
}

test('typed keys advance a filter demo; x ends a shape demo with exit status 0', async () => {
  const page = await browser.newPage();
  try {
    await page.goto(pageAddress('rowedge', []));
    const screens = [];
    for (let i = 0; i < 3; ++i) {
      // Each screen waits for a key: the canvas shows a new picture before it comes.
      await page.waitForFunction((before) => {
        const c = document.getElementById('screen');
        const now = Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join(',');
        return now !== before && /[1-9]/.test(now.replace(/255/g, ''));
      }, screens[i - 1] || '', {timeout: 30000});
      screens.push(await canvasPixels(page));
      await page.keyboard.press(['a', 'Enter', 'ArrowDown'][i]);
    }
    const run = await ended(page);
    assert.equal(run.statusLine, 'exit status 0');

    await page.goto(pageAddress('palshapes1', []));
    await page.waitForFunction(() => document.getElementById('status').textContent === 'running');
    await page.waitForTimeout(300);
    await page.keyboard.press('x');
    const shapes = await ended(page);
    assert.equal(shapes.statusLine, 'exit status 0');
    assert.deepEqual(shapes.canvas, {width: 640, height: 400});  // text mode back
  } finally {
    await page.close();
  }
});

test('an unusable option shows the option parser\'s line and nothing runs', async () => {
  const page = await browser.newPage();
  try {
    // The parser's own lines, the same on the host; then what only the browser build refuses.
    for (const [option, message, host] of [
      ['--ticks=abc', "palshapes1: --ticks: expected 0 to 1573039, not 'abc'", true],
      ['--keys=300:a <nope>', "palshapes1: --keys: unknown key '<nope>': a key is one printable " +
       'ASCII character or one of <space> <enter> <esc> <tab> <bs> <up> <down> <left> <right> ' +
       '<home> <end> <pgup> <pgdn> <ins> <del> <f1>..<f12>', true],
      ['--colour=red', "palshapes1: unknown option '--colour' (see --help)", true],
      ['--picture=mine.png', 'palshapes1: --picture: the browser build has no picture converter', false],
      ['--capture=run.gif',
       'palshapes1: --capture: the browser build records no GIFs (use the page\'s screenshot)', false],
    ]) {
      const web = await browserRun(page, 'palshapes1', [option, '--record=shots']);
      assert.equal(web.statusLine, 'exit status 2');
      assert.equal(web.messages, message + '\n');
      assert.equal(web.screens.length, 0);
      if (host) assert.equal(nativeRun('palshapes1', [option]).stderr, message + '\n');
    }
  } finally {
    await page.close();
  }
});

test('a second run on the same page starts clean', async () => {
  const options = ['--clock=virtual', '--keys=150:a 300:x'];
  const native = nativeRun('rgbshapes1', options);
  const page = await browser.newPage();
  try {
    const first = await browserRun(page, 'rgbshapes1', [...options, '--record=shots']);
    assertSameScreens(first, native);
    // Another program in between, then the first again from the button.
    await page.click('nav button[data-program="kernelshow"]');
    await page.waitForFunction(() => window.vgakit.run.program === 'kernelshow');
    await page.goto(pageAddress('rgbshapes1', [...options, '--record=shots']));
    await ended(page);
    await page.click('#again');
    const again = await ended(page);
    assertSameScreens(again, native);
    assert.equal(again.console, terminalText(native.stdout));
  } finally {
    await page.close();
  }
});

test('Pause stops a shape demo until pressed again; Ctrl+F11 and Ctrl+F12 halve and double its speed', async () => {
  const page = await browser.newPage();
  try {
    await page.goto(pageAddress('palshapes1', ['--speed=200']));
    const title = () => page.evaluate(() => document.getElementById('title').textContent);
    const titleIs = (pattern) => page.waitForFunction(
        (source) => new RegExp(source).test(document.getElementById('title').textContent),
        pattern.source, {timeout: 30000});
    await titleIs(/^palshapes1 — 320×200 256 colours — .*limit 200/);
    await page.focus('#screen');

    await page.keyboard.press('Pause');
    await titleIs(/ — paused$/);
    // The screen at the pause came before the line; the page draws it at its next paint.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const still = await canvasPixels(page);
    await page.waitForTimeout(400);  // 80 passes at the limit, were it running
    assert.ok(await canvasPixels(page) === still, 'the screen changed while paused');

    await page.keyboard.press('Pause');
    await titleIs(/limit 200\)?$/);
    await page.waitForFunction((before) => {
      const c = document.getElementById('screen');
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join(',') !== before;
    }, still, {timeout: 30000});

    await page.keyboard.press('Control+F12');
    await titleIs(/limit 400/);
    await page.keyboard.press('Control+F11');
    await page.keyboard.press('Control+F11');
    await titleIs(/limit 100/);
    assert.doesNotMatch(await title(), /paused/);
    await page.keyboard.press('x');
    assert.equal((await ended(page)).statusLine, 'exit status 0');
  } finally {
    await page.close();
  }
});
