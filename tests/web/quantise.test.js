// The page's quantiser (pc/web/site/quantise.js) under node, with image-q as the web build
// installs it (build/web/npm): every palette entry a colour the 6-bit DAC shows exactly,
// pixels mapped to that palette, with and without error diffusion.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const top = path.resolve(__dirname, '../..');
const iq = require(process.env.VGAKIT_IMAGE_Q ||
                   path.join(top, 'build/web/npm/node_modules/image-q'));
const {vgakitQuantise} = require(path.join(top, 'pc/web/site/quantise.js'));

// The DAC keeps a channel's top six bits, v, and shows them as (v << 2) | (v >> 4): an 8-bit
// value it shows exactly has its two lowest bits equal to its two highest.
const shownExactly = (value) => (value & 3) === value >> 6;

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
