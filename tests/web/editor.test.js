// Browser tests of the editor page (editor.html) on ./run web's server: the kit's examples
// typed into it compile and show the native builds' screens at the same keys; an error shows
// at its line while the last good build runs on; a static copy of the site shows the source
// read-only and says why.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {nativeRun, ended, assertSameScreens, terminalText, moreFrames} = require('./run_support');
const {serveSite, launchChromium, startCompileServer, top, site} = require('./serve_site');

let server, browser;
before(async () => {
  server = await startCompileServer();
  browser = await launchChromium();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// The editor at BASE with the machine's options in its address, once it has its source.
async function openEditor(page, base, options = []) {
  const query = new URLSearchParams();
  for (const option of options) {
    const [, name, value] = /^--([^=]+)=(.*)$/.exec(option);
    query.append(name, value);
  }
  await page.goto(`${base}editor.html?${query.toString().replace(/\+/g, '%20')}`);
  await page.waitForFunction(() => window.vgakitEditor && window.vgakitEditor.ready, null,
                             {timeout: 30000});
}

// Replaces the source by typing TEXT, names the program NAME and runs it with Ctrl+Enter;
// resolves once the server has answered.
async function typeAndRun(page, name, text) {
  await page.fill('#name', name);
  await page.click('.cm-content');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Delete');
  await page.keyboard.insertText(text);
  const before = await page.evaluate(() => window.vgakitEditor.answer);
  await page.keyboard.press('Control+Enter');
  await page.waitForFunction((was) => window.vgakitEditor.answer !== was &&
                                      !window.vgakitEditor.building, before, {timeout: 60000});
  return page.evaluate(() => ({...window.vgakitEditor.answer, module: undefined}));
}

// The examples with a key script that ends each (as the site's own tests run them).
const examples = [
  ['plasma', ['--keys=20:x']],
  ['fire', ['--keys=30:x']],
  ['truezoom', ['--keys=3:x', '--vbe-granularity=4']],
];
for (const [program, options] of examples) {
  test(`${program} typed into the editor compiles and shows the native build's screens`, async () => {
    const all = ['--clock=virtual', ...options];
    const native = nativeRun(program, all);
    const page = await browser.newPage();
    try {
      await openEditor(page, server.base, [...all, '--record=shots']);
      const source = fs.readFileSync(path.join(top, 'examples', `${program}.cpp`), 'utf8');
      // Under a name the site's own module does not have: only the compiled one runs it.
      const answer = await typeAndRun(page, `typed-${program}`, source);
      assert.equal(answer.ok, true, answer.output);
      const web = await ended(page);
      assert.equal(web.status, native.status);
      assert.ok(native.screens.length > 0);
      assertSameScreens(web, native);
      assert.equal(web.console, terminalText(native.stdout));
      assert.equal(web.messages, native.stderr);
    } finally {
      await page.close();
    }
  });
}

test('an error shows at its line, and the last good build runs on', async () => {
  const page = await browser.newPage();
  try {
    await openEditor(page, server.base);
    // A program that waits for its keys, drawing nothing.
    const good = '#include <vgakit/dos.h>\nint dos_main() {\n  while (getch() != 27) {\n  }\n  return 0;\n}\n';
    assert.equal((await typeAndRun(page, 'waits', good)).ok, true);
    await page.waitForFunction(() => window.vgakit.run && window.vgakit.run.live, null, {timeout: 30000});
    const running = await page.evaluate(() => window.vgakit.run.program);
    await moreFrames(page, 1);
    const broken = good.replace('  return 0;', '  return not_declared;');
    const answer = await typeAndRun(page, 'waits', broken);
    assert.equal(answer.ok, false);
    // The error's mark is on line 5, where the compiler put it.
    const marked = await page.evaluate(() => {
      const view = window.vgakitEditor.view;
      return [...document.querySelectorAll('.cm-lintRange-error')]
          .map((e) => view.state.doc.lineAt(view.posAtDOM(e)).number);
    });
    assert.deepEqual(marked, [5]);
    assert.match(await page.textContent('#diagnostics'), /^waits\.cpp:5:10: error: use of undeclared identifier 'not_declared'/m);
    assert.equal(await page.textContent('#build'), 'did not compile');
    // The good build still runs and takes keys.
    assert.equal(await page.evaluate(() => window.vgakit.run.live), true);
    assert.equal(await page.evaluate(() => window.vgakit.run.program), running);
    await page.focus('#screen');
    await page.keyboard.press('Escape');
    assert.equal((await ended(page)).status, 0);
  } finally {
    await page.close();
  }
});

test('a static copy of the site shows the editor read-only, saying compiling needs ./run web', async () => {
  const {server: statics, base} = await serveSite();
  const page = await browser.newPage();
  try {
    await openEditor(page, base);
    assert.equal(await page.isVisible('#compile-note'), true);
    assert.equal(await page.textContent('#compile-note').then((t) => t.replace(/\s+/g, ' ').trim()),
                 'Compiling needs ./run web: this copy of the site shows the source only.');
    assert.equal(await page.getAttribute('.cm-content', 'contenteditable'), 'false');
    assert.equal(await page.isDisabled('#run'), true);
    // The first example is there to read.
    const shown = await page.evaluate(() => window.vgakitEditor.view.state.doc.toString());
    const first = JSON.parse(fs.readFileSync(path.join(site, 'kit.json'))).examples[0];
    assert.equal(shown, fs.readFileSync(path.join(top, 'examples', `${first}.cpp`), 'utf8'));
  } finally {
    await page.close();
    statics.close();
  }
});

test('a shared address holds the source, keys and clock: it opens the editor and replays the run', async () => {
  const page = await browser.newPage({permissions: ['clipboard-read', 'clipboard-write']});
  let shared;
  try {
    await openEditor(page, server.base, ['--clock=virtual']);
    // Ends with the second key it is given as its status.
    const source = '#include <vgakit/dos.h>\nint dos_main() {\n  getch();\n  return getch();\n}\n';
    assert.equal((await typeAndRun(page, 'second-key', source)).ok, true);
    await page.waitForFunction(() => window.vgakit.run && window.vgakit.run.live);
    await page.focus('#screen');
    await page.keyboard.press('a');
    await page.keyboard.press('q');
    assert.equal((await ended(page)).status, 'q'.charCodeAt(0));
    await page.click('#share');
    shared = new URL(await page.evaluate(() => window.vgakit.shared));
  } finally {
    await page.close();
  }
  assert.equal(shared.pathname, '/editor.html');
  assert.equal(shared.searchParams.get('program'), 'second-key');
  const fragment = new URLSearchParams(shared.hash.slice(1));
  assert.match(fragment.get('keys'), /^(\d+:)?a (\d+:)?q$/);
  // Deflated, in base64url.
  assert.equal(zlib.inflateRawSync(Buffer.from(fragment.get('source'), 'base64url')).toString(),
               '#include <vgakit/dos.h>\nint dos_main() {\n  getch();\n  return getch();\n}\n');
  const again = await browser.newPage();
  try {
    await again.goto(shared.href);
    const replay = await ended(again, 90000);
    assert.equal(replay.status, 'q'.charCodeAt(0));
    assert.equal(await again.evaluate(() => window.vgakitEditor.view.state.doc.toString()),
                 '#include <vgakit/dos.h>\nint dos_main() {\n  getch();\n  return getch();\n}\n');
    assert.equal(await again.inputValue('#name'), 'second-key');
  } finally {
    await again.close();
  }
});

test('a downloaded module runs on a static copy of the site, picked or dropped; another kit version is refused', async () => {
  const page = await browser.newPage({acceptDownloads: true});
  let file;
  try {
    await openEditor(page, server.base);
    const source = '#include <stdio.h>\n#include <vgakit/dos.h>\n' +
                   'int dos_main() {\n  puts("from a file");\n  return 0;\n}\n';
    assert.equal((await typeAndRun(page, 'from-file', source)).ok, true);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.equal(download.suggestedFilename(), 'from-file.vgakit');
    file = path.join(server.scratch, '..', `vgakit-download-${process.pid}.vgakit`);
    await download.saveAs(file);
  } finally {
    await page.close();
  }
  const {server: statics, base} = await serveSite();
  const other = `${file}.other`;
  try {
    const bytes = fs.readFileSync(file);
    const version = JSON.parse(fs.readFileSync(path.join(site, 'kit.json'))).version;
    const header = `"version": "${version}"`;
    assert.ok(bytes.includes(header));
    fs.writeFileSync(other, Buffer.from(bytes.toString('latin1').replace(header, '"version": "9.9.9"'), 'latin1'));
    const page = await browser.newPage();
    try {
      await page.goto(base);
      await page.setInputFiles('#module-file', file);
      const run = await ended(page);
      assert.deepEqual([run.status, run.console, run.messages], [0, 'from a file\n', '']);
      await page.setInputFiles('#module-file', other);
      await page.waitForFunction(() => document.getElementById('messages').textContent !== '');
      assert.equal(await page.textContent('#messages'),
                   `vgakit: from-file was built with vgakit 9.9.9; this page runs ${version}: build it again\n`);
      // Dropped on the page, it runs again.
      await page.evaluate((base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], 'from-file.vgakit'));
        window.vgakit.ended = null;
        document.getElementById('screen').dispatchEvent(
            new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
      }, bytes.toString('base64'));
      const dropped = await ended(page);
      assert.deepEqual([dropped.status, dropped.console, dropped.messages], [0, 'from a file\n', '']);
    } finally {
      await page.close();
    }
  } finally {
    statics.close();
    fs.rmSync(file, {force: true});
    fs.rmSync(other, {force: true});
  }
});
