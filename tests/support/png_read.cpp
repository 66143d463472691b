/*
 * Decodes a PNG with libpng into a PngImage, keeping palette indexes as they are instead of
 * turning them into colours. read_png owns the file handle and decode_png the libpng structures,
 * so both are released on success and on failure. A libpng error jumps back to the setjmp in
 * decode_png, which then returns false.
 */
#include "tests/support/png_read.h"

#include <png.h>

#include <cstdio>
#include <string>

namespace testing_support {

namespace {

// Only this function holds the libpng jump buffer; everything it fills lives outside it.
bool decode_png(std::FILE* f, PngImage* img) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  img->width = int(png_get_image_width(png, info));
  img->height = int(png_get_image_height(png, info));
  img->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  png_uint_32 xppu = 0, yppu = 0;
  int unit = 0;
  // A pixel is 1/xppu wide and 1/yppu high, so width over height is yppu / xppu: 6000 across and
  // 5000 down give 0.833. A zero density keeps the default 1.0.
  if (png_get_pHYs(png, info, &xppu, &yppu, &unit) && xppu && yppu)
    img->pixel_aspect = double(yppu) / double(xppu);
  png_textp texts = nullptr;
  int text_count = 0;
  png_get_text(png, info, &texts, &text_count);
  for (int i = 0; i < text_count; ++i)
    if (std::string(texts[i].key) == "Title") img->title = texts[i].text;
  if (img->indexed) {
    png_colorp pal = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &pal, &n);
    // Entries the file does not define stay black, so an 8-bit index still finds three bytes.
    img->palette.assign(768, 0);
    for (int i = 0; i < n && i < 256; ++i) {
      img->palette[i * 3] = pal[i].red;
      img->palette[i * 3 + 1] = pal[i].green;
      img->palette[i * 3 + 2] = pal[i].blue;
    }
  }
  size_t rowbytes = png_get_rowbytes(png, info);
  img->pixels.resize(rowbytes * size_t(img->height));
  for (int y = 0; y < img->height; ++y)
    png_read_row(png, img->pixels.data() + size_t(y) * rowbytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PngImage read_png(const std::string& path) {
  PngImage img;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return img;
  bool ok = decode_png(f, &img);
  std::fclose(f);
  // Drops whatever was filled in before the error, so callers do not see a partial picture.
  if (!ok) return PngImage{};
  img.ok = true;
  return img;
}

}  // namespace testing_support
