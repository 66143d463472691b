// Browser tests of the kernel lab (build/web/site/lab.html) in headless Chromium: its
// filtered screen against vgakit-filter's PNG pixel for pixel, its panel against
// vgakit-filter --explain for a pixel whose sum wraps, the address restoring the state, and
// the keyboard and touch (mobile emulation). Run by ./test: node --test tests/web
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {siteInChromium, playwright, top} = require('./serve_site.js');

const nativeBin = process.env.VGAKIT_NATIVE_BIN || path.join(top, 'build/plain/bin');
const assets = path.join(top, 'assets');

const web = siteInChromium();

const sample = (depth) => path.join(assets, depth === 24 ? 'butr24.bmp' : 'butrscrn.bmp');

// vgakit-filter on the sample: {status, stdout, stderr, png: RGBA bytes (by ImageMagick)}.
function nativeFilter(kernel, depth, extra = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-lab-'));
  const out = path.join(dir, 'out.png');
  const run = spawnSync(path.join(nativeBin, 'vgakit-filter'),
                        [sample(depth), `--kernel=${kernel}`, `--depth=${depth}`, '-o', out, ...extra],
                        {encoding: 'utf8'});
  assert.equal(run.status, 0, run.stderr);
  const pixels = spawnSync('convert', [out, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24});
  assert.equal(pixels.status, 0);
  fs.rmSync(dir, {recursive: true});
  return {stdout: run.stdout, rgba: pixels.stdout};
}

// The address's form of a kernel: "N", or "c0 ... c8 / d" as c0,...,c8/d.
const addressKernel = (kernel) => kernel.includes('/') ?
    kernel.replace(/\s*\/\s*/, '/').trim().split(/\s+/).join(',').replace(',/', '/') : kernel;

async function openLab(page, search) {
  await page.goto(`${web.base}lab.html?${search}`);
  await page.waitForFunction(() => window.lab && (window.lab.ready || window.lab.error));
  assert.equal(await page.evaluate(() => window.lab.error), null);
}

const resultPixels = (page) => page.evaluate(() => {
  const c = document.getElementById('result');
  return {width: c.width, height: c.height,
          data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data)};
});

test('the filtered screen is vgakit-filter\'s PNG, pixel for pixel', async () => {
  const page = await web.browser.newPage();
  const cases = [
    {kernel: '0', depth: 8}, {kernel: '23', depth: 8}, {kernel: '34', depth: 8},
    {kernel: '5', depth: 24}, {kernel: '37', depth: 24},
    {kernel: '127 127 127 127 127 127 127 127 127 / 7', depth: 8},
    {kernel: '1 2 3 -4 5 -6 7 -8 9 / -3', depth: 24},
  ];
  for (const c of cases) {
    await openLab(page, `kernel=${addressKernel(c.kernel)}&depth=${c.depth}&picture=sample`);
    const shown = await resultPixels(page);
    const native = nativeFilter(c.kernel, c.depth);
    assert.deepEqual([shown.width, shown.height], c.depth === 8 ? [320, 200] : [160, 120]);
    let differ = 0;
    for (let i = 0; i < native.rgba.length; ++i) differ += native.rgba[i] !== shown.data[i];
    assert.equal(native.rgba.length, shown.data.length);
    assert.equal(differ, 0, `kernel ${c.kernel} in ${c.depth} bits`);
  }
  await page.close();
});

// The figures of --explain's text: per byte, the products, sums, quotient and stored byte.
function explainFigures(text) {
  const bytes = [];
  let current = null;
  for (const line of text.split('\n')) {
    const product = /\(\d+,\d+\)\s+-?\d+ x\s+\d+ =\s+(-?\d+)\s+sum\s+(-?\d+)(\s+wrapped)?/.exec(line);
    if (product) {
      if (!current || current.products.length === 9) bytes.push(current = {products: [], sums: [], wrapped: []});
      current.products.push(Number(product[1]));
      current.sums.push(Number(product[2]));
      current.wrapped.push(Boolean(product[3]));
    }
    const division = /division: (-?\d+) \/ -?\d+ = (-?\d+)/.exec(line);
    if (division) current.quotient = Number(division[2]);
    const stored = /^\s*stored: (\d+)$/.exec(line);
    if (stored && current && current.stored === undefined) current.stored = Number(stored[1]);
  }
  return bytes;
}

