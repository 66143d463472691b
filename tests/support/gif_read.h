// Reads back the animated GIFs that --capture writes: each frame as it shows, composed onto
// the frames before it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct GifFrame {
  std::vector<uint8_t> rgb;  // the whole screen as shown, red, green, blue
  int left = 0, top = 0, width = 0, height = 0;  // the rectangle the frame wrote
  int colours = 0;           // entries in its colour table
  int delay = 0;             // centiseconds
};

struct GifAnimation {
  bool ok = false;
  int width = 0, height = 0;
  int aspect_byte = 0;
  bool loops = false;        // a NETSCAPE2.0 loop extension
  std::vector<GifFrame> frames;
};

GifAnimation read_gif(const std::string& path);

}  // namespace testing_support
