// The page's GIF recorder (page.js) hands its frames here, to be encoded off the page's
// thread as they come: each frame's colours as its palette when there are at most 256 (a
// 256-colour mode's screen, exactly), else 256 of them chosen by the encoder's quantiser; a
// frame equal to the last only lengthens it; each frame is shown for at least 1/50 s; the
// frames' pixels and palettes stop at 64 MB, as a captured run's do; a frame of another size
// than the first is left out.
import {GIFEncoder, quantize, applyPalette} from './gifenc.js';

const kMinCentiseconds = 2;
const kMaxBytes = 64 << 20;
const gif = GIFEncoder();
let held = null;  // the last frame, written once the next one says how long it lasts
let first = null;  // the first frame: its size is the file's
let frames = 0, bytes = 0, full = false;

// The frame as palette indices and its palette: its own colours when they are few enough.
function indexed(pixels) {
  const colours = new Map();
  const index = new Uint8Array(pixels.length / 4);
  for (let i = 0, p = 0; i < pixels.length; i += 4, ++p) {
    const rgb = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    let n = colours.get(rgb);
    if (n === undefined) {
      if (colours.size === 256) {
        const palette = quantize(pixels, 256, {format: 'rgb565'});
        return {index: applyPalette(pixels, palette, 'rgb565'), palette};
      }
      n = colours.size;
      colours.set(rgb, n);
    }
    index[p] = n;
  }
  const palette = [...colours.keys()].map((c) => [c >> 16, (c >> 8) & 255, c & 255]);
  // GIF's colour tables come in powers of two, at least two entries.
  let size = 2;
  while (size < palette.length) size *= 2;
  while (palette.length < size) palette.push([0, 0, 0]);
  return {index, palette};
}

function write(frame, untilMs) {
  const centiseconds = Math.max(kMinCentiseconds, Math.round((untilMs - frame.ms) / 10));
  const {index, palette} = indexed(frame.pixels);
  gif.writeFrame(index, frame.width, frame.height, {palette, delay: centiseconds * 10});
  ++frames;
}

function same(a, b) {
  if (a.width !== b.width || a.height !== b.height) return false;
  const x = new Uint32Array(a.pixels.buffer), y = new Uint32Array(b.pixels.buffer);
  for (let i = 0; i < x.length; ++i) if (x[i] !== y[i]) return false;
  return true;
}

onmessage = ({data}) => {
  try {
    if (data.type === 'frame') {
      // One size for the whole file, the first frame's: another mode's screen (the text
      // screen a program leaves at its end) is left out.
      if (first && (data.width !== first.width || data.height !== first.height)) return;
      first = first || data;
      if (full || (held && same(held, data))) return;
      const cost = data.width * data.height + 768;
      if (bytes + cost > kMaxBytes) {
        full = true;
        return;
      }
      bytes += cost;
      if (held) write(held, data.ms);
      held = data;
    } else if (data.type === 'finish') {
      if (held) write(held, data.ms);
      held = null;
      gif.finish();
      const out = gif.bytes();
      postMessage({type: 'gif', bytes: out, frames, ms: data.ms, full}, [out.buffer]);
    }
  } catch (error) {
    postMessage({type: 'error', error: String(error && error.message || error)});
  }
};
