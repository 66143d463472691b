// The page's quantiser (host/web/site/quantise.js) under node, with image-q as the web build
// installs it (build/web/npm): every palette entry a colour the 6-bit DAC shows exactly,
// pixels mapped to that palette, with and without error diffusion, and the palette in
// brightness order as vgakit-picture makes it (index near the colour's Rec. 601 luma).
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const top = path.resolve(__dirname, '../..');
const iq = require(process.env.VGAKIT_IMAGE_Q ||
                   path.join(top, 'build/web/npm/node_modules/image-q'));
const {vgakitQuantise, brightnessPalette, dacLevel, pictureColours} =
    require(path.join(top, 'host/web/site/quantise.js'));

// The DAC keeps a channel's top six bits, v, and shows them as (v << 2) | (v >> 4): an 8-bit
// value it shows exactly has its two lowest bits equal to its two highest.
const shownExactly = (value) => (value & 3) === value >> 6;

// Rec. 601 luma of a colour as shown, 0 to 255, worked out here as the rule says.
const brightness = (c) => (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;

function picture(width, height, colour) {
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) rgb.set(colour(x, y), 3 * (y * width + x));
  return rgb;
}

function colourAt(result, i) {
  const p = result.pixels[i];
  return Array.from(result.palette.subarray(3 * p, 3 * p + 3));
}

test('every palette entry is a colour the DAC shows exactly, for many-coloured pictures', () => {
  let seed = 7;
  const noise = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) & 255;
  for (const [name, colour] of [
    ['gradients', (x, y) => [x * 255 / 159 | 0, y * 255 / 99 | 0, (x ^ y) & 255]],
    ['noise', () => [noise(), noise(), noise()]],
  ]) {
    const rgb = picture(160, 100, colour);
    for (const diffusion of [true, false]) {
      const result = vgakitQuantise(iq, rgb, 160, 100, diffusion);
      assert.equal(result.palette.length, 768);
      assert.equal(result.pixels.length, 160 * 100);
      const bad = Array.from(result.palette).filter((v) => !shownExactly(v));
      assert.deepEqual(bad, [], `${name}, diffusion ${diffusion}`);
      // Without diffusion each pixel takes a near colour: never further than one palette
      // level a channel could make up for in a smooth picture.
      if (!diffusion && name === 'gradients') {
        let worst = 0;
        for (let i = 0; i < 160 * 100; ++i) {
          const c = colourAt(result, i);
          for (let k = 0; k < 3; ++k) worst = Math.max(worst, Math.abs(c[k] - rgb[3 * i + k]));
        }
        assert.ok(worst < 64, `gradients: a pixel ${worst} levels off`);
      }
      // More colours than the quantiser keeps: each index near the brightness of the colour
      // it shows (192 colours share 256 indices, a few apart where they crowd).
      if (name === 'gradients') {
        let total = 0, furthest = 0;
        for (let i = 0; i < 160 * 100; ++i) {
          const off = Math.abs(result.pixels[i] - brightness(colourAt(result, i)));
          total += off, furthest = Math.max(furthest, off);
        }
        assert.ok(furthest <= 20 && total / (160 * 100) <= 8,
                  `diffusion ${diffusion}: indices up to ${furthest} (mean ${total / 16000}) off`);
      }
    }
  }
});

