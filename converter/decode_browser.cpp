// PNG, JPEG, GIF and BMP in the browser build, by the browser's own decoders, made for files
// from anywhere: the page decodes the file (host/web/site/picture.js) once this module has
// read what its header declares and accepted it (vgakit_browser_picture), and the decoder
// here takes the pixels as RGBA rows and composites them like every other decoder's.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>

#include "converter/decode.h"
#include "converter/fit.h"

extern "C" {
// Whether the page decoded exactly these bytes: 1 with the size it decoded, else 0.
int web_browser_decoded(const uint8_t* data, size_t size, int* width, int* height);
// Copies `rows` rows of `width` RGBA pixels from (x, y) of that picture to `to`.
void web_browser_rows(int x, int y, int width, int rows, uint8_t* to);
}

namespace converter {

namespace {

bool decode_browser(Input& input, const std::array<uint8_t, 3>& background, RowSink* out,
                    std::string* why) {
  Encoded in;
  if (!input.whole(&in, why)) return false;
  Declared d;
  if (!read_declared(in, &d, why)) return false;
  int w = 0, h = 0;
  if (!web_browser_decoded(in.data, in.size, &w, &h))
    return *why = damaged(d.format, "the browser cannot decode it"), false;
  int x = d.x, y = d.y;
  if (w == d.width && h == d.height)
    x = y = 0;  // a GIF frame larger than its screen is decoded as the whole picture
  else if (w != d.decoded_width || h != d.decoded_height)
    return *why = damaged(d.format, "its header reads two ways"), false;
  if (!out->begin(d.width, d.height, false, true, why)) return false;
  // A megabyte of rows at a time.
  int chunk = std::max(1, (1 << 20) / (d.width * 4));
  std::vector<uint8_t> rgba(size_t(d.width) * 4 * chunk), rgb(size_t(d.width) * 3 * chunk);
  for (int row = 0; row < d.height; row += chunk) {
    int n = std::min(chunk, d.height - row);
    web_browser_rows(x, y + row, d.width, n, rgba.data());
    composite_row(rgba.data(), 4, size_t(d.width) * n, background, 255, rgb.data());
    for (int k = 0; k < n; ++k) put_row(out, row + k, d.width, &rgb[size_t(k) * d.width * 3]);
  }
  return true;
}

template <const char* kFormat>
bool claims(const uint8_t* head, size_t n) {
  const char* format = declared_format(head, n);
  return format && std::strcmp(format, kFormat) == 0;
}

constexpr char kPng[] = "PNG", kJpeg[] = "JPEG", kGif[] = "GIF", kBmp[] = "BMP";

}  // namespace

extern const Decoder kPngDecoder{kPng, claims<kPng>, decode_browser};
extern const Decoder kJpegDecoder{kJpeg, claims<kJpeg>, decode_browser};
extern const Decoder kGifDecoder{kGif, claims<kGif>, decode_browser};
extern const Decoder kBmpDecoder{kBmp, claims<kBmp>, decode_browser};

}  // namespace converter

// For the page, before the conversion: the type the browser is to decode the file at `path`
// as ("image/png"), or "" when the file is none of these formats or is refused on what it
// declares (the conversion then says why).
extern "C" EMSCRIPTEN_KEEPALIVE const char* vgakit_browser_picture(const char* path) {
  static std::string type;
  type.clear();
  std::vector<uint8_t> bytes;
  std::string why;
  converter::Declared d;
  if (converter::read_input(path, &bytes, &why) &&
      converter::read_declared(converter::Encoded{bytes.data(), bytes.size()}, &d, &why))
    type = d.type;
  return type.c_str();
}
