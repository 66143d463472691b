// One run of one program, in a worker of its own: the program runs flat out while the page's
// thread stays free to draw and to take input. The page sends the compiled module, the
// packaged pictures, the program and its options; the worker sends back the frames, the
// screenshots of --record, the console text and the exit status. Each run is a fresh worker
// and module instance (the library keeps its state in globals).
'use strict';
importScripts('vgakit.js', 'quantise.js');

// What the module instance calls (pc/web/web_host.js).
class Host {
  constructor() {
    this.keys = [];
    this.spare = [];  // buffers of earlier frames, given back by the page
    this.wake = null;
    this.waiting = false;  // in a getch: a key ends the wait
    this.timer = 0;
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
  text(stream, text) { postMessage({type: 'text', stream, text}); }
  title(text) { postMessage({type: 'title', text}); }
  // A turn for the worker's own events (the keys): a MessageChannel message comes back at
  // once, without the clamp that nested timeouts get.
  yield(wake) {
    this.wake = wake;
    this.channel.port2.postMessage(0);
  }
  wait(ms, wake) {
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
}
const host = new Host();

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

async function start({module, data, program, args, picture, quantised}) {
  const iq = picture ? await import('./image-q.js') : null;
  createVgakit({
    thisProgram: program,
    arguments: args,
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
    onExit: (status) => postMessage({type: 'ended', status}),
    onAbort: (what) => {
      host.text(2, `vgakit: the module stopped: ${what}\n`);
      postMessage({type: 'ended', status: 70});
    },
  });
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === 'start') start(message);
  else if (message.type === 'key') host.key(message.key);
  else if (message.type === 'buffer' && host.spare.length < 4) host.spare.push(message.buffer);
};
