// Writes the converter fuzzer's seeds into the directory named by its argument: small
// pictures in every format the converter reads, as the tests write them (PNG of 8 and 16
// bits, with alpha and grey, JPEG, GIF, BMP, TGA plain and run-length, PSD, PNM of 8 and 16
// bits) and the one-block JPEG fixtures, Huffman and arithmetic-coded, with a header of
// 8192 x 8192 over a few bytes, so that the fuzzer starts inside each decoder; and the files
// whose rows come out of order or many times: interlaced PNG and GIF, a progressive JPEG of
// libjpeg's own scans, one of more scans than are read, and a large plain PNG streamed
// row by row.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/converter/crafted.h"
#include "tests/converter/test_pictures.h"

using namespace crafted;

namespace {

bool write(const std::string& path, const Bytes& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

Bytes ramp(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(i * 37 + 11));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: converter_fuzz_seeds DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  test_pictures::Painter paint = [](int x, int y) {
    return test_pictures::Rgba{uint16_t(x * 40), uint16_t(y * 50), uint16_t((x ^ y) * 30),
                               uint16_t(255 - x * 20)};
  };
  test_pictures::Painter wide = [](int x, int y) {
    return test_pictures::Rgba{uint16_t(x * 9000), uint16_t(y * 11000), 0x8080, 65535};
  };
  bool ok = test_pictures::write_png(dir + "/rgba8.png", 7, 5, 8, true, paint) &&
            test_pictures::write_png(dir + "/rgb16.png", 6, 4, 16, false, wide) &&
            test_pictures::write_jpeg(dir + "/photo.jpg", 17, 9, paint) &&
            test_pictures::write_gif(dir + "/drawing.gif", 9, 7, {255, 0, 0, 0, 0, 255, 9, 9, 9},
                                     [](int x, int y) { return uint8_t((x + y) % 3); });
  Bytes tga_rle = tga_header(4, 2, 10) + Bytes{0x83, 1, 2, 3} + Bytes{0x03} + ramp(12);
  ok = ok && write(dir + "/plain.bmp", bmp_header(4, 3, 24) + ramp(3 * 12)) &&
       write(dir + "/plain.tga", tga_header(4, 2, 2) + ramp(24)) &&
       write(dir + "/runs.tga", tga_rle) &&
       write(dir + "/layers.psd", psd_header(3, 2, 0) + ramp(18)) &&
       write(dir + "/packed.psd", psd_header(3, 2, 1) + Bytes(12, 0) + be(2, 2) + be(2, 2) +
                                      be(2, 2) + be(2, 2) + be(2, 2) + be(2, 2) + Bytes{0xFE, 7} +
                                      Bytes{0xFE, 8} + Bytes{0xFE, 9} + Bytes{0xFE, 1} +
                                      Bytes{0xFE, 2} + Bytes{0xFE, 3}) &&
       write(dir + "/grey.pgm", text("P5\n3 2\n255\n") + ramp(6)) &&
       write(dir + "/wide.ppm", text("P6\n2 1\n65535\n") + ramp(12)) &&
       write(dir + "/baseline.jpg", jpeg(0xC0, too_many_codes(), 63, Bytes(8, 0))) &&
       write(dir + "/progressive.jpg", jpeg(0xC2, {}, 0, Bytes(8, 0x55))) &&
       write(dir + "/arithmetic.jpg", jpeg(0xC9, {}, 63, ramp(8))) &&
       write(dir + "/arithmetic-8192.jpg", jpeg(0xCA, {}, 0, Bytes(4, 0), 8192, 8192)) &&
       write(dir + "/interlaced.png", test_pictures::interlaced_png_bytes(11, 9, paint)) &&
       write(dir + "/progressive-scans.jpg", test_pictures::progressive_jpeg_bytes(19, 13, paint)) &&
       write(dir + "/many-scans.jpg", many_scans(70, 16, 16)) &&
       test_pictures::write_gif(dir + "/interlaced.gif", 5, 11, {255, 0, 0, 0, 0, 255, 9, 9, 9},
                                [](int x, int y) { return uint8_t((x * y) % 3); }, true, 2) &&
       test_pictures::write_png(dir + "/rows.png", 700, 3, 8, false, paint);
  if (!ok) {
    std::fprintf(stderr, "converter_fuzz_seeds: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
