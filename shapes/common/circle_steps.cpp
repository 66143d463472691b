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

FillSpans FillCircle1Spans(uint16_t stride, uint8_t radius) {
  constexpr uint32_t kGap = 16;  // a longer gap ends a span (and 32 K pixels do)
  struct Fill {
    std::vector<FillSpan> spans;
    std::vector<uint8_t> masks;
    bool done = false;
  };
  static std::array<Fill, 256> fills[2];
  Fill& fill = fills[stride == 320 ? 0 : 1][radius];
  if (!fill.done) {
    fill.done = true;
    std::vector<uint8_t> painted(65536);
    for (unsigned r = radius; r >= 1; --r) {
      const CircleSteps steps = Circle1Steps(uint8_t(r));
      for (uint16_t dx = 0; dx < steps.count; ++dx) {
        const uint16_t dy = uint16_t(steps.dy[dx]);
        const uint16_t dxs = uint16_t(dx * stride), dys = uint16_t(dy * stride);
        for (uint16_t n : {uint16_t(dy - dxs), uint16_t(dx - dys), uint16_t(-dx - dys),
                           uint16_t(-dy - dxs), uint16_t(-dy + dxs), uint16_t(-dx + dys),
                           uint16_t(dx + dys), uint16_t(dy + dxs)})
          painted[n] = 1;
      }
    }
    for (uint32_t i = 0; i < 65536;) {
      if (!painted[i]) {
        ++i;
        continue;
      }
      uint32_t end = i + 1;  // one past the span's last painted pixel
      for (uint32_t j = end; j < 65536 && j < end + kGap && j - i < 0x8000; ++j)
        if (painted[j]) end = j + 1;
      fill.spans.push_back({uint16_t(i), uint16_t(end - i), uint32_t(fill.masks.size())});
      fill.masks.insert(fill.masks.end(), painted.begin() + i, painted.begin() + end);
      i = end;
    }
  }
  return {fill.spans.data(), uint16_t(fill.spans.size()), fill.masks.data()};
}

}  // namespace vgakit::shapedemo
