// Pictures in the formats people have, written by the tests: PNG (8 bits with alpha, 16 bits),
// JPEG, GIF, and files that are not pictures.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_pictures {

struct Rgba {
  uint16_t r, g, b, a;  // 0..255, or 0..65535 for a 16-bit PNG
};

// Colour of pixel (x, y).
using Painter = std::function<Rgba(int x, int y)>;

bool write_png(const std::string& path, int width, int height, int bits, bool alpha,
               const Painter& paint);
// The file's bytes; with no painter only the signature and the header.
std::vector<uint8_t> png_bytes(int width, int height, int bits, bool alpha, const Painter* paint);
bool write_jpeg(const std::string& path, int width, int height, const Painter& paint);
// A GIF with the colours of `palette` (up to 256, red/green/blue) and the index of each pixel.
bool write_gif(const std::string& path, int width, int height,
               const std::vector<uint8_t>& palette, const std::function<uint8_t(int, int)>& index);

}  // namespace test_pictures
