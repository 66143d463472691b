// The kernel lab: a picture, a kernel and a depth; the picture and the filtered screen side
// by side, filtered by the library's own code (lab_module, lab/lab_web.cpp), and for a
// chosen pixel the figures of that computation beside the exact arithmetic. The address
// carries the state: ?kernel=N|c0,...,c8/d&depth=8|24&picture=sample&pixel=X,Y.
'use strict';

const el = (id) => document.getElementById(id);
const sourceCanvas = el('source');
const resultCanvas = el('result');
const differencesCanvas = el('differences');
const kernelSelect = el('kernel');
const divisorInput = el('divisor');
const panel = el('panel');
const query = new URLSearchParams(location.search);

// Why a byte is not the exact result, as lab.h numbers the reasons, most telling first: a
// pixel of the differences is shown, and counted, in the colour of the first of its reasons
// in this order; the panel names the others.
const kReasons = [
  {bit: 1, name: 'wrapped', why: 'the 16-bit sum wrapped', colour: [255, 61, 240]},
  {bit: 8, name: 'low eight bits', why: 'above 255: only the low eight bits kept', colour: [255, 154, 31]},
  {bit: 4, name: 'clamped at zero', why: 'below zero: 0 stored', colour: [61, 139, 255]},
  {bit: 2, name: 'truncated', why: 'the division dropped a remainder', colour: [232, 227, 106]},
];
const kChannels = ['red', 'green', 'blue'];

// What the tests and the curious may read: the state, and the time each change took.
const lab = {ready: false, renders: 0, changes: [], state: null, error: null};
window.lab = lab;

const state = {
  picture: 'sample',      // or 'own'
  own: null,              // {name, bytes}
  depth: 8,
  values: [1, 1, 1, 1, 1, 1, 1, 1, 1, 9],
  number: 0,              // the table's kernel, or -1 for one's own
  pixel: null,            // {x, y} chosen
  hover: null,            // {x, y} under the mouse
  differences: false,
};
lab.state = state;

let M = null;  // the module instance
let table = [];  // 38 kernels of 10 values
let names = [];
let width = 320, height = 200;

function kernelText() {
  return state.number >= 0 ? String(state.number)
                           : `${state.values.slice(0, 9).join(' ')} / ${state.values[9]}`;
}

// The state into the address, so that a lesson can link to it.
function writeAddress() {
  const q = new URLSearchParams();
  q.set('kernel', state.number >= 0 ? String(state.number)
                                    : `${state.values.slice(0, 9).join(',')}/${state.values[9]}`);
  q.set('depth', String(state.depth));
  if (state.picture === 'sample') q.set('picture', 'sample');
  if (state.pixel) q.set('pixel', `${state.pixel.x},${state.pixel.y}`);
  if (state.differences) q.set('view', 'differences');
  history.replaceState(null, '', '?' + q.toString().replace(/%2C/g, ',').replace(/%2F/g, '/'));
}

// The address's state; what cannot be taken is said in the kernel's or picture's line.
function readAddress() {
  const kernel = query.get('kernel');
  if (kernel !== null) {
    if (/^\d+$/.test(kernel) && Number(kernel) < 38) {
      state.number = Number(kernel);
      state.values = table[state.number].slice();
    } else {
      const m = /^(-?\d+(?:,-?\d+){8})\/(-?\d+)$/.exec(kernel);
      const values = m ? [...m[1].split(','), m[2]].map(Number) : null;
      if (values && values.every((v) => v >= -128 && v <= 127) && values[9] !== 0) {
        state.number = -1;
        state.values = values;
      } else {
        el('kernel-state').textContent = `kernel=${kernel}: expected 0 to 37 or c0,c1,...,c8/d`;
      }
    }
  }
  if (query.get('depth') === '24') state.depth = 24;
  if (query.has('picture') && query.get('picture') !== 'sample')
    el('picture-state').textContent = 'the address can name only the sample picture';
  const pixel = /^(\d+),(\d+)$/.exec(query.get('pixel') || '');
  if (pixel) state.pixel = {x: Number(pixel[1]), y: Number(pixel[2])};
  state.differences = query.get('view') === 'differences';
}

