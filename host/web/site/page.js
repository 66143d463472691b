// The page: a picker, the screen with its key bar, the console text and one run of one
// program at a time. Every run is a fresh instance of the one module in a worker of its own
// (worker.js); the compiled code and the packaged pictures are fetched once and shared.
'use strict';

const el = (id) => document.getElementById(id);
const canvas = el('screen');
const context = canvas.getContext('2d');
const statusLine = el('status');
const titleLine = el('title');
const againButton = el('again');
const shareButton = el('share');
const sharedLine = el('shared');
const keyBar = el('keybar');
const consoleText = el('console');
const messages = el('messages');
const replayLine = el('replay');
const replayProgress = el('replay-progress');
const fastButton = el('fast');
const pauseButton = el('pause');

// The address, read as UTF-8 (URLSearchParams does): its query, and the options after its #
// (a shared run's keys, which can be longer than a server takes in a query, and which never
// reach the server). A NUL in it would cut a C string short, so it is refused.
const query = new URLSearchParams(location.search);
const fragment = new URLSearchParams(location.hash.slice(1));
const options = new URLSearchParams([...query, ...fragment]);
const nulInAddress = [...options].find(([name, value]) => (name + value).includes('\0'));

// A name in a message as typed, on one line: control characters (a line break, a tab)
// written as %0D, %0A, ... as the address spells them.
function escapedName(name) {
  return name.replace(/[\u0000-\u001f\u007f]/g,
                      (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
}

// The site's files; a failure names the file and what the server said.
async function fetchOk(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`.trim());
  return response;
}
// The module compiled as it streams in when the server sends it as application/wasm; from
// its bytes when the server says anything else (application/octet-stream is common).
async function compileModule() {
  const response = await fetchOk('vgakit.wasm');
  const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
  if (type === 'application/wasm') return WebAssembly.compileStreaming(response);
  return WebAssembly.compile(await response.arrayBuffer());
}
const loaded = Promise.all([
  compileModule(),
  fetchOk('vgakit.data').then((r) => r.arrayBuffer()),
]);
loaded.catch(() => {});  // shown by the run that needs it

// What the page offers the tests and the curious: the current run and its screenshots.
// firstFrame: milliseconds from the page's start to the first frame drawn; shared: the
// address the Share button made last; gifSamples: the times the GIF recorder took the screen. A run counts the frames its worker sent (run.frames),
// and run.progress() gives the turns its worker's event loop has had and the program's
// keyboard polls: a test waits for the run's progress by them, not by the clock.
const vgakit = {run: null, screens: [], ended: null, firstFrame: null, shared: null,
                gifSamples: 0};
window.vgakit = vgakit;

// The PC speaker (speaker.js), at the machine's 44,100 samples a second; audio=none in the
// address, as --audio=none on the command line, keeps the page silent, and the Sound button
// turns it off and on.
const speaker = new PageSpeaker(44100, query.get('audio') !== 'none');
vgakit.speaker = speaker;
const soundButton = el('sound');
function showSound() {
  soundButton.setAttribute('aria-pressed', String(speaker.on));
  soundButton.textContent = speaker.on ? 'Sound on' : 'Sound off';
}
soundButton.addEventListener('click', () => {
  speaker.set(!speaker.on);
  if (speaker.on) speaker.start();
  showSound();
  canvas.focus();
});
showSound();

// The page's own parameters of the address: the program, until=N, the keyboard poll at
// which a replay of a run shared while it ran is held (the moment it was shared), and source,
// the editor's program in an address it shared.
const pageParameters = ['program', 'until', 'source'];
// The machine options of the address, as the programs take them on the command line.
function machineArguments() {
  const args = [];
  for (const [name, value] of options) if (!pageParameters.includes(name)) args.push(`--${name}=${value}`);
  return args;
}
// until=N as a number of polls, or null (none, or not a count: the replay then runs on).
function holdAtPoll() {
  const text = options.get('until');
  return text !== null && /^[0-9]{1,15}$/.test(text) ? Number(text) : null;
}

// --timeout, which the page keeps itself (the module has no timer signal): a positive number
// of seconds; an unusable value is left to the module, which refuses it. display=none keeps
// the programs' default of 60 seconds.
function timeoutSeconds() {
  if (options.has('timeout')) {
    const text = options.get('timeout');
    const seconds = Number(text);
    return /^[0-9.eE+]+$/.test(text) && seconds > 0 && seconds <= 1e7 ? seconds : null;
  }
  return options.get('display') === 'none' ? 60 : null;
}

// Console text as a terminal shows it: \r back to the start of the line, \n a new line.
class ConsoleText {
  constructor(element) {
    this.element = element;
    this.clear();
  }
  clear() {
    this.lines = [''];
    this.column = 0;
    this.element.textContent = '';
  }
  write(text) {
    let line = this.lines[this.lines.length - 1];
    for (const piece of text.split(/(\r|\n)/)) {
      if (piece === '\r') {
        this.column = 0;
      } else if (piece === '\n') {
        this.lines[this.lines.length - 1] = line;
        this.lines.push('');
        line = '';
        this.column = 0;
      } else if (piece) {
        line = line.padEnd(this.column).slice(0, this.column) + piece +
            line.slice(this.column + piece.length);
        this.column += piece.length;
      }
    }
    this.lines[this.lines.length - 1] = line;
    if (this.lines.length > 500) this.lines.splice(0, this.lines.length - 500);
  }
  show() {
    const text = this.lines.join('\n');
    if (this.element.textContent !== text) this.element.textContent = text;
  }
}
const programText = new ConsoleText(consoleText);
const messageText = new ConsoleText(messages);

// The screen: the canvas takes the mode's own size; a new frame is drawn at the browser's
// next paint, and at once when the page needs it (a screenshot, the end of the run). Once
// drawn, or passed over by a newer one, a frame's buffer goes back to the run's worker for
// its next frame, so that frames cost no new memory.
let pending = null;
function giveBack(frame) {
  if (frame && frame.run) frame.run.giveBack(frame.image.data.buffer);
}
function show(frame) {
  giveBack(pending);
  pending = frame;
}
function draw() {
  if (!pending) return;
  const {image} = pending;
  if (canvas.width !== image.width || canvas.height !== image.height) {
    canvas.width = image.width;
    canvas.height = image.height;
  }
  context.putImageData(image, 0, 0);
  giveBack(pending);
  pending = null;
  if (vgakit.firstFrame === null) vgakit.firstFrame = performance.now();
}
function paint() {
  draw();
  programText.show();
  messageText.show();
  requestAnimationFrame(paint);
}
requestAnimationFrame(paint);

// A frame's pixels, handed over by the worker, as an image.
function frameImage(pixels, width, height) {
  return new ImageData(new Uint8ClampedArray(pixels.buffer), width, height);
}

// The line about the run, and the screen's name for assistive technology: the program and
// its mode (the rate, which changes every second, is left out of the name).
function setTitle(text) {
  const reflow = !titleLine.textContent !== !text;
  titleLine.textContent = text;
  if (reflow) fitScreen();
  const label = text ? `The screen: ${text.split(' — ').slice(0, 2).join(', ')}` :
                       'The screen: no program yet';
  if (canvas.getAttribute('aria-label') !== label) canvas.setAttribute('aria-label', label);
}

// A replay (a run given a key script, or held at a poll): how far it has come, fast
// forward while its keys are still to come, and Pause (or Go on where it is held).
function showReplay(run) {
  if (vgakit.run !== run) return;
  const replay = run.scriptKeys > 0 || run.holdAt !== null;
  if (replayLine.hidden === replay) {
    replayLine.hidden = !replay;
    fitScreen();  // the line takes room under the screen
  }
  if (!replay) return;
  const parts = [];
  if (run.scriptKeys > 0) parts.push(`${Math.min(run.keyCount, run.scriptKeys)} of ${run.scriptKeys} keys`);
  if (run.holdAt !== null) {
    parts.push(run.held ? `held at poll ${run.holdAt.toLocaleString('en')}, where it was shared` :
                          `to be held at poll ${run.holdAt.toLocaleString('en')}`);
  }
  const taking = run.keyCount < run.scriptKeys || (run.holdAt !== null && run.heldAt === undefined);
  let text = `Replay: ${parts.join(', ')}`;
  if (!run.live) text += ' (ended)';
  else if (run.fast) text += ' (fast forward)';
  if (replayProgress.textContent !== text) replayProgress.textContent = text;
  fastButton.disabled = !run.live || run.fast || !taking;
  pauseButton.disabled = !run.live;
  pauseButton.textContent = run.held || run.paused ? 'Go on' : 'Pause';
}

// One run: its worker, and what the worker sends back.
class Run {
  constructor(program) {
    this.program = program;
    this.live = true;
    this.keys = '';      // the keys the program has seen, as a key script
    this.keyCount = 0;   // how many
    this.scriptKeys = 0;  // the keys of the run's own key script (a replay's)
    this.holdAt = null;  // a replay: the poll to hold it at
    this.held = false;   // held there now
    this.fast = false;   // fast forward asked for
    this.ticks = null;   // the tick count at start
    this.frames = 0;     // frames the worker sent
    this.progressAsked = [];  // who waits for the worker's answer to progress()
    this.worker = new Worker('worker.js');
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.text(2, `vgakit: the run stopped: ${event.message || 'its worker failed'}\n`);
      this.ended(70);
    };
    speaker.attach(this.worker);
  }
  // picture: the user's own ({name, bytes}) or null; quantised: the colours of the last one
  // the runs converted (worker.js).
  // glue: the script of a module compiled by the editor's server (else the site's own).
  start(module, data, args, picture, quantised, holdAt, glue) {
    this.holdAt = holdAt;
    this.worker.postMessage({type: 'start', module, data, program: this.program, args,
                             picture, quantised, holdAt, glue}, [data]);
    const seconds = timeoutSeconds();
    if (seconds !== null) {
      this.timer = setTimeout(() => {
        this.text(2, `${this.program}: time-out\n`);
        this.ended(124);
      }, seconds * 1000);
    }
  }
  receive(message) {
    if (!this.live) return;
    switch (message.type) {
      case 'frame':
        ++this.frames;
        show({image: frameImage(message.pixels, message.width, message.height), run: this});
        break;
      case 'screenshot':
        show({image: frameImage(message.pixels, message.width, message.height), run: this});
        draw();
        vgakit.screens.push({name: message.name,
                             image: context.getImageData(0, 0, canvas.width, canvas.height)});
        break;
      case 'text':
        for (const stream of [1, 2]) if (message.texts[stream]) this.text(stream, message.texts[stream]);
        break;
      case 'title':
        setTitle(message.text);
        this.paused = / — paused$/.test(message.text);
        showReplay(this);
        break;
      case 'keys':
        // Only the keys new since the last message come (from the from-th on).
        if (message.from === 0) this.keys = message.keys;
        else if (message.keys) this.keys += ' ' + message.keys;
        this.keyCount = message.count;
        this.scriptKeys = message.scriptKeys;
        this.ticks = message.ticks;
        showReplay(this);
        break;
      case 'held':
        this.held = true;
        this.fast = false;
        this.heldAt = message.polls;
        statusLine.textContent = 'held where it was shared';
        showReplay(this);
        break;
      case 'fast':
        // From the worker: fast forward begun (every frame sent before it has come), or over.
        this.fast = message.on;
        if (message.on) this.framesAtFast = this.frames;
        else this.framesAtFastEnd = this.frames;
        showReplay(this);
        break;
      case 'ended':
        this.ended(message.status);
        break;
      case 'progress':
        this.progressAsked.shift()({turns: message.turns, polls: message.polls,
                                    samplesSent: message.samplesSent,
                                    nonSilentSent: message.nonSilentSent});
        break;
      case 'quantised':
        quantised = message.quantised;
        statusLine.textContent = 'running';
        break;
    }
  }
  giveBack(buffer) {
    if (this.live) this.worker.postMessage({type: 'buffer', buffer}, [buffer]);
  }
  // key: {key, code, shift, ctrl, alt, up}; up: let go.
  key(key) {
    this.worker.postMessage({type: 'key', key});
  }
  // {x, y, buttons, width, height}, as pointer.js gives it.
  mouse(mouse) {
    this.worker.postMessage({type: 'mouse', mouse});
  }
  // {turns, polls} so far, as the worker answers when it next has a turn.
  progress() {
    this.worker.postMessage({type: 'progress'});
    return new Promise((resolve) => this.progressAsked.push(resolve));
  }
  text(stream, text) {
    if (!this.live) return;
    // The user's picture by the name they gave it, not the module's path of it.
    if (this.picture) text = text.split(`/upload/${this.picture.name}`).join(this.picture.name);
    if (stream === 2) this.said = true;
    (stream === 1 ? programText : messageText).write(text);
  }
  ended(status) {
    if (!this.live) return;
    // A run that fails before its first frame always says why, in one line.
    if (status !== 0 && !this.said && this.frames === 0) {
      this.text(2, `vgakit: ${escapedName(this.program)} stopped with exit status ${status} ` +
                   'before it showed anything\n');
    }
    this.live = false;
    recorder.stop();
    clearTimeout(this.timer);
    this.worker.terminate();
    showReplay(this);
    this.answerProgress();
    draw();
    programText.show();
    messageText.show();
    statusLine.textContent = `exit status ${status}`;
    vgakit.ended = status;
    // A refusal's line is where the person looks.
    if (messages.textContent) messages.scrollIntoView({block: 'nearest'});
  }
  // Fast forward: the replay goes on without frames and without a speed limit until its
  // keys are taken (or it reaches the poll it is held at).
  fastForward() {
    if (!this.live || this.fast) return;
    this.fast = true;
    this.worker.postMessage({type: 'fast', on: true});
    showReplay(this);
  }
  // Pause (the Pause key), or go on from where a replay is held.
  pauseOrGoOn() {
    if (!this.live) return;
    if (this.held) {
      this.held = false;
      statusLine.textContent = 'running';
      this.worker.postMessage({type: 'go-on'});
      showReplay(this);
    } else {
      this.key({key: 'Pause', code: 'Pause', shift: false, ctrl: false, alt: false});
    }
  }
  // A run the page no longer wants ends with its worker.
  stop() {
    this.live = false;
    recorder.stop();
    clearTimeout(this.timer);
    this.worker.terminate();
    this.answerProgress();
  }
  // Who still waits for progress() once the worker is gone hears nothing more of it.
  answerProgress() {
    for (const resolve of this.progressAsked.splice(0)) resolve({turns: null, polls: null});
  }
}

// Own pictures: the file the user chose, which the run's worker writes into the module's
// files at /upload for --picture to convert; it stays for every run until the sample
// pictures are chosen again. A file is tried when chosen (converted by a run of its own that
// shows nothing) and refused there if it is no picture, the previous choice kept. The
// colours of the last one converted are kept, so that another run of the same picture is
// not quantised again.
let ownPicture = null;  // {name, bytes}
let quantised = null;
const pictureInput = el('picture');
const pictureName = el('picture-name');
const pictureProblem = el('picture-problem');
function choosePicture(picture) {
  ownPicture = picture;
  pictureName.textContent = picture ? picture.name : 'the sample pictures';
  pictureProblem.textContent = '';
  if (!picture) pictureInput.value = '';
  if (vgakit.run) start(vgakit.run.program);
}
// What is wrong with the picture (one line naming it as the user did), or null.
async function pictureTrouble(picture) {
  const [module, data] = await loaded;
  return new Promise((resolve) => {
    const worker = new Worker('worker.js');
    let errors = '';
    worker.onmessage = ({data: message}) => {
      if (message.type === 'text') errors += message.texts[2] || '';
      if (message.type === 'quantised') quantised = message.quantised;
      if (message.type !== 'ended') return;
      worker.terminate();
      const prefix = 'rowedge: --picture: ';
      const line = errors.split('\n').find((l) => l.startsWith(prefix));
      resolve(message.status === 2 && line ?
          line.slice(prefix.length).split(`/upload/${picture.name}`).join(picture.name) : null);
    };
    const copy = data.slice(0);
    worker.postMessage({type: 'start', module, data: copy, program: 'rowedge',
                        args: [`--picture=/upload/${picture.name}`, '--display=none',
                               '--status-note=off'],
                        picture, quantised: null}, [copy]);
  });
}
pictureInput.addEventListener('change', async () => {
  const file = pictureInput.files[0];
  if (!file) return;
  const picture = {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
  pictureProblem.textContent = `trying ${file.name}`;
  const trouble = await pictureTrouble(picture).catch((e) => `${file.name}: ${e.message}`);
  if (trouble) {
    pictureProblem.textContent = `${trouble}; still in use: ${pictureName.textContent}`;
    pictureInput.value = '';
    return;
  }
  choosePicture(picture);
});
el('samples').addEventListener('click', () => choosePicture(null));

// The guide's texts of each program (guide/programs.json), once fetched.
const guide = new Map();

// compiled: a module of one program ({module, glue}, from readModule) run in place of the
// site's own.
async function start(program, compiled = null) {
  if (vgakit.run) vgakit.run.stop();
  const run = new Run(program);
  run.picture = ownPicture;
  run.compiled = compiled;
  vgakit.run = run;
  vgakit.screens = [];
  vgakit.ended = null;
  programText.clear();
  messageText.clear();
  statusLine.textContent = 'running';
  setTitle('');
  sharedLine.textContent = '';
  replayLine.hidden = true;
  againButton.disabled = false;
  shareButton.disabled = false;
  gifButton.disabled = false;
  makeKeyBar(program);
  showKeys(program);
  // The last run's screen goes: a run refused before its first frame shows none.
  show(null);
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
  canvas.classList.toggle('square', options.get('aspect') === 'off');
  fitScreen();
  for (const b of document.querySelectorAll('nav button'))
    b.setAttribute('aria-current', String(b.dataset.program === program));
  if (nulInAddress) {
    run.text(2, `${escapedName(program)}: the address has a NUL (%00) in ` +
                `'${escapedName(nulInAddress[0])}'\n`);
    run.ended(2);
    return;
  }
  // The address cannot name a file: only the page's own picture input can.
  if (options.has('picture')) {
    run.text(2, `${escapedName(program)}: --picture: the address cannot name a file; choose one with ` +
                '"Your picture"\n');
    run.ended(2);
    return;
  }
  const picture = ownPicture;
  const args = picture ? [`--picture=/upload/${picture.name}`, '--status-note=on'] : [];
  if (picture) statusLine.textContent = `converting ${picture.name}`;
  let module, data;
  try {
    [module, data] = await loaded;
  } catch (error) {
    if (vgakit.run !== run) return;
    run.text(2, `vgakit: cannot load ${error.message}\n`);
    run.ended(70);
    statusLine.textContent = 'not loaded';
    return;
  }
  if (vgakit.run !== run) return;
  // Another tab put a new build of the site in charge: this page's module is the old one.
  if (updatedElsewhere) {
    run.text(2, 'vgakit: the site was updated in another tab; reload the page to run\n');
    run.ended(70);
    return;
  }
  run.start(compiled ? compiled.module : module, data.slice(0), [...args, ...machineArguments()],
            picture, quantised, holdAtPoll(), compiled ? compiled.glue : undefined);
  showReplay(run);
  canvas.focus({preventScroll: true});
}

// Keys: the front ends' hotkeys stay with the page, every other key goes to the program,
// but Tab and Shift+Tab, which move the focus as on any page (the key bar types Tab); once
// the run has ended, keys do what they do on any page.
function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else el('display').requestFullscreen();
  canvas.focus();
}
let shots = 0;
function saveScreenshot() {
  draw();
  const name = `${vgakit.run ? vgakit.run.program : 'screen'}-${String(++shots).padStart(4, '0')}.png`;
  canvas.toBlob((blob) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }, 'image/png');
  canvas.focus();
}
function keyOf(event, up = false) {
  return {key: event.key, code: event.code || '', shift: event.shiftKey, ctrl: event.ctrlKey,
          alt: event.altKey, up};
}
// The keys the program was given and has not seen let go, by KeyboardEvent.code (the key's
// place, whatever Shift makes it type): their releases go to it too, and when the screen
// loses the focus every one of them is let go, as the page no longer hears of them.
const keysDown = new Map();
function letGoOfKeys() {
  for (const key of keysDown.values()) if (vgakit.run && vgakit.run.live) vgakit.run.key(key);
  keysDown.clear();
}
canvas.addEventListener('keydown', (event) => {
  speaker.start();
  if (event.key === 'Tab' && !event.ctrlKey && !event.altKey) return;
  if (event.altKey && event.key === 'Enter') {
    if (!event.repeat) toggleFullscreen();
  } else if (event.ctrlKey && event.key === 'F5') {
    if (!event.repeat) saveScreenshot();
  } else if (event.altKey && !event.ctrlKey && event.code === 'KeyS') {
    if (!event.repeat) share();
  } else if (vgakit.run && vgakit.run.live) {
    vgakit.run.key(keyOf(event));
    keysDown.set(event.code || event.key, keyOf(event, true));
  } else {
    return;
  }
  event.preventDefault();
});
canvas.addEventListener('keyup', (event) => {
  const id = event.code || event.key;
  if (!keysDown.has(id)) return;
  keysDown.delete(id);
  if (vgakit.run && vgakit.run.live) vgakit.run.key(keyOf(event, true));
  event.preventDefault();
});
canvas.addEventListener('blur', letGoOfKeys);
followPointer(canvas, (mouse) => {
  if (vgakit.run && vgakit.run.live) vgakit.run.mouse(mouse);
});
canvas.addEventListener('pointerdown', () => speaker.start());
el('fullscreen').addEventListener('click', toggleFullscreen);
fastButton.addEventListener('click', () => vgakit.run && vgakit.run.fastForward());
pauseButton.addEventListener('click', () => vgakit.run && vgakit.run.pauseOrGoOn());
el('shot').addEventListener('click', saveScreenshot);
againButton.addEventListener('click', () => vgakit.run && start(vgakit.run.program, vgakit.run.compiled));

// The key bar: the program's own keys from the guide's text of them (the characters that
// stand alone in it, not a kernel's number) and extraKeys's, then Tab, Esc, Enter and the
// arrows. A key pressed with a mouse or a finger leaves the focus where it was;
// from the keyboard, the focus stays on the key. Programs that take any key also take a tap on the screen (Space).
const kCommonKeys = [
  {label: 'Tab', key: 'Tab'}, {label: 'Esc', key: 'Escape'}, {label: 'Enter', key: 'Enter'},
  {label: '←', key: 'ArrowLeft', name: 'Left'}, {label: '↑', key: 'ArrowUp', name: 'Up'},
  {label: '↓', key: 'ArrowDown', name: 'Down'}, {label: '→', key: 'ArrowRight', name: 'Right'},
];
function programKeys(text) {
  const keys = [];
  for (const clause of (text || '').split(/[,;]/)) {
    for (const word of clause.trim().split(/\s+/)) {
      if (word.length !== 1) break;  // the keys lead their clause: "b shows", "a q w ... show"
      if (!keys.includes(word)) keys.push(word);
    }
  }
  return keys;
}
function takesAnyKey(program) {
  return /\bany (other )?key (shows|ends)/i.test((guide.get(program) || {}).keys || '');
}
// A key of the key bar, or a tap on the screen: pressed and let go at once.
function typeKey(key) {
  speaker.start();
  if (!vgakit.run || !vgakit.run.live) return;
  const press = {key, code: '', shift: false, ctrl: false, alt: false, up: false};
  vgakit.run.key(press);
  vgakit.run.key({...press, up: true});
}
// What the key bar adds for the program: "next" (Space) on a filter demo, whose screens go
// on with any key, a key that freezes a shape demo (Space, which sets none of its modes), and
// Space where the program's keys name it (a game's "Space launches the ball").
function extraKeys(program) {
  const p = guide.get(program) || {};
  if (p.screens && takesAnyKey(program)) return [{label: 'next', key: ' ', name: 'next (Space)'}];
  if (p.other_mode) return [{label: p.other_mode === 'frozen' ? 'freeze' : p.other_mode, key: ' ',
                             name: `${p.other_mode === 'frozen' ? 'freeze' : p.other_mode} (Space)`}];
  if (/\bSpace\b/.test(p.keys || '')) return [{label: 'Space', key: ' '}];
  return [];
}
function makeKeyBar(program) {
  keyBar.textContent = '';
  const own = programKeys((guide.get(program) || {}).keys).map((k) => ({label: k, key: k}));
  const extra = extraKeys(program);
  const last = [...own, ...extra].pop();
  for (const {label, key, name} of [...own, ...extra, ...kCommonKeys]) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.dataset.key = key;
    button.setAttribute('aria-label', `key ${name || label}`);
    if (own.some((k) => k.label === label)) button.classList.add('own');
    if (last && label === last.label) button.classList.add('last-own');
    if (label.length > 1) button.classList.add('wide');
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => typeKey(key));
    keyBar.append(button);
  }
  el('tap').hidden = !takesAnyKey(program);
  fitScreen();
}
canvas.addEventListener('click', () => {
  if (vgakit.run && takesAnyKey(vgakit.run.program)) typeKey(' ');
});

// The Keys panel: what the program shows and the guide's legend of its keys; on a phone it
// starts folded under the screen's controls, one tap from open, so the list stays near.
if (window.matchMedia('(max-width: 760px)').matches) el('keys').open = false;
// What the Keys panel shows for the program.
function showKeys(program) {
  const p = guide.get(program);
  el('about').textContent = p ? p.shows : '';
  const rows = el('legend').tBodies[0];
  rows.textContent = '';
  for (const [keys, does] of (p && p.legend) || []) {
    const row = rows.insertRow();
    const th = document.createElement('th');
    th.scope = 'row';
    const kbd = document.createElement('kbd');
    kbd.textContent = keys;
    th.append(kbd);
    row.append(th);
    row.insertCell().textContent = does;
  }
}

// The screen as large as the room leaves it: at 4:3 (or the mode's own shape with
// aspect=off), no wider than its column, and short enough that the lines and keys under it
// down to the picture input stay in the window.
function fitScreen() {
  const display = el('display');
  const ratio = canvas.classList.contains('square') ? canvas.width / canvas.height : 4 / 3;
  const box = display.getBoundingClientRect();
  const below = el('pictures').getBoundingClientRect().bottom - box.bottom;
  const room = window.innerHeight - (box.top + window.scrollY) - below - 12;
  const width = Math.floor(Math.max(160, Math.min(display.clientWidth, 960, room * ratio)));
  if (canvas.style.width !== `${width}px`) canvas.style.width = `${width}px`;
}
window.addEventListener('resize', fitScreen);

// Share: an address that replays the run exactly, on the virtual clock from the same tick
// count, with the keys the program has seen so far at the polls where it saw them (after the
// #, which no server sees: a long run's keys pass any server's limit on the query), and the
// address's other options but its time-out. It goes into the clipboard and is shown. The
// replay ends as the run did: a run that had ended ends the same way; a run shared while it
// ran is held at the keyboard poll it had reached (until=N), on the screen it showed then.
function shareAddress(run, polls) {
  const q = new URLSearchParams({program: run.program});
  for (const [name, value] of options)
    if (!['program', 'keys', 'clock', 'ticks', 'timeout', 'until', 'source'].includes(name)) q.append(name, value);
  q.set('clock', 'virtual');
  if (run.ticks !== null) q.set('ticks', String(run.ticks));
  if (polls !== null) q.set('until', String(polls));
  // Spaces as %20 and the key script's colons as they are, for a reader of the address.
  const readable = (params) => params.toString().replace(/\+/g, '%20').replace(/%3A/g, ':');
  // The editor's page adds the source of the run's build (vgakit.shareFragment).
  const fragment = new URLSearchParams(run.keys ? {keys: run.keys} : {});
  for (const [name, value] of Object.entries(vgakit.shareFragment || {})) fragment.set(name, value);
  return `${location.origin}${location.pathname}?${readable(q)}` +
         ([...fragment].length ? `#${readable(fragment)}` : '');
}
async function share() {
  const run = vgakit.run;
  if (!run) return;
  // The polls the program has made: as the worker counted them at its last turn (a replay
  // held at its poll: that one).
  const polls = !run.live ? null : run.held ? run.heldAt : (await run.progress()).polls;
  const address = shareAddress(run, run.live && vgakit.run === run ? polls : null);
  vgakit.shared = address;
  let copied = false;
  try {
    await navigator.clipboard.writeText(address);
    copied = true;
  } catch (e) {
    // No clipboard here (permission, an insecure origin): the address is shown all the same.
  }
  sharedLine.textContent = copied ? 'Copied: ' : 'This run: ';
  const link = document.createElement('a');
  link.href = address;
  link.textContent = address;
  sharedLine.append(link);
  if (ownPicture) sharedLine.append(' (your picture is not in the address)');
}
shareButton.addEventListener('click', share);

// The picker, from the guide's texts; choosing a program puts it in the address with the
// options already there.
const list = el('programs');
fetchOk('programs.json').then((r) => r.json()).then((texts) => {
  for (const p of texts.programs) {
    guide.set(p.name, p);
    if (!list) continue;  // the editor's page lists no programs
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.program = p.name;
    button.innerHTML = '<b></b><span class="about"></span><span class="keys"></span>';
    button.querySelector('b').textContent = p.name;
    button.querySelector('.about').textContent = p.shows;
    button.querySelector('.keys').textContent = p.keys;
    button.setAttribute('aria-current', String(vgakit.run !== null && vgakit.run.program === p.name));
    button.addEventListener('click', () => {
      query.set('program', p.name);
      history.replaceState(null, '', '?' + query.toString().replace(/\+/g, '%20') + location.hash);
      start(p.name);
    });
    item.append(button);
    list.append(item);
  }
  if (vgakit.run) {
    makeKeyBar(vgakit.run.program);
    showKeys(vgakit.run.program);
  }
}).catch((error) => {
  messageText.write(`vgakit: cannot load ${error.message}\n`);
  messageText.show();
});

// A GIF of the screen from the press of "Record GIF" until the next press, the end of the run
// or a minute, whichever comes first: the canvas sampled at most 25 times a second, a frame
// like the last only lengthening it, encoded in a worker of its own (gif_worker.js) as the
// frames come, and downloaded as PROGRAM.gif.
const gifButton = el('gif');
const kGifSeconds = 60;
const kGifEveryMs = 40;
const recorder = {
  worker: null,
  start() {
    if (!vgakit.run || !vgakit.run.live) return;
    this.worker = new Worker('gif_worker.js', {type: 'module'});
    this.program = vgakit.run.program;
    this.since = performance.now();
    this.sample();
    this.sampler = setInterval(() => this.sample(), kGifEveryMs);
    this.limit = setTimeout(() => this.stop(), kGifSeconds * 1000);
    gifButton.textContent = 'Stop GIF';
    gifButton.setAttribute('aria-pressed', 'true');
    el('recorded').textContent = 'recording a GIF';
  },
  sample() {
    if (!this.worker) return;
    ++vgakit.gifSamples;
    draw();
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    this.worker.postMessage({type: 'frame', width: image.width, height: image.height,
                             pixels: image.data, ms: performance.now() - this.since},
                            [image.data.buffer]);
  },
  stop() {
    if (!this.worker) return;
    this.sample();
    clearInterval(this.sampler);
    clearTimeout(this.limit);
    const worker = this.worker, name = `${this.program}.gif`;
    this.worker = null;
    gifButton.textContent = 'Record GIF';
    gifButton.setAttribute('aria-pressed', 'false');
    el('recorded').textContent = `encoding ${name}`;
    worker.onmessage = ({data}) => {
      worker.terminate();
      if (data.type !== 'gif') {
        el('recorded').textContent = `${name}: ${data.error}`;
        return;
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([data.bytes], {type: 'image/gif'}));
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
      el('recorded').textContent = `${name}: ${data.frames} frames, ${(data.ms / 1000).toFixed(1)} s` +
                                   (data.full ? ' (the limit of its size)' : '');
      vgakit.gif = {name, frames: data.frames};
    };
    worker.postMessage({type: 'finish', ms: performance.now() - this.since});
  },
};
gifButton.addEventListener('click', () => (recorder.worker ? recorder.stop() : recorder.start()));

// Offline: the service worker keeps the site once it has loaded (sw.js), a build's page with
// the build's module. When a new build of the site is waiting, one line offers to reload into
// it; a new build put in charge by another tab leaves this page's runs refused (start says
// why).
let updatedElsewhere = false;
if ('serviceWorker' in navigator) {
  const workers = navigator.serviceWorker;
  // Whether this page has had a service worker in charge: the first to take charge of a
  // page of a first visit is its own build's, any later one another build's.
  let controlled = workers.controller !== null;
  let asked = false;
  const offer = (waiting) => {
    el('update').hidden = false;
    el('reload').onclick = () => {
      asked = true;
      if (waiting && waiting.state === 'installed') waiting.postMessage('take over');
      else location.reload();
    };
    fitScreen();
  };
  workers.addEventListener('controllerchange', () => {
    if (asked) {
      location.reload();
    } else if (controlled) {
      updatedElsewhere = true;
      offer(null);
    }
    controlled = true;
  });
  const watch = (worker) => {
    if (!worker) return;
    const installed = () => {
      if (worker.state === 'installed' && workers.controller) offer(worker);
    };
    worker.addEventListener('statechange', installed);
    installed();
  };
  workers.register('sw.js').then((registration) => {
    watch(registration.waiting);
    watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
  }).catch(() => {});
}

// A module file (the editor's Download; host/web/server.py makes them): "vgakit module", a
// line of JSON {name, version, glue, wasm} (the lengths in bytes), the glue script, the wasm.
// {name, version, glue, module} for start, or {refused} in one line.
const kModuleMagic = 'vgakit module\n';
const kitVersion = fetchOk('kit.json').then((r) => r.json()).then((kit) => kit.version);
kitVersion.catch(() => {});
async function readModule(bytes) {
  const text = new TextDecoder();
  const magic = new TextEncoder().encode(kModuleMagic);
  if (bytes.length < magic.length || text.decode(bytes.subarray(0, magic.length)) !== kModuleMagic)
    return {refused: 'vgakit: not a vgakit module file'};
  const end = bytes.indexOf(10, magic.length);
  let header;
  try {
    header = JSON.parse(text.decode(bytes.subarray(magic.length, end)));
  } catch {
    return {refused: 'vgakit: the module file\'s header is damaged'};
  }
  const version = await kitVersion;
  if (header.version !== version) {
    return {refused: `vgakit: ${escapedName(String(header.name))} was built with vgakit ` +
                     `${escapedName(String(header.version))}; this page runs ${version}: build it again`};
  }
  const body = end + 1;
  if (end < 0 || body + header.glue + header.wasm !== bytes.length)
    return {refused: 'vgakit: the module file is cut short or too long'};
  return {name: header.name, version: header.version,
          glue: text.decode(bytes.subarray(body, body + header.glue)),
          module: await WebAssembly.compile(bytes.subarray(body + header.glue))};
}
vgakit.readModule = readModule;
vgakit.start = start;

// A module file opened with the picker or dropped on the page runs at once; one of another
// kit version, or no module, is refused in one line.
async function openModule(file) {
  const compiled = await readModule(new Uint8Array(await file.arrayBuffer()));
  if (compiled.refused) {
    messageText.clear();
    messageText.write(compiled.refused + '\n');
    messageText.show();
    return;
  }
  start(compiled.name, compiled);
}
el('module-file').addEventListener('change', (event) => {
  if (event.target.files[0]) openModule(event.target.files[0]);
  event.target.value = '';
});
document.addEventListener('dragover', (event) => {
  if ([...event.dataTransfer.items].some((i) => i.kind === 'file')) event.preventDefault();
});
document.addEventListener('drop', (event) => {
  const file = [...event.dataTransfer.files].find((f) => f.name.endsWith('.vgakit'));
  if (!file) return;
  event.preventDefault();
  openModule(file);
});

// (The editor's page runs what it compiles, not the site's program of that name.)
if (query.get('program') && !document.body.classList.contains('editor')) start(query.get('program'));
