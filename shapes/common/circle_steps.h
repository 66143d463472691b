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

// What FillCircle1 of `radius` paints on a canvas of `stride` pixels a row (320 or 160): the
// union of Circle1's outlines for every radius from `radius` down to 1, as spans of the
// 16-bit pixel numbers relative to the centre's (the eight mirror images of every step, at
// +-dy +- dx * stride and +-dx +- dy * stride, modulo 65536), each with a mask of the pixels
// in it that are painted (1) or not (0). The rings leave gaps of a pixel or a few, so a span
// is about a row of the disc; where rows are wider than the stride, spans of neighbouring
// rows share pixels (a pixel outside one span's mask may be in another's). Worked out the
// first time it is asked for.
struct FillSpan {
  uint16_t start, length;
  uint32_t mask;  // index of the span's first mask byte
};
struct FillSpans {
  const FillSpan* spans;
  uint16_t count;
  const uint8_t* masks;
};
FillSpans FillCircle1Spans(uint16_t stride, uint8_t radius);

// The masks of FillCircle1Spans(stride, radius) with every byte three times over, one for
// each byte of a true-colour pixel, 0xFF where painted and 0 where not: a span's from
// 3 * its `mask` on. Worked out the first time it is asked for.
const uint8_t* FillCircle1Masks3(uint16_t stride, uint8_t radius);

}  // namespace vgakit::shapedemo