function imageOf(pointer, w, h) {
  return new ImageData(new Uint8ClampedArray(M.HEAPU8.slice(pointer, pointer + w * h * 4).buffer), w, h);
}

function sizeCanvases() {
  for (const c of [sourceCanvas, resultCanvas, differencesCanvas]) {
    if (c.width !== width || c.height !== height) {
      c.width = width;
      c.height = height;
    }
  }
}

// The user's picture in the module's files; its path.
function writeOwn() {
  M.FS.mkdirTree('/upload');
  const path = `/upload/${state.own.name.replace(/\//g, '_')}`;
  M.FS.writeFile(path, state.own.bytes);
  return path;
}

// The picture for the depth: the sample's file, or the user's converted in the page.
function loadPicture() {
  let path;
  if (state.picture === 'own' && state.own) {
    path = writeOwn();
  } else {
    path = state.depth === 8 ? '/assets/butrscrn.bmp' : '/assets/butr24.bmp';
  }
  if (M.ccall('lab_load', 'number', ['string', 'number'], [path, state.depth]) !== 0) {
    // The user's file by the name they gave it, not the module's path of it.
    el('picture-state').textContent = M.UTF8ToString(M.ccall('lab_error', 'number', [], []))
        .split(path).join(state.picture === 'own' && state.own ? state.own.name : path);
    return false;
  }
  width = M.ccall('lab_width', 'number', [], []);
  height = M.ccall('lab_height', 'number', [], []);
  sizeCanvases();
  sourceCanvas.getContext('2d').putImageData(
      imageOf(M.ccall('lab_source_rgba', 'number', [], []), width, height), 0, 0);
  el('picture-state').textContent = state.picture === 'own' ? state.own.name : 'butrscrn.bmp / butr24.bmp';
  if (state.pixel) {
    state.pixel.x = Math.min(state.pixel.x, width - 1);
    state.pixel.y = Math.min(state.pixel.y, height - 1);
  }
  return true;
}

let reasons = null;  // per pixel, after the last filter

// Filters, draws the screen and the differences, takes the figures; times it.
function refilter() {
  const start = performance.now();
  if (M.ccall('lab_filter', 'number', ['string'], [kernelText()]) !== 0) {
    el('kernel-state').textContent = M.UTF8ToString(M.ccall('lab_error', 'number', [], []));
    return;
  }
  resultCanvas.getContext('2d').putImageData(
      imageOf(M.ccall('lab_result_rgba', 'number', [], []), width, height), 0, 0);
  const filtered = performance.now();
  const pointer = M.ccall('lab_reasons', 'number', [], []);
  reasons = M.HEAPU8.slice(pointer, pointer + width * height);
  drawDifferences();
  const done = performance.now();
  el('kernel-state').textContent = state.number >= 0 ? names[state.number] || '' : 'your own kernel';
  showPanel();
  lab.renders++;
  const change = {kernel: kernelText(), depth: state.depth, filterMs: filtered - start,
                  totalMs: done - start};
  lab.changes.push(change);
  requestAnimationFrame(() => { change.nextFrameMs = performance.now() - start; });
}

