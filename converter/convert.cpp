/*
 * Turns a picture into two BMP byte buffers and puts them on disk. Decoded rows pass once through
 * a Fitter for each wanted size; the screen-sized result then goes through quantise and bmp8, the
 * small one through bmp24. convert_picture holds both finished buffers in memory before it touches
 * the output directory, then fills two pending files and commits them as a pair. Conversion and
 * writing stop at the first step that fails and return false with the reason in the caller's
 * string. The parsers at the end turn option text into the values these steps take.
 */
#include "converter/convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "converter/decode.h"
#include "converter/fit.h"
#include "util/pending_file.h"
#include "util/printable.h"

namespace converter {

namespace {

using util::named;

}  // namespace

namespace {

// BMP fields are little-endian whatever the host, so bytes are pushed low first: 0x1234 becomes 34
// 12. Bits above the sixteenth are dropped, which is why put32 splits its value in two.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// File header and info header for a bottom-up uncompressed picture.
std::vector<uint8_t> headers(int width, int height, int bits, uint32_t table_bytes,
                             uint32_t pixel_bytes) {
  std::vector<uint8_t> b;
  b.push_back('B'), b.push_back('M');
  // For the 320 x 200 screen this is 14 + 40 + 1024 + 64000 = 65078 bytes, and the pixel offset
  // written below is 1078.
  put32(b, 14 + 40 + table_bytes + pixel_bytes);
  put32(b, 0);
  put32(b, 14 + 40 + table_bytes);
  put32(b, 40);
  // A positive height declares the rows bottom-up, so bmp8 and bmp24 must write the last row
  // first.
  put32(b, uint32_t(width)), put32(b, uint32_t(height));
  put16(b, 1), put16(b, uint16_t(bits));
  put32(b, 0);              // uncompressed
  put32(b, pixel_bytes);
  put32(b, 2835), put32(b, 2835);  // 72 dots per inch
  put32(b, bits == 8 ? 256 : 0), put32(b, 0);
  return b;
}

// Rounds a row up to a multiple of four bytes, as BMP requires: 5 pixels of 3 bytes give 15, plus
// 3 is 18, and clearing the low two bits leaves 16.
uint32_t row_bytes(int width, int bytes_per_pixel) {
  return (uint32_t(width) * bytes_per_pixel + 3) & ~3u;
}

}  // namespace

std::vector<uint8_t> bmp8(const IndexedImage& image) {
  uint32_t row = row_bytes(image.width, 1);
  std::vector<uint8_t> b = headers(image.width, image.height, 8, 1024, row * image.height);
  // Table entries are blue, green, red and a zero byte, while the palette holds red first. All 256
  // are written, to match the 1024 table bytes and the colour count in the header.
  for (int i = 0; i < 256; ++i) {
    b.push_back(image.palette[3 * i + 2]), b.push_back(image.palette[3 * i + 1]);
    b.push_back(image.palette[3 * i]), b.push_back(0);
  }
  // y must be signed: the loop ends when it drops to -1.
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* p = &image.pixels[size_t(y) * image.width];
    b.insert(b.end(), p, p + image.width);
    // Adds only the padding, row - width zero bytes, which is none at a width of 320.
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
  // The note is set before any byte is written, so it is already in place if the run ends during
  // the write.
  file.set_note("vgakit-picture: " + named(file.path()) +
                " not written: the run ended while it was being written\n");
  if (file.fill(bytes.data(), bytes.size())) return true;
  *error = named(file.path()) + ": cannot write: " + std::strerror(errno);
  return false;
}

}  // namespace

namespace {

// Both fits from one decoding: `decode` hands the rows to the sink it is given.
template <typename Decode>
bool fit_both(const Options& options, RgbImage* screen, RgbImage* small, Decode decode) {
  Fitter large(320, 200, options.fit, options.crop, options.background);
  Fitter little(160, 120, options.fit, options.crop, options.background);
  // Only the sizes asked for join the list, so a null output costs no fitting. Results are taken
  // after decode succeeds, which leaves the caller's images untouched on failure.
  std::vector<Fitter*> fits;
  if (screen) fits.push_back(&large);
  if (small) fits.push_back(&little);
  FitAll all(fits);
  if (!decode(&all)) return false;
  if (screen) *screen = large.result();
  if (small) *small = little.result();
  return true;
}

}  // namespace

