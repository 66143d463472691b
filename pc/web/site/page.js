// The page: a picker, the screen, the console text and one run of one program at a time.
// Every run is a fresh instance of the one module (the library keeps its state in
// globals); the compiled code and the packaged pictures are fetched once and shared.
'use strict';

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const statusLine = document.getElementById('status');
const againButton = document.getElementById('again');
const consoleText = document.getElementById('console');
const messages = document.getElementById('messages');

const query = new URLSearchParams(location.search);
const compiled = WebAssembly.compileStreaming(fetch('vgakit.wasm'));
const pictures = fetch('vgakit.data').then((r) => r.arrayBuffer());

// What the page offers the tests and the curious: the current run and its screenshots.
// firstFrame: milliseconds from the page's start to the first frame drawn.
const vgakit = {run: null, screens: [], ended: null, firstFrame: null};
window.vgakit = vgakit;

// The machine options of the address, as the programs take them on the command line.
function machineArguments() {
  const args = [];
  for (const [name, value] of query) if (name !== 'program') args.push(`--${name}=${value}`);
  return args;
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
    for (const c of text) {
      if (c === '\r') {
        this.column = 0;
      } else if (c === '\n') {
        this.lines[this.lines.length - 1] = line;
        this.lines.push('');
        line = '';
        this.column = 0;
      } else {
        line = line.padEnd(this.column);
        line = line.slice(0, this.column) + c + line.slice(this.column + 1);
        this.column++;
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
// next paint, and at once when the page needs it (a screenshot, the end of the run).
let pending = null;
function draw() {
  if (!pending) return;
  const {image} = pending;
  if (canvas.width !== image.width || canvas.height !== image.height) {
    canvas.width = image.width;
    canvas.height = image.height;
  }
  context.putImageData(image, 0, 0);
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

// The frame's pixels, copied out of the module's memory into an image kept for its size.
const images = new Map();
function frameImage(pixels, width, height) {
  const size = `${width}x${height}`;
  if (!images.has(size)) images.set(size, new ImageData(width, height));
  const image = images.get(size);
  image.data.set(pixels);
  return image;
}

// One run: what the module instance calls on the page (pc/web/web_host.js).
class Run {
  constructor(program) {
    this.program = program;
    this.live = true;
    this.keys = [];
    this.wake = null;
    this.waiting = false;  // in a getch: a key ends the wait
    this.timer = 0;
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = () => this.resume();
  }
  present(pixels, width, height) {
    if (this.live) pending = {image: frameImage(pixels, width, height)};
  }
  screenshot(path, pixels, width, height) {
    if (!this.live) return;
    this.present(pixels, width, height);
    draw();
    const name = path.slice(path.lastIndexOf('/') + 1);
    vgakit.screens.push({name, image: context.getImageData(0, 0, canvas.width, canvas.height)});
  }
  // A MessageChannel message comes back after the browser's pending work, without the
  // clamp that nested timeouts get.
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
    if (!this.live || !wake) return;
    try {
      wake();
    } catch (e) {
      if (!(e && e.name === 'ExitStatus')) throw e;  // the program's exit() ends its run
    }
  }
  key(event) {
    this.keys.push({key: event.key, code: event.code, shift: event.shiftKey,
                    ctrl: event.ctrlKey, alt: event.altKey});
    if (this.waiting) this.resume();
  }
  text(stream, text) {
    if (this.live) (stream === 1 ? programText : messageText).write(text);
  }
  ended(status) {
    if (!this.live) return;
    this.live = false;
    draw();
    programText.show();
    messageText.show();
    statusLine.textContent = `exit status ${status}`;
    vgakit.ended = status;
  }
  stop() {
    this.live = false;
    clearTimeout(this.timer);
    this.wake = null;
  }
}

// Own pictures: the file the user chose, written into each run's file system at /upload and
// converted there by --picture (the quantiser, image-q, loaded the first time it is needed);
// it stays for every run until the sample pictures are chosen again.
let ownPicture = null;  // {name, bytes}
const pictureInput = document.getElementById('picture');
const pictureName = document.getElementById('picture-name');
let imageQ = null;
function loadImageQ() {
  if (!imageQ) imageQ = import('./image-q.js');
  return imageQ;
}
// The last quantised picture, kept so that another run of the same one is not quantised again.
let quantised = null;
function quantiseFor(iq) {
  return (rgb, width, height, diffusion) => {
    const same = quantised && quantised.diffusion === diffusion && quantised.width === width &&
        quantised.height === height && quantised.rgb.length === rgb.length &&
        quantised.rgb.every((v, i) => v === rgb[i]);
    if (!same) {
      quantised = {rgb: rgb.slice(), width, height, diffusion,
                   result: vgakitQuantise(iq, rgb, width, height, diffusion)};
    }
    statusLine.textContent = 'running';
    return quantised.result;
  };
}
function pictureArguments(picture) {
  return picture ? [`--picture=/upload/${picture.name}`, '--status-note=on'] : [];
}
function choosePicture(picture) {
  ownPicture = picture;
  pictureName.textContent = picture ? picture.name : 'the sample pictures';
  if (!picture) pictureInput.value = '';
  if (vgakit.run) start(vgakit.run.program);
}
pictureInput.addEventListener('change', async () => {
  const file = pictureInput.files[0];
  if (file) choosePicture({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())});
});
document.getElementById('samples').addEventListener('click', () => choosePicture(null));

async function start(program) {
  if (vgakit.run) vgakit.run.stop();
  const run = new Run(program);
  vgakit.run = run;
  vgakit.screens = [];
  vgakit.ended = null;
  programText.clear();
  messageText.clear();
  statusLine.textContent = 'running';
  againButton.disabled = false;
  canvas.classList.toggle('square', query.get('aspect') === 'off');
  for (const b of document.querySelectorAll('nav button'))
    b.setAttribute('aria-current', String(b.dataset.program === program));
  // The address cannot name a file: only the page's own picture input can.
  if (query.has('picture')) {
    run.text(2, `${program}: --picture: the address cannot name a file; choose one with ` +
                '"Your picture"\n');
    run.ended(2);
    return;
  }
  const picture = ownPicture;
  if (picture) {
    // The conversion holds the page for a moment (about 2 s for a new picture): say so first.
    statusLine.textContent = `converting ${picture.name}`;
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  }
  const [module, data, iq] = await Promise.all([compiled, pictures,
                                                picture ? loadImageQ() : null]);
  if (vgakit.run !== run) return;
  createVgakit({
    thisProgram: program,
    arguments: [...pictureArguments(picture), ...machineArguments()],
    host: run,
    quantise: iq ? quantiseFor(iq) : null,
    preRun: [(instance) => {
      if (!picture) return;
      instance.FS_createPath('/', 'upload', true, true);
      instance.FS_createDataFile('/upload', picture.name, picture.bytes, true, false);
    }],
    locateFile: (file) => file,
    getPreloadedPackage: () => data.slice(0),
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
    print: (line) => run.text(1, line + '\n'),
    printErr: (line) => run.text(2, line + '\n'),
    onExit: (status) => run.ended(status),
    onAbort: (what) => {
      run.text(2, `vgakit: the module stopped: ${what}\n`);
      run.ended(70);
    },
  });
  canvas.focus();
}

// Keys: the front ends' hotkeys stay with the page, every other key goes to the program.
function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.getElementById('display').requestFullscreen();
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
}
canvas.addEventListener('keydown', (event) => {
  event.preventDefault();
  if (event.altKey && event.key === 'Enter') {
    if (!event.repeat) toggleFullscreen();
  } else if (event.ctrlKey && event.key === 'F5') {
    if (!event.repeat) saveScreenshot();
  } else if (vgakit.run && vgakit.run.live) {
    vgakit.run.key(event);
  }
});
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
document.getElementById('shot').addEventListener('click', saveScreenshot);
againButton.addEventListener('click', () => vgakit.run && start(vgakit.run.program));

// The picker, from the guide's texts (guide/programs.json); choosing a program puts it in
// the address with the options already there.
const list = document.getElementById('programs');
fetch('programs.json').then((r) => r.json()).then((guide) => {
  for (const p of guide.programs) {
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
      history.replaceState(null, '', '?' + query.toString().replace(/\+/g, '%20'));
      start(p.name);
    });
    item.append(button);
    list.append(item);
  }
});
if (query.get('program')) start(query.get('program'));
