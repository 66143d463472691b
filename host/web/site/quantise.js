// The browser's quantiser for --picture: 192 colours from image-q (Wu's method), each
// snapped to one the 6-bit DAC shows exactly, placed in brightness order as vgakit-picture
// places them (the other indices filled between them), and every pixel mapped to all 256
// entries, with Floyd-Steinberg error diffusion or to the nearest colour. The run's worker
// loads it with importScripts (worker.js); node's tests require it.
'use strict';

// A channel as the DAC shows it: its top six bits, widened back to eight.
function dacLevel(v) {
  const six = v >> 2;
  return (six << 2) | (six >> 4);
}

// A colour's brightness, as vgakit-picture orders its palette (converter/brightness_palette.h):
// Rec. 601 luma, 299 R + 587 G + 114 B, on the stored values.
function luma(c) {
  return 299 * c[0] + 587 * c[1] + 114 * c[2];
}

// How many colours the quantiser chooses: the other 64 indices are room for each to sit near
// the index of its brightness.
const pictureColours = 192;

// The same rule as the converter's brightness_palette: colours (arrays of three) with their
// pixel counts placed at increasing indices in brightness order (equal brightness: lower red,
// then green, then blue first), each near the index equal to its brightness (least weighted
// squared distance), the indices left over filled with colours between their neighbours at
// their index's brightness. Returns {palette: 768 bytes, slot: the index of each colour}.
function brightnessPalette(colours, weights) {
  const n = colours.length;
  const order = colours.map((c, j) => j);
  const key = (j) => [luma(colours[j]), colours[j][0], colours[j][1], colours[j][2]];
  order.sort((a, b) => {
    const ka = key(a), kb = key(b);
    for (let k = 0; k < 4; ++k) if (ka[k] !== kb[k]) return ka[k] - kb[k];
    return 0;
  });
  const cost = [], from = [];
  for (let k = 0; k < n; ++k) {
    const j = order[k];
    const y = luma(colours[j]) / 1000.0, w = Math.max(weights[j], 1);
    const row = new Float64Array(256), back = new Int16Array(256);
    let best = Infinity, bestAt = -1;
    for (let s = 0; s < 256; ++s) {
      if (k > 0 && s > 0 && cost[k - 1][s - 1] < best) best = cost[k - 1][s - 1], bestAt = s - 1;
      const room = s >= k && 255 - s >= n - 1 - k;
      const before = k === 0 ? 0 : best;
      row[s] = room && before < Infinity ? before + w * (s - y) * (s - y) : Infinity;
      back[s] = bestAt;
    }
    cost.push(row), from.push(back);
  }
  const palette = new Uint8Array(768), slot = new Array(n).fill(0);
  const placed = new Array(256).fill(false);
  if (n > 0) {
    let s = 0;
    for (let t = 1; t < 256; ++t) if (cost[n - 1][t] < cost[n - 1][s]) s = t;
    for (let k = n - 1; k >= 0; --k) {
      palette.set(colours[order[k]], 3 * s);
      placed[s] = true;
      slot[order[k]] = s;
      s = from[k][s];
    }
  }
  placed[0] = true;  // black when free: the palette starts zeroed
  if (!placed[255]) palette.set([255, 255, 255], 765), placed[255] = true;
  const anchors = [];
  for (let s = 0; s < 256; ++s) if (placed[s]) anchors.push(s);
  for (let a = 0; a + 1 < anchors.length; ++a) {
    const lo = anchors[a], hi = anchors[a + 1];
    for (let s = lo + 1; s < hi; ++s) {
      const t = (s - lo) / (hi - lo), c = [0, 0, 0];
      for (let k = 0; k < 3; ++k) c[k] = palette[3 * lo + k] + t * (palette[3 * hi + k] - palette[3 * lo + k]);
      const y = (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000.0;
      for (let k = 0; k < 3; ++k) {
        // Rounded half away from zero, as C's lround, then clamped and seen as the DAC shows it.
        const v = c[k] + s - y;
        palette[3 * s + k] = dacLevel(Math.min(255, Math.max(0, Math.sign(v) * Math.round(Math.abs(v)))));
      }
    }
  }
  return {palette, slot};
}

// The pixels of image mapped onto distinct colours (arrays of three); returns an index a pixel.
// image-q maps the points in place: a copy is mapped, the image stays as it was.
function mapOnto(iq, image, colours, diffusion) {
  const palette = new iq.utils.Palette();
  const indexOf = new Map();
  colours.forEach((c, i) => {
    const point = iq.utils.Point.createByRGBA(c[0], c[1], c[2], 255);
    indexOf.set(point.uint32, i);
    palette.add(point);
  });
  const mapped = iq.applyPaletteSync(image.clone(), palette, {
    colorDistanceFormula: 'euclidean-bt709-noalpha',
    imageQuantization: diffusion ? 'floyd-steinberg' : 'nearest',
  });
  return Array.from(mapped.toUint32Array(), (colour) => indexOf.get(colour));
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
  // A picture of at most pictureColours colours as the DAC shows them keeps each of them:
  // every pixel its own colour, placed by brightness, nothing to choose or diffuse.
  const own = new Map();
  for (let i = 0; i < count && own.size <= pictureColours; ++i) {
    const id = (dacLevel(rgb[3 * i]) << 16) | (dacLevel(rgb[3 * i + 1]) << 8) | dacLevel(rgb[3 * i + 2]);
    own.set(id, (own.get(id) || 0) + 1);
  }
  if (own.size <= pictureColours) {
    const ids = [...own.keys()];
    const colours = ids.map((id) => [id >> 16, (id >> 8) & 255, id & 255]);
    const {palette, slot} = brightnessPalette(colours, ids.map((id) => own.get(id)));
    const slotOf = new Map(ids.map((id, j) => [id, slot[j]]));
    const pixels = new Uint8Array(count);
    for (let i = 0; i < count; ++i)
      pixels[i] = slotOf.get((dacLevel(rgb[3 * i]) << 16) | (dacLevel(rgb[3 * i + 1]) << 8) | dacLevel(rgb[3 * i + 2]));
    return {pixels, palette};
  }
  const image = iq.utils.PointContainer.fromUint8Array(rgba, width, height);
  // First the picture's own colours (Wu's method), as the DAC shows them, each with the
  // number of pixels nearest to it.
  const found = iq.buildPaletteSync([image], {colors: pictureColours, paletteQuantization: 'wuquant',
                                              colorDistanceFormula: 'euclidean-bt709-noalpha'});
  const colours = [], seen = new Set();
  for (const p of found.getPointContainer().getPointArray().slice(0, pictureColours)) {
    const c = [dacLevel(p.r), dacLevel(p.g), dacLevel(p.b)];
    const id = (c[0] << 16) | (c[1] << 8) | c[2];
    if (!seen.has(id)) seen.add(id), colours.push(c);
  }
  const weights = new Array(colours.length).fill(0);
  for (const i of mapOnto(iq, image, colours, false)) ++weights[i];
  const {palette} = brightnessPalette(colours, weights);
  // Then every pixel mapped onto all 256 entries; of equal colours (the DAC makes some
  // in-between ones equal), the index nearest the colour's brightness.
  const entries = [], slotOf = [], known = new Map();
  for (let s = 0; s < 256; ++s) {
    const c = Array.from(palette.subarray(3 * s, 3 * s + 3));
    const id = (c[0] << 16) | (c[1] << 8) | c[2];
    const y = luma(c) / 1000;
    if (!known.has(id)) known.set(id, entries.length), entries.push(c), slotOf.push(s);
    else if (Math.abs(s - y) < Math.abs(slotOf[known.get(id)] - y)) slotOf[known.get(id)] = s;
  }
  const pixels = Uint8Array.from(mapOnto(iq, image, entries, diffusion), (i) => slotOf[i]);
  return {pixels, palette};
}

if (typeof module !== 'undefined') module.exports = {vgakitQuantise, dacLevel, brightnessPalette, luma, pictureColours};