bool fit_picture(const std::string& input, const Options& options, RgbImage* screen,
                 RgbImage* small, std::string* error) {
  return fit_both(options, screen, small, [&](RowSink* sink) {
    return decode_rows(input, options.background, sink, error);
  });
}

bool fit_bytes(const std::vector<uint8_t>& bytes, const std::string& name, const Options& options,
               RgbImage* screen, RgbImage* small, std::string* error) {
  return fit_both(options, screen, small, [&](RowSink* sink) {
    Input in(bytes.data(), bytes.size());
    // Bytes in memory carry no path, so the caller's name is put in front of the decoder's message
    // here.
    if (decode_input(in, options.background, sink, error)) return true;
    *error = name + ": " + *error;
    return false;
  });
}

bool screen_bytes(const RgbImage& screen, Dither dither, std::vector<uint8_t>* bmp,
                  const std::string& name, std::string* error) {
  IndexedImage indexed = quantise(screen, dither);
  // A width of zero is how quantise reports failure; bmp is then left as it was.
  if (indexed.width == 0) {
    *error = name + ": no palette could be made for the picture";
    return false;
  }
  *bmp = bmp8(indexed);
  return true;
}

bool convert_to_bytes(const std::string& input, const Options& options,
                      std::vector<uint8_t>* screen_bmp, std::vector<uint8_t>* small_bmp,
                      std::string* error) {
  RgbImage large, small;
  if (!fit_picture(input, options, &large, &small, error)) return false;
  if (!screen_bytes(large, options.dither, screen_bmp, named(input), error)) return false;
  *small_bmp = bmp24(small);
  return true;
}

bool convert_picture(const std::string& input, const std::string& dir, const Options& options,
                     std::string* error) {
  std::vector<uint8_t> screen, small;
  // Conversion comes before the directory is made, so an unreadable input leaves nothing behind on
  // disk.
  if (!convert_to_bytes(input, options, &screen, &small, error)) return false;

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // What decides is whether the directory is there now, not ec, so one that already existed is
  // accepted; ec only adds a reason to the message.
  if (!std::filesystem::is_directory(dir)) {
    *error = named(dir) + ": cannot make the directory" + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Both files appear together or not at all.
  util::PendingFile file8(dir + "/butrscrn.bmp"), file24(dir + "/butr24.bmp");
  // file24 is filled only once file8 has been, and a failure of either returns before the commit,
  // so neither is committed alone.
  if (!fill(file8, screen, error) || !fill(file24, small, error)) return false;
  // commit_together points this at the file to name in the error. It is dereferenced below, so it
  // has to be set whenever the commit returns false.
  const util::PendingFile* failed = nullptr;
  if (util::commit_together({&file8, &file24}, &failed)) return true;
  *error = named(failed->path()) + ": cannot write: " + std::strerror(errno);
  return false;
}

bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes,
                 std::string* error, const char* tool) {
  std::string note = std::string(tool) + ": " + named(path) +
                     " not written: the run ended while it was being written\n";
  if (util::write_whole_file(path, bytes.data(), bytes.size(), false, note)) return true;
  *error = named(path) + ": cannot write: " + std::strerror(errno);
  return false;
}

// Matching is exact and case-sensitive. As in the other parsers here, an unknown word leaves the
// output unchanged, so a default already stored there survives.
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
  // Checking each digit first means stoul below cannot throw or stop early. The cast matters
  // because isxdigit is undefined for negative char values.
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  // Two digits per channel, red first: "ff8000" gives 255, 128, 0.
  for (int k = 0; k < 3; ++k) (*rgb)[k] = uint8_t(std::stoul(text.substr(2 * k, 2), nullptr, 16));
  return true;
}

}  // namespace converter
