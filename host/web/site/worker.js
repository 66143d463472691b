// One run of one program, in a worker of its own: the program runs flat out while the page's
// thread stays free to draw and to take input. The page sends the compiled module, the
// packaged pictures, the program and its options; the worker sends back the frames, the
// screenshots of --record, the console text and the exit status, and its progress when asked;
// a replay's page may ask for fast forward, a poll to hold the run at, and to go on from
// there. Each run is a fresh worker and module instance (the library keeps its state in
// globals).
'use strict';
importScripts('vgakit.js', 'quantise.js', 'picture.js');

// What the module instance calls (host/web/web_host.js).
class Host {
  constructor() {
    this.keys = [];
    // The mouse as the page saw it since the module last looked: moves with the same buttons
    // come down to the last one, but every press and release stays.
    this.mice = [];
    // Where the speaker's samples go: a port to the page's audio thread, while the page plays
    // them; and how many were sent there, and how many of them were not silent.
    this.speakerPort = null;
    this.samplesSent = 0;
    this.nonSilentSent = 0;
    this.spare = [];  // buffers of earlier frames, given back by the page
    this.wake = null;
    this.waiting = false;  // in a getch: a key ends the wait
    this.timer = 0;
    // Console text of each stream (1 the program's, 2 the platform's) since the last turn:
    // it goes to the page with the turn, at most once a turn, however often the program
    // writes (a shape demo writes its rate on every pass).
    this.texts = {1: '', 2: ''};
    // The turns the worker's event loop has had (yield, wait) and the program's keyboard
    // polls at the last: the measures of the run's progress the page's tests go by, whatever
    // the host's speed.
    this.turns = 0;
    this.polls = 0;
    this.decoders = {1: new TextDecoder(), 2: new TextDecoder()};
    // A replay: the poll to hold the run at (-1: none), fast forward asked for, held now.
    this.holdAt = -1;
    this.fast = false;
    this.holding = false;
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = () => this.resume();
  }
  // The pixels leave the module's memory as a copy of their own, handed over to the page, in
  // a buffer the page gave back after drawing an earlier frame when there is one.
  copy(pixels) {
    let buffer = this.spare.pop();
    while (buffer && buffer.byteLength !== pixels.length) buffer = this.spare.pop();
    const copy = buffer ? new Uint8Array(buffer) : new Uint8Array(pixels.length);
    copy.set(pixels);
    return copy;
  }
  present(pixels, width, height) {
    const copy = this.copy(pixels);
    postMessage({type: 'frame', pixels: copy, width, height}, [copy.buffer]);
  }
  screenshot(path, pixels, width, height) {
    const copy = this.copy(pixels);
    const name = path.slice(path.lastIndexOf('/') + 1);
    postMessage({type: 'screenshot', name, pixels: copy, width, height}, [copy.buffer]);
  }
  // text: a string, or bytes of UTF-8 (a character may be split between two writes).
  text(stream, text) {
    const more = typeof text === 'string' ? text : this.decoders[stream].decode(text, {stream: true});
    this.texts[stream] = compactLine(this.texts[stream] + more);
  }
  flushText() {
    if (!this.texts[1] && !this.texts[2]) return;
    postMessage({type: 'text', texts: this.texts, turn: this.turns});
    this.texts = {1: '', 2: ''};
  }
  title(text) {
    this.flushText();
    postMessage({type: 'title', text});
  }
  // The keys from the from-th on (only the new ones: a replay of thousands of keys sends
  // each once), count so far, and the run's own script's.
  keysTaken(keys, from, count, ticks, scriptKeys) {
    postMessage({type: 'keys', keys, from, count, ticks, scriptKeys});
  }
  fastEnded() {
    this.fast = false;
    postMessage({type: 'fast', on: false});
  }
  held(polls) {
    this.holding = true;
    this.polls = polls;
    this.flushText();
    postMessage({type: 'held', polls});
  }
  goOn() {
    this.holding = false;
    if (this.waiting) this.resume();
  }
  ended(status) {
    this.flushText();
    postMessage({type: 'ended', status});
  }
  // A turn for the worker's own events (the keys): a MessageChannel message comes back at
  // once, without the clamp that nested timeouts get.
  yield(polls, wake) {
    ++this.turns;
    this.polls = polls;
    this.flushText();
    this.wake = wake;
    this.channel.port2.postMessage(0);
  }
  wait(ms, polls, wake) {
    ++this.turns;
    this.polls = polls;
    this.flushText();
    this.wake = wake;
    this.waiting = true;
    this.timer = setTimeout(() => this.resume(), ms);
  }
  resume() {
    clearTimeout(this.timer);
    this.waiting = false;
    const wake = this.wake;
    this.wake = null;
    if (!wake) return;
    try {
      wake();
    } catch (e) {
      if (!(e && e.name === 'ExitStatus')) throw e;  // the program's exit() ends its run
    }
  }
  key(key) {
    this.keys.push(key);
    if (this.waiting) this.resume();
  }
  mouse(mouse) {
    const last = this.mice[this.mice.length - 1];
    if (last && last.buttons === mouse.buttons) this.mice[this.mice.length - 1] = mouse;
    else this.mice.push(mouse);
    if (this.waiting) this.resume();
  }
  // samples: 16-bit, in the module's memory; a copy of them goes to the audio thread.
  speaker(samples) {
    if (!this.speakerPort || !samples.length) return;
    const copy = samples.slice();
    this.samplesSent += copy.length;
    for (let i = 0; i < copy.length; ++i) if (copy[i] !== 0) ++this.nonSilentSent;
    this.speakerPort.postMessage(copy, [copy.buffer]);
  }
}
const host = new Host();

