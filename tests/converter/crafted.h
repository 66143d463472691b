// Picture files built byte by byte: headers of each format with any size, and the JPEG
// fixtures of one block, for the crafted-input tests and the converter fuzzer's seeds.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace crafted {

using Bytes = std::vector<uint8_t>;

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes le(uint32_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}
inline Bytes be(uint32_t v, int n) {
  Bytes b;
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}
inline Bytes cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

inline Bytes bmp_header(int w, int h, int bits) {
  return text("BM") + le(0, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(w, 4) + le(h, 4) +
         le(1, 2) + le(bits, 2) + le(0, 4) + le(0, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) +
         le(0, 4);
}
inline Bytes tga_header(int w, int h, int type) {
  return Bytes{0, 0, uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0} + le(w, 2) + le(h, 2) +
         Bytes{24, 0};
}
inline Bytes psd_header(int w, int h, int compression, int channels = 3) {
  return text("8BPS") + be(1, 2) + Bytes(6, 0) + be(channels, 2) + be(h, 4) + be(w, 4) + be(8, 2) +
         be(3, 2) + be(0, 4) + be(0, 4) + be(0, 4) + be(compression, 2);
}
inline Bytes gif_header(int w, int h) {
  // Screen, a two-colour table, an image descriptor and the LZW minimum code size.
  return text("GIF89a") + le(w, 2) + le(h, 2) + Bytes{0x80, 0, 0} + Bytes{0, 0, 0, 255, 255, 255} +
         Bytes{0x2C} + le(0, 2) + le(0, 2) + le(w, 2) + le(h, 2) + Bytes{0, 2};
}
inline Bytes png_chunk(const char* type, const Bytes& data) {
  Bytes body = text(type) + data;
  return be(uint32_t(data.size()), 4) + body + be(uint32_t(crc32(0, body.data(), uInt(body.size()))), 4);
}

// A grey JPEG, of one 8 x 8 block unless told: quantisation table, frame, the Huffman table
// given, a scan of the coefficients given as entropy-coded bytes, its end. `dht` is Tc/Th then
// 16 counts and values (none for arithmetic coding, frames 0xC9 and 0xCA, whose tables have
// their defaults).
inline Bytes jpeg(uint8_t frame_marker, const Bytes& dht, uint8_t spectral_end, const Bytes& data,
                  int width = 8, int height = 8) {
  Bytes b = {0xFF, 0xD8};
  b = b + Bytes{0xFF, 0xDB} + be(67, 2) + Bytes{0} + Bytes(64, 1);
  b = b + Bytes{0xFF, frame_marker} + be(11, 2) + Bytes{8} + be(height, 2) + be(width, 2) +
      Bytes{1, 1, 0x11, 0};
  if (!dht.empty()) b = b + Bytes{0xFF, 0xC4} + be(uint32_t(dht.size() + 2), 2) + dht;
  b = b + Bytes{0xFF, 0xDA} + be(8, 2) + Bytes{1, 1, 0x00, 0, spectral_end, 0} + data;
  return b + Bytes{0xFF, 0xD9};
}

// A progressive grey JPEG whose one scan comes `count` times.
inline Bytes many_scans(int count, int width, int height) {
  Bytes one = jpeg(0xC2, {}, 0, Bytes(8, 0), width, height);
  size_t sos = 0;
  while (!(one[sos] == 0xFF && one[sos + 1] == 0xDA)) ++sos;
  Bytes scan(one.begin() + long(sos), one.end() - 2), out(one.begin(), one.begin() + long(sos));
  for (int i = 0; i < count; ++i) out = out + scan;
  return out + Bytes{0xFF, 0xD9};
}

// More codes (300) than a table holds (256).
inline Bytes too_many_codes() {
  Bytes counts(16, 0);
  counts[14] = 150, counts[15] = 150;
  return Bytes{0x00} + counts + Bytes(300, 0);
}

}  // namespace crafted
