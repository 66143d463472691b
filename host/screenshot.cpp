/*
 * Turns a composed screen into RGB pixels, into text lines, or into a PNG file. The write_png here
 * only opens the file and settles its fate; the overload taking a stream does the encoding,
 * calling back into render_rgb for the modes that are not indexed and into scaled when a size is
 * asked for. No state is kept between calls.
 */
#include "host/screenshot.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "machine/console.h"
#include "host/files.h"
#include "util/dac.h"
#include "util/pending_file.h"

namespace host {

using namespace ::machine;

namespace {

// The 16 text colours, as the first 16 entries of the default DAC give them.
const uint8_t kTextColours[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

}  // namespace

RgbImage render_rgb(const Frame& f) {
  RgbImage img;
  if (f.mode == DisplayMode::text80x25) {
    img.width = 640, img.height = 400;
    img.rgb.assign(640 * 400 * 3, 0);
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        // The low byte is the character and the high byte its attribute: 0x1F41 draws glyph 0x41
        // in colour 15 on colour 1.
        uint16_t cell = f.text[row * 80 + col];
        const uint8_t* glyph = font8x16(uint8_t(cell));
        uint8_t attr = uint8_t(cell >> 8);
        const uint8_t* fg = kTextColours[attr & 15];
        // Three bits only, so the attribute's top bit never changes the picture.
        const uint8_t* bg = kTextColours[(attr >> 4) & 7];
        bool cursor = row == f.cursor_row && col == f.cursor_col;
        for (int y = 0; y < 16; ++y) {
          uint8_t bits = glyph[y];
          if (cursor && y >= 14) bits = 0xFF;
          for (int x = 0; x < 8; ++x) {
            const uint8_t* c = (bits & (0x80 >> x)) ? fg : bg;
            uint8_t* p = &img.rgb[((row * 16 + y) * 640 + col * 8 + x) * 3];
            p[0] = c[0], p[1] = c[1], p[2] = c[2];
          }
        }
      }
    }
    return img;
  }
  img.width = f.width, img.height = f.height;
  if (f.mode == DisplayMode::rgb320x200) {
    img.rgb = f.pixels;
    return img;
  }
  img.rgb.resize(size_t(f.width) * f.height * 3);
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    // Each pixel is an index into the DAC's triples: pixel 5 reads entries 15 to 17.
    const uint8_t* entry = &f.dac[f.pixels[i] * 3];
    for (int k = 0; k < 3; ++k) img.rgb[i * 3 + k] = util::dac_to_8bit(entry[k]);
  }
  return img;
}

std::string text_lines(const Frame& f) {
  std::string out;
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (int col = 0; col < 80; ++col) {
      uint8_t ch = uint8_t(f.text[row * 80 + col]);
      // A zero cell becomes a blank so that the trim below can cut it; other codes go out as their
      // raw byte.
      line += ch == 0 ? ' ' : char(ch);
    }
    // On a blank line the search gives npos, which plus one wraps to 0, so the whole line goes and
    // only its line feed stays.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

std::vector<uint8_t> scaled(const uint8_t* rows, int width, int height, int bytes_per_pixel,
                            int to_width, int to_height) {
  std::vector<uint8_t> out(size_t(to_width) * to_height * bytes_per_pixel);
  uint8_t* p = out.data();
  for (int y = 0; y < to_height; ++y) {
    // Doubling both sides keeps the half-pixel centre in integers. From 200 rows to 400, y = 2
    // gives 5 * 200 / 800 = row 1, and y = 399 gives row 199, still inside the source.
    const uint8_t* row =
        rows + size_t((2 * int64_t(y) + 1) * height / (2 * int64_t(to_height))) * width *
                   bytes_per_pixel;
    for (int x = 0; x < to_width; ++x) {
      const uint8_t* q = row + size_t((2 * int64_t(x) + 1) * width / (2 * int64_t(to_width))) *
                                   bytes_per_pixel;
      for (int k = 0; k < bytes_per_pixel; ++k) *p++ = q[k];
    }
  }
  return out;
}

// Shared by both builds: the browser's write_png to a stream hands the shot to the page.
bool write_png(const Frame& f, const std::string& path, const PngShape& shape) {
#ifdef __EMSCRIPTEN__
  // The page keeps the shot under the name of the file opened for it, which stays empty.
  std::FILE* file = create_new_file(AT_FDCWD, path);
  if (!file) return false;
  bool ok = write_png(f, file, shape);
  return std::fclose(file) == 0 && ok;
#else
  util::FileSizeLimitAsError limit;
  util::PendingFile pending(path);
  if (pending.create() < 0) return false;
  std::FILE* file = fdopen(pending.fd(), "wb");
  if (!file) return false;
  bool ok = write_png(f, file, shape);
  int saved = errno;
  // Closed even after a failed write, and a failed close counts too, since buffered bytes may
  // reach the disk only then.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) saved = errno ? errno : saved;
  pending.close_file(true);
  if (ok) return pending.commit_new();
  // Set last because the cleanup above may change errno; EIO stands in when no cause was recorded.
  errno = saved ? saved : EIO;
  return false;
#endif
}

}  // namespace host
