// The 256-colour table filter as defined, pixel by pixel on host memory: the plain version
// that the library's filters and the filter demos are held to.
#pragma once
#include <cstdint>
#include <vector>

#include "lib/filters_table.h"

namespace filter_reference {

// `src` is w x h bytes, rows top first; `kernel` is 0 to 37.
inline std::vector<uint8_t> Filter(const std::vector<uint8_t>& src, int w, int h, int kernel) {
  const int8_t* k = &Filters[10 * kernel];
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

}  // namespace filter_reference
