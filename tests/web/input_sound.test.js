// Browser tests of what the page gives a program beyond its keys' words: the pointer on the
// screen as the mouse (int 33h), a key let go as its break code at port 0x60, a wait for a key
// in int 16h, and the speaker's samples played through Web Audio. frontend_probe reports what
// it sees: "mouse X Y B" at each 'm', "released 93" once 'r' is let go, "bios XXXX" for the
// key after 'b', and 's' turns its 880 Hz tone on and off.
// (Whether the tone sounds right is for a person to hear; here the audio context must be
// running and the audio thread given samples that are not silence.)
// Run by ./test: node --test tests/web
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {siteInChromium, playwright} = require('./serve_site');
const {pageAddress, moreTurns, progressUntil, progress} = require('./run_support');

const web = siteInChromium();

async function withPage(contextOptions, body) {
  const context = await web.browser.newContext(contextOptions);
  try {
    return await body(await context.newPage());
  } finally {
    await context.close();
  }
}

// The probe past its first screen, in text mode: its console says "ready".
async function probeReady(page, options = []) {
  await page.goto(pageAddress(web.base, 'frontend_probe', options));
  await page.waitForFunction(() => window.vgakit.firstFrame !== null);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.getElementById('console').textContent.includes('ready') &&
                                   document.getElementById('screen').width === 640);
}

// The lines of the console that start with `prefix`.
function lines(page, prefix) {
  return page.evaluate((p) => document.getElementById('console').textContent.split('\n')
      .filter((l) => l.startsWith(p)), prefix);
}
async function waitForLines(page, prefix, expected) {
  await page.waitForFunction(({p, n}) => document.getElementById('console').textContent
      .split('\n').filter((l) => l.startsWith(p)).length >= n, {p: prefix, n: expected.length},
                             {timeout: 20000});
  assert.deepEqual(await lines(page, prefix), expected);
}

// The point of the page over the middle of screen pixel (x, y) of the canvas.
async function pointOver(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  const size = await page.evaluate(() => [document.getElementById('screen').width,
                                          document.getElementById('screen').height]);
  return {x: box.x + (x + 0.5) * box.width / size[0], y: box.y + (y + 0.5) * box.height / size[1]};
}

test('the pointer on the screen is the mouse: text mode\'s pixel (324, 200) of 640 x 400 is ' +
     'the driver\'s (320, 96), with the buttons held; a key is let go when released; int 16h ' +
     'waits for a key', async () => {
  for (const size of [{width: 1280, height: 800}, {width: 390, height: 844}]) {
    await withPage({viewport: size}, async (page) => {
      await probeReady(page);
      const expected = [];
      const report = async (line) => {
        await page.keyboard.press('m');
        expected.push(line);
        await waitForLines(page, 'mouse ', expected);
      };
      let at = await pointOver(page, 324, 200);
      await page.mouse.move(at.x, at.y);
      await report('mouse 320 96 0');
      await page.mouse.down();
      await report('mouse 320 96 1');
      at = await pointOver(page, 332, 216);  // dragged a cell on
      await page.mouse.move(at.x, at.y);
      await report('mouse 328 104 1');
      await page.mouse.up();
      await report('mouse 328 104 0');
      at = await pointOver(page, 0, 0);
      await page.mouse.move(at.x, at.y);
      await page.mouse.down({button: 'right'});
      await report('mouse 0 0 2');
      await page.mouse.down({button: 'middle'});
      await report('mouse 0 0 6');
      await page.mouse.up({button: 'right'});
      await page.mouse.up({button: 'middle'});
      await report('mouse 0 0 0');

      // 'r' held: the program sees its make code and waits on, until the key is let go.
      await page.keyboard.down('r');
      await moreTurns(page, 20);
      assert.deepEqual(await lines(page, 'released '), [], `${size.width}: not let go yet`);
      await page.keyboard.up('r');
      await waitForLines(page, 'released ', ['released 93']);
      // Held when the screen loses the focus: let go then, as the page hears no more of it.
      await page.keyboard.down('r');
      await moreTurns(page, 20);
      assert.deepEqual(await lines(page, 'released '), ['released 93']);
      await page.focus('#shot');
      await waitForLines(page, 'released ', ['released 93', 'released 93']);
      await page.keyboard.up('r');
      await page.focus('#screen');
      // A wait for a key inside int 16h suspends the run as getch's does.
      await page.keyboard.press('b');
      await moreTurns(page, 5);
      await page.keyboard.press('Shift+A');
      await waitForLines(page, 'bios ', ['bios 1E41']);
    });
  }
});

test('a tap on the screen moves the mouse there, and lets go of the button', async () => {
  await withPage({...playwright.devices['Pixel 5']}, async (page) => {
    await probeReady(page);
    const at = await pointOver(page, 100, 300);  // text cell (12, 18)
    await page.touchscreen.tap(at.x, at.y);
    await moreTurns(page, 3);
    await page.keyboard.press('m');
    await waitForLines(page, 'mouse ', ['mouse 96 144 0']);
  });
});

test('the speaker through Web Audio: opened at the first key, fed the tone\'s samples while ' +
     'it sounds and silence after; audio=none and the Sound button keep the page silent',
     async () => {
  await withPage({}, async (page) => {
    await probeReady(page);
    assert.equal(await page.evaluate(() => window.vgakit.speaker.state), 'running');
    await page.keyboard.press('s');
    await page.waitForFunction(() => {
      const s = window.vgakit.speaker.stats;
      return s && s.nonSilent > 4410 && s.played > 4410;
    }, null, {timeout: 20000});
    const sent = await progress(page);
    assert.ok(sent.nonSilentSent > 4410, JSON.stringify(sent));
    // Off again: the samples go on coming, all silent.
    await page.keyboard.press('s');
    await moreTurns(page, 10);
    const quiet = await progress(page);
    await moreTurns(page, 30);
    const later = await progress(page);
    assert.ok(later.samplesSent > quiet.samplesSent, 'the samples stopped ' + JSON.stringify([quiet, later]));
    assert.equal(later.nonSilentSent, quiet.nonSilentSent, 'not silent');

    // The Sound button: off, the worker sends nothing; on, it sends again.
    await page.click('#sound');
    assert.equal(await page.getAttribute('#sound', 'aria-pressed'), 'false');
    await moreTurns(page, 10);
    const off = await progress(page);
    await moreTurns(page, 30);
    assert.equal((await progress(page)).samplesSent, off.samplesSent);
    await page.click('#sound');
    assert.equal(await page.getAttribute('#sound', 'aria-pressed'), 'true');
    await progressUntil(page, (p) => p.samplesSent > off.samplesSent, 'samples sent again');
  });
  await withPage({}, async (page) => {
    await probeReady(page, ['--audio=none']);
    await page.keyboard.press('s');
    await moreTurns(page, 30);
    assert.equal(await page.evaluate(() => window.vgakit.speaker.state), 'none');
    assert.equal((await progress(page)).samplesSent, 0);
    assert.equal(await page.getAttribute('#sound', 'aria-pressed'), 'false');
  });
});