// The text after its last line break, rewritten over and over from the start of the line
// ("\r54 \r36 \r30 ..."), comes down to what it leaves on the line and where it leaves the
// column: the text before the first \r, everything after it laid over itself, then the last
// piece again. Earlier lines are kept to the last 500 the page shows.
function compactLine(text) {
  const lineStart = text.lastIndexOf('\n') + 1;
  let head = text.slice(0, lineStart);
  const line = text.slice(lineStart);
  if (head.length > 65536) {
    const lines = head.split('\n');
    head = lines.slice(Math.max(0, lines.length - 501)).join('\n');
  }
  const pieces = line.split('\r');
  if (pieces.length <= 3) return head + line;
  let over = '';
  for (const piece of pieces.slice(1)) over = piece + over.slice(piece.length);
  return head + pieces[0] + '\r' + over + '\r' + pieces[pieces.length - 1];
}

// The quantiser of --picture (converter/quantise_browser.js calls it): image-q's, with the
// colours of the picture the page last had converted when it is the same picture again;
// colours made anew go back to the page for the next runs.
function quantiser(iq, last) {
  return (rgb, width, height, diffusion) => {
    const same = last && last.diffusion === diffusion && last.width === width &&
        last.height === height && last.rgb.length === rgb.length &&
        last.rgb.every((v, i) => v === rgb[i]);
    if (!same) {
      last = {rgb: rgb.slice(), width, height, diffusion,
              result: vgakitQuantise(iq, rgb, width, height, diffusion)};
    }
    postMessage({type: 'quantised', quantised: last});
    return last.result;
  };
}

async function start({module, data, program, args, picture, quantised, holdAt, glue}) {
  host.holdAt = holdAt === undefined || holdAt === null ? -1 : holdAt;
  // A module of the editor's comes with a script of its own, which makes createVgakit anew.
  if (glue) importScripts(URL.createObjectURL(new Blob([glue], {type: 'text/javascript'})));
  const iq = picture ? await import('./image-q.js') : null;
  // The module is made first and the program started once the picture is decoded, which
  // takes the browser a turn of its own.
  const instance = await createVgakit({
    thisProgram: program,
    noInitialRun: true,
    host,
    quantise: iq ? quantiser(iq, quantised) : null,
    preRun: [(instance) => {
      if (!picture) return;
      instance.FS_createPath('/', 'upload', true, true);
      instance.FS_createDataFile('/upload', picture.name, picture.bytes, true, false);
    }],
    locateFile: (file) => file,
    getPreloadedPackage: () => data,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
    print: (line) => host.text(1, line + '\n'),
    printErr: (line) => host.text(2, line + '\n'),
    onExit: (status) => host.ended(status),
    onAbort: (what) => {
      host.text(2, `vgakit: the module stopped: ${what}\n`);
      host.ended(70);
    },
  });
  if (picture) await vgakitPreparePicture(instance, `/upload/${picture.name}`, picture.bytes);
  instance.callMain(args);
  // The conversion is done before the program's first wait: its pixels need not stay.
  instance.browserPicture = null;
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === 'start') start(message);
  else if (message.type === 'key') host.key(message.key);
  else if (message.type === 'mouse') host.mouse(message.mouse);
  else if (message.type === 'speaker') host.speakerPort = message.port;
  else if (message.type === 'buffer' && host.spare.length < 4) host.spare.push(message.buffer);
  else if (message.type === 'fast') host.fast = message.on;
  else if (message.type === 'go-on') host.goOn();
  else if (message.type === 'progress') {
    postMessage({type: 'progress', turns: host.turns, polls: host.polls,
                 samplesSent: host.samplesSent, nonSilentSent: host.nonSilentSent});
  }
};
