#include "shapes/truecolour/primitives.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/vesa1.h"
#include "shapes/common/canvas_bytes.h"
#include "shapes/common/circle_steps.h"

namespace vgakit::rgbshapes {

namespace {

using shapedemo::WithCanvasBytes;

// Stores R, G, B from byte offset o on, checking the bank before each byte.
template <class Bytes>
inline void StorePixel(const Bytes& bytes, int32_t o, uint8_t R, uint8_t G, uint8_t B) {
  const uint8_t components[3] = {R, G, B};
  for (uint8_t c : components) {
    int32_t bank = o >> 16;
    if (int32_t(CurBank) != bank) VESASwitchBank(uint16_t(bank));
    bytes[uint16_t(o & 0xFFFF)] = c;
    ++o;
  }
}

inline void StorePixel(int32_t o, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  WithCanvasBytes(P, [&](const auto& bytes) { StorePixel(bytes, o, R, G, B); });
}

// The pixel at 16-bit byte offset o. With CurBank at 0 and the pixel whole below byte
// 65536, every bank check of its bytes passes (only VESASwitchBank changes CurBank), so the
// bytes are stored without them; otherwise byte by byte with the checks.
template <class Bytes>
inline void StoreBank0Pixel(const Bytes& bytes, uint16_t o, uint8_t R, uint8_t G, uint8_t B) {
  if (o > 0xFFFD || CurBank != 0) {
    StorePixel(bytes, o, R, G, B);
    return;
  }
  bytes[o] = R;
  bytes[uint16_t(o + 1)] = G;
  bytes[uint16_t(o + 2)] = B;
}

// n pixels of R, G, B at p: 32 of them made in registers (eight pixels are three 64-bit
// words), copied whole as often as they fit, then the rest from their start.
inline void FillPixels(uint8_t* p, uint32_t n, uint8_t R, uint8_t G, uint8_t B) {
  const uint64_t c = R | uint32_t(G) << 8 | uint32_t(B) << 16;
  const uint64_t words[3] = {c | c << 24 | c << 48, c >> 16 | c << 8 | c << 32 | c << 56,
                             c >> 8 | c << 16 | c << 40};
  uint8_t block[96];
  for (int i = 0; i < 12; ++i) std::memcpy(block + 8 * i, &words[i % 3], 8);
  const uint32_t bytes = n * 3;
  uint32_t done = 0;
  for (; done + sizeof block <= bytes; done += sizeof block) std::memcpy(p + done, block, sizeof block);
  std::memcpy(p + done, block, bytes - done);
}

// Line1's 200 fractions a / 200, a = 0 .. 199, each the correctly rounded quotient that the
// division gives at run time.
constexpr std::array<double, 200> kLineFractions = [] {
  std::array<double, 200> f{};
  for (int a = 0; a < 200; ++a) f[a] = double(a) / 200.0;
  return f;
}();

}  // namespace

int32_t CalcOffset(int16_t x, int16_t y) { return (int32_t(kRowPixels) * y + x) * 3; }

void PutIt(int32_t offset, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  StorePixel(offset * 3, R, G, B, P);
}

void DrawPixelXY(int16_t x, uint8_t y, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  StorePixel((int32_t(kRowPixels) * y + x) * 3, R, G, B, P);
}

void VertLine2(int16_t x, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  WithCanvasBytes(P, [&](const auto& bytes) {
    uint16_t pos = uint16_t(kRowPixels * y1 + x);
    // A counter wider than the 8-bit rows lets y2 = 255 end too.
    for (unsigned row = y1; row <= y2; ++row) {
      StoreBank0Pixel(bytes, uint16_t(pos * 3), R, G, B);
      pos = uint16_t(pos + kRowPixels);
    }
  });
}

void HorizLine2(int16_t x1, int16_t x2, uint8_t y, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  WithCanvasBytes(P, [&](const auto& bytes) {
    uint16_t pos = uint16_t(kRowPixels * y + x1);
    const uint16_t last = uint16_t(kRowPixels * y + x2);
    while (pos <= last) {
      const uint16_t o = uint16_t(pos * 3);
      // The pixels from pos on that lie whole below byte 65536, up to the last: with
      // CurBank at 0 none of their bank checks switches, so they are one fill where their
      // bytes are one host range. The first pixel after a copy that moved the window goes
      // byte by byte and switches back.
      const uint32_t n = std::min<uint32_t>(uint32_t(last - pos) + 1, (0x10000u - o) / 3);
      uint8_t* run = n > 1 && CurBank == 0 ? bytes.Run(o, n * 3) : nullptr;
      if (run == nullptr) {
        StoreBank0Pixel(bytes, o, R, G, B);
        ++pos;
        continue;
      }
      FillPixels(run, n, R, G, B);
      pos = uint16_t(pos + n);
    }
  });
}

void Line1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
           Picture* P) {
  const int16_t ydiff = int16_t(y2 - y1);
  const int16_t xdiff = int16_t(x2 - x1);
  WithCanvasBytes(P, [&](const auto& bytes) {
    for (double t : kLineFractions) {
      int16_t Y = int16_t(y1 + ydiff * t);
      int16_t X = int16_t(x1 + xdiff * t);
      const int32_t o = CalcOffset(X, Y);
      // A pixel whole in bank 0 has the same three checks as in StoreBank0Pixel.
      if (o >= 0 && o <= 0xFFFD) StoreBank0Pixel(bytes, uint16_t(o), R, G, B);
      else StorePixel(bytes, o, R, G, B);
    }
  });
}

