// The one call into libimagequant, shared by the converter, the GIF capture and the gallery
// tool: red, green, blue pixels in, one index a pixel and the palette out.
#pragma once
#include <cstdint>
#include <vector>

namespace imagequant {

struct Settings {
  int max_colours = 256;
  int speed = 4;                 // 1 (slowest, best) to 10
  float dithering = 0;           // 0 (nearest colour) to 1 (full error diffusion)
  int min_posterization = 0;     // low bits of each channel the palette may ignore
  // When not empty, the palette is exactly these colours (red, green, blue each) and only
  // the pixels are chosen; at most max_colours of them.
  std::vector<uint8_t> fixed_palette;
};

struct Result {
  std::vector<uint8_t> pixels;   // one index a pixel, rows top first
  std::vector<uint8_t> palette;  // red, green, blue per entry, as many entries as used
};

// rgb: width x height pixels. False when libimagequant could not make a palette.
bool quantise(const uint8_t* rgb, int width, int height, const Settings& settings, Result* out);

}  // namespace imagequant
