// What the two 256-colour shape demos share apart from the stride: start-up, the random
// pair, and the way out when a picture finds no memory.
#pragma once
#include <cstdint>
#include <cstring>

#include "lib/picture_record.h"

namespace vgakit::paldemo {

// BIOS video mode set (int 0x10, AH = 0).
void SetVideoMode(uint8_t mode);
// Mode 0x13, SIN_ACOS filled, the generator seeded with the tick word.
void StartDemo();
// A pixel block of `bytes` from the heap; null when there is no room.
far_ptr<uint8_t> NewPixels(uint16_t bytes);
// Every byte of P's x * y pixels set to colour 0.
void ClearPicture(Picture& P);
// Text mode back and one line on standard error naming the picture that found no memory;
// the demo's exit status for it.
int OutOfMemory(const char* program, const char* picture);
constexpr int kOutOfMemoryStatus = 1;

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

}  // namespace vgakit::paldemo
