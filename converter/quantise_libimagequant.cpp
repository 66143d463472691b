// converter::quantise with libimagequant (the native builds; the browser's is
// quantise_browser.cpp).
#include <libimagequant.h>

#include <cstring>

#include "converter/convert.h"
#include "util/dac.h"

namespace converter {

IndexedImage quantise(const RgbImage& image, Dither dither) {
  IndexedImage out;
  out.width = image.width, out.height = image.height;
  out.pixels.assign(size_t(image.width) * image.height, 0);
  std::vector<uint8_t> rgba(out.pixels.size() * 4);
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    std::memcpy(&rgba[4 * i], &image.rgb[3 * i], 3);
    rgba[4 * i + 3] = 255;
  }
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, 256);
  // The DAC keeps the top six bits of each channel: palette colours are chosen among the 64
  // levels a channel can show, each v written as (v << 2) | (v >> 4).
  liq_set_min_posterization(attr, 2);
  liq_set_speed(attr, 4);
  liq_image* img = liq_image_create_rgba(attr, rgba.data(), image.width, image.height, 0);
  liq_result* result = nullptr;
  if (img && liq_image_quantize(img, attr, &result) == LIQ_OK) {
    liq_set_dithering_level(result, dither == Dither::diffusion ? 1.0f : 0.0f);
    liq_write_remapped_image(result, img, out.pixels.data(), out.pixels.size());
    const liq_palette* palette = liq_get_palette(result);
    for (unsigned i = 0; i < palette->count && i < 256; ++i) {
      const liq_color& c = palette->entries[i];
      uint8_t rgb[3] = {c.r, c.g, c.b};
      for (int k = 0; k < 3; ++k) {
        uint8_t v = uint8_t(rgb[k] >> 2);
        out.palette[3 * i + k] = util::dac_to_8bit(v);
      }
    }
    liq_result_destroy(result);
  } else {
    out.width = out.height = 0;  // libimagequant could not make a palette
  }
  if (img) liq_image_destroy(img);
  liq_attr_destroy(attr);
  return out;
}

}  // namespace converter
