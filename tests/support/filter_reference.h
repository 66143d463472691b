// The kernel filters pixel by pixel on host memory, the plain way: what the library's filters,
// the filter demos and the shape demos' filtered screens are held to. A border pixel is
// copied; an interior pixel is the 16-bit sum of the kernel's nine weights times the pixels
// under them, divided by the divisor when not 0, and stored as its low eight bits when
// positive, else 0.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/kernel_table.h"

namespace filter_reference {

// `src` is w x h bytes, rows top first; `kernel` is 0 to 37.
inline std::vector<uint8_t> Filter(const std::vector<uint8_t>& src, int w, int h, int kernel) {
  const int8_t* k = kernel_table::kKernel[kernel];
  std::vector<uint8_t> out(src.size());
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        out[y * w + x] = src[y * w + x];
        continue;
      }
      int16_t sum = 0;
      for (int i = 0; i < 9; ++i)
        sum = int16_t(sum + k[i] * src[(y + i / 3 - 1) * w + (x + i % 3 - 1)]);
      int32_t numb = sum;
      if (numb != 0) numb /= k[9];
      out[y * w + x] = numb > 0 ? uint8_t(numb & 0xFF) : 0;
    }
  return out;
}

// A true-colour picture: `rgb` is w x h pixels of three bytes, rows top first; `filt` is
// 10 x the kernel number. Each channel is split off, filtered alone as above, and put back.
inline std::vector<uint8_t> FilterRGB(const std::vector<uint8_t>& rgb, int w, int h, int filt) {
  std::vector<uint8_t> out(rgb.size());
  for (int ch = 0; ch < 3; ++ch) {
    std::vector<uint8_t> plane(size_t(w) * h);
    for (size_t p = 0; p < plane.size(); ++p) plane[p] = rgb[3 * p + ch];
    std::vector<uint8_t> done = Filter(plane, w, h, filt / 10);
    for (size_t p = 0; p < plane.size(); ++p) out[3 * p + ch] = done[p];
  }
  return out;
}

}  // namespace filter_reference
