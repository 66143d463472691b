// The page: a picker, the screen, the console text and one run of one program at a time.
// Every run is a fresh instance of the one module in a worker of its own (worker.js); the
// compiled code and the packaged pictures are fetched once and shared.
'use strict';

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const statusLine = document.getElementById('status');
const titleLine = document.getElementById('title');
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

// One run: its worker, and what the worker sends back.
class Run {
  constructor(program) {
    this.program = program;
    this.live = true;
    this.worker = new Worker('worker.js');
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => {
      this.text(2, `vgakit: the run stopped: ${event.message}\n`);
      this.ended(70);
    };
  }
  // picture: the user's own ({name, bytes}) or null; quantised: the colours of the last one
  // the runs converted (worker.js).
  start(module, data, args, picture, quantised) {
    this.worker.postMessage({type: 'start', module, data, program: this.program, args,
                             picture, quantised}, [data]);
  }
  receive(message) {
    if (!this.live) return;
    switch (message.type) {
      case 'frame':
        show({image: frameImage(message.pixels, message.width, message.height), run: this});
        break;
      case 'screenshot':
        show({image: frameImage(message.pixels, message.width, message.height), run: this});
        draw();
        vgakit.screens.push({name: message.name,
                             image: context.getImageData(0, 0, canvas.width, canvas.height)});
        break;
      case 'text':
        this.text(message.stream, message.text);
        break;
      case 'title':
        titleLine.textContent = message.text;
        break;
      case 'ended':
        this.ended(message.status);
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
  key(event) {
    this.worker.postMessage({type: 'key', key: {key: event.key, code: event.code,
                             shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey}});
  }
  text(stream, text) {
    if (this.live) (stream === 1 ? programText : messageText).write(text);
  }
  ended(status) {
    if (!this.live) return;
    this.live = false;
    this.worker.terminate();
    draw();
    programText.show();
    messageText.show();
    statusLine.textContent = `exit status ${status}`;
    vgakit.ended = status;
  }
  // A run the page no longer wants ends with its worker.
  stop() {
    this.live = false;
    this.worker.terminate();
  }
}

// Own pictures: the file the user chose, which the run's worker writes into the module's
// files at /upload for --picture to convert; it stays for every run until the sample
// pictures are chosen again. The colours of the last one converted are kept, so that another
// run of the same picture is not quantised again.
let ownPicture = null;  // {name, bytes}
let quantised = null;
const pictureInput = document.getElementById('picture');
const pictureName = document.getElementById('picture-name');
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
  titleLine.textContent = '';
  againButton.disabled = false;
  // The last run's screen goes: a run refused before its first frame shows none.
  show(null);
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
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
  const args = picture ? [`--picture=/upload/${picture.name}`, '--status-note=on'] : [];
  if (picture) statusLine.textContent = `converting ${picture.name}`;
  const [module, data] = await Promise.all([compiled, pictures]);
  if (vgakit.run !== run) return;
  run.start(module, data.slice(0), [...args, ...machineArguments()], picture, quantised);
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
