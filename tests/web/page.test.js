// Browser tests of the page beyond a desktop with a keyboard, and of what a user meets at its
// edges: the address (time-out, UTF-8, NUL), servers that send the module as
// application/octet-stream or lack a file, the keyboard alone (Tab), the title after a run,
// the console text of a program that writes on every pass, a phone (mobile emulation, taps),
// axe-core's checks, offline (service worker), and a shared run replayed from its address.
// Run by ./test: node --test tests/web
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {serveSite, siteInChromium, playwright, top, site: servedSite} = require('./serve_site');
const {nativeRun, pageAddress, ended, assertSameScreens, moreFrames,
       moreTurns, progress} = require('./run_support');

const axeSource = path.join(process.env.VGAKIT_AXE ||
                            path.join(top, 'build/web/node_modules/axe-core'), 'axe.min.js');

const requests = [];
const web = siteInChromium({requests, types: {'.webmanifest': 'application/manifest+json'}});

const address = (program, options) => pageAddress(web.base, program, options);

// A page of its own context (its own service worker and clipboard), closed after `body`.
async function withPage(contextOptions, body) {
  const context = await web.browser.newContext(contextOptions);
  try {
    return await body(await context.newPage(), context);
  } finally {
    await context.close();
  }
}

test('the address: timeout= ends a run with status 124 as on the host, display=none keeps the ' +
     '60-second default; values are UTF-8; a NUL is refused', async () => {
  await withPage({}, async (page) => {
    for (const [options, status, message] of [
      [['--timeout=1'], 124, nativeRun('palshapes1', ['--timeout=1'], 'utf8').stderr],
      [['--display=none', '--timeout=1'], 124, 'palshapes1: time-out\n'],
      [['--keys=é'], 2, nativeRun('palshapes1', ['--keys=é'], 'utf8').stderr],
      [['--keys=a\0junk'], 2, "palshapes1: the address has a NUL (%00) in 'keys'\n"],
    ]) {
      await page.goto(address('palshapes1', options));
      const run = await ended(page, 20000);
      assert.equal(run.status, status, options.join(' '));
      assert.equal(run.messages, message, options.join(' '));
    }
    assert.match(nativeRun('palshapes1', ['--keys=é'], 'utf8').stderr, /'é'/);
    // Without a time-out of its own, display=none has the programs' default.
    await page.goto(address('palshapes1', ['--display=none']));
    await page.waitForFunction(() => window.vgakit.run && window.vgakit.run.timer !== undefined);
    assert.equal(await page.evaluate(() => timeoutSeconds()), 60);
  });
});

test('a server that sends the module as application/octet-stream still runs it; a file it ' +
     'lacks is one line on the page', async () => {
  for (const [options, expect] of [
    [{types: {'.wasm': 'application/octet-stream'}}, {status: 0, messages: ''}],
    [{missing: ['vgakit.data']}, {status: 70, messages: 'vgakit: cannot load vgakit.data: 404 Not Found\n'}],
    [{missing: ['vgakit.wasm']}, {status: 70, messages: 'vgakit: cannot load vgakit.wasm: 404 Not Found\n'}],
  ]) {
    const odd = await serveSite(options);
    try {
      await withPage({}, async (page) => {
        await page.goto(pageAddress(odd.base, 'rowedge', ['--keys=a b c']));
        const run = await ended(page, 20000);
        assert.equal(run.status, expect.status, JSON.stringify(options));
        assert.equal(run.messages, expect.messages);
        if (expect.status === 70) assert.equal(run.statusLine, 'not loaded');
      });
    } finally {
      odd.server.close();
    }
  }
});

test('the keyboard alone: Tab and Shift+Tab move the focus from the screen, running or not; ' +
     'the key bar types Tab; after Screenshot the focus is back on the screen', async () => {
  await withPage({acceptDownloads: true}, async (page) => {
    await page.goto(address('rowedge', ['--clock=virtual', '--record=shots']));
    await page.waitForFunction(() => window.vgakit.firstFrame !== null);
    const focused = () => page.evaluate(() => document.activeElement.id ||
                                              document.activeElement.dataset.key || '');
    assert.equal(await focused(), 'screen');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), ' ');  // the key bar's first key: rowedge's "next" (Space)
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'screen');
    // The program got neither: it has taken no key (a screenshot comes with each).
    assert.equal(await page.evaluate(() => window.vgakit.screens.length), 0);
    // The key bar's Tab, by the keyboard: Enter on it.
    await page.focus('#keybar button[data-key="Tab"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vgakit.screens.length === 1);
    assert.equal(await focused(), 'Tab');
    assert.equal(await page.evaluate(() => window.vgakit.run.keys), '<tab>');
    await page.click('#shot');
    assert.equal(await focused(), 'screen');
    // Once the run has ended, keys are the page's: Tab goes on to the key bar.
    await page.keyboard.press('a');
    await page.keyboard.press('b');
    assert.equal((await ended(page)).status, 0);
    await page.focus('#screen');
    await page.keyboard.press('Tab');
    assert.notEqual(await focused(), 'screen');
  });
});

