// The decoders behind converter::decode: one per format, each made for files from anywhere,
// each with its own limits and reasons. A file goes to the one decoder its first bytes name,
// so a failure's reason is always about the format the file claims to be.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "converter/convert.h"

namespace converter {

// The whole input, as read.
struct Encoded {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The input as a decoder reads it: its first bytes (read to name its format), then the rest
// as asked for, from the file or standard input, or all of it from memory.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  Input(int fd, std::vector<uint8_t> head);
  // The bytes already in memory (all of them once whole() has been called).
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // Up to n bytes; fewer only at the end, or when reading fails (errno_ then says why).
  size_t read(void* to, size_t n);
  // Every byte in memory, read to the end; false with `why` when it cannot be.
  bool whole(Encoded* out, std::string* why);
  // How many bytes have been read so far.
  uint64_t taken() const { return taken_; }
  // For a regular file: its size, and up to n bytes at `offset` without moving on (fewer at
  // its end); false for standard input or a pipe, whose bytes can only be read in turn.
  bool can_look_ahead() const { return regular_ || fd_ < 0; }
  uint64_t total_size() const { return fd_ < 0 ? size_ : file_size_; }
  size_t look(uint64_t offset, void* to, size_t n) const;
  int read_error() const { return errno_; }

 private:
  int fd_ = -1;
  std::vector<uint8_t> head_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, at_ = 0;
  uint64_t taken_ = 0;
  int errno_ = 0;
  bool regular_ = false;
  uint64_t file_size_ = 0;
};

class RowSink;

// Decodes `in` into `out`'s rows (alpha composited on `background`); false with `why`, a
// phrase about the file's content, such as "cut short: ...".
using DecodeFn = bool (*)(Input& in, const std::array<uint8_t, 3>& background, RowSink* out,
                          std::string* why);

struct Decoder {
  const char* format;                              // as messages name it: "PNG"
  bool (*claims)(const uint8_t* head, size_t n);   // the file's first bytes are this format's
  DecodeFn decode;
};

// The decoders of this build, in the order their signatures are tried; null at the end.
extern const Decoder* const kDecoders[];

// How many first bytes name a file's format.
constexpr size_t kHeadBytes = 4096;

// Reads all of `path` ("-": standard input) into `bytes`; false with `error` naming the file.
bool read_input(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Decodes `path` ("-": standard input) into `out`'s rows, reading no more than the decoder
// asks for; a file no decoder claims is refused on its first bytes. False with `error`
// naming the file.
bool decode_rows(const std::string& path, const std::array<uint8_t, 3>& background,
                 RowSink* out, std::string* error);

// Decodes `in` with the decoder its first bytes name; false with `why`, a phrase about the
// content (the caller names the file).
bool decode_input(Input& in, const std::array<uint8_t, 3>& background, RowSink* out,
                  std::string* why);
// Decodes a whole file's bytes into `out`.
bool decode_bytes(const Encoded& in, const std::array<uint8_t, 3>& background, Source* out,
                  std::string* why);

// Shared limits and words.
// Whether a declared size is one the converter takes; false with `why`.
bool size_accepted(uint64_t width, uint64_t height, std::string* why);
// "cut short: the file ends before the PNG picture's 64 x 48 pixels"
std::string cut_short(const char* format, uint64_t width, uint64_t height);
// "a damaged PNG picture (reason)"
std::string damaged(const char* format, const std::string& reason);
// A PNG's declared size accepted, and the image data its chunks hold able to fill it; false
// with `why`. Read before a decoder allocates anything for the picture. `cut_in_chunk`, when
// given, tells whether the file ends inside a chunk before its end chunk.
bool png_data_can_fill(const Encoded& in, std::string* why, bool* cut_in_chunk = nullptr);
// A JPEG's entropy-coded data, `held` bytes after its first scan's header, able to fill its
// `blocks` 8 x 8 blocks; false with `why` (`ends`: the data holds the end of the picture, so
// the file is whole).
bool jpeg_data_can_fill(uint64_t width, uint64_t height, uint64_t blocks, bool arithmetic,
                        uint64_t held, bool ends, std::string* why);
// The fewest bytes a BMP file of width x height pixels can be (header, then pixels); 0 when
// its header is cut short.
uint64_t bmp_least_data(const Encoded& in, uint64_t width, uint64_t height);

// What a PNG, JPEG, GIF or BMP file declares, read through its structure, for the browser
// build, whose decoders (the browser's) make the whole picture at once and say nothing of
// why they fail: the size they will make (a GIF's screen), the picture within it (its first
// frame), and whether the data can fill it.
struct Declared {
  const char* format = nullptr;  // "PNG"
  const char* type = nullptr;    // "image/png"
  int decoded_width = 0, decoded_height = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
// False with `why` for a file refused on what it declares; false with `why` empty when the
// file is none of these four formats.
bool read_declared(const Encoded& in, Declared* out, std::string* why);
// Which of the four formats the file's first bytes name ("PNG"), or null.
const char* declared_format(const uint8_t* head, size_t n);
// Allocates out's pixels for width x height (two bytes a channel when wide).
void make_source(int width, int height, bool wide, Source* out);

// CMYK inks (4 bytes a pixel) as RGB: each colour (255 - ink) times (255 - black), over 255,
// rounded; `inverted` for the inks stored as 255 - ink (Photoshop's files, with the Adobe
// marker).
void cmyk_to_rgb(const uint8_t* ink, size_t count, bool inverted, uint8_t* rgb);

// One row of `count` pixels of `channels` (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA) samples
// of T, composited on the background into RGB: c * a + bg * (max - a), rounded, over max.
template <typename T>
void composite_row(const T* in, int channels, size_t count, const std::array<uint8_t, 3>& background,
                   uint32_t max, T* out) {
  if (channels == 3) {  // nothing to composite
    std::copy(in, in + count * 3, out);
    return;
  }
  uint32_t scale = max / 255;  // 1 or 257: an 8-bit background in the source's range
  for (size_t i = 0; i < count; ++i, in += channels, out += 3) {
    bool grey = channels < 3;
    uint64_t a = channels == 2 ? in[1] : channels == 4 ? in[3] : max;
    if (a == max || a == 0) {  // the formula's result, without its divisions
      for (int k = 0; k < 3; ++k) out[k] = a ? in[grey ? 0 : k] : T(background[k] * scale);
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      uint64_t c = in[grey ? 0 : k];
      uint64_t bg = uint64_t(background[k]) * scale;
      out[k] = T((c * a + bg * (max - a) + max / 2) / max);
    }
  }
}

}  // namespace converter