test('the panel shows --explain\'s figures for a pixel whose sum wraps', async () => {
  const page = await web.browser.newPage();
  for (const [depth, kernel, x, y] of [[8, '127 127 127 127 127 127 127 127 127 / 7', 100, 60],
                                       [24, '100 100 100 100 -128 100 100 100 100 / 3', 50, 40]]) {
    await openLab(page, `kernel=${addressKernel(kernel)}&depth=${depth}&picture=sample&pixel=${x},${y}`);
    const panel = await page.evaluate(() => [...document.querySelectorAll('#panel .byte')].map((b) => ({
      products: [...b.querySelectorAll('td.product')].map((td) => Number(td.textContent)),
      sums: [...b.querySelectorAll('td.sum')].map((td) => Number(td.textContent.split(' ')[0])),
      wrapped: [...b.querySelectorAll('table.products tbody tr:not(.note)')].map((tr) => tr.classList.contains('wrapped')),
      quotient: Number(/= (-?\d+)/.exec(b.querySelector('.division').textContent)[1]),
      stored: Number(b.querySelector('.stored b').textContent),
    })));
    const cli = explainFigures(nativeFilter(kernel, depth, [`--explain=${x},${y}`]).stdout);
    assert.equal(cli.length, depth / 8);
    assert.ok(cli.some((b) => b.wrapped.includes(true)), 'the pixel\'s sum wraps');
    assert.deepEqual(panel, cli);
  }
  await page.close();
});

const labState = (page) => page.evaluate(() => ({
  kernel: document.getElementById('kernel').value,
  values: [...document.querySelectorAll('#coefficients input'), document.getElementById('divisor')]
      .map((i) => Number(i.value)),
  depth: document.querySelector('input[name=depth]:checked').value,
  heading: document.querySelector('#panel h2') && document.querySelector('#panel h2').textContent,
  differences: document.getElementById('show-differences').checked &&
               !document.getElementById('differences').hidden,
  search: location.search,
  size: [document.getElementById('result').width, document.getElementById('result').height],
}));

test('the address restores the state', async () => {
  const page = await web.browser.newPage();
  await openLab(page, 'kernel=23&depth=24&picture=sample&pixel=10,20&view=differences');
  let s = await labState(page);
  assert.equal(s.kernel, '23');
  assert.deepEqual(s.values, [1, 1, 1, 1, -2, 1, 1, -1, -1, 1]);
  assert.equal(s.depth, '24');
  assert.deepEqual(s.size, [160, 120]);
  assert.equal(s.heading, 'pixel 10, 20');
  assert.equal(s.differences, true);

  await openLab(page, 'kernel=3,-1,0,0,2,0,0,0,-1/-2&depth=8&picture=sample&pixel=300,150');
  s = await labState(page);
  assert.equal(s.kernel, 'own');
  assert.deepEqual(s.values, [3, -1, 0, 0, 2, 0, 0, 0, -1, -2]);
  assert.equal(s.heading, 'pixel 300, 150');
  assert.equal(s.differences, false);
  // What the page writes back opens on the same state.
  const again = await web.browser.newPage();
  await openLab(again, s.search.slice(1));
  assert.deepEqual(await labState(again), s);
  await again.close();
  await page.close();
});

