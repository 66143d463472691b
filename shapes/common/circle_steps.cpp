/*
 * Works out circle shapes once per radius and keeps them in static tables, so the returned
 * pointers stay valid. Circle1Steps gives one eighth of a ring; FillCircle1Spans mirrors the rings
 * of every radius up to the given one onto a grid and cuts its rows into spans with masks;
 * FillCircle1Masks3 widens those masks to three bytes a pixel.
 */
#include "shapes/common/circle_steps.h"

#include <array>
#include <cmath>
#include <vector>

namespace vgakit::shapedemo {

CircleSteps Circle1Steps(uint8_t radius) {
  static std::array<std::vector<int16_t>, 256> heights;
  static std::array<bool, 256> done{};
  std::vector<int16_t>& dys = heights[radius];
  // A separate flag is needed because radius 0 has an empty table.
  if (!done[radius]) {
    done[radius] = true;
    float n = 0;
    const float invradius = 1.0f / float(radius);
    int16_t dx = 0;
    int16_t dy = int16_t(radius - 1);
    while (dx <= dy) {
      dys.push_back(dy);
      dx = int16_t(dx + 1);
      // n is a running float sum; computing dx * invradius instead could round differently and
      // move pixels. Radius 3 gives heights 2, 2, 2.
      n = n + invradius;
      dy = int16_t(radius * std::sin(std::acos(double(n))));
    }
  }
  return {dys.data(), uint16_t(dys.size())};
}

FillSpans FillCircle1Spans(uint16_t stride, uint8_t radius) {
  constexpr int kGap = 16;  // a longer gap ends a span
  struct Fill {
    std::vector<FillSpan> spans;
    std::vector<uint8_t> masks;
    bool done = false;
  };
  static std::array<Fill, 256> fills[2];
  // All strides but 320 share one slot, so the offsets rely on a single other stride being in use.
  Fill& fill = fills[stride == 320 ? 0 : 1][radius];
  if (!fill.done) {
    fill.done = true;
    // The rings on a grid of rows and columns -radius .. radius around the centre; pixel
    // number row * stride + column (mod 65536) of the grid is the canvas's.
    const int side = 2 * radius + 1;
    std::vector<uint8_t> grid(size_t(side) * side);
    auto mark = [&](int column, int row) { grid[size_t(row + radius) * side + column + radius] = 1; };
    for (int r = radius; r >= 1; --r) {
      const CircleSteps steps = Circle1Steps(uint8_t(r));
      for (int dx = 0; dx < steps.count; ++dx) {
        const int dy = steps.dy[dx];
        mark(dy, -dx), mark(dx, -dy), mark(-dx, -dy), mark(-dy, -dx);
        mark(-dy, dx), mark(-dx, dy), mark(dx, dy), mark(dy, dx);
      }
    }
    for (int row = -radius; row <= radius; ++row) {
      const uint8_t* line = &grid[size_t(row + radius) * side];
      for (int c = 0; c < side;) {
        if (!line[c]) {
          ++c;
          continue;
        }
        int end = c + 1;  // one past the span's last painted pixel
        // Up to 15 unpainted pixels are bridged and get mask 0; 16 end the span.
        for (int j = end; j < side && j < end + kGap; ++j)
          if (line[j]) end = j + 1;
        // Offsets are relative to the centre: one row up at stride 320 is 65216, or -320. The mask
        // position is an index because the vector may still move.
        fill.spans.push_back({uint16_t(row * stride + c - radius), uint16_t(end - c),
                              uint32_t(fill.masks.size())});
        fill.masks.insert(fill.masks.end(), line + c, line + end);
        c = end;
      }
    }
  }
  return {fill.spans.data(), uint16_t(fill.spans.size()), fill.masks.data()};
}

const uint8_t* FillCircle1Masks3(uint16_t stride, uint8_t radius) {
  static std::array<std::vector<uint8_t>, 256> masks3[2];
  std::vector<uint8_t>& m3 = masks3[stride == 320 ? 0 : 1][radius];
  const FillSpans fill = FillCircle1Spans(stride, radius);
  if (m3.empty() && fill.count > 0) {
    // Masks lie end to end in span order, so the last span gives their total. A span's widened
    // bytes start at 3 * mask.
    const FillSpan& last = fill.spans[fill.count - 1];
    for (uint32_t i = 0; i < last.mask + last.length; ++i)
      m3.insert(m3.end(), 3, fill.masks[i] ? 0xFF : 0x00);
  }
  return m3.data();
}

}  // namespace vgakit::shapedemo
