// The browser's quantiser for --picture: 256 palette colours from image-q (Wu's method),
// each snapped to one the 6-bit DAC shows exactly, and every pixel mapped to that snapped
// palette, with Floyd-Steinberg error diffusion or to the nearest colour. The run's worker
// loads it with importScripts (worker.js); node's tests require it.
'use strict';

// A channel as the DAC shows it: its top six bits, widened back to eight.
function dacLevel(v) {
  const six = v >> 2;
  return (six << 2) | (six >> 4);
}

// rgb: red, green, blue per pixel; returns {pixels: one index a pixel, palette: 768 bytes}.
function vgakitQuantise(iq, rgb, width, height, diffusion) {
  const count = width * height;
  const rgba = new Uint8Array(count * 4);
  for (let i = 0; i < count; ++i) {
    rgba[4 * i] = rgb[3 * i];
    rgba[4 * i + 1] = rgb[3 * i + 1];
    rgba[4 * i + 2] = rgb[3 * i + 2];
    rgba[4 * i + 3] = 255;
  }
  const image = iq.utils.PointContainer.fromUint8Array(rgba, width, height);
  const found = iq.buildPaletteSync([image], {colors: 256, paletteQuantization: 'wuquant',
                                              colorDistanceFormula: 'euclidean-bt709-noalpha'});
  // Snapped, two entries may become one colour: the first keeps its index, and the pixels
  // are mapped to the distinct colours only.
  const palette = new Uint8Array(768);
  const snapped = new iq.utils.Palette();
  const indexOf = new Map();
  found.getPointContainer().getPointArray().slice(0, 256).forEach((p, i) => {
    const c = [dacLevel(p.r), dacLevel(p.g), dacLevel(p.b)];
    palette.set(c, 3 * i);
    const point = iq.utils.Point.createByRGBA(c[0], c[1], c[2], 255);
    if (!indexOf.has(point.uint32)) {
      indexOf.set(point.uint32, i);
      snapped.add(point);
    }
  });
  const mapped = iq.applyPaletteSync(image, snapped, {
    colorDistanceFormula: 'euclidean-bt709-noalpha',
    imageQuantization: diffusion ? 'floyd-steinberg' : 'nearest',
  });
  const pixels = new Uint8Array(count);
  const colours = mapped.toUint32Array();
  for (let i = 0; i < count; ++i) pixels[i] = indexOf.get(colours[i]);
  return {pixels, palette};
}

if (typeof module !== 'undefined') module.exports = {vgakitQuantise, dacLevel};
