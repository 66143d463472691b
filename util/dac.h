// The DAC's 6-bit colour values as 8-bit ones, the way the screen shows them: v as
// (v << 2) | (v >> 4), so that 0 stays 0 and 63 becomes 255.
#pragma once
#include <cstdint>

namespace util {

inline uint8_t dac_to_8bit(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

}  // namespace util
