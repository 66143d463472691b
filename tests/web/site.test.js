// Browser tests of the site (build/web/site): every program in headless Chromium, its
// screens against the native headless --record screenshots of the same key script and
// options, pixel for pixel (the canvas read with getImageData); typed keys; option errors;
// a second run on the same page; the user's own picture. Run by ./test: node --test tests/web
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {spawnSync} = require('node:child_process');
const support = require('./run_support');
const {terminalText, nativeRun, ended, assertSameScreens, moreFrames, moreTurns,
       progress} = support;

const {siteInChromium} = require('./serve_site');

const web = siteInChromium();

function pageAddress(program, options) {
  return support.pageAddress(web.base, program, options);
}

async function browserRun(page, program, options) {
  await page.goto(pageAddress(program, options));
  return ended(page);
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
  // The kit's examples: the DAC through its ports at each retrace, a BIOS palette block, the
  // banked window after waits of 18 ticks.
  ['plasma', ['--keys=20:x']],
  ['fire', ['--keys=30:x']],
  ['truezoom', ['--keys=3:x', '--vbe-granularity=4']],
];

for (const [program, options] of replays) {
  test(`${program} ${options.join(' ')}: the page's screens, status and text are the host's`, async () => {
    const all = ['--clock=virtual', ...options];
    const native = nativeRun(program, all);
    const page = await web.browser.newPage();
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

test('typed keys advance a filter demo, its title line saying which screen it is; x ends a shape demo with exit status 0', async () => {
  const page = await web.browser.newPage();
  try {
    await page.goto(pageAddress('rowedge', []));
    const screens = [];
    // The guide's screens of rowedge, by hand.
    const shows = ['the picture', '3 x 3 horizontal-edge window', '3 x 7 horizontal-edge window'];
    for (let i = 0; i < 3; ++i) {
      // Each screen waits for a key: the canvas shows a new picture before it comes.
      await page.waitForFunction((before) => {
        const c = document.getElementById('screen');
        const now = Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join(',');
        return now !== before && /[1-9]/.test(now.replace(/255/g, ''));
      }, screens[i - 1] || '', {timeout: 30000});
      screens.push(await canvasPixels(page));
      const want = `rowedge — screen ${i + 1} of 3: ${shows[i]} — 320×200 256 colours — ` +
                   (i < 2 ? 'any key: next' : 'any key: end');
      await page.waitForFunction((text) => document.getElementById('title').textContent === text,
                                 want, {timeout: 30000}).catch(async () => {
        assert.equal(await page.evaluate(() => document.getElementById('title').textContent), want);
      });
      await page.keyboard.press(['a', 'Enter', 'ArrowDown'][i]);
    }
    const run = await ended(page);
    assert.equal(run.statusLine, 'exit status 0');

    await page.goto(pageAddress('palshapes1', []));
    await page.waitForFunction(() => document.getElementById('status').textContent === 'running');
    await moreFrames(page, 3);  // drawing its shapes, in its graphics mode
    assert.deepEqual(await page.evaluate(() => {
      const c = document.getElementById('screen');
      return [c.width, c.height];
    }), [320, 200]);
    await page.keyboard.press('x');
    const shapes = await ended(page);
    assert.equal(shapes.statusLine, 'exit status 0');
    assert.deepEqual(shapes.canvas, {width: 640, height: 400});  // text mode back
  } finally {
    await page.close();
  }
});

test('an unusable option shows the option parser\'s line and nothing runs', async () => {
  const page = await web.browser.newPage();
  try {
    // The parser's own lines, the same on the host; then what only the browser build refuses.
    for (const [option, message, host] of [
      ['--ticks=abc', "palshapes1: --ticks: expected 0 to 1573039, not 'abc'", true],
      ['--keys=300:a <nope>', "palshapes1: --keys: unknown key '<nope>': a key is one printable " +
       'ASCII character or one of <space> <enter> <esc> <tab> <bs> <up> <down> <left> <right> ' +
       '<home> <end> <pgup> <pgdn> <ins> <del> <f1>..<f12>', true],
      ['--colour=red', "palshapes1: unknown option '--colour' (see --help)", true],
      ['--picture=mine.png', 'palshapes1: --picture: the address cannot name a file; choose one ' +
       'with "Your picture"', false],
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
  const page = await web.browser.newPage();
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
  const page = await web.browser.newPage();
  try {
    await page.goto(pageAddress('palshapes1', ['--speed=200']));
    const title = () => page.evaluate(() => document.getElementById('title').textContent);
    const titleIs = (pattern) => page.waitForFunction(
        (source) => new RegExp(source).test(document.getElementById('title').textContent),
        pattern.source, {timeout: 30000});
    await titleIs(/^palshapes1 — as drawn — 320×200 256 colours — .*limit 200/);
    await page.focus('#screen');

    await page.keyboard.press('Pause');
    await titleIs(/ — paused$/);
    // The screen at the pause came before the line; the page draws it at its next paint.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const still = await canvasPixels(page);
    const before = await progress(page);
    // Five looks of the paused machine at the page (one each tenth of a second): running, the
    // program polls the keyboard every few turns at most (--speed waits before a poll).
    await moreTurns(page, 5);
    assert.equal((await progress(page)).polls, before.polls, 'the program polled while paused');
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

// A PNG of width x height pixels, colour(x, y) giving red, green, blue: 8-bit RGB, no filter.
function pngFile(width, height, colour) {
  const crcTable = Array.from({length: 256}, (_, n) => {
    for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(4 + body.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits a channel, RGB
  const rows = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) rows.set(colour(x, y), y * (1 + width * 3) + 1 + x * 3);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
                        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)),
                        chunk('IEND', Buffer.alloc(0))]);
}

// 640 x 480 (4:3, as the screen shows 320 x 200) in 4 x 3 blocks of 160 x 160, each a colour
// the DAC shows exactly (every channel 0, 85, 170 or 255), so that away from the blocks'
// edges neither the resampling nor the 256 colours change anything.
const blockColours = [
  [[255, 0, 0], [0, 170, 0], [0, 0, 255], [255, 255, 85]],
  [[85, 0, 170], [0, 255, 255], [170, 85, 0], [255, 255, 255]],
  [[0, 0, 0], [170, 170, 170], [255, 85, 170], [85, 170, 255]],
];
const blocksPng = pngFile(640, 480, (x, y) => blockColours[Math.floor(y / 160)][Math.floor(x / 160)]);

// The colour at (x, y) of a screenshot.
function screenColour(screen, x, y) {
  const i = 4 * (y * screen.width + x);
  return Array.from(screen.data.subarray(i, i + 3));
}

// Where the blocks' centres land: on the 320 x 200 screen the picture fills it (blocks 80 x
// 66.7); the 160 x 120 true-colour file keeps 4:3 as 160 x 100, 10 rows of background
// (black) above and below, blocks 40 x 33.3.
function assertBlocks(screen, left, top, width, height, what) {
  blockColours.forEach((row, j) => row.forEach((colour, i) => {
    const cx = left + Math.round((i + 0.5) * width / 4);
    const cy = top + Math.round((j + 0.5) * height / 3);
    for (const [dx, dy] of [[0, 0], [-8, -8], [8, 8], [-8, 8], [8, -8]])
      assert.deepEqual(screenColour(screen, cx + dx, cy + dy), colour,
                       `${what}: block (${i}, ${j}) at (${cx + dx}, ${cy + dy})`);
  }));
}

async function pictureName(page) {
  return page.evaluate(() => document.getElementById('picture-name').textContent);
}

test('your picture: the filter demos show it, in 256 colours and in true colour, until the ' +
     'sample pictures are chosen again', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-picture-'));
  const file = path.join(dir, 'blocks.png');
  fs.writeFileSync(file, blocksPng);
  const options = ['--clock=virtual', '--keys=a b c d x'];
  const page = await web.browser.newPage();
  try {
    // Chosen before any program runs; a program picked afterwards uses it.
    await page.goto(pageAddress(null, [...options, '--record=shots']));
    await page.setInputFiles('#picture', file);
    await page.waitForFunction(() => document.getElementById('picture-name').textContent === 'blocks.png');

    await page.click('nav button[data-program="gradmag1"]');
    const first = await ended(page);
    assert.equal(first.statusLine, 'exit status 0');
    assert.equal(first.messages, '');
    // Its palette is the page's, not libimagequant's, but the blocks are the same on the host.
    const host = nativeRun('gradmag1', [...options, `--picture=${file}`]);
    assert.deepEqual(first.screens.map((s) => s.name), host.screens.map((s) => s.name));
    assertBlocks(host.screens[0], 0, 0, 320, 200, 'gradmag1 on the host');
    assertBlocks(first.screens[0], 0, 0, 320, 200, 'gradmag1');

    // Run again keeps it.
    await page.click('#again');
    const again = await ended(page);
    assert.ok(again.screens[0].data.equals(first.screens[0].data), 'Run again: the same picture');

    // The true-colour file: the same as the host converts it, pixel for pixel.
    await page.click('nav button[data-program="kernelshow"]');
    const truecolour = await ended(page);
    assert.equal(truecolour.statusLine, 'exit status 0');
    assertBlocks(truecolour.screens[0], 0, 10, 160, 100, 'kernelshow');
    for (const y of [0, 9, 110, 119]) assert.deepEqual(screenColour(truecolour.screens[0], 80, y), [0, 0, 0]);
    assertSameScreens(truecolour, nativeRun('kernelshow', [...options, `--picture=${file}`]));

    // The sample pictures again, for this program and the next runs.
    await page.click('#samples');
    assert.equal(await pictureName(page), 'the sample pictures');
    const samples = await ended(page);
    assertSameScreens(samples, nativeRun('kernelshow', options));
  } finally {
    await page.close();
    fs.rmSync(dir, {recursive: true});
  }
});

// Pictures of every format the browser decodes, made by ImageMagick: the true-colour file
// of each (kernelshow shows it, resampled but not quantised) is the host's, pixel for pixel,
// so the browser's decoders give the samples libpng, libjpeg-turbo, stb and giflib give.
// The PNG's alpha runs through every value (composited on black); the JPEGs
// are 4:2:0 and progressive 4:4:4; the GIF's first frame lies inside a larger screen, which
// the host leaves out and the page crops away.
const browserPictures = [
  ['alpha.png', ['-size', '97x61', 'plasma:', '-alpha', 'set', '-channel', 'A', '-fx', 'i/w',
                 '+channel', 'PNG32:alpha.png']],
  ['photo.jpg', ['-size', '97x61', 'plasma:', '-quality', '85', '-sampling-factor', '2x2',
                 'photo.jpg']],
  ['progressive.jpg', ['-size', '97x61', 'plasma:', '-quality', '90', '-sampling-factor', '1x1',
                       '-interlace', 'JPEG', 'progressive.jpg']],
  ['frame.gif', ['-size', '64x48', 'plasma:', '-colors', '100', '-set', 'page', '100x80+20+10',
                 'frame.gif']],
  ['picture.bmp', ['-size', '97x61', 'plasma:', 'BMP3:picture.bmp']],
];

test('your picture in each format the browser decodes: the same pixels as the host decodes',
     async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-picture-'));
  const options = ['--clock=virtual', '--keys=a b c d x'];
  const page = await web.browser.newPage();
  try {
    await page.goto(pageAddress(null, [...options, '--record=shots']));
    for (const [name, making] of browserPictures) {
      const made = spawnSync('convert', ['-seed', '7', ...making], {cwd: dir});
      assert.equal(made.status, 0, `convert ${name}: ${made.stderr}`);
      const file = path.join(dir, name);
      await page.setInputFiles('#picture', file);
      await page.waitForFunction((n) => document.getElementById('picture-name').textContent === n, name);
      await page.click('nav button[data-program="kernelshow"]');
      const web = await ended(page);
      assert.equal(web.statusLine, 'exit status 0', name);
      assertSameScreens(web, nativeRun('kernelshow', [...options, `--picture=${file}`]));
    }
  } finally {
    await page.close();
    fs.rmSync(dir, {recursive: true});
  }
});

test('a file that is not a picture is refused when chosen, in one line naming it, and the ' +
     'previous choice stays', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-picture-'));
  const notes = path.join(dir, 'notes.txt');
  fs.writeFileSync(notes, 'not a picture\n');
  const blocks = path.join(dir, 'blocks.png');
  fs.writeFileSync(blocks, blocksPng);
  const wide = path.join(dir, 'wide.png');
  const header = blocksPng.subarray(0, 33);
  header.writeUInt32BE(60000, 16);
  header.writeUInt32BE(60000, 20);
  fs.writeFileSync(wide, Buffer.concat([header, blocksPng.subarray(33, 59)]));
  const half = path.join(dir, 'half.jpg');
  assert.equal(spawnSync('convert', [blocks, 'photo.jpg'], {cwd: dir}).status, 0);
  const photo = fs.readFileSync(path.join(dir, 'photo.jpg'));
  fs.writeFileSync(half, photo.subarray(0, photo.length >> 1));
  const page = await web.browser.newPage();
  try {
    await page.goto(pageAddress(null, ['--clock=virtual', '--keys=a b c', '--record=shots']));
    const problem = () => page.evaluate(() => document.getElementById('picture-problem').textContent);
    for (const previous of ['the sample pictures', 'blocks.png']) {
      // With the sample pictures, besides: pictures refused on what they declare before the
      // browser's decoder sees them (60000 x 60000 pixels of PNG in 59 bytes; a JPEG cut in
      // half, which the browser would show as far as it goes).
      for (const refused of previous === 'blocks.png' ? [notes] : [notes, wide, half]) {
        const name = path.basename(refused);
        await page.setInputFiles('#picture', refused);
        await page.waitForFunction((n) => document.getElementById('picture-problem').textContent
            .startsWith(`'${n}'`), name);
        // The converter's reason, with the file named as the user named it.
        const host = nativeRun('rowedge', [`--picture=${refused}`]);
        const reason = host.stderr.split('\n')[0].replace(`rowedge: --picture: '${refused}'`, `'${name}'`);
        assert.equal(await problem(), `${reason}; still in use: ${previous}`);
        assert.doesNotMatch(await problem(), /upload|\n/);
        assert.equal(await pictureName(page), previous);
      }
      // Every later run goes on with the previous choice.
      await page.click('nav button[data-program="rowedge"]');
      const run = await ended(page);
      assert.equal(run.status, 0);
      assert.equal(run.messages, '');
      if (previous === 'the sample pictures') {
        assertSameScreens(run, nativeRun('rowedge', ['--clock=virtual', '--keys=a b c']));
        await page.setInputFiles('#picture', blocks);
        await page.waitForFunction(() => document.getElementById('picture-name').textContent === 'blocks.png');
        assert.equal(await problem(), '');
      }
    }
  } finally {
    await page.close();
    fs.rmSync(dir, {recursive: true});
  }
});