test('after a run the title names the mode the screen shows, without the rate; the favicon ' +
     'is there', async () => {
  await withPage({}, async (page) => {
    await page.goto(address('palshapes1', ['--clock=virtual', '--keys=300:a 600:x']));
    const run = await ended(page);
    assert.equal(run.title, 'palshapes1 — 80×25 text');
    assert.equal(await page.getAttribute('#screen', 'aria-label'), 'The screen: palshapes1, 80×25 text');
    const icon = await page.evaluate(() => fetch('favicon.ico').then((r) => r.status));
    assert.equal(icon, 200);
    assert.deepEqual(requests.filter((r) => r.status === 404), []);
  });
});

test('a program that writes on every pass: its text reaches the page at most once a turn, and ' +
     'x still ends it', async () => {
  await withPage({}, async (page) => {
    await page.addInitScript(() => {
      // Counts the worker's messages of console text, the turns they came with, and the
      // titles that came meanwhile (a title takes the text before it along).
      const Original = window.Worker;
      window.text = {messages: 0, firstTurn: null, lastTurn: null, titles: 0};
      window.Worker = class extends Original {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', ({data}) => {
            const seen = window.text;
            if (data.type === 'text') {
              ++seen.messages;
              if (seen.firstTurn === null) seen.firstTurn = data.turn;
              seen.lastTurn = data.turn;
            }
            if (data.type === 'title' && seen.firstTurn !== null) ++seen.titles;
          });
        }
      };
    });
    // The rate is printed only while the pass's time is past the measurement's start, both
    // read from the tick word's low 16 bits: for the hour after those wrap (on the real
    // clock's default count, ticks since midnight, a few seconds before each hour) it prints
    // nothing. From tick 0 the run is an hour from the wrap, on the real clock still.
    await page.goto(address('palshapes2', ['--ticks=0']));
    // A hundred turns of text: written on every pass, one message a pass would be thousands.
    await page.waitForFunction(() => window.text.messages >= 100, null, {timeout: 30000});
    const seen = await page.evaluate(() => window.text);
    const turns = seen.lastTurn - seen.firstTurn + 1;
    assert.ok(seen.messages <= turns + seen.titles,
              `${seen.messages} messages of text in ${turns} turns with ${seen.titles} titles`);
    await page.focus('#screen');
    await page.keyboard.press('x');
    const run = await ended(page, 10000);
    assert.equal(run.status, 0);
    assert.match(run.console, /^\d+ *$/m);
  });
});

// Phones: Chromium's mobile emulation with touch, at two sizes.
const phones = [{width: 390, height: 844}, {width: 360, height: 640}];
const mobile = (viewport) => ({viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2});

for (const viewport of phones) {
  test(`a phone at ${viewport.width} x ${viewport.height}: the screen first, at 4:3 across the ` +
       'width, no sideways scroll; the filter demos stepped through by taps, a shape demo ' +
       'switched to a and ended with x by taps', async () => {
    await withPage(mobile(viewport), async (page) => {
      await page.goto(address(null, ['--clock=virtual', '--record=shots']));
      await page.waitForSelector('nav button[data-program="rowedge"]');
      const layout = await page.evaluate(() => {
        const box = (s) => document.querySelector(s).getBoundingClientRect();
        return {scroll: document.documentElement.scrollWidth, width: innerWidth,
                screen: box('#screen'), nav: box('nav')};
      });
      assert.ok(layout.scroll <= layout.width, `scrolls sideways: ${layout.scroll} > ${layout.width}`);
      assert.ok(layout.screen.bottom <= layout.nav.top, 'the programs come before the screen');
      assert.ok(layout.screen.width >= layout.width - 24, `screen ${layout.screen.width} wide`);
      assert.ok(Math.abs(layout.screen.width / layout.screen.height - 4 / 3) < 0.02);

      // Each filter demo by taps on the screen (kernelshow ended by its x key), as the host
      // shows it with the same keys.
      for (const [program, taps, last] of [['rowedge', 3], ['gradmag1', 4], ['gradmag2', 4],
                                           ['hipass', 3], ['kernelshow', 1, 'x']]) {
        await page.tap(`nav button[data-program="${program}"]`);
        // A screenshot comes as the program takes each key: one tap each time it has.
        await page.waitForFunction(() => window.vgakit.firstFrame !== null);
        for (let i = 0; i < taps; ++i) {
          await page.waitForFunction((n) => window.vgakit.screens.length === n, i);
          await page.tap('#screen');
        }
        if (last) {
          await page.waitForFunction((n) => window.vgakit.screens.length === n, taps);
          await page.tap(`#keybar button[data-key="${last}"]`);
        }
        const run = await ended(page);
        assert.equal(run.status, 0, program);
        const keys = [...Array(taps).fill('<space>'), ...(last ? [last] : [])].join(' ');
        assertSameScreens(run, nativeRun(program, ['--clock=virtual', `--keys=${keys}`]));
      }
      // A shape demo: a, then x, from the key bar; the keys as the program saw them.
      await page.tap('nav button[data-program="palshapes1"]');
      await page.waitForFunction(() => window.vgakit.run.ticks !== null);
      await moreFrames(page, 3);  // drawing
      await page.tap('#keybar button[data-key="a"]');
      await page.waitForFunction(() => /a$/.test(window.vgakit.run.keys));
      await moreFrames(page, 3);
      await page.tap('#keybar button[data-key="x"]');
      const run = await ended(page);
      assert.equal(run.status, 0);
      assert.match(await page.evaluate(() => window.vgakit.run.keys), /^\d+:a \d+:x$/);
    });
  });
}

