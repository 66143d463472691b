/*
 * Carries a true-colour demo from start-up to its closing report. StartDemo comes first: it seeds
 * the generator that DrawRandomShape draws from, gives both pictures their memory and starts the
 * measurement. A pass then paints one shape into P1, while RateStep and ReadKey keep the caller's
 * Rate current, and EndDemo prints the last rate computed.
 */
#include "shapes/truecolour/rgbdemo.h"

#include "lib/vesa1.h"
#include "shapes/truecolour/primitives.h"

namespace vgakit::rgbdemo {

using shapedemo::RandomPair;
using shapedemo::Seconds;
using namespace rgbshapes;

namespace {

struct Colour {
  uint8_t red, green, blue;
};

// Blue is drawn first, then green, then red.
Colour RandomColour() {
  // One statement per call fixes the order in which the generator is used, so a given seed repeats
  // the same colours.
  Colour c;
  c.blue = uint8_t(dos::rand() % 256);
  c.green = uint8_t(dos::rand() % 256);
  c.red = uint8_t(dos::rand() % 256);
  return c;
}

}  // namespace

void RestartRate(Rate& rate) {
  rate.start = Seconds();
  rate.frames = 1;
}

int StartDemo(const char* program, Picture& P1, Picture& P2, Rate& rate) {
  SetVideoMode(0x13);
  IsVBE();
  VESASetMode(0x10F);
  dos::srand(*my_clock);
  P1 = {kCanvasWidth, kCanvasHeight, farmalloc(kCanvasBytes), nullptr};
  P2 = {kCanvasWidth, kCanvasHeight, farmalloc(kCanvasBytes), nullptr};
  if (P1.picture == nullptr) return shapedemo::OutOfMemory(program, "canvas");
  if (P2.picture == nullptr) return shapedemo::OutOfMemory(program, "filtered picture");
  // Zeroes fr, which RestartRate leaves alone; after a key the previous rate therefore stands
  // until RateStep computes a new one.
  rate = {};
  RestartRate(rate);
  _fmemset(P1.picture, 0, kCanvasBytes);
  return 0;
}

void RateStep(Rate& rate) {
  rate.end = Seconds();
  rate.frames = rate.frames + 1;
  // Without a later end time the old rate stays, which also keeps the divisor above zero.
  if (rate.start < rate.end) rate.fr = float(rate.frames) / (rate.end - rate.start);
}

void ReadKey(char& mode, Rate& rate) {
  // Returns at once when no key waits, so the animation never blocks in getch.
  if (!kbhit()) return;
  mode = char(getch());
  RestartRate(rate);
}

void DrawRandomShape(Picture& P1) {
  Picture* P = &P1;
  uint16_t t = uint16_t(dos::rand() % 8);
  uint16_t x1, x2;
  uint8_t y1, y2, r;
  Colour c;
  switch (t) {
    case 0: {
      RandomPair(y1, y2, 120);
      c = RandomColour();
      int16_t column = int16_t(dos::rand() % 160);
      VertLine2(column, y1, y2, c.red, c.green, c.blue, P);
      break;
    }
    case 1: {
      RandomPair(x1, x2, 160);
      c = RandomColour();
      uint8_t row = uint8_t(dos::rand() % 120);
      HorizLine2(int16_t(x1), int16_t(x2), row, c.red, c.green, c.blue, P);
      break;
    }
    // The three shapes share one sequence of draws: rows, columns, then colour.
    case 2:
    case 3:
    case 6:
      RandomPair(y1, y2, 120);
      RandomPair(x1, x2, 160);
      c = RandomColour();
      if (t == 2) Line1(int16_t(x1), int16_t(x2), y1, y2, c.red, c.green, c.blue, P);
      if (t == 3) Box1(int16_t(x1), int16_t(x2), y1, y2, c.red, c.green, c.blue, P);
      if (t == 6) FillBox1(int16_t(x1), int16_t(x2), y1, y2, c.red, c.green, c.blue, P);
      break;
    case 4: {
      c = RandomColour();
      uint8_t row = uint8_t(dos::rand() % 120);
      int16_t column = int16_t(dos::rand() % 160);
      DrawPixelXY(column, row, c.red, c.green, c.blue, P);
      break;
    }
    default: {  // 5 and 7: circles that stay inside the canvas
      r = uint8_t(dos::rand() % 45 + 1);
      c = RandomColour();
      // With r at most 45 the modulus is at least 30, never zero. For r = 45 the row is 45 to 74
      // and the column 45 to 114.
      uint8_t row = uint8_t(dos::rand() % (120 - 2 * r) + r);
      int16_t column = int16_t(dos::rand() % (160 - 2 * r) + r);
      if (t == 5) Circle1(column, row, r, c.red, c.green, c.blue, P);
      else FillCircle1(column, row, r, c.red, c.green, c.blue, P);
      break;
    }
  }
}

int EndDemo(const Rate& rate) {
  // The mode change clears the screen, so it has to precede the printing.
  SetVideoMode(0x03);
  cprintf("%f frames per second", rate.fr);
  return 0;
}

}  // namespace vgakit::rgbdemo
