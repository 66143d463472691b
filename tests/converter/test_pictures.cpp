/*
 * Builds small pictures in memory or on disk from a callback that gives each pixel's colour or
 * palette index. PNG files are assembled here chunk by chunk, with zlib doing the packing and the
 * CRCs, which gives control over bit depth, alpha, interlacing and where the file stops. The
 * progressive and CMYK JPEGs share one libjpeg routine that differs by a setup hook and a row
 * source, while the plain JPEG goes through stb and the GIF through giflib. Functions that return
 * bytes leave writing to the caller; the write_ functions report failure as false.
 */
#include "tests/converter/test_pictures.h"

#include <gif_lib.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <stdio.h>  // jpeglib.h needs FILE first
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace test_pictures {

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  // High byte first, as PNG stores its integers: 320 becomes 00 00 01 40.
  for (int shift : {24, 16, 8, 0}) b.push_back(uint8_t(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& data) {
  put32(b, uint32_t(data.size()));
  // Marks the type's first byte, just past the length, because the CRC leaves the length out. With
  // empty data, as in IEND, it still covers the four type bytes.
  size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  put32(b, uint32_t(crc32(0, &b[start], uInt(b.size() - start))));
}

}  // namespace

std::vector<uint8_t> png_bytes(int width, int height, int bits, bool alpha, const Painter* paint) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
  put32(header, uint32_t(width)), put32(header, uint32_t(height));
  // Bit depth, then colour type 6 (RGB with alpha) or 2 (RGB), then compression, filter and
  // interlace methods, all 0.
  header.insert(header.end(), {uint8_t(bits), uint8_t(alpha ? 6 : 2), 0, 0, 0});
  chunk(b, "IHDR", header);
  // What is returned here is 33 bytes: 8 of signature and 25 of IHDR chunk (4 length, 4 type, 13
  // data, 4 CRC).
  if (!paint) return b;
  std::vector<uint8_t> rows;  // each row: filter type 0, then big-endian samples
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < width; ++x) {
      Rgba c = (*paint)(x, y);
      uint16_t samples[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < (alpha ? 4 : 3); ++k) {
        // A 16-bit sample 0x1234 is stored as 12 34. At 8 bits just the low byte is kept, so the
        // painter must stay within 0..255.
        if (bits == 16) rows.push_back(uint8_t(samples[k] >> 8));
        rows.push_back(uint8_t(samples[k]));
      }
    }
  }
  uLongf size = compressBound(uLong(rows.size()));
  std::vector<uint8_t> packed(size);
  // On entry size is the room in packed, on return the length used; the resize below drops the
  // unused tail, which would otherwise end up in IDAT.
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
  // fclose comes first in the expression so that the file is closed even after a short write; it
  // also flushes, so a write error may show up only here.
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

std::vector<uint8_t> interlaced_png_bytes(int width, int height, const Painter& paint) {
  // Pass p takes every dx[p]-th column from x0[p] and every dy[p]-th row from y0[p]. On an 8 x 8
  // picture the passes hold 1, 1, 2, 4, 8, 16 and 32 pixels, 64 in all, each pixel once.
  const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
  const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
  std::vector<uint8_t> raw;
  for (int p = 0; p < 7; ++p) {
    // The width test matters as much as the height: at width 4 the second pass starts at column 4,
    // and without the skip its rows would leave stray filter bytes in the stream.
    if (width <= x0[p] || height <= y0[p]) continue;  // an empty pass has no rows
    for (int y = y0[p]; y < height; y += dy[p]) {
      raw.push_back(0);
      for (int x = x0[p]; x < width; x += dx[p]) {
        Rgba c = paint(x, y);
        raw.insert(raw.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
      }
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(size), b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
  compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 6);
  packed.resize(size);
  put32(header, uint32_t(width)), put32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 1});
  chunk(b, "IHDR", header);
  chunk(b, "IDAT", packed);
  chunk(b, "IEND", {});
  return b;
}

namespace {

// Compresses with libjpeg: `setup` after its defaults, `rows` giving each scanline.
std::vector<uint8_t> libjpeg_bytes(int width, int height, int components, J_COLOR_SPACE space,
                                   const std::function<void(jpeg_compress_struct*)>& setup,
                                   const std::function<void(int y, uint8_t* row)>& rows) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With out null, libjpeg allocates the buffer itself and may replace it as it grows, so out and
  // size are read after jpeg_finish_compress, and the buffer is freed here, not by
  // jpeg_destroy_compress.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width), c.image_height = JDIMENSION(height);
  c.input_components = components, c.in_color_space = space;
  // The defaults depend on in_color_space, so that is set before; setup runs after, or its choices
  // would be overwritten.
  jpeg_set_defaults(&c);
  setup(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(width) * components);
  while (c.next_scanline < c.image_height) {
    rows(int(c.next_scanline), row.data());
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

}  // namespace

std::vector<uint8_t> progressive_jpeg_bytes(int width, int height, const Painter& paint) {
  return libjpeg_bytes(
      width, height, 3, JCS_RGB, [](jpeg_compress_struct* c) { jpeg_simple_progression(c); },
      [&](int y, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
          Rgba p = paint(x, y);
          row[3 * x] = uint8_t(p.r), row[3 * x + 1] = uint8_t(p.g), row[3 * x + 2] = uint8_t(p.b);
        }
      });
}

std::vector<uint8_t> cmyk_jpeg_bytes(uint8_t stored, bool adobe, bool ycck) {
  return libjpeg_bytes(
      16, 16, 4, JCS_CMYK,
      [adobe, ycck](jpeg_compress_struct* c) {
        jpeg_set_colorspace(c, ycck ? JCS_YCCK : JCS_CMYK);
        jpeg_set_quality(c, 100, TRUE);
        // Set after jpeg_set_colorspace, which turns the marker on itself for both CMYK and YCCK.
        c->write_Adobe_marker = adobe ? TRUE : FALSE;
      },
      [stored](int, uint8_t* row) { std::fill(row, row + 16 * 4, stored); });
}

bool write_gif(const std::string& path, int width, int height,
               const std::vector<uint8_t>& palette, const std::function<uint8_t(int, int)>& index,
               bool interlaced, int transparent) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  // The table keeps 256 entries whatever the palette's length; those not filled stay black.
  std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
  for (size_t i = 0; i * 3 < palette.size() && i < 256; ++i)
    colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  // The graphics control block belongs to GIF89a, and the version goes out with the screen
  // descriptor, so it is chosen before that.
  EGifSetGifVersion(gif, true);
  bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK;
  }
  // The null colour map makes the frame use the global one. A control block applies to the image
  // after it, hence the order.
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_OK;
  // giflib writes lines in the order they come, so interlacing is done here: height 10 gives rows
  // 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  std::vector<int> order;
  for (auto [start, step] : interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                                       : std::vector<std::pair<int, int>>{{0, 1}})
    for (int y = start; y < height; y += step) order.push_back(y);
  std::vector<GifPixelType> line(static_cast<size_t>(width), 0);
  for (int y : order) {
    if (!ok) break;
    for (int x = 0; x < width; ++x) line[size_t(x)] = index(x, y);
    ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace test_pictures
