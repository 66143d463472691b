#include "converter/imagequant.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <cstring>
#include <memory>

namespace imagequant {

namespace {

// libimagequant's OpenMP threads wait for work by spinning: for the pictures quantised here
// (320 x 200, a capture's frames) a thread's share is a few milliseconds, and on a busy
// machine the spinning costs many times the work. One thread does it, in OpenMP's own call
// when the library was built with it (found at run time: nothing to link).
void one_thread() {
  using SetThreads = void (*)(int);
  static SetThreads set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set) set(1);
}

}  // namespace

bool quantise(const uint8_t* rgb, int width, int height, const Settings& settings, Result* out) {
  size_t count = size_t(width) * size_t(height);
  std::vector<uint8_t> rgba(count * 4);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&rgba[4 * i], &rgb[3 * i], 3);
    rgba[4 * i + 3] = 255;
  }
  one_thread();
  std::unique_ptr<liq_attr, void (*)(liq_attr*)> attr(liq_attr_create(), liq_attr_destroy);
  if (!attr) return false;
  liq_set_max_colors(attr.get(), settings.max_colours);
  liq_set_speed(attr.get(), settings.speed);
  liq_set_min_posterization(attr.get(), settings.min_posterization);
  std::unique_ptr<liq_image, void (*)(liq_image*)> image(
      liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0), liq_image_destroy);
  if (!image) return false;
  for (size_t i = 0; i + 2 < settings.fixed_palette.size(); i += 3) {
    const uint8_t* c = &settings.fixed_palette[i];
    liq_image_add_fixed_color(image.get(), liq_color{c[0], c[1], c[2], 255});
  }
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) return false;
  std::unique_ptr<liq_result, void (*)(liq_result*)> result(raw, liq_result_destroy);
  liq_set_dithering_level(result.get(), settings.dithering);
  out->pixels.assign(count, 0);
  if (liq_write_remapped_image(result.get(), image.get(), out->pixels.data(), count) != LIQ_OK)
    return false;
  const liq_palette* palette = liq_get_palette(result.get());
  out->palette.clear();
  for (unsigned i = 0; i < palette->count; ++i)
    out->palette.insert(out->palette.end(),
                        {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  return true;
}

}  // namespace imagequant