void Box1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
          Picture* P) {
  HorizLine2(x1, x2, y1, R, G, B, P);
  HorizLine2(x1, x2, y2, R, G, B, P);
  VertLine2(x1, y1, y2, R, G, B, P);
  VertLine2(x2, y1, y2, R, G, B, P);
}

void FillBox1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
              Picture* P) {
  // A counter wider than the 8-bit rows lets y2 = 255 end too.
  for (unsigned row = y1; row <= y2; ++row) HorizLine2(x1, x2, uint8_t(row), R, G, B, P);
}

namespace {

// Circle1's pixel numbers around pixel number `offset`, in the order they are stored, each
// given to put: the eight mirror images of every step, each a 16-bit sum widened with its
// sign.
template <class Put>
inline void RingPixels(const shapedemo::CircleSteps& steps, uint16_t offset, Put put) {
  for (int16_t dx = 0; dx < int16_t(steps.count); ++dx) {
    const int16_t dy = steps.dy[dx];
    const int16_t dxoffset = int16_t(kRowPixels * dx);
    const int16_t dyoffset = int16_t(kRowPixels * dy);
    put(int16_t(offset + dy - dxoffset));
    put(int16_t(offset + dx - dyoffset));
    put(int16_t(offset - dx - dyoffset));
    put(int16_t(offset - dy - dxoffset));
    put(int16_t(offset - dy + dxoffset));
    put(int16_t(offset - dx + dyoffset));
    put(int16_t(offset + dx + dyoffset));
    put(int16_t(offset + dy + dxoffset));
  }
}

// True when every pixel number of the ring lies in 0 .. 21844, all its bytes below byte
// 65535: no step is more than its largest height from the centre in either direction.
inline bool RingInBank0(const shapedemo::CircleSteps& steps, uint16_t offset) {
  int32_t reach = 0;
  for (uint16_t i = 0; i < steps.count; ++i) reach = std::max<int32_t>(reach, steps.dy[i]);
  reach *= kRowPixels + 1;
  return offset >= reach && offset + reach <= 21844;
}

// Circle1 into `bytes`, leaving out its first `skip` pixels. A ring whose bytes all lie in
// bank 0 stores each pixel without its bank checks whenever CurBank is 0 (they would all
// pass), otherwise with them.
template <class Bytes>
void Ring(const Bytes& bytes, int16_t x, uint8_t y, uint8_t radius, uint8_t R, uint8_t G,
          uint8_t B, int skip) {
  // The heights of this radius, worked out the first time it is drawn.
  const shapedemo::CircleSteps steps = shapedemo::Circle1Steps(radius);
  const uint16_t offset = uint16_t(kRowPixels * y + x);
  if (RingInBank0(steps, offset)) {
    RingPixels(steps, offset, [&](int16_t n) {
      if (skip > 0) --skip;
      else StoreBank0Pixel(bytes, uint16_t(n * 3), R, G, B);
    });
  } else {
    RingPixels(steps, offset, [&](int16_t n) {
      if (skip > 0) --skip;
      else StorePixel(bytes, int32_t(n) * 3, R, G, B);
    });
  }
}

}  // namespace

