// The editor page: a program's source in CodeMirror (codemirror.js), compiled by ./run web's
// server (host/web/server.py) and run beside it on the index page's own screen, key bar and
// console (its section, taken from index.html, with page.js). On a copy of the site with no
// server behind it the source is shown read-only.
'use strict';
(async () => {
  const cm = window.vgakitCodeMirror;
  const $ = (id) => document.getElementById(id);
  const buildLine = $('build');
  const diagnosticsText = $('diagnostics');
  const nameInput = $('name');
  const runButton = $('run');
  const downloadButton = $('download');
  // The state the tests and the curious look at: the last build's answer and the module
  // running.
  const editor = {answer: null, building: false, built: 0, token: null};
  window.vgakitEditor = editor;

  // A source in an address (Share): deflated, in base64url, after the # as source=.
  async function squeezed(text) {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    let binary = '';
    for (const b of bytes) binary += String.fromCharCode(b);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  async function unsqueezed(text) {
    const bytes = Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')),
                                  (c) => c.charCodeAt(0));
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Response(stream).text();
  }

  // The index page's screen and what is under it, then its scripts (page.js and what it
  // uses), in their order, which work them.
  const index = new DOMParser().parseFromString(await (await fetch('index.html')).text(),
                                                'text/html');
  $('pc').replaceWith(index.querySelector('section[aria-label="The emulated PC"]'));
  for (const source of index.querySelectorAll('script[src]')) {
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = source.getAttribute('src');
      script.onload = resolve;
      script.onerror = reject;
      document.body.append(script);
    });
  }

  const readOnly = new cm.Compartment();
  const run = () => {
    build();
    return true;
  };
  const view = new cm.EditorView({
    parent: $('source'),
    state: cm.EditorState.create({
      doc: '',
      extensions: [cm.basicSetup, cm.cpp(), cm.lintGutter(), readOnly.of([]),
                   cm.Prec.highest(cm.keymap.of([{key: 'Ctrl-Enter', mac: 'Cmd-Enter', run}]))],
    }),
  });
  editor.view = view;

  // The compiler's diagnostics at their line and column (the column counts bytes of UTF-8).
  function place(line, column) {
    const doc = view.state.doc;
    const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
    const bytes = new TextEncoder().encode(at.text).subarray(0, Math.max(column - 1, 0));
    return at.from + new TextDecoder().decode(bytes).length;
  }
  function showDiagnostics(answer) {
    const file = nameInput.value + '.cpp';
    const shown = [];
    for (const d of answer.diagnostics || []) {
      if (d.file !== file) continue;
      const from = place(d.line, d.column);
      const severity = d.kind === 'note' ? 'info' : d.kind === 'warning' ? 'warning' : 'error';
      shown.push({from, to: Math.min(from + 1, view.state.doc.length), severity,
                  message: d.message});
    }
    view.dispatch(cm.setDiagnostics(view.state, shown));
    diagnosticsText.textContent = answer.output || answer.refused || '';
  }

  async function build() {
    if (!editor.token || editor.building) return;
    editor.building = true;
    runButton.disabled = true;
    buildLine.textContent = 'compiling…';
    const started = performance.now();
    const source = view.state.doc.toString();
    let answer;
    try {
      const response = await fetch(`compile?name=${encodeURIComponent(nameInput.value)}`, {
        method: 'POST', headers: {'X-Vgakit-Token': editor.token},
        body: source, cache: 'no-store'});
      answer = await response.json();
    } catch (error) {
      answer = {ok: false, refused: `the server did not answer: ${error.message}`};
    }
    editor.answer = answer;
    showDiagnostics(answer);
    const seconds = ((performance.now() - started) / 1000).toFixed(1);
    if (answer.ok) {
      const bytes = Uint8Array.from(atob(answer.module), (c) => c.charCodeAt(0));
      const compiled = await window.vgakit.readModule(bytes);
      if (compiled.refused) {
        buildLine.textContent = compiled.refused;
      } else {
        editor.module = {name: compiled.name, bytes};
        downloadButton.disabled = false;
        buildLine.textContent = `built in ${seconds} s`;
        ++editor.built;
        window.vgakit.shareFragment = {source: await squeezed(source)};
        window.vgakit.start(compiled.name, compiled);
      }
    } else {
      // The last good build runs on.
      buildLine.textContent = answer.refused ? `refused: ${answer.refused}` :
          answer.stopped ? `stopped at the ${answer.stopped} limit` : 'did not compile';
    }
    editor.building = false;
    runButton.disabled = false;
  }
  runButton.addEventListener('click', build);

  downloadButton.addEventListener('click', () => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([editor.module.bytes]));
    a.download = `${editor.module.name}.vgakit`;
    a.click();
    URL.revokeObjectURL(a.href);
  });

  async function load(name) {
    const text = await (await fetch(`example-${name}.cpp`)).text();
    view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: text}});
    nameInput.value = name;
  }
  const kit = await (await fetch('kit.json')).json();
  for (const name of kit.examples) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    button.addEventListener('click', () => load(name));
    $('examples').append(' ', button);
  }

  // The server's token for this page: none on a static copy of the site.
  try {
    const response = await fetch('compile/token', {cache: 'no-store'});
    if (response.ok) editor.token = (await response.json()).token;
  } catch {
    // no server that compiles
  }
  if (!editor.token) {
    view.dispatch({effects: readOnly.reconfigure([cm.EditorState.readOnly.of(true),
                                                  cm.EditorView.editable.of(false)])});
    $('compile-note').hidden = false;
    runButton.disabled = true;
  }
  // A shared address: its source (and its program's name), run at once where there is a
  // compiler, with the keys and clock of the address replayed.
  const shared = new URLSearchParams(location.hash.slice(1)).get('source');
  if (shared !== null) {
    try {
      const text = await unsqueezed(shared);
      view.dispatch({changes: {from: 0, insert: text}});
      nameInput.value = new URLSearchParams(location.search).get('program') || 'program';
    } catch {
      diagnosticsText.textContent = 'The address\'s source is damaged.';
    }
  }
  if (!view.state.doc.length && kit.examples.length) await load(kit.examples[0]);
  editor.ready = true;
  if (shared !== null && editor.token && view.state.doc.length) build();
})();
