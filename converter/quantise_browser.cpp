// converter::quantise in the browser build: libimagequant has no WebAssembly build, so the
// page quantises (web_quantise in converter/quantise_browser.js, which calls the page's
// quantiser), with the same rule: 256 entries, each a colour the 6-bit DAC shows exactly.
#include "converter/convert.h"

extern "C" {
// rgb: width x height pixels, red, green, blue; fills pixels (one index a pixel) and
// palette (768 bytes); 0 when the page could not make a palette.
int web_quantise(const uint8_t* rgb, int width, int height, int diffusion, uint8_t* pixels,
                 uint8_t* palette);
}

namespace converter {

IndexedImage quantise(const RgbImage& image, Dither dither) {
  IndexedImage out;
  out.width = image.width, out.height = image.height;
  out.pixels.assign(size_t(image.width) * image.height, 0);
  if (!web_quantise(image.rgb.data(), image.width, image.height,
                    dither == Dither::diffusion ? 1 : 0, out.pixels.data(), out.palette.data()))
    out.width = out.height = 0;  // no palette: convert_to_bytes reports it
  return out;
}

}  // namespace converter