test('a picture of few colours comes back as the DAC shows them', () => {
  // Each channel as the DAC shows it, worked out by hand: 201 keeps six bits 50, shown as
  // 200 | 3; 7 keeps 1, shown as 4; 66 keeps 16, shown as 65; 0, 85, 170 and 255 are
  // shown exactly.
  const cases = [
    [[255, 0, 0], [255, 0, 0]],
    [[0, 85, 170], [0, 85, 170]],
    [[201, 7, 66], [203, 4, 65]],
    [[255, 255, 255], [255, 255, 255]],
    [[0, 0, 0], [0, 0, 0]],
    [[30, 140, 250], [28, 142, 251]],
  ];
  // Vertical stripes, 8 pixels wide, of each colour in turn.
  const rgb = picture(96, 20, (x) => cases[Math.floor(x / 8) % cases.length][0]);
  for (const diffusion of [true, false]) {
    const result = vgakitQuantise(iq, rgb, 96, 20, diffusion);
    for (let y = 0; y < 20; ++y)
      for (let x = 0; x < 96; ++x) {
        const [, shown] = cases[Math.floor(x / 8) % cases.length];
        assert.deepEqual(colourAt(result, y * 96 + x), shown,
                         `(${x}, ${y}), diffusion ${diffusion}`);
      }
  }
});


test('a grey ramp comes back as a ramp: each index near its grey, never falling', () => {
  const grey = (x) => Math.floor(x * 255 / 319);
  const rgb = picture(320, 20, (x) => [grey(x), grey(x), grey(x)]);
  for (const diffusion of [false, true]) {
    const result = vgakitQuantise(iq, rgb, 320, 20, diffusion);
    let worst = 0, falls = 0;
    for (let y = 0; y < 20; ++y)
      for (let x = 0; x < 320; ++x) {
        const index = result.pixels[y * 320 + x];
        worst = Math.max(worst, Math.abs(index - grey(x)));
        if (x > 0 && index < result.pixels[y * 320 + x - 1]) ++falls;
      }
    // The DAC's 64 greys are 4 or 5 apart: within a level, two with diffusion.
    assert.ok(worst <= (diffusion ? 10 : 5), `diffusion ${diffusion}: an index ${worst} off its grey`);
    if (!diffusion) assert.equal(falls, 0);
  }
});

test('a few colours keep their colour at indices in brightness order, near their brightness', () => {
  const colours = [[255, 0, 0], [0, 85, 170], [203, 203, 4], [255, 255, 255], [0, 0, 0],
                   [28, 142, 251], [97, 32, 65], [0, 255, 0]];
  const rgb = picture(320, 20, (x) => colours[Math.floor(x / 40)]);
  for (const diffusion of [false, true]) {
    const result = vgakitQuantise(iq, rgb, 320, 20, diffusion);
    const index = colours.map((c, s) => result.pixels[10 * 320 + 40 * s + 20]);
    for (let i = 0; i < 320 * 20; ++i)
      assert.deepEqual(colourAt(result, i), colours[Math.floor((i % 320) / 40)], `pixel ${i}`);
    colours.forEach((c, s) => {
      assert.ok(Math.abs(index[s] - brightness(c)) <= 1, `colour ${c} at ${index[s]}`);
      colours.forEach((d, t) => {
        if (brightness(c) < brightness(d)) assert.ok(index[s] < index[t], `${c} before ${d}`);
      });
    });
  }
});

test('colours of equal brightness: the lower red first', () => {
  // Both DAC colours have luma 127500 exactly (299 R + 587 G + 114 B, by hand); given in
  // either order, the one with less red takes the lower index.
  const dim = [113, 121, 199], warm = [142, 134, 56];
  for (const colours of [[dim, warm], [warm, dim]]) {
    const {palette, slot} = brightnessPalette(colours, [1, 1]);
    const at = (c) => slot[colours.indexOf(c)];
    assert.ok(at(dim) < at(warm), `at ${at(dim)} and ${at(warm)}`);
    for (const c of colours) assert.deepEqual(Array.from(palette.subarray(3 * at(c), 3 * at(c) + 3)), c);
  }
});

// The table of cases the converter's palette passes too (tests/support), read as it reads it.
function sharedCases() {
  const text = require('node:fs').readFileSync(
      path.join(top, 'tests/support/brightness_palette_cases.txt'), 'utf8');
  return text.split('\n').filter((line) => line && !line.startsWith('#')).map((line) => {
    const [name, colours, slots] = line.split('|');
    const numbers = colours.replace(/[,x]/g, ' ').trim().split(/\s+/).map(Number);
    const c = [], w = [];
    for (let i = 0; i + 3 < numbers.length; i += 4) c.push(numbers.slice(i, i + 3)), w.push(numbers[i + 3]);
    return {name: name.trim(), colours: c, weights: w,
            slots: slots.trim().split(/\s+/).map((s) => (s === '.' ? -1 : Number(s)))};
  });
}