void Circle1(int16_t x, uint8_t y, uint8_t radius, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  WithCanvasBytes(P, [&](const auto& bytes) { Ring(bytes, x, y, radius, R, G, B, 0); });
}

// With every pixel of the rings whole below byte 65536 (pixel numbers 0 to 21844) and
// CurBank at 0 no bank check switches, and all rings being one colour the canvas ends the
// same whatever the order of the stores: each pixel of their union is stored once, a span at
// a time. With CurBank elsewhere the first pixel's checks switch to bank 0 and none after
// them does, so the first pixel is stored with its checks and then the spans. Otherwise (a
// circle reaching past the canvas) ring by ring, byte by byte with the checks.
void FillCircle1(int16_t x, uint8_t y, uint8_t radius, uint8_t R, uint8_t G, uint8_t B,
                 Picture* P) {
  const shapedemo::FillSpans fill = shapedemo::FillCircle1Spans(kRowPixels, radius);
  const uint16_t offset = uint16_t(kRowPixels * y + x);
  bool bank0 = fill.count > 0;
  for (uint16_t i = 0; i < fill.count && bank0; ++i)
    bank0 = uint16_t(offset + fill.spans[i].start) + fill.spans[i].length <= 21845;
  WithCanvasBytes(P, [&](const auto& bytes) {
    int stored = 0;  // ring pixels already stored
    if (bank0 && CurBank != 0) {
      // The first ring's first pixel: radius - 1 to the right of the centre.
      StorePixel(bytes, int32_t(int16_t(offset + radius - 1)) * 3, R, G, B);
      stored = 1;
    }
    if (!bank0 || CurBank != 0) {
      for (uint8_t r = radius; r >= 1; --r, stored = 0) Ring(bytes, x, y, r, R, G, B, stored);
      return;
    }
    const uint8_t* masks3 = shapedemo::FillCircle1Masks3(kRowPixels, radius);
    uint8_t colours[3 * 511];  // the colour's bytes for the longest span, 2 * 255 + 1 pixels
    uint32_t coloured = 0;     // pixels of it filled in so far
    for (uint16_t i = 0; i < fill.count; ++i) {
      const uint16_t first = uint16_t(offset + fill.spans[i].start);
      const uint16_t length = fill.spans[i].length;
      const uint8_t* mask = fill.masks + fill.spans[i].mask;
      if (uint8_t* run = bytes.Run(uint16_t(first * 3), uint32_t(length) * 3)) {
        if (length > coloured) FillPixels(colours, length, R, G, B), coloured = length;
        // A byte left alone is stored back unchanged: a loop the compiler vectorises.
        const uint8_t* m = masks3 + 3 * fill.spans[i].mask;
        for (uint32_t k = 0; k < 3u * length; ++k)
          run[k] = uint8_t((colours[k] & m[k]) | (run[k] & ~m[k]));
      } else {
        for (uint16_t j = 0; j < length; ++j) {
          if (!mask[j]) continue;
          const uint16_t o = uint16_t((first + j) * 3);
          bytes[o] = R, bytes[uint16_t(o + 1)] = G, bytes[uint16_t(o + 2)] = B;
        }
      }
    }
  });
}

}  // namespace vgakit::rgbshapes
