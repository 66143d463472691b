#include "lib/bmp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

BMP1 BMPFILEHEADER;
BMP2 BMPINFOHEADER;
BMP3 BMPCOREINFO;

namespace {

// The file, buffered, with end of file answered in one place: a byte past the end reads as
// -1. The file is read strictly front to back.
struct Reader {
  std::FILE* file;
  uint8_t buffer[4096];
  size_t pos, len;
  bool at_end;
};

int get(Reader& in) {
  if (in.pos == in.len) {
    if (in.at_end) return -1;
    in.len = std::fread(in.buffer, 1, sizeof in.buffer, in.file);
    in.pos = 0;
    if (in.len == 0) {
      in.at_end = true;
      return -1;
    }
  }
  return in.buffer[in.pos++];
}

// A byte as an unsigned 8-bit value: the end of file gives 255.
uint8_t byte(Reader& in) { return uint8_t(get(in)); }

// The next n bytes into dst, as n calls of byte() would give them (255 past the end), a
// buffer at a time.
void read_bytes(Reader& in, uint8_t* dst, size_t n) {
  while (n > 0) {
    if (in.pos == in.len) {
      if (!in.at_end) {
        in.len = std::fread(in.buffer, 1, sizeof in.buffer, in.file);
        in.pos = 0;
        in.at_end = in.len == 0;
      }
      if (in.at_end) {
        std::memset(dst, 0xFF, n);
        return;
      }
    }
    const size_t k = std::min(n, in.len - in.pos);
    std::memcpy(dst, in.buffer + in.pos, k);
    in.pos += k;
    dst += k;
    n -= k;
  }
}

void skip(Reader& in, uint32_t n) {
  for (; n > 0; --n) get(in);
}

// Fills a header record byte by byte, little-endian as the file stores it.
void fill(Reader& in, void* record, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(record);
  for (size_t i = 0; i < n; ++i) p[i] = byte(in);
}

constexpr uint32_t kMaxBlock = 65535;

// Padding after a row of `bytes` bytes, up to a multiple of four.
uint16_t row_padding(uint32_t bytes) { return uint16_t((4 - bytes % 4) % 4); }

// Colour table: blue, green, red (and a reserved byte after an info header) per entry,
// stored as red, green, blue divided by four. -1 at the end of the file shifts to -1: 255.
void read_colour_table(Reader& in, Picture& P, bool info_header) {
  for (uint16_t i = 0; i < 256; ++i) {
    int blue = get(in), green = get(in), red = get(in);
    if (info_header) get(in);
    P.palette[uint16_t(3 * i)] = uint8_t(red >> 2);
    P.palette[uint16_t(3 * i + 1)] = uint8_t(green >> 2);
    P.palette[uint16_t(3 * i + 2)] = uint8_t(blue >> 2);
  }
}

// The pixel readers write whole rows through host pointers: P.picture is the block just
// allocated, at offset 0 and at most 65535 bytes, so no row wraps its offsets.
void read_uncompressed8(Reader& in, Picture& P) {
  uint16_t padding = row_padding(P.x);
  for (int32_t row = int32_t(P.y) - 1; row >= 0; --row) {
    read_bytes(in, (P.picture + uint16_t(uint32_t(row) * P.x)).host(), P.x);
    skip(in, padding);
  }
}

// RLE8. Pixels that runs, absolute runs or deltas put beyond the end of the row are dropped;
// a delta past row 0 ends the decoding. Every pair either consumes bytes of the file or,
// once the file has ended, reads as a run of 255 pixels (count byte -1 taken as 255), so the
// column moves on and the decoding ends.
void read_rle8(Reader& in, Picture& P) {
  const uint32_t width = P.x;
  int32_t row = int32_t(P.y) - 1;
  auto put = [&](uint32_t column, uint8_t value) {
    if (column < width) P.picture[uint16_t(uint32_t(row) * width + column)] = value;
  };
  while (row >= 0) {
    uint32_t column = 0;
    while (column < width) {
      uint8_t n = byte(in);
      if (n != 0) {
        uint8_t v = byte(in);
        for (uint16_t i = 0; i < n; ++i) put(column + i, v);
        column += n;
        continue;
      }
      uint8_t c = byte(in);
      if (c == 0 || c == 1) continue;  // end of line, end of bitmap: nothing happens
      if (c == 2) {
        uint8_t dx = byte(in), dy = byte(in);
        column += dx;
        row -= dy;
        if (row < 0) return;
        continue;
      }
      for (uint16_t i = 0; i < c; ++i) put(column + i, byte(in));
      column += c;
      if (c & 1) get(in);
    }
    --row;
  }
}

// Blue, green, red in the file; red, green, blue in the picture.
void read_pixels24(Reader& in, Picture& P) {
  const uint32_t bytes = 3 * uint32_t(P.x);
  uint16_t padding = row_padding(bytes);
  std::vector<uint8_t> line(bytes);
  for (int32_t row = int32_t(P.y) - 1; row >= 0; --row) {
    read_bytes(in, line.data(), bytes);
    uint8_t* out = (P.picture + uint16_t(row * bytes)).host();
    for (uint32_t i = 0; i < bytes; i += 3) {
      out[i] = line[i + 2];
      out[i + 1] = line[i + 1];
      out[i + 2] = line[i];
    }
    skip(in, padding);
  }
}

// Allocates the zeroed pixel block; a block beyond 65535 bytes is refused.
far_ptr<uint8_t> allocate_pixels(uint64_t bytes) {
  if (bytes > kMaxBlock) return nullptr;
  far_ptr<uint8_t> block = farmalloc(bytes);
  if (block) _fmemset(block, 0, uint32_t(bytes));
  return block;
}

// Loads from the open file: the headers, then by the bit count the pixel block, the palette
// and colour table, and the rows. Returns the result code; the caller closes the file.
int16_t load(Reader& in, Picture& P) {
  fill(in, &BMPFILEHEADER, sizeof BMPFILEHEADER);
  fill(in, &BMPINFOHEADER.biSize, sizeof BMPINFOHEADER.biSize);
  uint16_t bit_count;
  bool info_header;
  if (BMPINFOHEADER.biSize == 40) {
    fill(in, reinterpret_cast<uint8_t*>(&BMPINFOHEADER) + 4, sizeof BMPINFOHEADER - 4);
    P.x = uint16_t(BMPINFOHEADER.biWidth);
    P.y = uint16_t(BMPINFOHEADER.biHeight);
    bit_count = BMPINFOHEADER.biBitCount;
    info_header = true;
  } else if (BMPINFOHEADER.biSize == 12) {
    BMPCOREINFO.bcSize = BMPINFOHEADER.biSize;
    fill(in, reinterpret_cast<uint8_t*>(&BMPCOREINFO) + 4, sizeof BMPCOREINFO - 4);
    P.x = BMPCOREINFO.bcWidth;
    P.y = BMPCOREINFO.bcHeight;
    bit_count = BMPCOREINFO.bcBitCount;
    info_header = false;
  } else {
    return 5;
  }

  // The true size, not its low 16 bits: 3 * 65535 * 65535 needs more than 32 bits.
  const uint64_t pixels = uint64_t(P.x) * P.y;
  if (bit_count == 8) {
    P.picture = allocate_pixels(pixels);
    if (!P.picture) return 3;
    P.palette = farmalloc(768);
    if (!P.palette) return 4;
    read_colour_table(in, P, info_header);
    if (!info_header || BMPINFOHEADER.biCompression == 0)
      read_uncompressed8(in, P);
    else
      read_rle8(in, P);
    return 0;
  }
  if (bit_count == 24) {
    P.picture = allocate_pixels(3 * pixels);
    if (!P.picture) return 3;
    read_pixels24(in, P);
    return 0;
  }
  return 2;
}

}  // namespace

int16_t LoadBMP(const char* file, Picture& P) {
  std::FILE* f = dos::fopen(file, "rb");
  if (!f) return 1;
  Reader in{f, {}, 0, 0, false};
  int16_t code = load(in, P);
  std::fclose(f);  // whatever the code: only a file that never opened stays unclosed
  return code;
}

uint16_t LoadedBitCount() {
  // With a core header LoadBMP rewrites only biSize of the info header.
  return BMPINFOHEADER.biSize == 12 ? BMPCOREINFO.bcBitCount : BMPINFOHEADER.biBitCount;
}