test('the keyboard alone: the pixel, the kernel, the coefficients', async () => {
  const page = await web.browser.newPage();
  await openLab(page, 'kernel=0&depth=8&picture=sample&pixel=5,5');
  await page.focus('#result');
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'Shift+ArrowDown', 'ArrowLeft'])
    await page.keyboard.press(key);
  let s = await labState(page);
  assert.equal(s.heading, 'pixel 6, 16');
  assert.match(s.search, /pixel=6,16/);
  // The chosen pixel is said in one line, its stored byte the panel's; the panel itself,
  // which follows the pointer, is no live region.
  const said = () => page.evaluate(() => ({
    line: document.getElementById('announce').textContent,
    stored: document.querySelector('#panel .stored b').textContent,
    liveRegions: [...document.querySelectorAll('[aria-live]')].map((e) => e.id),
  }));
  let a = await said();
  assert.equal(a.line, `pixel 6, 16: stored ${a.stored}`);
  assert.deepEqual(a.liveRegions, ['announce']);
  const box = await page.locator('#result').boundingBox();
  await page.mouse.move(box.x + box.width * 0.75, box.y + box.height * 0.75);
  assert.match((await labState(page)).heading, /under the pointer/);
  assert.equal((await said()).line, a.line, 'hovering says nothing');
  await page.mouse.move(0, 0);
  // At the edge the pixel stays on the picture.
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Shift+ArrowLeft');
  assert.equal((await labState(page)).heading, 'pixel 0, 16');
  a = await said();
  assert.equal(a.line, `pixel 0, 16: stored ${a.stored}`);

  await page.focus('#kernel');
  await page.keyboard.press('ArrowDown');
  s = await labState(page);
  assert.equal(s.kernel, '1');
  assert.match(s.search, /kernel=1&/);
  const renders = await page.evaluate(() => lab.renders);
  await page.focus('#divisor');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('7');
  s = await labState(page);
  assert.equal(s.kernel, 'own');
  assert.deepEqual(s.values, [1, 1, 1, 1, 2, 1, 1, 1, 1, 7]);
  assert.match(s.search, /kernel=1,1,1,1,2,1,1,1,1\/7/);
  assert.ok(await page.evaluate((n) => lab.renders > n, renders), 're-filtered');
  // A divisor of 0 is refused: the screen keeps the last kernel's.
  await page.keyboard.press('Control+A');
  await page.keyboard.type('0');
  assert.match((await labState(page)).search, /\/7/);
  assert.equal(await page.getAttribute('#divisor', 'aria-invalid'), 'true');
  await page.close();
});

test('touch: a tap chooses the pixel under it (mobile emulation)', async () => {
  const context = await web.browser.newContext({...playwright.devices['Pixel 5']});
  const page = await context.newPage();
  await openLab(page, 'kernel=5&depth=8&picture=sample');
  const box = await page.locator('#result').boundingBox();
  await page.tap('#result', {position: {x: box.width * 0.25, y: box.height * 0.5}});
  const s = await labState(page);
  const x = Math.floor(0.25 * 320), y = Math.floor(0.5 * 200);
  assert.ok(Math.abs(Number(/pixel (\d+)/.exec(s.heading)[1]) - x) <= 1, s.heading);
  assert.ok(Math.abs(Number(/, (\d+)/.exec(s.heading)[1]) - y) <= 1, s.heading);
  assert.match(s.search, /pixel=\d+,\d+/);
  // The screens fit the phone's width: nothing scrolls sideways.
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  await context.close();
});

// One's own picture, converted in the page: in true colour (no quantiser, which differs
// between the page and the host) it is the picture vgakit-filter converts, filtered alike;
// in 256 colours the page's quantiser makes it and the kernel still applies.
test('your own picture', async () => {
  const page = await web.browser.newPage();
  const picture = path.join(top, 'docs/gradmag1.png');
  await openLab(page, 'kernel=35&depth=24');
  const renders = await page.evaluate(() => lab.renders);
  await page.setInputFiles('#own', picture);
  await page.waitForFunction((n) => lab.renders > n, renders);
  const shown = await resultPixels(page);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-lab-'));
  const run = spawnSync(path.join(nativeBin, 'vgakit-filter'),
                        [picture, '--kernel=35', '--depth=24', '-o', path.join(dir, 'own.png')],
                        {encoding: 'utf8'});
  assert.equal(run.status, 0, run.stderr);
  const native = spawnSync('convert', [path.join(dir, 'own.png'), '-depth', '8', 'rgba:-'],
                           {maxBuffer: 1 << 24}).stdout;
  fs.rmSync(dir, {recursive: true});
  assert.deepEqual([shown.width, shown.height], [160, 120]);
  assert.ok(native.equals(Buffer.from(shown.data)), 'the page\'s conversion and filter are the host\'s');
  assert.doesNotMatch(await page.evaluate(() => location.search), /picture=/);
  await page.check('input[name=depth][value="8"]');
  await page.waitForFunction(() => document.getElementById('result').width === 320);
  assert.equal(await page.textContent('#picture-state'), 'gradmag1.png');
  await page.close();
});

