// The heights of Circle1's circles, the same for a radius every time it is drawn: computed
// once per radius, when first asked for, with exactly the arithmetic Circle1 evaluates on
// every step (a single-precision cosine that grows by 1 / radius, the height
// radius * sin(acos(cosine)) in double precision truncated to 16 bits).
#pragma once
#include <cstdint>

namespace vgakit::shapedemo {

// The steps of the circle of `radius`: at dx = 0 .. count - 1 the height dy[dx], while
// dx <= dy; dy[0] is radius - 1. Radius 0 has no steps.
struct CircleSteps {
  const int16_t* dy;
  uint16_t count;
};
CircleSteps Circle1Steps(uint8_t radius);

}  // namespace vgakit::shapedemo
