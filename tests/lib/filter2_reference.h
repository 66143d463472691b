// The true-colour filters as defined, for tests: each channel of a picture of three bytes
// per pixel split off, filtered alone by the plain 256-colour reference, and put back.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/lib/filter_reference.h"

namespace filter2_reference {

// `rgb` is w x h pixels of three bytes, rows top first; `filt` is 10 x kernel number.
inline std::vector<uint8_t> Filter(const std::vector<uint8_t>& rgb, int w, int h, int filt) {
  std::vector<uint8_t> out(rgb.size());
  for (int ch = 0; ch < 3; ++ch) {
    std::vector<uint8_t> plane(size_t(w) * h);
    for (size_t p = 0; p < plane.size(); ++p) plane[p] = rgb[3 * p + ch];
    std::vector<uint8_t> done = filter_reference::Filter(plane, w, h, filt / 10);
    for (size_t p = 0; p < plane.size(); ++p) out[3 * p + ch] = done[p];
  }
  return out;
}

}  // namespace filter2_reference
