// The user's picture decoded by the browser's own decoders, made for files from anywhere, for
// the converter in the module (converter/decode_browser.cpp): PNG, JPEG, GIF (its first frame)
// and BMP. The module first reads what the file's header declares and accepts it or not
// (vgakit_browser_picture), so that no size beyond the converter's limits reaches a decoder;
// TGA, PSD and PNM are the module's own (stb, as natively). Used by the runs' worker and by
// the lab.
'use strict';

// BGRA words (little-endian) made RGBA: red and blue change places.
function swapRedBlue(words) {
  for (let i = 0; i < words.length; ++i) {
    const v = words[i];
    words[i] = (v & 0xFF00FF00) | ((v >>> 16) & 0xFF) | ((v & 0xFF) << 16);
  }
}

// ImageDecoder's frame, as the file holds its samples: alpha not premultiplied, no colour
// management. Null when the frame is not RGB (the browser gives JPEG as YUV, whose conversion
// would be its own rather than the decoder's).
async function decodedFrame(bytes, type) {
  const decoder = new ImageDecoder({data: bytes, type, colorSpaceConversion: 'none',
                                    premultiplyAlpha: 'none'});
  try {
    const {image} = await decoder.decode({frameIndex: 0});
    try {
      const formats = {RGBA: [false, false], RGBX: [false, true], BGRA: [true, false], BGRX: [true, true]};
      if (!formats[image.format]) return null;
      const [bgr, opaque] = formats[image.format];
      const width = image.visibleRect.width, height = image.visibleRect.height;
      const raw = new Uint8Array(image.allocationSize());
      const [{offset, stride}] = await image.copyTo(raw);
      const rgba = new Uint8Array(width * height * 4);
      for (let y = 0; y < height; ++y)
        rgba.set(raw.subarray(offset + y * stride, offset + y * stride + width * 4), y * width * 4);
      const words = new Uint32Array(rgba.buffer);
      if (bgr) swapRedBlue(words);
      if (opaque) for (let i = 0; i < words.length; ++i) words[i] |= 0xFF000000;
      return {width, height, rgba};
    } finally {
      image.close();
    }
  } finally {
    decoder.close();
  }
}

// The picture drawn on a canvas and read back: exact where it is opaque (the canvas keeps
// colours premultiplied by their alpha), and the browser's JPEG decoding as it draws it, which
// is libjpeg-turbo's with its accurate IDCT and smooth upsampling (the host's default).
async function drawnPicture(bytes, type) {
  const bitmap = await createImageBitmap(new Blob([bytes], {type}), {
    colorSpaceConversion: 'none', premultiplyAlpha: 'none', imageOrientation: 'none'});
  try {
    const {width, height} = bitmap;
    const canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(width, height) :
        Object.assign(document.createElement('canvas'), {width, height});
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, width, height).data;
    return {width, height, rgba: new Uint8Array(data.buffer, data.byteOffset, data.length)};
  } finally {
    bitmap.close();
  }
}

// {width, height, rgba} of the file's first picture; throws when the browser cannot decode it.
async function vgakitBrowserDecode(bytes, type) {
  if (typeof ImageDecoder !== 'undefined' && type !== 'image/jpeg') {
    const frame = await decodedFrame(bytes, type);
    if (frame) return frame;
  }
  return drawnPicture(bytes, type);
}

// Decodes the file at `path` in module M's files (its bytes: `bytes`) for the conversion
// that follows, when the module accepts what its header declares; a file refused, or one the
// browser cannot decode, is left for the conversion to say why.
async function vgakitPreparePicture(M, path, bytes) {
  M.browserPicture = null;
  const type = M.ccall('vgakit_browser_picture', 'string', ['string'], [path]);
  if (!type) return;
  try {
    M.browserPicture = {bytes, ...await vgakitBrowserDecode(bytes, type)};
  } catch (e) {
    // the conversion's "the browser cannot decode it"
  }
}
