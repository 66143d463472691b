// Reads back the PNG screenshots that --record writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct PngImage {
  bool ok = false;
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;   // indexed: one index per pixel; else red, green, blue
  std::vector<uint8_t> palette;  // indexed: 256 x (red, green, blue), 8-bit
  double pixel_aspect = 1.0;     // width / height of a pixel, from pHYs when present
  std::string title;             // the Title text, when there is one
};

PngImage read_png(const std::string& path);

}  // namespace testing_support