function drawDifferences() {
  const image = resultCanvas.getContext('2d').getImageData(0, 0, width, height);
  const counts = new Map(kReasons.map((r) => [r.bit, 0]));
  let exact = 0;
  for (let p = 0; p < reasons.length; ++p) {
    const r = reasons[p];
    const d = image.data;
    if (r === 0) {
      const grey = (d[4 * p] + d[4 * p + 1] + d[4 * p + 2]) / 9;
      d[4 * p] = d[4 * p + 1] = d[4 * p + 2] = grey;
      ++exact;
      continue;
    }
    const first = kReasons.find((k) => r & k.bit);
    d.set(first.colour, 4 * p);
    counts.set(first.bit, counts.get(first.bit) + 1);
  }
  differencesCanvas.getContext('2d').putImageData(image, 0, 0);
  const legend = el('legend');
  legend.textContent = '';
  for (const k of kReasons) {
    const item = document.createElement('span');
    item.innerHTML = '<i></i> ';
    item.querySelector('i').style.background = `rgb(${k.colour.join(',')})`;
    item.append(`${k.name} ${counts.get(k.bit)}`);
    item.title = k.why;
    legend.append(item);
  }
  const same = document.createElement('span');
  same.textContent = `exact ${exact} (grey)`;
  legend.append(same);
  const order = document.createElement('span');
  order.className = 'order';
  order.textContent = `each pixel once, under the first of its reasons in this order ` +
                      `(${width * height} pixels)`;
  legend.append(order);
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  row.append(td);
  return td;
}

function grid(values, className, caption) {
  const t = document.createElement('table');
  t.className = `grid ${className}`;
  const c = document.createElement('caption');
  c.textContent = caption;
  t.append(c);
  for (let r = 0; r < 3; ++r) {
    const row = t.insertRow();
    for (let s = 0; s < 3; ++s) cell(row, String(values[3 * r + s]));
  }
  return t;
}

// The exact result as the byte it would be: rounded to the nearest, then 0 to 255.
function exactByte(value) {
  return Math.min(255, Math.max(0, Math.round(value)));
}

// The colour the filtered screen shows at the pixel: the stored index's palette entry.
function swatch(p) {
  const [r, g, b] = resultCanvas.getContext('2d').getImageData(p.x, p.y, 1, 1).data;
  const i = document.createElement('i');
  i.className = 'swatch';
  i.style.background = `rgb(${r},${g},${b})`;
  i.title = `palette entry: ${r}, ${g}, ${b}`;
  i.setAttribute('role', 'img');
  i.setAttribute('aria-label', `palette entry ${r}, ${g}, ${b}`);
  return i;
}

function fixed(v) {
  return Number.isInteger(v) ? String(v) : v.toFixed(3);
}

