/*
 * Turns one picture into the bytes of two BMP files and puts them on disk. The decoded source is
 * resampled twice, once per output size; the larger result goes through the quantiser and becomes
 * an 8-bit file, the smaller stays 24-bit. Everything is built in memory before a directory or
 * file is touched, so a picture that cannot be converted leaves the disk as it was. Files are
 * first filled under temporary names and then committed, and failures travel back as false with a
 * message in `error`. The option parsers at the end turn text into the values that steer the
 * resampling and dithering.
 */
#include "converter/convert.h"

#include <fcntl.h>
#include <stb_image_resize.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "util/pending_file.h"
#include "util/printable.h"

namespace converter {

namespace {

using util::named;

}  // namespace

// `contain` shrinks the output rectangle, `cover` narrows the source region, and `stretch` changes
// neither, so the whole source fills the whole output.
RgbImage fit_to(const Source& source, int width, int height, Fit fit,
                const std::array<uint8_t, 3>& background, Crop crop) {
  // The part of the source used (s0..s1, t0..t1 of its width and height) and the rectangle
  // of the output it fills.
  double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
  int dw = width, dh = height;
  double source_aspect = double(source.width) / source.height;
  // The width is scaled by the pixel's shape before comparing: 320 x 200 gives 320 x 5/6 / 200 =
  // 1.333, not 1.6.
  double target_aspect = double(width) * kPixelAspect / height;
  if (fit == Fit::contain) {
    // A square source on 320 x 200 has aspect 1 against 1.333, so dw = 320 x 1 / 1.333 = 240 and
    // dh stays 200. The floor of 1 keeps an extremely long or narrow picture from rounding to an
    // empty rectangle.
    if (source_aspect > target_aspect)
      dh = std::max(1, int(std::lround(height * target_aspect / source_aspect)));
    else
      dw = std::max(1, int(std::lround(width * source_aspect / target_aspect)));
  } else if (fit == Fit::cover) {
    // For a 16:9 source on a 4:3 target, used = 1.333 / 1.778 = 0.75, so the centre crop keeps
    // 0.125 to 0.875 of the width. A crop along the other axis, such as top here, falls through to
    // the centre.
    if (source_aspect > target_aspect) {
      double used = target_aspect / source_aspect;
      s0 = crop == Crop::left ? 0 : crop == Crop::right ? 1 - used : (1 - used) / 2;
      s1 = s0 + used;
    } else {
      double used = source_aspect / target_aspect;
      t0 = crop == Crop::top ? 0 : crop == Crop::bottom ? 1 - used : (1 - used) / 2;
      t1 = t0 + used;
    }
  }
  int bytes_per = source.wide ? 2 : 1;
  std::vector<uint8_t> resized(size_t(dw) * dh * 3 * bytes_per);
  // Catmull-Rom both ways: an interpolating cubic, sharp and close to a windowed sinc; the
  // filter is widened to the scale when shrinking, so every source pixel contributes.
  stbir_resize_region(source.bytes.data(), source.width, source.height,
                      source.width * 3 * bytes_per, resized.data(), dw, dh, dw * 3 * bytes_per,
                      source.wide ? STBIR_TYPE_UINT16 : STBIR_TYPE_UINT8, 3,
                      STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                      STBIR_FILTER_CATMULLROM, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR,
                      nullptr, float(s0), float(t0), float(s1), float(t1));
  RgbImage out;
  out.width = width, out.height = height;
  out.rgb.resize(size_t(width) * height * 3);
  for (size_t i = 0; i < out.rgb.size(); ++i) out.rgb[i] = background[i % 3];
  // Integer division puts the odd leftover pixel on the right or at the bottom.
  int x0 = (width - dw) / 2, y0 = (height - dh) / 2;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw * 3; ++x) {
      // x counts channels, not pixels, which is why it is added after the multiplication by 3.
      size_t from = size_t(y) * dw * 3 + x;
      uint8_t v;
      if (source.wide) {
        uint16_t wide_value;
        std::memcpy(&wide_value, &resized[from * 2], 2);
        // Rounds to nearest: adding 32767, half the divisor, takes 32768 to 128 and 65535 to 255.
        // The largest product, 65535 x 255, fits in 32 bits.
        v = uint8_t((uint32_t(wide_value) * 255 + 32767) / 65535);
      } else {
        v = resized[from];
      }
      out.rgb[(size_t(y0 + y) * width + x0) * 3 + x] = v;
    }
  return out;
}

namespace {

// Low byte first, whatever the host's byte order.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// File header and info header for a bottom-up uncompressed picture.
std::vector<uint8_t> headers(int width, int height, int bits, uint32_t table_bytes,
                             uint32_t pixel_bytes) {
  std::vector<uint8_t> b;
  b.push_back('B'), b.push_back('M');
  // Whole file size: for the 320 x 200 screen, 54 + 1024 + 64000 = 65078. The offset of the
  // pixels, written two fields on, is the same sum without the pixel data.
  put32(b, 14 + 40 + table_bytes + pixel_bytes);
  put32(b, 0);
  put32(b, 14 + 40 + table_bytes);
  put32(b, 40);
  // A positive height declares the rows bottom-up, so the writers below must emit the last row
  // first.
  put32(b, uint32_t(width)), put32(b, uint32_t(height));
  put16(b, 1), put16(b, uint16_t(bits));
  put32(b, 0);              // uncompressed
  put32(b, pixel_bytes);
  put32(b, 2835), put32(b, 2835);  // 72 dots per inch
  put32(b, bits == 8 ? 256 : 0), put32(b, 0);
  return b;
}

// Rounds up to a multiple of four: 5 pixels of 3 bytes are 15 bytes, stored as 16.
uint32_t row_bytes(int width, int bytes_per_pixel) {
  return (uint32_t(width) * bytes_per_pixel + 3) & ~3u;
}

}  // namespace

