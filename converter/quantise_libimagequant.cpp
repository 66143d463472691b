// converter::quantise with libimagequant (the native builds; the browser's is
// quantise_browser.cpp).
#include <cmath>
#include <map>

#include "converter/brightness_palette.h"
#include "converter/convert.h"
#include "converter/imagequant.h"

namespace converter {

namespace {

// A picture of at most kPictureColours colours as the DAC shows them keeps each of them:
// every pixel its own colour, placed by brightness, nothing to choose or diffuse. False
// when it has more.
bool own_colours(const RgbImage& image, IndexedImage* out) {
  std::map<std::array<uint8_t, 3>, uint64_t> counts;
  const size_t n = size_t(image.width) * image.height;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* c = &image.rgb[3 * i];
    ++counts[{dac_exact(c[0]), dac_exact(c[1]), dac_exact(c[2])}];
    if (counts.size() > size_t(kPictureColours)) return false;
  }
  std::vector<uint8_t> colours;
  std::vector<uint64_t> weights;
  for (auto& [c, w] : counts) colours.insert(colours.end(), c.begin(), c.end()), weights.push_back(w);
  std::vector<int> slot;
  out->palette = brightness_palette(colours, weights, &slot);
  std::map<std::array<uint8_t, 3>, int> index_of;
  int j = 0;
  for (auto& entry : counts) index_of[entry.first] = slot[size_t(j++)];
  out->pixels.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* c = &image.rgb[3 * i];
    out->pixels[i] = uint8_t(index_of[{dac_exact(c[0]), dac_exact(c[1]), dac_exact(c[2])}]);
  }
  return true;
}

}  // namespace

IndexedImage quantise(const RgbImage& image, Dither dither) {
  IndexedImage out;
  out.width = image.width, out.height = image.height;
  if (own_colours(image, &out)) return out;
  // First the picture's own colours, fewer than 256 so that the brightness order has room
  // to put each near the index of its brightness.
  imagequant::Settings chosen;
  chosen.max_colours = kPictureColours;
  // The DAC keeps the top six bits of each channel: colours are chosen among the 64 levels a
  // channel can show.
  chosen.min_posterization = 2;
  imagequant::Result first;
  if (!imagequant::quantise(image.rgb.data(), image.width, image.height, chosen, &first)) {
    out.width = out.height = 0;  // libimagequant could not make a palette
    return out;
  }
  std::map<std::array<uint8_t, 3>, uint64_t> counts;
  std::vector<uint64_t> used(first.palette.size() / 3, 0);
  for (uint8_t p : first.pixels) ++used[p];
  for (size_t i = 0; i < used.size(); ++i) {
    const uint8_t* c = &first.palette[3 * i];
    counts[{dac_exact(c[0]), dac_exact(c[1]), dac_exact(c[2])}] += used[i];
  }
  std::vector<uint8_t> colours;
  std::vector<uint64_t> weights;
  for (auto& [c, w] : counts) colours.insert(colours.end(), c.begin(), c.end()), weights.push_back(w);
  std::vector<int> slot;
  out.palette = brightness_palette(colours, weights, &slot);

  // Then each pixel mapped onto all 256 entries, the ones between the picture's colours too;
  // of equal colours (the DAC makes some in-between ones equal), the index nearest the
  // colour's brightness.
  std::map<std::array<uint8_t, 3>, int> index_of;
  imagequant::Settings mapped;
  mapped.dithering = dither == Dither::diffusion ? 1.0f : 0.0f;
  for (int i = 0; i < 256; ++i) {
    std::array<uint8_t, 3> c{out.palette[3 * i], out.palette[3 * i + 1], out.palette[3 * i + 2]};
    double y = luma(c.data()) / 1000.0;
    auto [at, fresh] = index_of.emplace(c, i);
    if (fresh) mapped.fixed_palette.insert(mapped.fixed_palette.end(), c.begin(), c.end());
    else if (std::abs(i - y) < std::abs(at->second - y)) at->second = i;
  }
  // Only the pixels are chosen now: libimagequant's fastest setting, and no colours of its
  // own beside the fixed ones (their nearest entry would stand in for them). Both measured
  // better than its defaults here (bench/picture_quality, bench/palette_edges).
  mapped.speed = 10;
  mapped.max_colours = int(mapped.fixed_palette.size() / 3);
  imagequant::Result second;
  if (!imagequant::quantise(image.rgb.data(), image.width, image.height, mapped, &second)) {
    out.width = out.height = 0;
    return out;
  }
  // libimagequant returns the fixed colours in an order of its own: back to their indices.
  std::vector<uint8_t> index(second.palette.size() / 3, 0);
  for (size_t i = 0; i < index.size(); ++i) {
    const uint8_t* c = &second.palette[3 * i];
    auto found = index_of.find({c[0], c[1], c[2]});
    int best = 0, best_distance = 1 << 30;
    if (found != index_of.end()) best = found->second;
    else
      for (int k = 0; k < 256; ++k) {
        int d = 0;
        for (int ch = 0; ch < 3; ++ch) d += (c[ch] - out.palette[3 * k + ch]) * (c[ch] - out.palette[3 * k + ch]);
        if (d < best_distance) best_distance = d, best = k;
      }
    index[i] = uint8_t(best);
  }
  out.pixels.resize(second.pixels.size());
  for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = index[second.pixels[i]];
  return out;
}

}  // namespace converter