// One byte's figures, laid out for reading, with the exact arithmetic beside them.
function byteBlock(b, figures, p, channel) {
  const block = document.createElement('div');
  block.className = 'byte';
  if (channel !== null) {
    const h = document.createElement('h3');
    h.textContent = `${kChannels[channel]} (channel ${channel})`;
    block.append(h);
  }
  if (b.border) {
    const note = document.createElement('p');
    note.className = 'stored';
    note.innerHTML = 'on the border: copied, not computed. stored: <b></b>';
    note.querySelector('b').textContent = String(b.stored);
    block.append(note);
    return block;
  }
  const grids = document.createElement('div');
  grids.className = 'grids';
  grids.append(grid(b.source, 'neighbourhood', state.depth === 8 ? 'palette indices' : 'bytes'),
               document.createTextNode('×'), grid(figures.kernel, 'coefficients', 'kernel'));
  block.append(grids);
  const t = document.createElement('table');
  t.className = 'products';
  t.innerHTML = '<thead><tr><th>pixel</th><th>coefficient × byte</th><th>product</th>' +
                '<th>16-bit sum</th><th>exact sum</th></tr></thead>';
  const body = t.createTBody();
  for (let i = 0; i < 9; ++i) {
    const row = body.insertRow();
    const before = i === 0 ? 0 : b.sums[i - 1];
    const wrapped = before + b.products[i] !== b.sums[i];
    cell(row, `(${p.x + (i % 3) - 1},${p.y + Math.floor(i / 3) - 1})`);
    cell(row, `${figures.kernel[i]} × ${b.source[i]}`);
    cell(row, String(b.products[i]), 'product');
    cell(row, String(b.sums[i]), 'sum');
    cell(row, String(b.exact[i]), 'exact');
    if (wrapped) {
      row.className = 'wrapped';
      const went = before + b.products[i];
      const note = body.insertRow();
      note.className = 'note';
      const td = cell(note, `↑ wrapped: ${before} + ${b.products[i]} = ${went} is ${went > 32767 ? 'above 32767' : 'below -32768'}; ${went > 32767 ? '−' : '+'} 65536 = ${b.sums[i]}`);
      td.colSpan = 5;
    }
  }
  block.append(t);
  const d = figures.divisor;
  const lines = [];
  if (b.dividend === 0) lines.push(['division', 'the sum is 0, not divided']);
  else if (b.dividend % d === 0) lines.push(['division', `${b.dividend} / ${d} = ${b.quotient}`]);
  else lines.push(['division', `${b.dividend} / ${d} = ${b.quotient} (${fixed(b.dividend / d)} truncated toward zero)`]);
  if (b.quotient <= 0) lines.push(['rule', `${b.quotient} is zero or less: 0 is stored`]);
  else if (b.quotient > 255) lines.push(['rule', `${b.quotient} is above 255: its low eight bits, ${b.quotient & 255}, are stored`]);
  else lines.push(['rule', `${b.quotient} is 1 to 255: stored as it is`]);
  for (const [name, text] of lines) {
    const line = document.createElement('p');
    line.className = name;
    line.textContent = `${name}: ${text}`;
    block.append(line);
  }
  // The stored byte beside the exact result as a byte (rounded, then held to 0 to 255), and
  // at 8 bits the palette entry it picks, as a swatch.
  const stored = document.createElement('p');
  stored.className = 'stored';
  stored.innerHTML = 'stored: <b></b> <span class="exact-byte"></span>';
  stored.querySelector('b').textContent = String(b.stored);
  stored.querySelector('.exact-byte').textContent =
      `exact: ${exactByte(b.exact[8] / figures.divisor)}`;
  if (state.depth === 8) stored.querySelector('b').before(swatch(p));
  block.append(stored);
  // The same kernel in exact arithmetic: no wrap, no truncation, no clamp, no low eight bits.
  const exact = document.createElement('div');
  exact.className = 'exact-side';
  const value = b.exact[8] / d;
  const why = kReasons.filter((k) => b.reasons & k.bit).map((k) => k.why);
  exact.innerHTML = '<h4>in exact arithmetic</h4><p class="exact-value"></p><p class="why"></p>';
  exact.querySelector('.exact-value').textContent = `${b.exact[8]} / ${d} = ${fixed(value)}`;
  exact.querySelector('.why').textContent = why.length ? `differs: ${why.join('; ')}` : 'the same';
  block.append(exact);
  return block;
}

// The panel follows the pointer and so is not a live region (it would be read out at every
// move); choosing a pixel by click, tap or arrow key says its stored bytes in one short line.
function showPanel(announce = false) {
  const p = state.hover || state.pixel;
  placeMarks(p);
  if (!p || !reasons) return;
  const figures = JSON.parse(M.UTF8ToString(M.ccall('lab_explain_json', 'number',
                                                    ['number', 'number'], [p.x, p.y])));
  panel.textContent = '';
  const h = document.createElement('h2');
  h.textContent = `pixel ${p.x}, ${p.y}` + (state.hover && state.pixel &&
      (state.hover.x !== state.pixel.x || state.hover.y !== state.pixel.y) ? ' (under the pointer)' : '');
  const k = document.createElement('p');
  k.textContent = (state.number >= 0 ? `kernel ${state.number} (${names[state.number]})` : 'your kernel') +
                  `: ${state.values.slice(0, 9).join(' ')} / ${state.values[9]}`;
  panel.append(h, k);
  const all = kReasons.filter((r) => reasons[p.y * width + p.x] & r.bit);
  if (all.length) {
    const shown = document.createElement('p');
    shown.className = 'shown-as';
    shown.textContent = `shown as ${all[0].name}` +
                        (all.length > 1 ? `; also ${all.slice(1).map((r) => r.name).join(', ')}` : '');
    panel.append(shown);
  }
  const bytes = document.createElement('div');
  bytes.className = 'bytes';
  figures.bytes.forEach((b, c) => bytes.append(byteBlock(b, figures, p, state.depth === 24 ? c : null)));
  panel.append(bytes);
  if (announce)
    el('announce').textContent = `pixel ${p.x}, ${p.y}: stored ${figures.bytes.map((b) => b.stored).join(' ')}`;
}

