// The PNG writer of the screenshots (libpng); the browser build hands screenshots to the
// page instead (host/web).
#include <fcntl.h>
#include <png.h>

#include <cstdio>

#include "host/files.h"
#include "host/screenshot.h"
#include "util/dac.h"

namespace host {

using namespace ::machine;

namespace {

struct PngLayout {
  int width = 0, height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB;
  size_t stride = 0;
  const uint8_t* rows = nullptr;
  const png_color* palette = nullptr;  // 256 entries for an indexed image
  bool pixel_aspect = false;
  const std::string* title = nullptr;  // a Title text when not empty
};

// libpng's errors end the write without a word of libpng's (the caller says what failed,
// from errno, once); its warnings are of no use to a user.
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Only this function holds the libpng jump buffer, and nothing in it that needs a
// destructor lives across the setjmp.
bool encode_png(std::FILE* file, const PngLayout& l) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(l.width), png_uint_32(l.height), 8, l.colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (l.palette) png_set_PLTE(png, info, l.palette, 256);
  if (l.pixel_aspect) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);  // 5 wide, 6 high
  png_text text{};
  if (l.title && !l.title->empty()) {
    text.compression = PNG_ITXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Title");
    text.text = const_cast<char*>(l.title->c_str());
    text.itxt_length = l.title->size();
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  for (int y = 0; y < l.height; ++y) png_write_row(png, l.rows + size_t(y) * l.stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file) == 0;
}

}  // namespace

bool write_png(const Frame& f, std::FILE* file, const PngShape& shape) {
  PngLayout layout;
  png_color palette[256];
  RgbImage img;
  int bytes_per_pixel = 3;
  if (f.mode == DisplayMode::indexed320x200) {
    for (int i = 0; i < 256; ++i)
      palette[i] = {util::dac_to_8bit(f.dac[i * 3]), util::dac_to_8bit(f.dac[i * 3 + 1]),
                    util::dac_to_8bit(f.dac[i * 3 + 2])};
    layout.width = f.width, layout.height = f.height;
    layout.colour_type = PNG_COLOR_TYPE_PALETTE;
    layout.palette = palette;
    layout.rows = f.pixels.data();
    bytes_per_pixel = 1;
  } else {
    img = render_rgb(f);
    layout.width = img.width, layout.height = img.height;
    layout.rows = img.rgb.data();
  }
  std::vector<uint8_t> resized;
  if (shape.width > 0 && shape.height > 0) {
    resized = scaled(layout.rows, layout.width, layout.height, bytes_per_pixel, shape.width,
                     shape.height);
    layout.width = shape.width, layout.height = shape.height;
    layout.rows = resized.data();
  } else {
    layout.pixel_aspect = shape.pixel_aspect;
  }
  layout.stride = size_t(layout.width) * bytes_per_pixel;
  layout.title = &shape.title;
  return encode_png(file, layout);
}

}  // namespace host