// A key bar with Space where a program's keys name it (bricks: "Space ... launches the
// ball") and none where nothing gives it one (plasma: "Any key ends."); the game launched
// and ended from it.
test('the key bar has Space where the guide names it; bricks played from it', async () => {
  await withPage({}, async (page) => {
    const keys = () => page.$$eval('#keybar button',
                                   (b) => b.map((button) => [button.textContent, button.dataset.key]));
    await page.goto(address('plasma', []));
    await page.waitForFunction(() => window.vgakit.firstFrame !== null);
    assert.ok(!(await keys()).some(([, key]) => key === ' '));
    await page.goto(address('bricks', []));
    await page.waitForFunction(() => window.vgakit.run && window.vgakit.run.ticks !== null);
    assert.deepEqual((await keys())[0], ['Space', ' ']);
    // The screen stands still (and no frame is sent) until the ball is launched.
    await page.waitForFunction(() => window.vgakit.firstFrame !== null);
    await page.click('#keybar button[data-key=" "]');
    await page.waitForFunction(() => window.vgakit.run.keys !== '');
    await moreFrames(page, 3);
    await page.click('#keybar button[data-key="Escape"]');
    const run = await ended(page);
    assert.equal(run.status, 0);
    assert.match(run.console, /bricks: score \d+/);
  });
});

// axe-core's checks of WCAG 2.x levels A and AA, on a page that has run a program and on one
// that refused one.
async function axeViolations(page) {
  await page.addScriptTag({path: axeSource});
  const result = await page.evaluate(() => axe.run(document, {
    runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa']}}));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test('accessibility: axe-core finds nothing at levels A and AA; the screen is named with the ' +
     'program and mode and described by the console text; a refusal\'s line is in view', async () => {
  for (const viewport of [{width: 1280, height: 800}, phones[0]]) {
    await withPage({viewport}, async (page) => {
      await page.goto(address('rgbshapes1', ['--clock=virtual', '--keys=100:x']));
      await ended(page);
      assert.deepEqual(await axeViolations(page), [], `${viewport.width} x ${viewport.height}`);
      assert.equal(await page.getAttribute('#screen', 'aria-describedby'), 'console');
      assert.equal(await page.getAttribute('#messages', 'aria-live'), 'polite');
      assert.equal(await page.evaluate(() => document.getElementById('status').tagName), 'OUTPUT');

      await page.goto(address('palshapes1', ['--ticks=abc']));
      const refused = await ended(page);
      assert.equal(refused.status, 2);
      const box = await page.evaluate(() => {
        const r = document.getElementById('messages').getBoundingClientRect();
        return {top: r.top, bottom: r.bottom, height: innerHeight};
      });
      assert.ok(box.top >= 0 && box.bottom <= box.height + 1, `the line at ${box.top}..${box.bottom}`);
      assert.deepEqual(await axeViolations(page), []);
    });
  }
});

test('offline: once loaded, the page opens again and runs a program with the network cut; the ' +
     'service worker\'s cache is named by the site\'s contents', async () => {
  await withPage({}, async (page, context) => {
    await page.goto(address(null, []));
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const cached = await page.evaluate(async () => (await caches.keys()).join(' '));
    // The site served (VGAKIT_WEB_SITE, else build/web/site).
    const worker = fs.readFileSync(path.join(servedSite, 'sw.js'), 'utf8');
    assert.equal(cached, /const cacheName = '([^']+)'/.exec(worker)[1]);
    await context.setOffline(true);
    await page.goto(address('rowedge', ['--clock=virtual', '--keys=a b c', '--record=shots']));
    const run = await ended(page);
    assert.equal(run.status, 0);
    assertSameScreens(run, nativeRun('rowedge', ['--clock=virtual', '--keys=a b c']));
  });
});

test('the service worker\'s cache name follows the site\'s contents', () => {
  const {spawnSync} = require('node:child_process');
  const os = require('node:os');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-sw-'));
  try {
    const name = (files) => {
      const site = path.join(dir, String(Math.random()).slice(2));
      fs.mkdirSync(site);
      for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(site, file), text);
      const made = spawnSync('cmake', [`-DSITE=${site}`, `-DTEMPLATE=${path.join(top, 'host/web/sw.js.in')}`,
                                       '-P', path.join(top, 'cmake/service_worker.cmake')], {encoding: 'utf8'});
      assert.equal(made.status, 0, made.stderr);
      const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
      for (const file of Object.keys(files)) assert.ok(worker.includes(`\n  '${file}',\n`), file);
      return /const cacheName = '([^']+)'/.exec(worker)[1];
    };
    const first = name({'index.html': '<p>a', 'page.js': 'x'});
    assert.equal(name({'index.html': '<p>a', 'page.js': 'x'}), first);
    assert.notEqual(name({'index.html': '<p>b', 'page.js': 'x'}), first);
    assert.notEqual(name({'index.html': '<p>a', 'page.js': 'x', 'more.js': ''}), first);
  } finally {
    fs.rmSync(dir, {recursive: true});
  }
});

