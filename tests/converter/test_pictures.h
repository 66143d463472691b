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
// An 8-bit RGB PNG stored in Adam7's seven passes.
std::vector<uint8_t> interlaced_png_bytes(int width, int height, const Painter& paint);
bool write_jpeg(const std::string& path, int width, int height, const Painter& paint);
// A progressive JPEG (libjpeg's own progression of scans).
std::vector<uint8_t> progressive_jpeg_bytes(int width, int height, const Painter& paint);
// A 16 x 16 CMYK JPEG of one stored value in all four channels, with or without the Adobe
// marker; `ycck` stores it as YCCK (which has the marker).
std::vector<uint8_t> cmyk_jpeg_bytes(uint8_t stored, bool adobe, bool ycck = false);
// A GIF with the colours of `palette` (up to 256, red/green/blue) and the index of each pixel;
// `interlaced` writes its rows in an interlaced frame's order (every 8th from 0, from 4, every
// 4th from 2, every 2nd from 1), `transparent` (not -1) adds a graphics control block making
// that index transparent.
bool write_gif(const std::string& path, int width, int height,
               const std::vector<uint8_t>& palette, const std::function<uint8_t(int, int)>& index,
               bool interlaced = false, int transparent = -1);

}  // namespace test_pictures