function placeMarks(p) {
  for (const mark of document.querySelectorAll('.mark')) {
    mark.hidden = !p;
    if (!p) continue;
    mark.style.left = `${(p.x - 1) / width * 100}%`;
    mark.style.top = `${(p.y - 1) / height * 100}%`;
    mark.style.width = `${3 / width * 100}%`;
    mark.style.height = `${3 / height * 100}%`;
  }
}

// The kernel's controls show the state.
const coefficientInputs = [];
function showKernel() {
  kernelSelect.value = state.number >= 0 ? String(state.number) : 'own';
  state.values.slice(0, 9).forEach((v, i) => { coefficientInputs[i].value = String(v); });
  divisorInput.value = String(state.values[9]);
}

function editorValues() {
  const inputs = [...coefficientInputs, divisorInput];
  const values = inputs.map((input) => Number(input.value));
  let ok = true;
  inputs.forEach((input, i) => {
    const v = values[i];
    const bad = input.value.trim() === '' || !Number.isInteger(v) || v < -128 || v > 127 ||
                (i === 9 && v === 0);
    input.setAttribute('aria-invalid', String(bad));
    ok = ok && !bad;
  });
  return ok ? values : null;
}

function changed() {
  writeAddress();
  refilter();
}

function pixelAt(canvas, event) {
  const r = canvas.getBoundingClientRect();
  return {x: Math.min(width - 1, Math.max(0, Math.floor((event.clientX - r.left) / r.width * width))),
          y: Math.min(height - 1, Math.max(0, Math.floor((event.clientY - r.top) / r.height * height)))};
}

function choose(p) {
  state.pixel = p;
  state.hover = null;
  writeAddress();
  showPanel(true);
}

