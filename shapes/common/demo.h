// What the five shape demos share, 256-colour and true-colour alike: the random pair of
// their shape tables, the clock in seconds for the rate, and the way out when a picture
// finds no memory.
#pragma once
#include <cstdint>

#include "lib/video_mode.h"
#include "machine/dos.h"

namespace vgakit::shapedemo {

// A pair drawn until first < second, as rand() % m each; both start at 5 and the pair is
// drawn at least once.
template <class T>
void RandomPair(T& first, T& second, int m) {
  first = 5;
  second = 5;
  do {
    first = T(dos::rand() % m);
    second = T(dos::rand() % m);
  } while (first >= second);
}

// The current time: the low 16 bits of the tick word over 18.2, as a 32-bit float.
float Seconds();

// Text mode back and one line on standard error naming the picture that found no memory;
// returns the demo's exit status for it.
int OutOfMemory(const char* program, const char* picture);
constexpr int kOutOfMemoryStatus = 1;

}  // namespace vgakit::shapedemo
