#include "shapes/palette/primitives.h"

#include "shapes/common/canvas_bytes.h"
#include "shapes/common/circle_steps.h"

namespace vgakit::palette {

namespace {

// The canvas byte at a 16-bit offset.
inline uint8_t& CanvasByte(Picture* P, uint16_t offset) { return P->picture[offset]; }

using shapedemo::WithCanvasBytes;

// Stores `color` at `count` consecutive offsets from `offset`, wrapping at 65536 as the
// byte-by-byte walk would.
inline void StoreRun(Picture* P, uint16_t offset, uint32_t count, uint8_t color) {
  _fmemset(P->picture + offset, color, count);
}

// The fixed-point height for the cosine `n` (16.16): radius * SIN_ACOS[n >> 6] >> 16.
// Radii 1 and 2 step onto the rim, index 1024, one past the table: the height there is 0.
inline int16_t RimHeight(uint8_t radius, int32_t n) {
  int32_t index = n >> 6;
  int32_t height = index < 1024 ? SIN_ACOS[index] : 0;
  return int16_t((radius * height) >> 16);
}

inline int32_t InverseRadius16(uint8_t radius) { return int32_t((1.0 / radius) * 65536); }

// Calls step(dx, dy) for the outline points of the second circle from (0, radius - 1) to the
// diagonal: dx counts up, dy is the rim height at the cosine dx / radius.
template <class Step>
inline void ForEachRimStep(uint8_t radius, Step step) {
  const int32_t invradius = InverseRadius16(radius);
  int32_t n = 0;
  int16_t dx = 0;
  int16_t dy = int16_t(radius - 1);
  while (dx <= dy) {
    step(dx, dy);
    dx = int16_t(dx + 1);
    n = n + invradius;
    dy = RimHeight(radius, n);
  }
}

// The eight mirror images of the point (dx, dy) around the centre at `offset`, in the
// order the outlines store them.
template <uint16_t S, class Bytes>
inline void StoreOctants(const Bytes& bytes, uint16_t offset, int16_t dx, int16_t dy,
                         uint8_t color) {
  uint16_t dxoffset = uint16_t(dx * S);
  uint16_t dyoffset = uint16_t(dy * S);
  bytes[uint16_t(offset + dy - dxoffset)] = color;
  bytes[uint16_t(offset + dx - dyoffset)] = color;
  bytes[uint16_t(offset - dx - dyoffset)] = color;
  bytes[uint16_t(offset - dy - dxoffset)] = color;
  bytes[uint16_t(offset - dy + dxoffset)] = color;
  bytes[uint16_t(offset - dx + dyoffset)] = color;
  bytes[uint16_t(offset + dx + dyoffset)] = color;
  bytes[uint16_t(offset + dy + dxoffset)] = color;
}

}  // namespace

template <uint16_t S>
void Shapes<S>::DrawPixelXY(int16_t x, uint8_t y, uint8_t color, Picture* P) {
  uint16_t offset = uint16_t(y * S + x);
  CanvasByte(P, offset) = color;
}

// Rows count up to y2 inclusive; a counter wider than 8 bits lets y2 = 255 end too.
template <uint16_t S>
void Shapes<S>::VertLine1(int16_t x, uint8_t y1, uint8_t y2, uint8_t color, Picture* P) {
  for (unsigned row = y1; row <= y2; ++row) DrawPixelXY(x, uint8_t(row), color, P);
}

template <uint16_t S>
void Shapes<S>::VertLine2(int16_t x, uint8_t y1, uint8_t y2, uint8_t color, Picture* P) {
  WithCanvasBytes(P, [&](const auto& bytes) {
    uint16_t offset = uint16_t(y1 * S + x);
    for (unsigned row = y1; row <= y2; ++row) {
      bytes[offset] = color;
      offset = uint16_t(offset + S);
    }
  });
}

template <uint16_t S>
void Shapes<S>::HorizLine1(int16_t x1, int16_t x2, uint8_t y, uint8_t color, Picture* P) {
  for (int32_t x = x1; x <= x2; ++x) DrawPixelXY(int16_t(x), y, color, P);
}

template <uint16_t S>
void Shapes<S>::HorizLine2(int16_t x1, int16_t x2, uint8_t y, uint8_t color, Picture* P) {
  if (x1 > x2) return;
  uint16_t offset = uint16_t(y * S + x1);
  StoreRun(P, offset, uint32_t(int32_t(x2) - x1 + 1), color);
}

// 256 points at t = a / 256, a = 0..255; each coordinate truncated toward zero. In double
// precision every step is exact (t has 8 fraction bits, d * t at most 24 significant bits,
// the sum at most 25), so y1 + d * t truncated is (256 * y1 + d * a) / 256 in integers,
// which C++ division truncates toward zero too.
template <uint16_t S>
void Shapes<S>::Line1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t color, Picture* P) {
  const int32_t dx = int32_t(x2) - x1;
  const int32_t dy = int32_t(y2) - int32_t(y1);
  WithCanvasBytes(P, [&](const auto& bytes) {
    for (int32_t a = 0; a < 256; ++a) {
      int32_t Y = (256 * int32_t(y1) + dy * a) / 256;
      int32_t X = (256 * int32_t(x1) + dx * a) / 256;
      bytes[uint16_t(uint8_t(Y) * S + int16_t(X))] = color;  // DrawPixelXY's byte
    }
  });
}

