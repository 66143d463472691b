// The programs' pseudo-random generator, for tests that replay a run: a 32-bit state times
// 22695477 plus 1, and bits 16 to 30 of the new state as the result (0 to 32767).
#pragma once
#include <cstdint>

namespace testing_support {

struct Generator {
  uint32_t state;  // the seed: the tick word the program read at start
  int next() {
    state = state * 22695477u + 1u;
    return int((state >> 16) & 0x7FFF);
  }
};

}  // namespace testing_support