test('the differences add up: each pixel counted once, under the colour it is shown in; the ' +
     'panel names its other reasons, the palette entry and the exact result as a byte', async () => {
  const page = await web.browser.newPage({viewport: {width: 1280, height: 800}});
  try {
    const kernel = '127 127 127 127 127 127 127 127 127 / 7';
    await openLab(page, `kernel=${addressKernel(kernel)}&depth=8&picture=sample&view=differences`);
    await page.waitForFunction(() => document.querySelectorAll('#legend span').length >= 5);
    const {legend, pixels} = await page.evaluate(() => {
      const c = document.getElementById('differences');
      return {legend: [...document.querySelectorAll('#legend span')].map((s) => ({
                text: s.textContent, colour: s.querySelector('i') && s.querySelector('i').style.background})),
              pixels: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data)};
    });
    // The pixels of each colour on the screen; grey ones are exact.
    const byColour = new Map();
    let grey = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = pixels.slice(i, i + 3);
      if (r === g && g === b) ++grey;
      const key = `rgb(${r}, ${g}, ${b})`;
      byColour.set(key, (byColour.get(key) || 0) + 1);
    }
    let sum = 0;
    const named = legend.filter((l) => l.colour);
    assert.deepEqual(named.map((l) => l.text.trim().replace(/ \d+$/, '')),
                     ['wrapped', 'low eight bits', 'clamped at zero', 'truncated']);
    for (const {text, colour} of named) {
      const count = Number(/(\d+)$/.exec(text)[1]);
      assert.equal(count, byColour.get(colour) || 0, text);
      sum += count;
    }
    const exact = Number(/exact (\d+)/.exec(legend.find((l) => /^exact/.test(l.text)).text)[1]);
    assert.equal(exact, grey);
    assert.equal(sum + exact, 320 * 200);
    // This kernel wraps, keeps low bits and truncates all over the picture: the counts are
    // not all in one reason.
    assert.ok(named.filter(({text}) => !/ 0$/.test(text)).length >= 2, JSON.stringify(legend));
    // A pixel's panel: the swatch is the native filter's colour there, the exact byte is
    // the exact sum over the divisor, rounded and held to 0..255.
    const native = nativeFilter(kernel, 8);
    const [x, y] = [150, 100];
    await openLab(page, `kernel=${addressKernel(kernel)}&depth=8&picture=sample&view=differences` +
                        `&pixel=${x},${y}`);
    await page.waitForFunction(() => document.querySelector('#panel .stored .exact-byte'));
    const shown = await page.evaluate(() => ({
      swatch: document.querySelector('#panel .swatch').style.background,
      exact: document.querySelector('#panel .exact-value').textContent,
      exactByte: document.querySelector('#panel .exact-byte').textContent,
      shownAs: (document.querySelector('#panel .shown-as') || {}).textContent || '',
      panel: document.getElementById('panel').getBoundingClientRect(),
      screen: document.getElementById('result').getBoundingClientRect(),
    }));
    const at = 4 * (y * 320 + x);
    assert.equal(shown.swatch, `rgb(${native.rgba[at]}, ${native.rgba[at + 1]}, ${native.rgba[at + 2]})`);
    const [, sumText, divisor] = /^(-?\d+) \/ (-?\d+)/.exec(shown.exact);
    const value = Number(sumText) / Number(divisor);
    assert.equal(shown.exactByte, `exact: ${Math.min(255, Math.max(0, Math.round(value)))}`);
    assert.match(shown.shownAs, /^shown as (wrapped|low eight bits|clamped at zero|truncated)/);
    // At 1280 x 800 the panel is beside the filtered screen, which is in the window, and
    // starts within it.
    assert.ok(shown.panel.left >= shown.screen.right, JSON.stringify(shown));
    assert.ok(shown.panel.top < 800 && shown.screen.top >= 0 && shown.screen.bottom <= 800,
              JSON.stringify(shown));
  } finally {
    await page.close();
  }
});
