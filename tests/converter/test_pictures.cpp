/*
 * Makes small picture files for the tests out of a function that gives the colour, or the palette
 * index, at each x and y. PNG is assembled here chunk by chunk with zlib, in memory first, so that
 * a test can also take the bytes and cut them; JPEG goes through stb and GIF through giflib. The
 * writers return false when a file cannot be written.
 */
#include "tests/converter/test_pictures.h"

#include <gif_lib.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <cstdio>

namespace test_pictures {

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) b.push_back(uint8_t(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& data) {
  put32(b, uint32_t(data.size()));
  // The CRC leaves out the length, so it starts here. An index is kept, since the inserts may move
  // the buffer.
  size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  put32(b, uint32_t(crc32(0, &b[start], uInt(b.size() - start))));
}

}  // namespace

// With a null `paint` the result stops after the header chunk: a PNG that declares a size and has
// no pixels. `bits` is 8 or 16; at 8 only a sample's low byte is kept, not scaled, so painters
// give 0 to 255.
std::vector<uint8_t> png_bytes(int width, int height, int bits, bool alpha, const Painter* paint) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
  put32(header, uint32_t(width)), put32(header, uint32_t(height));
  header.insert(header.end(), {uint8_t(bits), uint8_t(alpha ? 6 : 2), 0, 0, 0});
  chunk(b, "IHDR", header);
  if (!paint) return b;
  std::vector<uint8_t> rows;  // each row: filter type 0, then big-endian samples
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < width; ++x) {
      Rgba c = (*paint)(x, y);
      uint16_t samples[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < (alpha ? 4 : 3); ++k) {
        if (bits == 16) rows.push_back(uint8_t(samples[k] >> 8));
        rows.push_back(uint8_t(samples[k]));
      }
    }
  }
  // Room for the worst case; compress2 then sets `size` to the bytes used, and the rest is cut
  // off.
  uLongf size = compressBound(uLong(rows.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, rows.data(), uLong(rows.size()), 1);
  packed.resize(size);
  chunk(b, "IDAT", packed);
  chunk(b, "IEND", {});
  return b;
}

bool write_png(const std::string& path, int width, int height, int bits, bool alpha,
               const Painter& paint) {
  std::vector<uint8_t> bytes = png_bytes(width, height, bits, alpha, &paint);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first so that it happens even after a short write, and a failed flush counts
  // too.
  return std::fclose(f) == 0 && ok;
}

bool write_jpeg(const std::string& path, int width, int height, const Painter& paint) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgba c = paint(x, y);
      rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    }
  return stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), 95) != 0;
}

// `palette` holds red, green, blue triples, so its length must be a multiple of 3. Entries past
// the 256th are ignored and missing ones are black.
bool write_gif(const std::string& path, int width, int height,
               const std::vector<uint8_t>& palette, const std::function<uint8_t(int, int)>& index) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
  for (size_t i = 0; i * 3 < palette.size() && i < 256; ++i)
    colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  // giflib wants the screen, then the image, then its rows; the first failure skips what follows.
  bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(width), 0);
  for (int y = 0; ok && y < height; ++y) {
    for (int x = 0; x < width; ++x) line[size_t(x)] = index(x, y);
    ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  // The file is closed whether or not the rows went well.
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace test_pictures
