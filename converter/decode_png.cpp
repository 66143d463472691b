// PNG with libpng: rows are composited into the source as they are read, so the decoder
// holds one row (an interlaced picture with alpha holds its whole RGBA image, the passes
// being spread over it).
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "converter/decode.h"

namespace converter {

namespace {

struct Reader {
  const Encoded* in = nullptr;
  size_t at = 8;
  bool past_end = false;
  std::string error;
};

void read_bytes(png_structp png, png_bytep to, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (n > r->in->size - r->at) {
    r->past_end = true;
    png_error(png, "the file ends early");
  }
  std::memcpy(to, r->in->data + r->at, n);
  r->at += n;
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
  Source* out = nullptr;
  std::string* why = nullptr;
  uint64_t width = 0, height = 0;
  std::vector<uint8_t> rows;  // the whole RGBA image, only when interlaced with alpha
  std::vector<uint8_t> row;
};

void composite(const Job& job, bool wide, int channels, const uint8_t* from, uint8_t* to) {
  if (wide)
    composite_row(reinterpret_cast<const uint16_t*>(from), channels, job.width, *job.background,
                  65535, reinterpret_cast<uint16_t*>(to));
  else
    composite_row(from, channels, job.width, *job.background, 255, to);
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
  job->width = png_get_image_width(png, info), job->height = png_get_image_height(png, info);
  uint64_t width = job->width, height = job->height;
  if (!size_accepted(width, height, job->why)) return false;
  bool wide = png_get_bit_depth(png, info) == 16;
  png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
  if (wide) png_set_swap(png);  // host order (little-endian)
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  size_t row_bytes = png_get_rowbytes(png, info);
  Source* out = job->out;
  make_source(int(width), int(height), wide, out);
  size_t out_row = size_t(width) * 3 * (wide ? 2 : 1);
  if (channels == 3) {
    // Already RGB: libpng writes (and combines the passes) in the source itself.
    for (int pass = 0; pass < passes; ++pass)
      for (uint64_t y = 0; y < height; ++y) png_read_row(png, &out->bytes[y * out_row], nullptr);
  } else if (passes > 1) {
    job->rows.assign(row_bytes * height, 0);
    for (int pass = 0; pass < passes; ++pass)
      for (uint64_t y = 0; y < height; ++y) png_read_row(png, &job->rows[y * row_bytes], nullptr);
    for (uint64_t y = 0; y < height; ++y)
      composite(*job, wide, channels, &job->rows[y * row_bytes], &out->bytes[y * out_row]);
  } else {
    job->row.resize(row_bytes);
    for (uint64_t y = 0; y < height; ++y) {
      png_read_row(png, job->row.data(), nullptr);
      composite(*job, wide, channels, job->row.data(), &out->bytes[y * out_row]);
    }
  }
  return true;
}

bool decode_png(const Encoded& in, const std::array<uint8_t, 3>& background, Source* out,
                std::string* why) {
  if (!png_data_can_fill(in, why)) return false;
  Job job;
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
