// Small BMP files built byte by byte for the loader's tests and the filter demos' tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bmp_fixture {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, uint16_t(v)), put16(b, uint16_t(v >> 16));
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The 14-byte file header; the loader reads but never checks it.
inline Bytes file_header(uint16_t type = 0x4D42) {
  Bytes b;
  put16(b, type);
  put32(b, 0), put16(b, 0), put16(b, 0), put32(b, 0);
  return b;
}

inline Bytes info_header(uint32_t width, uint32_t height, uint16_t bits, uint32_t compression = 0,
                         uint32_t clr_used = 0, uint32_t size = 40) {
  Bytes b;
  put32(b, size), put32(b, width), put32(b, height);
  put16(b, 1), put16(b, bits);
  put32(b, compression), put32(b, 0), put32(b, 2835), put32(b, 2835), put32(b, clr_used),
      put32(b, 0);
  return b;
}

inline Bytes core_header(uint16_t width, uint16_t height, uint16_t bits) {
  Bytes b;
  put32(b, 12), put16(b, width), put16(b, height), put16(b, 1), put16(b, bits);
  return b;
}

struct Colour {
  uint8_t blue, green, red;
};

// The test colour table: entry i is blue i, green 255 - i, red 7 * i (mod 256), except
// entry 0, which is blue 255, green 128, red 7.
inline Colour table_colour(int i) {
  if (i == 0) return {255, 128, 7};
  return {uint8_t(i), uint8_t(255 - i), uint8_t(7 * i)};
}

// 256 entries of blue, green, red, plus a reserved byte after an info header.
inline Bytes colour_table(bool info) {
  Bytes b;
  for (int i = 0; i < 256; ++i) {
    Colour c = table_colour(i);
    b.push_back(c.blue), b.push_back(c.green), b.push_back(c.red);
    if (info) b.push_back(0xEE);
  }
  return b;
}

// Uncompressed rows as the file stores them: bottom row first, each padded to a multiple of
// four bytes with 0xEE. `top_first` holds width * height pixels (bytes_per_pixel each).
inline Bytes rows(const Bytes& top_first, uint32_t width, uint32_t height, int bytes_per_pixel) {
  Bytes b;
  uint32_t row_bytes = width * bytes_per_pixel;
  for (uint32_t r = height; r-- > 0;) {
    b.insert(b.end(), top_first.begin() + r * row_bytes, top_first.begin() + (r + 1) * row_bytes);
    for (uint32_t p = row_bytes; p % 4 != 0; ++p) b.push_back(0xEE);
  }
  return b;
}

// A complete 256-colour file: headers, colour table, then `pixel_data` as given.
inline Bytes file8(uint32_t width, uint32_t height, const Bytes& pixel_data, bool info = true,
                   uint32_t compression = 0) {
  Bytes b = file_header();
  append(b, info ? info_header(width, height, 8, compression)
                 : core_header(uint16_t(width), uint16_t(height), 8));
  append(b, colour_table(info));
  append(b, pixel_data);
  return b;
}

// An uncompressed 256-colour file of the picture `top_first` (palette indices, top row first).
inline Bytes picture8(uint32_t width, uint32_t height, const Bytes& top_first, bool info = true) {
  return file8(width, height, rows(top_first, width, height, 1), info);
}

}  // namespace bmp_fixture
