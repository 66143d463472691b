/*
 * Replays a demo run on a plain byte canvas: each pass draws one shape from generator values, then
 * refreshes the screen from the canvas, filtered or plain, or leaves it frozen. One generator and
 * one canvas serve the whole replay, so the order and number of values taken matter: one more or
 * fewer shifts all later shapes.
 */
#include "tests/shapes/rgbshapes/reference.h"

#include <cmath>

#include "tests/support/filter_reference.h"

namespace rgbshapes_model {

namespace {

struct Colour {
  uint8_t r, g, b;
};

// No bounds check: x = 160 would land on column 0 of the next row, so callers must stay inside.
void set(Canvas& c, int x, int y, Colour k) {
  size_t o = size_t(y * kW + x) * 3;
  c[o] = k.r;
  c[o + 1] = k.g;
  c[o + 2] = k.b;
}

void vertical(Canvas& c, int x, int y1, int y2, Colour k) {
  for (int y = y1; y <= y2; ++y) set(c, x, y, k);
}

void horizontal(Canvas& c, int x1, int x2, int y, Colour k) {
  for (int x = x1; x <= x2; ++x) set(c, x, y, k);
}

// 200 points at t = a / 200, a = 0..199, truncated; the end point is never reached.
void line(Canvas& c, int x1, int x2, int y1, int y2, Colour k) {
  for (int a = 0; a < 200; ++a) {
    double t = a / 200.0;
    int y = int(y1 + (y2 - y1) * t);
    int x = int(x1 + (x2 - x1) * t);
    set(c, x, y, k);
  }
}

// Octant points (dx, dy) from dy = radius - 1 down the curve radius * sin(acos(n)), with
// n growing by the single-precision 1 / radius, mirrored eight ways.
void circle(Canvas& c, int x, int y, int radius, Colour k) {
  // Single precision decides pixels: at radius 5 the third step has n just above 0.6, so dy
  // truncates to 3, not 4.
  float n = 0, step = 1.0f / float(radius);
  int dx = 0, dy = radius - 1;
  while (dx <= dy) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        set(c, x + sx * dx, y + sy * dy, k);
        set(c, x + sx * dy, y + sy * dx, k);
      }
    ++dx;
    n += step;
    dy = int(radius * std::sin(std::acos(double(n))));
  }
}

// Equal values are redrawn too, so first < second strictly; m must be at least 2 or the loop never
// ends.
void pair(Generator& g, int m, int& first, int& second) {
  do {
    first = g.next() % m;
    second = g.next() % m;
  } while (first >= second);
}

// Blue is taken first and red last, the reverse of the byte order on the canvas.
Colour colour(Generator& g) {
  Colour k;
  k.b = uint8_t(g.next() % 256);
  k.g = uint8_t(g.next() % 256);
  k.r = uint8_t(g.next() % 256);
  return k;
}

}  // namespace

void draw_pass(Generator& g, Canvas& c) {
  int t = g.next() % 8;
  int x1, x2, y1, y2;
  Colour k;
  switch (t) {
    case 0:
      pair(g, 120, y1, y2);
      k = colour(g);
      vertical(c, g.next() % 160, y1, y2, k);
      return;
    case 1:
      pair(g, 160, x1, x2);
      k = colour(g);
      horizontal(c, x1, x2, g.next() % 120, k);
      return;
    case 4: {
      k = colour(g);
      // Taken in its own statement, since C++ does not fix the order in which arguments are
      // evaluated.
      int row = g.next() % 120;
      set(c, g.next() % 160, row, k);
      return;
    }
    case 5:
    case 7: {
      int r = g.next() % 45 + 1;
      k = colour(g);
      // Keeps the circle inside: r = 45 gives rows 45 to 74.
      int row = g.next() % (120 - 2 * r) + r;
      int column = g.next() % (160 - 2 * r) + r;
      for (int radius = r; radius >= (t == 5 ? r : 1); --radius) circle(c, column, row, radius, k);
      return;
    }
    default:  // 2 line, 3 box, 6 filled box
      pair(g, 120, y1, y2);
      pair(g, 160, x1, x2);
      k = colour(g);
      if (t == 2) line(c, x1, x2, y1, y2, k);
      if (t == 3) {
        horizontal(c, x1, x2, y1, k);
        horizontal(c, x1, x2, y2, k);
        vertical(c, x1, y1, y2, k);
        vertical(c, x2, y1, y2, k);
      }
      if (t == 6)
        for (int y = y1; y <= y2; ++y) horizontal(c, x1, x2, y, k);
      return;
  }
}

std::vector<Canvas> shown_at_codes(uint16_t seed, const std::vector<Code>& codes,
                                   int (*kernel)(int code)) {
  Generator g{seed};
  Canvas canvas(size_t(kW) * kH * 3, 0), screen(canvas.size(), 0);
  std::vector<Canvas> shown;
  int mode = 'b';
  int pass = 0;
  for (const Code& next : codes) {
    while (pass < next.pass) {
      ++pass;
      draw_pass(g, canvas);
      if (kernel(mode) >= 0) screen = filter_reference::FilterRGB(canvas, kW, kH, kernel(mode));
      else if (mode == 'b') screen = canvas;
    }
    // Stored before the mode changes, so a code read at pass 4 first acts in pass 5.
    shown.push_back(screen);
    mode = next.code;
  }
  return shown;
}

}  // namespace rgbshapes_model