test('share: the address the Share button puts in the clipboard replays a run typed on the ' +
     'real clock, screen for screen', async () => {
  // Each key once the program has taken the one before (a screenshot comes with it) and, for
  // the shape demo, run on for some turns (at the limit, a turn each poll or so).
  for (const [program, keys, except, turns] of [
    ['palshapes1', ['a', 'b', 'Q', 'x'], ['exit.png'], 20],
    ['rowedge', ['a', 'Enter', 'ArrowDown'], [], 0],
  ]) {
    await withPage({permissions: ['clipboard-read', 'clipboard-write']}, async (page) => {
      await page.goto(address(program, ['--record=shots', '--speed=3000']));
      await page.waitForFunction(() => window.vgakit.firstFrame !== null);
      await page.focus('#screen');
      for (const [taken, key] of keys.entries()) {
        await page.waitForFunction((n) => window.vgakit.screens.length === n, taken);
        if (turns) await moreTurns(page, turns);
        await page.keyboard.press(key);
      }
      const typed = await ended(page);
      assert.equal(typed.status, 0);
      await page.click('#share');
      await page.waitForFunction(() => window.vgakit.shared !== null);
      const shared = await page.evaluate(() => window.vgakit.shared);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shared);
      assert.equal(await page.evaluate(() => document.querySelector('#shared a').href), shared);
      const query = new URL(shared).searchParams;
      assert.equal(query.get('clock'), 'virtual');
      assert.match(query.get('ticks'), /^\d+$/);
      await page.goto(shared);
      const replayed = await ended(page);
      assertSameScreens(replayed, typed, except);
    });
  }
});