function wire() {
  for (let k = 0; k < table.length; ++k) {
    const o = document.createElement('option');
    o.value = String(k);
    o.textContent = `${k}: ${names[k] || ''}`;
    kernelSelect.append(o);
  }
  const own = document.createElement('option');
  own.value = 'own';
  own.textContent = 'your own (edit the coefficients)';
  kernelSelect.append(own);
  const box = el('coefficients');
  for (let i = 0; i < 9; ++i) {
    const input = document.createElement('input');
    input.type = 'number';
    input.min = '-128';
    input.max = '127';
    input.step = '1';
    input.setAttribute('aria-label', `coefficient ${i}, row ${Math.floor(i / 3) + 1}, column ${i % 3 + 1}`);
    coefficientInputs.push(input);
    box.append(input);
  }
  kernelSelect.addEventListener('change', () => {
    if (kernelSelect.value === 'own') {
      state.number = -1;
    } else {
      state.number = Number(kernelSelect.value);
      state.values = table[state.number].slice();
    }
    showKernel();
    changed();
  });
  for (const input of [...coefficientInputs, divisorInput]) {
    input.addEventListener('input', () => {
      const values = editorValues();
      if (!values) {
        el('kernel-state').textContent = 'each value -128 to 127, the divisor not 0';
        return;
      }
      state.values = values;
      state.number = table.findIndex((t) => t.every((v, i) => v === values[i]));
      kernelSelect.value = state.number >= 0 ? String(state.number) : 'own';
      changed();
    });
  }
  for (const radio of document.querySelectorAll('input[name=depth]')) {
    radio.addEventListener('change', async () => {
      state.depth = Number(radio.value);
      if (await preparePicture()) changed();
    });
  }
  for (const radio of document.querySelectorAll('input[name=picture]')) {
    radio.addEventListener('change', async () => {
      if (radio.value === 'sample') {
        state.picture = 'sample';
        if (await preparePicture()) changed();
      }
    });
  }
  el('own').addEventListener('change', async () => {
    const file = el('own').files[0];
    if (!file) return;
    state.own = {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
    state.picture = 'own';
    for (const radio of document.querySelectorAll('input[name=picture]')) radio.checked = false;
    if (await preparePicture()) changed();
  });
  el('show-differences').addEventListener('change', () => {
    state.differences = el('show-differences').checked;
    showView();
    writeAddress();
  });
  for (const canvas of [sourceCanvas, resultCanvas, differencesCanvas]) {
    canvas.addEventListener('pointermove', (event) => {
      if (event.pointerType === 'mouse') {
        state.hover = pixelAt(canvas, event);
        showPanel();
      } else if (event.buttons) {
        choose(pixelAt(canvas, event));
      }
    });
    canvas.addEventListener('pointerleave', () => {
      state.hover = null;
      showPanel();
    });
    canvas.addEventListener('pointerdown', (event) => {
      choose(pixelAt(canvas, event));
      if (canvas !== resultCanvas && canvas !== differencesCanvas) return;
      resultCanvas.focus({preventScroll: true});
    });
  }
  const keys = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
  resultCanvas.addEventListener('keydown', (event) => {
    const move = keys[event.key];
    if (!move) return;
    event.preventDefault();
    const step = event.shiftKey ? 10 : 1;
    const p = state.pixel || {x: width >> 1, y: height >> 1};
    choose({x: Math.min(width - 1, Math.max(0, p.x + move[0] * step)),
            y: Math.min(height - 1, Math.max(0, p.y + move[1] * step))});
  });
}

function showView() {
  el('show-differences').checked = state.differences;
  differencesCanvas.hidden = !state.differences;
  resultCanvas.classList.toggle('under', state.differences);
}

// The page's quantiser for the user's own pictures (image-q, as the programs' page uses).
let quantiserReady = null;
async function preparePicture() {
  if (state.picture === 'own' && !M.quantise) {
    quantiserReady = quantiserReady || import('./image-q.js');
    const iq = await quantiserReady;
    M.quantise = (rgb, w, h, diffusion) => vgakitQuantise(iq, rgb, w, h, diffusion);
  }
  if (state.picture === 'own') el('picture-state').textContent = `converting ${state.own.name}`;
  await new Promise((r) => setTimeout(r, 0));  // the line shows before the work
  // Decoded by the browser (picture.js) once, for both depths.
  if (state.picture === 'own' && state.own && state.own.decodedFor !== M) {
    await vgakitPreparePicture(M, writeOwn(), state.own.bytes);
    state.own.decodedFor = M;
  }
  return loadPicture();
}

async function main() {
  try {
    const [instance, guide] = await Promise.all([
      createLab({locateFile: (f) => f}),
      fetch('programs.json').then((r) => r.json()).catch(() => ({kernels: []})),
    ]);
    M = instance;
    names = guide.kernels || [];
    const pointer = M.ccall('lab_table', 'number', [], []);
    const values = M.HEAP8.slice(pointer, pointer + 380);
    for (let k = 0; k < 38; ++k) table.push(Array.from(values.slice(10 * k, 10 * k + 10)));
    state.values = table[0].slice();
    readAddress();
    wire();
    for (const radio of document.querySelectorAll('input[name=depth]'))
      radio.checked = Number(radio.value) === state.depth;
    showKernel();
    showView();
    if (!loadPicture()) return;
    refilter();
    writeAddress();
    lab.ready = true;
  } catch (e) {
    lab.error = String(e);
    panel.textContent = `The lab could not start: ${e}`;
  }
}
main();