template <uint16_t S>
void Shapes<S>::Box1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t color, Picture* P) {
  HorizLine2(x1, x2, y1, color, P);
  HorizLine2(x1, x2, y2, color, P);
  VertLine2(x1, y1, y2, color, P);
  VertLine2(x2, y1, y2, color, P);
}

template <uint16_t S>
void Shapes<S>::FillBox1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t color, Picture* P) {
  for (unsigned row = y1; row <= y2; ++row) HorizLine2(x1, x2, uint8_t(row), color, P);
}

template <uint16_t S>
void Shapes<S>::Circle1(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P) {
  // The heights of this radius, worked out the first time it is drawn.
  const shapedemo::CircleSteps steps = shapedemo::Circle1Steps(radius);
  uint16_t offset = uint16_t(y * S + x);
  WithCanvasBytes(P, [&](const auto& bytes) {
    for (int16_t dx = 0; dx < int16_t(steps.count); ++dx)
      StoreOctants<S>(bytes, offset, dx, steps.dy[dx], color);
  });
}

template <uint16_t S>
void Shapes<S>::Circle2(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P) {
  uint16_t offset = uint16_t(y * S + x);
  WithCanvasBytes(P, [&](const auto& bytes) {
    ForEachRimStep(radius,
                   [&](int16_t dx, int16_t dy) { StoreOctants<S>(bytes, offset, dx, dy, color); });
  });
}

// Every circle paints the one colour, so the canvas ends the same whatever the order of
// the stores: each byte of their union is stored once, a span at a time.
template <uint16_t S>
void Shapes<S>::FillCircle1(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P) {
  const shapedemo::FillSpans fill = shapedemo::FillCircle1Spans(S, radius);
  const uint16_t offset = uint16_t(y * S + x);
  WithCanvasBytes(P, [&](const auto& bytes) {
    for (uint16_t i = 0; i < fill.count; ++i) {
      const uint16_t start = uint16_t(offset + fill.spans[i].start);
      const uint16_t length = fill.spans[i].length;
      const uint8_t* mask = fill.masks + fill.spans[i].mask;
      if (uint8_t* run = bytes.Run(start, length)) {
        // A byte left alone is stored back unchanged, chosen by an all-ones or all-zeros
        // mask: a loop every compiler makes a vector blend (written as `mask[j] ? color :
        // run[j]`, clang makes it a store under a branch, byte by byte).
        for (uint16_t j = 0; j < length; ++j) {
          const uint8_t keep = uint8_t(mask[j] ? 0 : 0xFF);
          run[j] = uint8_t((run[j] & keep) | (color & ~keep));
        }
      } else {
        for (uint16_t j = 0; j < length; ++j)
          if (mask[j]) bytes[uint16_t(start + j)] = color;
      }
    }
  });
}

template <uint16_t S>
void Shapes<S>::FillCircle2(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P) {
  uint16_t offset = uint16_t(y * S + x);
  // Every height from the rim down to the diagonal, mirrored as the outline is.
  WithCanvasBytes(P, [&](const auto& bytes) {
    ForEachRimStep(radius, [&](int16_t dx, int16_t dy) {
      for (int16_t i = dy; i >= dx; i = int16_t(i - 1))
        StoreOctants<S>(bytes, offset, dx, i, color);
    });
  });
}

template struct Shapes<320>;
template struct Shapes<160>;

}  // namespace vgakit::palette