// The module's clock where it runs, a worker of the page on the browser's coarse clock: a
// program reading the status port sees the VGA's 400 line blanks every frame, and 70 frames
// paced by the retrace take the 18 or 19 ticks they do on a PC (70 / 70.09 s at 18.2065 a
// second is 18.18 ticks, from wherever in a tick the first frame starts). Under the host's
// load a frame may be lost to a worker thread that was not run for over a millisecond
// (about half of them with the whole suite running at a load of 25 to 30 on 15 CPUs), so a
// third of sixty frames must show all 400 (the coarse clock alone shows about 29 line
// blanks a frame, 0 of 60 with 400), and the ticks are the best of three tries (alone:
// about 30).
test('the page keeps a VGA\'s time: 400 line blanks a frame, 70 retrace-paced frames in 18 ' +
     'or 19 ticks of the real clock', async () => {
  await withPage({}, async (page) => {
    await page.goto(address(null, []));
    const probe = await page.evaluate((base) => new Promise((resolve, reject) => {
      const code = `importScripts('${base}vgakit.js');
        createVgakit({noInitialRun: true, host: {}, locateFile: (f) => '${base}' + f,
                      print() {}, printErr() {}}).then((m) => {
          const full = m.ccall('vgakit_probe_full_frames', 'number', ['number'], [60]);
          const ticks = [0, 1, 2].map(() => m.ccall('vgakit_probe_retrace_ticks', 'number',
                                                     ['number'], [70]));
          postMessage({full, ticks});
        });`;
      const worker = new Worker(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
      worker.onmessage = ({data}) => resolve(data);
      worker.onerror = (e) => reject(new Error(e.message));
    }), web.base);
    assert.ok(probe.full >= 20, `${probe.full} of 60 frames showed 400 line blanks`);
    const best = Math.min(...probe.ticks);
    assert.ok(best >= 18 && best <= 19, `70 frames in ${probe.ticks.join(', ')} ticks`);
  });
});

// Until the current run has made more than `polls` keyboard polls.
async function pollsPast(page, polls) {
  const end = Date.now() + 30000;
  while ((await progress(page)).polls <= polls) {
    assert.ok(Date.now() < end, `no more than ${polls} polls in 30 s`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The canvas as it is drawn now, as {width, height, data} (RGBA).
async function canvasPixels(page) {
  const pixels = await page.evaluate(() => {
    draw();
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    let s = '';
    for (let i = 0; i < image.data.length; i += 0x8000)
      s += String.fromCharCode.apply(null, image.data.subarray(i, i + 0x8000));
    return {width: image.width, height: image.height, data: btoa(s)};
  });
  return {...pixels, data: Buffer.from(pixels.data, 'base64')};
}

test('a replay: the keys as the program took them, each sent once, its progress; fast ' +
     'forward sends no frames until its keys are taken', async () => {
  // Keys at every other poll: thousands of them, each a message of its own to the page.
  const keys = Array.from({length: 1000}, (_, i) => `${2 * i + 1}:${'ab'[i % 2]}`).join(' ') + ' 2001:x';
  const keysOut = path.join(fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'vgakit-keys-')), 'keys');
  const native = nativeRun('palshapes1', ['--clock=virtual', `--keys=${keys}`, `--keys-out=${keysOut}`]);
  assert.equal(native.status, 0);
  const taken = fs.readFileSync(keysOut, 'utf8').trim().replace(/^ticks=\d+ /, '');
  fs.rmSync(path.dirname(keysOut), {recursive: true});
  await withPage({}, async (page) => {
    await page.goto(address('palshapes1', ['--clock=virtual', `--keys=${keys}`]));
    const run = await ended(page);
    assert.equal(run.status, 0);
    assert.equal(await page.evaluate(() => window.vgakit.run.keys), taken);
    assert.equal(await page.textContent('#replay-progress'), 'Replay: 1001 of 1001 keys (ended)');

    // Two million passes (two seconds or so at full speed, a hundred frames and more) with
    // fast forward from the first frame: no frame from the worker's start of it to its end,
    // the key script taken.
    await page.goto(address('palshapes1', ['--clock=virtual', '--keys=2000000:x']));
    await page.waitForFunction(() => window.vgakit.run.frames >= 1);
    assert.equal(await page.isDisabled('#fast'), false);
    await page.click('#fast');
    assert.equal((await ended(page)).status, 0);
    const {framesAtFast, framesAtFastEnd} = await page.evaluate(() => window.vgakit.run);
    assert.ok(framesAtFast !== undefined && framesAtFastEnd !== undefined, 'no fast forward');
    assert.equal(framesAtFastEnd - framesAtFast, 0, 'frames in fast forward');
  });
});

test('a run shared while it ran is held where it was shared, on the screen of that poll, ' +
     'and goes on from there when asked', async () => {
  await withPage({permissions: ['clipboard-read', 'clipboard-write']}, async (page) => {
    await page.goto(address('palshapes1', ['--clock=virtual', '--keys=50000:a']));
    await pollsPast(page, 60000);
    await page.click('#share');
    await page.waitForFunction(() => window.vgakit.shared !== null);
    const shared = new URL(await page.evaluate(() => window.vgakit.shared));
    const polls = Number(shared.searchParams.get('until'));
    assert.ok(polls > 60000, `until=${polls}`);
    const ticks = shared.searchParams.get('ticks');

    await page.goto(shared.href);
    await page.waitForFunction(() => window.vgakit.run.held);
    assert.equal(await page.textContent('#status'), 'held where it was shared');
    assert.match(await page.textContent('#replay-progress'),
                 new RegExp(`^Replay: 1 of 1 keys, held at poll ${polls.toLocaleString('en')}, `));
    assert.equal(await page.textContent('#pause'), 'Go on');
    // The screen of the pass the program had drawn then: natively, a key (which freezes the
    // shapes) at the poll after it is taken with that screen recorded (the second, after a's).
    const native = nativeRun('palshapes1', ['--clock=virtual', `--ticks=${ticks}`,
                                            `--keys=50000:a ${polls + 1}:c ${polls + 2}:x`]);
    assertSameScreens({screens: [{name: '0002.png', ...(await canvasPixels(page))}]},
                      {screens: native.screens.filter((s) => s.name === '0002.png')});
    // Held, the program makes no polls; asked to go on, it does, and x ends it.
    assert.equal((await page.evaluate(() => window.vgakit.run.progress())).polls, polls);
    await page.click('#pause');
    await pollsPast(page, polls + 1000);
    await page.focus('#screen');
    await page.keyboard.press('x');
    assert.equal((await ended(page)).status, 0);
  });
});

test('a rebuild between two visits: the returning page runs at once with its own build\'s ' +
     'module, one line offers the new build, Reload brings it, and a page left on the old ' +
     'build says in one line why it does not run', async () => {
  const {spawnSync} = require('node:child_process');
  const os = require('node:os');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-rebuild-'));
  const site = path.join(dir, 'site');
  fs.cpSync(servedSite, site, {recursive: true});
  const own = await serveSite({site});
  const context = await web.browser.newContext();
  try {
    const first = await context.newPage();
    await first.goto(own.base);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null);
    // The rebuild: the page and the run's worker both changed, as a new build changes them,
    // and the service worker made again from the site's files.
    fs.appendFileSync(path.join(site, 'page.js'), "\nwindow.buildMark = 'new';\n");
    fs.appendFileSync(path.join(site, 'worker.js'),
                      "\npostMessage({type: 'text', texts: {1: '', 2: 'new worker\\n'}});\n");
    const made = spawnSync('cmake', [`-DSITE=${site}`, `-DTEMPLATE=${path.join(top, 'host/web/sw.js.in')}`,
                                     '-P', path.join(top, 'cmake/service_worker.cmake')], {encoding: 'utf8'});
    assert.equal(made.status, 0, made.stderr);
    const second = await context.newPage();
    const expected = nativeRun('rowedge', ['--clock=virtual', '--keys=a b c']);
    await second.goto(pageAddress(own.base, 'rowedge', ['--clock=virtual', '--keys=a b c', '--record=shots']));
    const run = await ended(second);
    assert.deepEqual([run.status, run.messages], [0, '']);
    assertSameScreens(run, expected);
    // Once the new build is waiting: one line offers it, and runs still take the old build.
    await second.waitForSelector('#update:not([hidden])', {timeout: 30000});
    assert.equal(await second.evaluate(() => window.buildMark), undefined);
    assert.equal(await second.locator('#update').innerText(), 'A new version of the page is ready. Reload');
    const box = await second.locator('#update').boundingBox();
    const line = await second.evaluate(() => parseFloat(getComputedStyle(document.getElementById('update')).lineHeight));
    assert.ok(box.height < 2.5 * line, `one line: ${box.height} px`);
    await second.click('#again');
    assert.deepEqual([(await ended(second)).status, (await ended(second)).messages], [0, '']);
    await Promise.all([second.waitForEvent('load'), second.click('#reload')]);
    assert.equal(await second.evaluate(() => window.buildMark), 'new');
    const again = await ended(second);
    assert.deepEqual([again.status, again.messages], [0, 'new worker\n']);
    // The first page is still the old build, whose files are gone: it says why.
    await first.waitForFunction(() => !document.getElementById('update').hidden);
    await first.click('nav button[data-program="rowedge"]');
    const refused = await ended(first);
    assert.deepEqual([refused.status, refused.messages],
                     [70, 'vgakit: the site was updated in another tab; reload the page to run\n']);
  } finally {
    await context.close();
    own.server.close();
    fs.rmSync(dir, {recursive: true});
  }
});

// The guide's texts, as the page reads them (the site's programs.json comes from this file).
const guideFile = JSON.parse(fs.readFileSync(path.join(top, 'guide/programs.json'), 'utf8'));
const guideOf = (name) => guideFile.programs.find((p) => p.name === name);

test('the key bar and the Keys panel come from the guide: a filter demo has "next", a shape ' +
     'demo a freeze key, kernelshow\'s own key is only x; a tap is said to be any key', async () => {
  const common = ['Tab', 'Esc', 'Enter', '←', '↑', '↓', '→'];
  await withPage({}, async (page) => {
    for (const [program, bar, tap] of [
      ['kernelshow', ['x', 'next'], true],
      ['rowedge', ['next'], true],
      ['palshapes1', ['b', 'a', 'x', 'freeze'], false],
      ['vbefill', [], true],
    ]) {
      await page.goto(address(program, []));
      await page.waitForFunction(() => document.querySelectorAll('#legend tr').length > 0);
      const shown = await page.evaluate(() => ({
        bar: [...document.querySelectorAll('#keybar button')].map((b) => b.textContent),
        own: [...document.querySelectorAll('#keybar button.own')].map((b) => b.textContent),
        tap: !document.getElementById('tap').hidden,
        about: document.getElementById('about').textContent,
        legend: [...document.querySelectorAll('#legend tr')].map((r) => [r.cells[0].textContent,
                                                                       r.cells[1].textContent]),
      }));
      assert.deepEqual(shown.bar, [...bar, ...common], program);
      assert.deepEqual(shown.own, bar.filter((k) => k.length === 1), program);
      assert.equal(shown.tap, tap, program);
      assert.equal(shown.about, guideOf(program).shows);
      assert.deepEqual(shown.legend, guideOf(program).legend);
    }
    // "next" and "freeze" type Space: the filter demo goes on, the shape demo freezes.
    await page.goto(address('rowedge', ['--record=shots']));
    await page.waitForFunction(() => window.vgakit.firstFrame !== null);
    await page.click('#keybar button[data-key=" "]');
    await page.waitForFunction(() => window.vgakit.screens.length === 1);
  });
});

test('the layout at 1280 x 800 and 390 x 844: the screen, its lines, the key bar and the ' +
     'picture input in the window without scrolling; a key of the bar never scrolls', async () => {
  for (const [contextOptions, programs] of [
    [{viewport: {width: 1280, height: 800}}, ['palshapes1', 'rowedge', 'rgbshapes3']],
    [{viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true}, ['palshapes1', 'rowedge']],
  ]) {
    const {width, height} = contextOptions.viewport;
    await withPage(contextOptions, async (page) => {
      for (const program of programs) {
        await page.goto(address(program, []));
        await page.waitForFunction(() => window.vgakit.firstFrame !== null &&
                                          document.getElementById('title').textContent !== '');
        await page.waitForFunction(() => document.querySelectorAll('#keybar button').length > 7);
        const boxes = async () => page.evaluate(() => Object.fromEntries(
            ['screen', 'title', 'status', 'keybar', 'picture'].map((id) => {
              const r = document.getElementById(id).getBoundingClientRect();
              return [id, [r.left, r.top, r.right, r.bottom]];
            })));
        const before = await boxes();
        for (const [id, [left, top, right, bottom]] of Object.entries(before)) {
          assert.ok(left >= 0 && top >= 0 && right <= width && bottom <= height,
                    `${program} at ${width} x ${height}: #${id} at ${[left, top, right, bottom]}`);
        }
        for (const key of ['a', 'Enter', 'ArrowDown']) {
          const button = page.locator(`#keybar button[data-key="${key}"]`);
          if (await button.count() === 0) continue;
          if (contextOptions.hasTouch) await button.tap();
          else await button.click();
          assert.equal(await page.evaluate(() => window.scrollY), 0, `${program}: ${key}`);
        }
        assert.deepEqual((await boxes()).screen, before.screen, program);
        // On the phone what the program shows and its keys are one tap from the screen.
        if (contextOptions.hasTouch) {
          assert.equal(await page.evaluate(() => document.getElementById('keys').open), false);
          await page.tap('#keys summary');
          assert.equal(await page.locator('#about').isVisible(), true);
          assert.equal(await page.locator('#about').innerText(), guideOf(program).shows);
          assert.equal(await page.locator('#legend tr').first().isVisible(), true);
        }
      }
    });
  }
});

test('a name in a message is printed as typed, escaped on one line', async () => {
  await withPage({}, async (page) => {
    await page.goto(`${web.base}?program=%0D%0A`);
    const run = await ended(page);
    assert.deepEqual([run.status, run.messages], [2, "no program '%0D%0A' in this module\n"]);
  });
});

test('GIF: the screen recorded in the page from one press to the next decodes to the canvas\'s ' +
     'frames, and is downloaded with the program\'s name', async () => {
  const {spawnSync} = require('node:child_process');
  const os = require('node:os');
  const native = nativeRun('rowedge', ['--clock=virtual', '--keys=a b c']);
  await withPage({acceptDownloads: true}, async (page) => {
    await page.goto(address('rowedge', ['--record=shots']));
    await page.waitForFunction(() => window.vgakit.firstFrame !== null);
    await moreTurns(page, 5);
    await page.click('#gif');
    assert.equal(await page.locator('#gif').getAttribute('aria-pressed'), 'true');
    await page.focus('#screen');
    // Each screen on the canvas, then taken by the recorder twice, before the next key.
    const shownAndTaken = async (screen) => {
      await page.waitForFunction((bytes) => {
        const c = document.getElementById('screen');
        const now = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const want = atob(bytes);
        if (now.length !== want.length) return false;
        for (let i = 0; i < now.length; ++i) if (now[i] !== want.charCodeAt(i)) return false;
        return true;
      }, screen.toString('base64'), {timeout: 30000});
      const taken = await page.evaluate(() => window.vgakit.gifSamples);
      await page.waitForFunction((n) => window.vgakit.gifSamples >= n, taken + 2);
    };
    for (const [n, key] of [[0, 'a'], [1, 'b']]) {
      await shownAndTaken(native.screens[n].data);
      await page.keyboard.press(key);
    }
    await shownAndTaken(native.screens[2].data);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#gif')]);
    assert.equal(download.suggestedFilename(), 'rowedge.gif');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-gif-'));
    try {
      const file = path.join(dir, 'rowedge.gif');
      await download.saveAs(file);
      const count = spawnSync('identify', ['-format', '%n\n', file], {encoding: 'utf8'});
      const frames = Number(count.stdout.split('\n')[0]);
      const raw = spawnSync('convert', [file, '-coalesce', '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 26});
      assert.equal(raw.status, 0);
      const size = 320 * 200 * 4;
      assert.equal(raw.stdout.length, frames * size);
      const decoded = [];
      for (let i = 0; i < frames; ++i) decoded.push(raw.stdout.subarray(i * size, (i + 1) * size));
      // The screens the program showed, in order, each a frame of the GIF; the first frame the
      // screen when the button was pressed.
      const screens = native.screens.slice(0, 3).map((s) => s.data);
      assert.ok(decoded[0].equals(screens[0]), 'the first frame');
      let at = 0;
      for (const [i, screen] of screens.entries()) {
        while (at < decoded.length && !decoded[at].equals(screen)) ++at;
        assert.ok(at < decoded.length, `screen ${i + 1} is a frame, after the one before`);
      }
    } finally {
      fs.rmSync(dir, {recursive: true});
    }
  });
});

test('share: the keys go after the # and the time-out stays behind; an address with more ' +
     'than 64 KB of keys is served by ./run web and replays', async () => {
  const {spawn} = require('node:child_process');
  const http = require('node:http');
  await withPage({permissions: ['clipboard-read', 'clipboard-write']}, async (page) => {
    await page.goto(address('rowedge', ['--timeout=5', '--speed=3000']));
    await page.waitForFunction(() => window.vgakit.firstFrame !== null);
    await page.focus('#screen');
    await page.keyboard.press('a');
    await page.waitForFunction(() => window.vgakit.run.keys !== '');
    await page.click('#share');
    // A running run's address waits for the worker's count of polls (until=).
    await page.waitForFunction(() => window.vgakit.shared !== null);
    const shared = new URL(await page.evaluate(() => window.vgakit.shared));
    // The run still runs: its replay is held where it was shared (until=).
    assert.deepEqual([...shared.searchParams.keys()].sort(),
                     ['clock', 'program', 'speed', 'ticks', 'until']);
    assert.match(new URLSearchParams(shared.hash.slice(1)).get('keys'), /^(\d+:)?a$/);
  });
  // ./run web on the site under test, on a free port.
  const port = await new Promise((resolve) => {
    const probe = http.createServer().listen(0, '127.0.0.1', () => {
      const {port: free} = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const served = spawn(path.join(top, 'run'), ['web', `--port=${port}`],
                       {env: {...process.env, VGAKIT_WEB_SITE: servedSite}, stdio: 'ignore'});
  try {
    const web = `http://127.0.0.1:${port}/`;
    await withPage({}, async (page) => {
      for (let i = 0; ; ++i) {
        try {
          await page.goto(web);
          break;
        } catch (error) {
          if (i === 100) throw error;
          await new Promise((r) => setTimeout(r, 100));
        }
      }
      const keys = [];
      for (let poll = 10; keys.join(' ').length <= 65536; poll += 10) keys.push(`${poll}:b`);
      keys.push(`${keys.length * 10 + 10}:x`);
      const script = keys.join(' ');
      const long = `${web}?program=palshapes1&clock=virtual#keys=${encodeURIComponent(script)}`;
      assert.ok(long.length > 65536);
      // The same keys in the query are more than the server reads of a request line.
      const status = await new Promise((resolve) => http.get(
          `${web}?keys=${encodeURIComponent(script)}`, (res) => resolve(res.statusCode)));
      assert.equal(status, 414);
      await page.goto(long);
      const run = await ended(page, 120000);
      assert.deepEqual([run.status, run.messages], [0, '']);
      assert.equal(await page.evaluate(() => window.vgakit.run.keys), script);
    });
  } finally {
    served.kill();
  }
});
