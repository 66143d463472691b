// PNG with libpng: the file read as libpng asks for it, each row composited and handed on
// as it is read, so the decoder holds one row. An interlaced picture's passes are handed on
// as they come, each pass row's pixels at their own columns.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "converter/decode.h"
#include "converter/fit.h"

namespace converter {

namespace {

struct Reader {
  Input* in = nullptr;
  bool past_end = false;
  std::string error;
};

void read_bytes(png_structp png, png_bytep to, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->in->read(to, n) < n) {
    r->past_end = true;
    png_error(png, "the file ends early");
  }
}

void on_error(png_structp png, png_const_charp message) {
  auto* r = static_cast<Reader*>(png_get_error_ptr(png));
  if (r->error.empty()) r->error = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

bool claims(const uint8_t* head, size_t n) {
  return n >= 8 && png_sig_cmp(head, 0, 8) == 0;
}

// The state a longjmp from libpng leaves intact: it lives in the caller of the function
// that calls setjmp.
struct Job {
  Reader reader;
  const std::array<uint8_t, 3>* background = nullptr;
  RowSink* out = nullptr;
  std::string* why = nullptr;
  uint64_t width = 0, height = 0;
  std::vector<uint8_t> row, rgb;
};

void composite(const Job& job, bool wide, int channels, size_t count, const uint8_t* from,
               uint8_t* to) {
  if (wide)
    composite_row(reinterpret_cast<const uint16_t*>(from), channels, count, *job.background,
                  65535, reinterpret_cast<uint16_t*>(to));
  else
    composite_row(from, channels, count, *job.background, 255, to);
}

// False after any error, with job->reader.error (or job->why) set.
bool read_png(png_structp png, png_infop info, Job* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  Reader& reader = job->reader;
  png_set_read_fn(png, &reader, read_bytes);
  png_set_sig_bytes(png, 8);
  // The converter's own limit applies, not libpng's million by million.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_chunk_malloc_max(png, 64u << 20);
  png_read_info(png, info);
  uint64_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  bool wide = png_get_bit_depth(png, info) == 16;
  png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
  if (wide) png_set_swap(png);  // host order (little-endian)
  // Interlaced: the passes as they are, each a smaller picture of every so many pixels.
  bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  size_t row_bytes = png_get_rowbytes(png, info);
  if (!job->out->begin(int(width), int(height), wide, !interlaced, job->why)) return false;
  job->row.resize(row_bytes);
  job->rgb.resize(size_t(width) * 3 * (wide ? 2 : 1));
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    uint64_t cols = interlaced ? PNG_PASS_COLS(width, pass) : width;
    uint64_t rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (cols == 0 || rows == 0) continue;  // libpng skips an empty pass
    int x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
    int step = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
    for (uint64_t r = 0; r < rows; ++r) {
      png_read_row(png, job->row.data(), nullptr);
      composite(*job, wide, channels, cols, job->row.data(), job->rgb.data());
      int y = interlaced ? int(PNG_ROW_FROM_PASS_ROW(r, pass)) : int(r);
      job->out->row(y, x0, step, int(cols), job->rgb.data(), wide);
    }
  }
  return true;
}

// Whether the image data a file's chunks hold can fill its picture, looked at through the
// chunks' headers before any is decoded (a file, not standard input): a file cut inside a
// chunk, or whose data deflate could not unpack to the picture's rows, is cut short at once.
bool data_can_fill(const Input& in, uint64_t width, uint64_t height, int depth, int colour,
                   std::string* why) {
  if (!in.can_look_ahead()) return true;
  int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  uint64_t raw = height * (1 + (width * channels * depth + 7) / 8);
  uint64_t at = 8, size = in.total_size(), idat = 0;
  // Deflate stores at most 258 bytes in a 2-bit code: no stream is smaller than 1/1032 of
  // what it holds.
  constexpr uint64_t kDeflateMaxRatio = 1032;
  // Files of many small chunks are left to the decoding after this many.
  for (int chunk = 0; chunk < (1 << 16); ++chunk) {
    uint8_t header[8];
    if (in.look(at, header, 8) < 8) break;
    uint64_t length = uint64_t(header[0]) << 24 | uint64_t(header[1]) << 16 |
                      uint64_t(header[2]) << 8 | header[3];
    if (at + 12 + length > size) {
      *why = cut_short("PNG", width, height);
      return false;
    }
    if (std::memcmp(header + 4, "IDAT", 4) == 0) idat += length;
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    at += 12 + length;
    if (chunk + 1 == (1 << 16)) return true;
  }
  if (idat * kDeflateMaxRatio >= raw) return true;
  *why = cut_short("PNG", width, height);
  return false;
}

bool decode_png(Input& in, const std::array<uint8_t, 3>& background, RowSink* out,
                std::string* why) {
  // The header's size judged before libpng reads on (the first bytes are in memory).
  const uint8_t* p = in.data();
  if (in.size() < 8 + 8 + 13 || std::memcmp(p + 12, "IHDR", 4) != 0)
    return *why = "cut short: the PNG file ends in its header", false;
  auto be32 = [](const uint8_t* b) {
    return uint64_t(b[0]) << 24 | uint64_t(b[1]) << 16 | uint64_t(b[2]) << 8 | b[3];
  };
  Job job;
  job.width = be32(p + 16), job.height = be32(p + 20);
  if (!size_accepted(job.width, job.height, why)) return false;
  if (!data_can_fill(in, job.width, job.height, p[24], p[25], why)) return false;
  uint8_t signature[8];
  in.read(signature, 8);
  job.reader.in = &in, job.background = &background, job.out = out, job.why = why;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.reader, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return *why = "out of memory", false;
  }
  bool done = read_png(png, info, &job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (done || !why->empty()) return done;
  const std::string& error = job.reader.error;
  if (job.reader.past_end || error.find("Not enough image data") != std::string::npos)
    *why = job.width ? cut_short("PNG", job.width, job.height)
                     : std::string("cut short: the PNG file ends in its header");
  else
    *why = damaged("PNG", error);
  return false;
}

}  // namespace

extern const Decoder kPngDecoder{"PNG", claims, decode_png};

}  // namespace converter
