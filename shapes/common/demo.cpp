/*
 * Converts the tick word to float seconds and ends a demo that ran out of memory.
 */
#include "shapes/common/demo.h"

#include <cstdio>

namespace vgakit::shapedemo {

float Seconds() { return float(double(uint16_t(*my_clock)) / 18.2); }

int OutOfMemory(const char* program, const char* picture) {
  // Setting the mode clears the screen, so the message must follow it.
  SetVideoMode(0x03);
  std::fprintf(stderr, "%s: out of memory for the %s\n", program, picture);
  return kOutOfMemoryStatus;
}

}  // namespace vgakit::shapedemo
