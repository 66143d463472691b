// Writes the loader's fuzzing seeds into the directory named by its argument: one small file
// for each way through the loader (8-bit with either header, RLE8 with runs, absolute runs of
// odd and even length, deltas and line ends, 24-bit with row padding, an unknown header and
// bit count), so that the fuzzer starts from inputs that reach every decoder.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/lib/bmp_fixture.h"

using bmp_fixture::Bytes;

namespace {

Bytes ramp(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(i * 37 + 11));
  return b;
}

Bytes rle8() {
  // Rows bottom first: a run, an absolute run of 3 with its pad byte, a line end; an absolute
  // run of 6, a delta, a run of 1; a run of 255 past the row's end; the end of the bitmap.
  Bytes data = {4, 9, 0, 3, 1, 2, 3, 0, 0, 0,
                0, 6, 5, 6, 7, 8, 9, 10, 0, 2, 1, 0, 1, 200, 0, 0,
                255, 77, 0, 1};
  return bmp_fixture::file8(8, 3, data, true, 1);
}

Bytes file24(uint32_t width, uint32_t height) {
  Bytes b = bmp_fixture::file_header();
  bmp_fixture::append(b, bmp_fixture::info_header(width, height, 24));
  bmp_fixture::append(b, bmp_fixture::rows(ramp(size_t(width) * height * 3), width, height, 3));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmp_fuzz_seeds DIR\n");
    return 2;
  }
  Bytes unknown_header = bmp_fixture::file_header();
  bmp_fixture::append(unknown_header, bmp_fixture::info_header(2, 2, 8, 0, 0, 64));
  Bytes four_bit = bmp_fixture::file_header();
  bmp_fixture::append(four_bit, bmp_fixture::info_header(2, 2, 4));
  const std::vector<std::pair<std::string, Bytes>> seeds = {
      {"info8.bmp", bmp_fixture::picture8(5, 3, ramp(15))},
      {"core8.bmp", bmp_fixture::picture8(3, 2, ramp(6), false)},
      {"rle8.bmp", rle8()},
      {"rgb24.bmp", file24(3, 2)},
      {"header64.bmp", unknown_header},
      {"bits4.bmp", four_bit},
  };
  for (const auto& [name, bytes] : seeds) {
    std::string path = std::string(argv[1]) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
      std::fprintf(stderr, "bmp_fuzz_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
