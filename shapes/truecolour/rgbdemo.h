// What the three true-colour shape demos share: start-up, the random shape of one pass, the
// passes-per-second measurement and the normal end. The pieces all five shape demos share
// are in shapes/common/demo.h.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"
#include "shapes/common/demo.h"

namespace vgakit::rgbdemo {

constexpr uint16_t kCanvasWidth = 160, kCanvasHeight = 120;
constexpr uint32_t kCanvasBytes = uint32_t(kCanvasWidth) * kCanvasHeight * 3;
// Where the canvas goes on the 320 x 200 screen.
constexpr int16_t kScreenX = 80, kScreenY = 25;

// The passes counted since the last restart and the last rate computed.
struct Rate {
  int32_t frames;
  float start, end;  // seconds
  float fr;          // passes per second; 0 until a rate has been computed
};

// Mode 0x13, VBE detection and mode 0x10F, the generator seeded from the tick word, the
// canvas P1 and the second picture P2 (160 x 120 each), the measurement started (no rate
// yet), and P1 cleared to black; P2 is not cleared. Returns 0, or when the canvas or the
// second picture finds no memory the way out of shapedemo::OutOfMemory for `program`.
int StartDemo(const char* program, Picture& P1, Picture& P2, Rate& rate);
// frames = 1 and start = now: at start-up and after every key.
void RestartRate(Rate& rate);
// One pass's measurement: end = now, one more frame, and a new rate when time has passed.
void RateStep(Rate& rate);
// The end of a pass: a waiting key becomes the mode and restarts the measurement.
void ReadKey(char& mode, Rate& rate);
// Draws one random shape in a random colour into the canvas.
void DrawRandomShape(Picture& P1);
// Text mode back and the rate printed; the exit status of a normal end.
int EndDemo(const Rate& rate);

}  // namespace vgakit::rgbdemo
