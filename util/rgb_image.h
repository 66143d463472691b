// A picture of three bytes a pixel: what the screenshots, the front ends and the converter
// hand each other.
#pragma once
#include <cstdint>
#include <vector>

namespace util {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue per pixel, rows top first
};

}  // namespace util