test('the shared cases of the brightness order', () => {
  const cases = sharedCases();
  assert.ok(cases.length >= 6);
  for (const c of cases) {
    const {palette, slot} = brightnessPalette(c.colours, c.weights);
    const entry = (s) => Array.from(palette.subarray(3 * s, 3 * s + 3));
    const taken = new Set(slot);
    c.colours.forEach((colour, j) => {
      if (c.slots[j] >= 0) assert.equal(slot[j], c.slots[j], `${c.name}: colour ${j}`);
      assert.deepEqual(entry(slot[j]), colour, `${c.name}: colour ${j}`);
      c.colours.forEach((other, i) => {
        const before = brightness(colour) < brightness(other) ||
                       (brightness(colour) === brightness(other) && colour[0] < other[0]);
        if (before) assert.ok(slot[j] < slot[i], `${c.name}: colour ${j} before ${i}`);
      });
    });
    // Free ends hold black and white; every other free index a colour of about its
    // brightness (the DAC moves a channel up to 3 either way, after rounding).
    if (!taken.has(0)) assert.deepEqual(entry(0), [0, 0, 0], c.name);
    if (!taken.has(255)) assert.deepEqual(entry(255), [255, 255, 255], c.name);
    for (let s = 0; s < 256; ++s) {
      assert.ok(entry(s).every(shownExactly), `${c.name}: index ${s}`);
      if (!taken.has(s)) {
        const off = Math.abs(brightness(entry(s)) - s);
        assert.ok(off <= 3.5, `${c.name}: index ${s} shows ${brightness(entry(s))}`);
      }
    }
  }
});

test('a picture of as many colours as the quantiser keeps keeps every pixel', () => {
  // j % 64 and j / 64 tell the colours apart, each a run of four pixels; neighbouring reds
  // one DAC level apart, which a quantiser choosing colours would merge.
  for (const count of [pictureColours, pictureColours + 1]) {
    const colour = (j) => [dacLevel(j % 64 * 4), dacLevel((j >> 6) * 80), 0];
    const rgb = picture(4 * count, 2, (x) => colour(x >> 2));
    for (const diffusion of [false, true]) {
      const result = vgakitQuantise(iq, rgb, 4 * count, 2, diffusion);
      let changed = 0;
      for (let i = 0; i < 8 * count; ++i)
        changed += colourAt(result, i).some((v, k) => v !== rgb[3 * i + k]);
      if (count === pictureColours) assert.equal(changed, 0, `diffusion ${diffusion}`);
      else assert.ok(changed > 0, `${count} colours, diffusion ${diffusion}: nothing chosen`);
    }
  }
});

test('of equal palette entries, a pixel takes the index nearest its brightness', () => {
  const rgb = picture(320, 200, (x, y) => [x * 255 / 319 | 0, y * 255 / 199 | 0, 96]);
  let equal = 0;
  for (const diffusion of [false, true]) {
    const result = vgakitQuantise(iq, rgb, 320, 200, diffusion);
    const entry = (s) => Array.from(result.palette.subarray(3 * s, 3 * s + 3));
    for (const p of new Set(result.pixels)) {
      const y = brightness(entry(p));
      for (let q = 0; q < 256; ++q) {
        if (q === p || entry(q).some((v, k) => v !== entry(p)[k])) continue;
        ++equal;
        assert.ok(Math.abs(p - y) <= Math.abs(q - y), `index ${p} used, ${q} nearer ${y}`);
      }
    }
  }
  assert.ok(equal > 0, 'the picture made no equal entries');
});
