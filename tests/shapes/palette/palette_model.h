// An independent model of the 256-colour shape primitives for the tests: every shape is
// worked out as the list of (column, row) points it must paint, and a point lands
// on byte (row * stride + column) mod 65536 of a 64 KB canvas, as a 16-bit offset does.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace palette_model {

struct Canvas {
  int stride;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(65536, 0);
  uint8_t& at(int x, int y) { return bytes[size_t((y * stride + x) & 0xFFFF)]; }
  void plot(int x, int y, uint8_t color) { at(x, y) = color; }
};

using Steps = std::vector<std::pair<int, int>>;  // (dx, dy) of each outline step

// floor(sqrt(v)) for v < 2^53, without floating point rounding in the result.
inline uint64_t isqrt(uint64_t v) {
  uint64_t r = uint64_t(std::sqrt(double(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Height of the quarter circle at cosine i / 1024, 16.16: floor(65536 * sqrt(1 - (i/1024)^2)).
inline int32_t quarter_height(int64_t i) {
  if (i >= 1024) return 0;  // the rim
  return int32_t(isqrt(uint64_t(4096) * uint64_t(1048576 - i * i)));
}

// The floating-point stepping: n += 1/r in single precision, dy = r * sin(acos(n)).
inline Steps circle1_steps(int r) {
  Steps s;
  float n = 0, inv = 1.0f / float(r);
  for (int dx = 0, dy = r - 1; dx <= dy;) {
    s.push_back({dx, dy});
    ++dx;
    n += inv;
    dy = int(r * std::sin(std::acos(double(n))));
  }
  return s;
}

// The fixed-point stepping: n += floor(65536 / r), dy = r * height(n / 64) / 65536.
inline Steps circle2_steps(int r) {
  Steps s;
  int64_t n = 0, inv = 65536 / r;
  for (int dx = 0, dy = r - 1; dx <= dy;) {
    s.push_back({dx, dy});
    ++dx;
    n += inv;
    dy = int((int64_t(r) * quarter_height(n / 64)) >> 16);
  }
  return s;
}

inline void octants(Canvas& c, int x, int y, int dx, int dy, uint8_t color) {
  c.plot(x + dy, y - dx, color);
  c.plot(x + dx, y - dy, color);
  c.plot(x - dx, y - dy, color);
  c.plot(x - dy, y - dx, color);
  c.plot(x - dy, y + dx, color);
  c.plot(x - dx, y + dy, color);
  c.plot(x + dx, y + dy, color);
  c.plot(x + dy, y + dx, color);
}

inline void outline(Canvas& c, int x, int y, const Steps& steps, uint8_t color) {
  for (auto [dx, dy] : steps) octants(c, x, y, dx, dy, color);
}

inline void circle1(Canvas& c, int x, int y, int r, uint8_t color) {
  outline(c, x, y, circle1_steps(r), color);
}
inline void circle2(Canvas& c, int x, int y, int r, uint8_t color) {
  outline(c, x, y, circle2_steps(r), color);
}
inline void fill_circle1(Canvas& c, int x, int y, int r, uint8_t color) {
  for (int k = r; k >= 1; --k) circle1(c, x, y, k, color);
}
// Each step's spans from the diagonal out to the rim, in all eight octants.
inline void fill_circle2(Canvas& c, int x, int y, int r, uint8_t color) {
  for (auto [dx, dy] : circle2_steps(r))
    for (int i = dx; i <= dy; ++i) octants(c, x, y, dx, i, color);
}

inline void vline(Canvas& c, int x, int y1, int y2, uint8_t color) {
  for (int y = y1; y <= y2; ++y) c.plot(x, y, color);
}
inline void hline(Canvas& c, int x1, int x2, int y, uint8_t color) {
  for (int x = x1; x <= x2; ++x) c.plot(x, y, color);
}
// The point for a = 0..255: start + difference * a / 256, truncated toward zero.
inline std::pair<int, int> line_point(int x1, int x2, int y1, int y2, int a) {
  return {(256 * x1 + (x2 - x1) * a) / 256, (256 * y1 + (y2 - y1) * a) / 256};
}
inline void line(Canvas& c, int x1, int x2, int y1, int y2, uint8_t color) {
  for (int a = 0; a < 256; ++a) {
    auto [x, y] = line_point(x1, x2, y1, y2, a);
    c.plot(x, y, color);
  }
}
inline void box(Canvas& c, int x1, int x2, int y1, int y2, uint8_t color) {
  hline(c, x1, x2, y1, color);
  hline(c, x1, x2, y2, color);
  vline(c, x1, y1, y2, color);
  vline(c, x2, y1, y2, color);
}
inline void fill_box(Canvas& c, int x1, int x2, int y1, int y2, uint8_t color) {
  for (int y = y1; y <= y2; ++y) hline(c, x1, x2, y, color);
}

}  // namespace palette_model
