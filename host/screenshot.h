// Screenshots: the composed screen as a PNG (indexed for mode 0x13, RGB otherwise) and, in
// text mode, its 25 lines as text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/vga.h"
#include "util/rgb_image.h"

namespace host {

using namespace ::machine;

using util::RgbImage;

// The frame as a person sees it: 320 x 200 for the graphics modes, 640 x 400 for text
// (8 x 16 characters, the cursor drawn as an underline).
RgbImage render_rgb(const Frame& frame);
// The text screen's lines, trailing blanks cut, each ended by a line feed.
std::string text_lines(const Frame& frame);

// How a PNG holds the screen: the mode's own pixels (320 x 200, text 640 x 400), or scaled.
struct PngShape {
  // A pHYs chunk giving the pixels' shape on a 4:3 screen: 5 wide by 6 high in every mode.
  bool pixel_aspect = false;
  // The picture scaled to this size, nearest neighbour as the window draws it (0: unscaled).
  int width = 0, height = 0;
  // A "Title" text (UTF-8, iTXt) saying what the screen is; empty: none.
  std::string title;
};

// Pixels of `bytes_per_pixel` bytes scaled nearest neighbour, as the window draws them: each
// output pixel takes the source pixel under its centre.
std::vector<uint8_t> scaled(const uint8_t* rows, int width, int height, int bytes_per_pixel,
                            int to_width, int to_height);

// Writes `frame` as a PNG to `file`, which stays open. Returns false when it cannot.
bool write_png(const Frame& frame, std::FILE* file, const PngShape& shape = {});
// Writes `frame` to a new file at `path`, under a temporary name until it is whole (never
// through a link or over an existing file); false with errno.
bool write_png(const Frame& frame, const std::string& path, const PngShape& shape = {});

}  // namespace host
