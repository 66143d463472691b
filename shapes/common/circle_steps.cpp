#include "shapes/common/circle_steps.h"

#include <array>
#include <cmath>
#include <vector>

namespace vgakit::shapedemo {

CircleSteps Circle1Steps(uint8_t radius) {
  static std::array<std::vector<int16_t>, 256> heights;
  static std::array<bool, 256> done{};
  std::vector<int16_t>& dys = heights[radius];
  if (!done[radius]) {
    done[radius] = true;
    float n = 0;
    const float invradius = 1.0f / float(radius);
    int16_t dx = 0;
    int16_t dy = int16_t(radius - 1);
    while (dx <= dy) {
      dys.push_back(dy);
      dx = int16_t(dx + 1);
      n = n + invradius;
      dy = int16_t(radius * std::sin(std::acos(double(n))));
    }
  }
  return {dys.data(), uint16_t(dys.size())};
}

}  // namespace vgakit::shapedemo