std::vector<uint8_t> bmp8(const IndexedImage& image) {
  uint32_t row = row_bytes(image.width, 1);
  std::vector<uint8_t> b = headers(image.width, image.height, 8, 1024, row * image.height);
  // Each table entry is four bytes, blue, green, red and a zero; 256 of them make the 1024 bytes
  // passed to the headers.
  for (int i = 0; i < 256; ++i) {
    b.push_back(image.palette[3 * i + 2]), b.push_back(image.palette[3 * i + 1]);
    b.push_back(image.palette[3 * i]), b.push_back(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* p = &image.pixels[size_t(y) * image.width];
    b.insert(b.end(), p, p + image.width);
    b.resize(b.size() + row - image.width, 0);
  }
  return b;
}

std::vector<uint8_t> bmp24(const RgbImage& image) {
  uint32_t row = row_bytes(image.width, 3);
  std::vector<uint8_t> b = headers(image.width, image.height, 24, 0, row * image.height);
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* p = &image.rgb[size_t(y) * image.width * 3];
    for (int x = 0; x < image.width; ++x, p += 3) b.push_back(p[2]), b.push_back(p[1]), b.push_back(p[0]);
    b.resize(b.size() + row - uint32_t(image.width) * 3, 0);
  }
  return b;
}

namespace {

// Writes `bytes` into the file's temporary name; false with one line in `error`.
bool fill(util::PendingFile& file, const std::vector<uint8_t>& bytes, std::string* error) {
  file.set_note("vgakit-picture: " + named(file.path()) +
                " not written: the run ended while it was being written\n");
  // The chain stops at the first step that fails. Success leaves the file closed but not yet under
  // its final name; the caller must still commit it.
  if (file.create() >= 0 && file.write_all(bytes.data(), bytes.size()) && file.close_file())
    return true;
  *error = named(file.path()) + ": cannot write: " + std::strerror(errno);
  return false;
}

}  // namespace

bool convert_to_bytes(const std::string& input, const Options& options,
                      std::vector<uint8_t>* screen_bmp, std::vector<uint8_t>* small_bmp,
                      std::string* error) {
  Source source;
  if (!decode(input, options.background, &source, error)) return false;
  // Both sizes are resampled from the source itself, so the small picture carries no palette or
  // dithering loss from the screen.
  IndexedImage screen = quantise(
      fit_to(source, 320, 200, options.fit, options.background, options.crop), options.dither);
  RgbImage small = fit_to(source, 160, 120, options.fit, options.background, options.crop);
  // A zero width marks a failed quantisation; it is tested before either output is assigned, so
  // failure leaves both vectors untouched.
  if (screen.width == 0) {
    *error = named(input) + ": no palette could be made for the picture";
    return false;
  }
  *screen_bmp = bmp8(screen);
  *small_bmp = bmp24(small);
  return true;
}

bool convert_picture(const std::string& input, const std::string& dir, const Options& options,
                     std::string* error) {
  std::vector<uint8_t> screen, small;
  if (!convert_to_bytes(input, options, &screen, &small, error)) return false;

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The outcome is tested rather than `ec`, which just adds the reason to the message when there
  // is one.
  if (!std::filesystem::is_directory(dir)) {
    *error = named(dir) + ": cannot make the directory" + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Both files appear together or not at all.
  util::PendingFile file8(dir + "/butrscrn.bmp"), file24(dir + "/butr24.bmp");
  // Both temporary files must be complete before the commit: if the second cannot be written, the
  // first is not committed either.
  if (!fill(file8, screen, error) || !fill(file24, small, error)) return false;
  const util::PendingFile* failed = nullptr;
  if (util::commit_together({&file8, &file24}, &failed)) return true;
  *error = named(failed->path()) + ": cannot write: " + std::strerror(errno);
  return false;
}

bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes,
                 std::string* error) {
  util::PendingFile file(path);
  if (!fill(file, bytes, error)) return false;
  if (file.commit()) return true;
  *error = named(path) + ": cannot write: " + std::strerror(errno);
  return false;
}

// On unknown text the target keeps its earlier value, as in the two parsers that follow.
bool parse_fit(const std::string& text, Fit* fit) {
  if (text == "contain") *fit = Fit::contain;
  else if (text == "cover") *fit = Fit::cover;
  else if (text == "stretch") *fit = Fit::stretch;
  else return false;
  return true;
}

bool parse_crop(const std::string& text, Crop* crop) {
  if (text == "centre" || text == "center") *crop = Crop::centre;
  else if (text == "top") *crop = Crop::top;
  else if (text == "bottom") *crop = Crop::bottom;
  else if (text == "left") *crop = Crop::left;
  else if (text == "right") *crop = Crop::right;
  else return false;
  return true;
}

bool parse_dither(const std::string& text, Dither* dither) {
  if (text == "none") *dither = Dither::none;
  else if (text == "diffusion") *dither = Dither::diffusion;
  else return false;
  return true;
}

bool parse_background(const std::string& text, std::array<uint8_t, 3>* rgb) {
  if (text.size() != 6) return false;
  // Checked before std::stoul, which would throw on text without digits and accept a sign or
  // leading space. The cast matters because std::isxdigit is undefined for negative values.
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  // Two digits a channel: "ff8000" gives 255, 128, 0.
  for (int k = 0; k < 3; ++k) (*rgb)[k] = uint8_t(std::stoul(text.substr(2 * k, 2), nullptr, 16));
  return true;
}

}  // namespace converter
