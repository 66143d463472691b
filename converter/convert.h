// Any picture the decoder reads, made into the two files the image-filter demos load:
// butrscrn.bmp (320 x 200, 256 colours the DAC can show) and butr24.bmp (160 x 120, 24 bits).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/rgb_image.h"

namespace converter {

enum class Fit { contain, cover, stretch };
// What --fit=cover keeps of a picture it must crop: top or bottom of one taller than the
// screen, left or right of one wider; the centre otherwise.
enum class Crop { centre, top, bottom, left, right };
enum class Dither { none, diffusion };

struct Options {
  Fit fit = Fit::contain;
  Crop crop = Crop::centre;
  Dither dither = Dither::diffusion;
  std::array<uint8_t, 3> background{0, 0, 0};  // red, green, blue under transparent pixels
};

using util::RgbImage;

// One palette index per pixel and 256 palette entries (red, green, blue, 8 bits each, every
// one a value the 6-bit DAC shows exactly).
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};
};

// The largest source picture accepted, in pixels (decoded at up to 8 bytes a pixel).
constexpr uint64_t kMaxSourcePixels = 64u << 20;

// The screen shows the 320 x 200 modes at 4:3, so each pixel is 5 wide by 6 high; `contain`
// and `cover` keep the picture's proportions as the screen shows them.
constexpr double kPixelAspect = 5.0 / 6.0;

// A decoded source picture, its alpha composited on the background; 16-bit channels stay
// 16-bit until resampled.
struct Source {
  int width = 0, height = 0;
  bool wide = false;            // two bytes (host order) a channel instead of one
  std::vector<uint8_t> bytes;   // red, green, blue per pixel, rows top first
};

// Reads and decodes `path` ("-": standard input); false with `error` naming the file and
// what is wrong with it.
bool decode(const std::string& path, const std::array<uint8_t, 3>& background, Source* out,
            std::string* error);
// `input` ("-": standard input) decoded and fitted to 320 x 200 (`screen`) and 160 x 120
// (`small`) as `options` say, each when not null, without the whole picture ever held;
// false with `error` naming the file and what is wrong with it.
bool fit_picture(const std::string& input, const Options& options, RgbImage* screen,
                 RgbImage* small, std::string* error);
// The same from a file's bytes already read, `name` as the error calls it.
bool fit_bytes(const std::vector<uint8_t>& bytes, const std::string& name, const Options& options,
               RgbImage* screen, RgbImage* small, std::string* error);
// The 320 x 200 fit in 256 colours (quantise) as BMP bytes; false with `error` naming `name`.
bool screen_bytes(const RgbImage& screen, Dither dither, std::vector<uint8_t>* bmp,
                  const std::string& name, std::string* error);
// The source resampled to width x height as `fit` asks (letterbox on the background).
RgbImage fit_to(const Source& source, int width, int height, Fit fit,
                const std::array<uint8_t, 3>& background, Crop crop = Crop::centre);
// 256 colours from libimagequant, each representable by the DAC, with or without dithering.
IndexedImage quantise(const RgbImage& image, Dither dither);

// The files' bytes: bottom-up rows padded to four bytes, info header, uncompressed.
std::vector<uint8_t> bmp8(const IndexedImage& image);
std::vector<uint8_t> bmp24(const RgbImage& image);

// The two files' bytes made from `input`; false with one line in `error`.
bool convert_to_bytes(const std::string& input, const Options& options,
                      std::vector<uint8_t>* screen_bmp, std::vector<uint8_t>* small_bmp,
                      std::string* error);
// Converts `input` into dir/butrscrn.bmp and dir/butr24.bmp (dir is made when missing).
// Both files appear together or not at all; false with one line in `error`.
bool convert_picture(const std::string& input, const std::string& dir, const Options& options,
                     std::string* error);

// Writes `bytes` to `path` under a temporary name in its directory, then renames it into
// place: the file appears whole or not at all (`tool` says so should a signal end it
// meanwhile). False with one line in `error`.
bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes,
                 std::string* error, const char* tool = "vgakit-picture");

// Parses one --fit=, --crop=, --dither= or --background= value; false when it is not one.
bool parse_fit(const std::string& text, Fit* fit);
bool parse_crop(const std::string& text, Crop* crop);
bool parse_dither(const std::string& text, Dither* dither);
bool parse_background(const std::string& text, std::array<uint8_t, 3>* rgb);

}  // namespace converter
