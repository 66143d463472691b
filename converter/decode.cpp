// Reading the input (a file, or standard input for "-") and handing it to the decoder its
// first bytes name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "converter/convert.h"
#include "converter/decode.h"
#include "converter/fit.h"
#include "util/printable.h"

namespace converter {

namespace {

// The largest input read: a 64-megapixel picture stored uncompressed at 8 bytes a pixel, and
// room for what a format keeps beside its pixels.
constexpr uint64_t kMaxInputBytes = kMaxSourcePixels * 8 + (16u << 20);

std::string shown_name(const std::string& path) {
  return path == "-" ? std::string("standard input") : util::named(path);
}

// Reads all of fd into bytes; false with errno set (EFBIG beyond kMaxInputBytes).
bool read_all(int fd, uint64_t size_hint, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (size_hint > kMaxInputBytes) return errno = EFBIG, false;
  bytes->resize(size_hint ? size_hint + 1 : 64 * 1024);
  size_t done = 0;
  for (;;) {
    if (done == bytes->size()) {
      if (bytes->size() > kMaxInputBytes) return errno = EFBIG, false;
      bytes->resize(bytes->size() * 2);
    }
    ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += size_t(n);
  }
  bytes->resize(done);
  bytes->shrink_to_fit();
  return true;
}

uint32_t le16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Deflate stores at most 258 bytes in a 2-bit code: no stream is smaller than 1/1032 of
// what it holds.
constexpr uint64_t kDeflateMaxRatio = 1032;

}  // namespace

bool png_data_can_fill(const Encoded& in, std::string* why, bool* cut_in_chunk) {
  const uint8_t* p = in.data + 8;
  const uint8_t* end = in.data + in.size;
  if (end - p < 8 + 13 || std::memcmp(p + 4, "IHDR", 4) != 0) {
    *why = "cut short: the PNG file ends in its header";
    return false;
  }
  uint64_t width = be32(p + 8), height = be32(p + 12);
  if (!size_accepted(width, height, why)) return false;
  int depth = p[16], colour = p[17];
  int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  uint64_t raw = height * (1 + (width * channels * depth + 7) / 8);
  uint64_t idat = 0;
  bool ended = false, cut = false;
  while (!ended && !cut) {
    if (end - p < 12) {
      cut = end != p;
      break;
    }
    uint64_t length = be32(p), held = std::min<uint64_t>(length, uint64_t(end - p) - 12);
    if (std::memcmp(p + 4, "IDAT", 4) == 0) idat += held;
    ended = std::memcmp(p + 4, "IEND", 4) == 0;
    cut = held < length;
    p += 12 + held;
  }
  if (cut_in_chunk) *cut_in_chunk = cut;
  if (idat * kDeflateMaxRatio < raw) {
    *why = cut_short("PNG", width, height);
    return false;
  }
  return true;
}

uint64_t bmp_least_data(const Encoded& in, uint64_t width, uint64_t height) {
  const uint8_t* p = in.data;
  if (in.size < 30) return 0;
  bool core = le32(p + 14) == 12;  // the oldest info header, of 16-bit fields
  uint64_t bits = core ? le16(p + 24) : le16(p + 28);
  uint32_t compression = core || in.size < 34 ? 0 : le32(p + 30);
  uint64_t start = std::max<uint64_t>(le32(p + 10), 14 + 12);  // where the pixels begin
  // Run-length coded data (1, 2) may end the picture in its first two bytes, leaving the rest
  // unset; embedded JPEG or PNG (4, 5) is its own decoder's to judge.
  if (compression == 1 || compression == 2) return start + 2;
  if (compression == 4 || compression == 5) return start + 1;
  // Rows padded to four bytes, but for the last.
  uint64_t row = (width * (bits ? bits : 1) + 7) / 8;
  return start + (row + 3) / 4 * 4 * (height - 1) + row;
}

// Huffman coding spends at least the one bit of a block's DC code on each 8 x 8 block.
// Arithmetic coding has no such floor: it holds a picture of one colour in a few bytes
// whatever its size. Beyond this many pixels the converter holds it to Huffman coding's, so
// that a small file never has a big picture allocated for it, cut short or not.
constexpr uint64_t kArithmeticFreePixels = 1u << 20;

bool jpeg_data_can_fill(uint64_t width, uint64_t height, uint64_t blocks, bool arithmetic,
                        uint64_t held, bool ends, std::string* why) {
  uint64_t least = (blocks + 7) / 8;
  if (held >= least || (arithmetic && width * height <= kArithmeticFreePixels)) return true;
  if (arithmetic && ends)
    *why = "the JPEG picture's " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels come in " + std::to_string(held) + " bytes of arithmetic-coded data, fewer "
           "than the " + std::to_string(least) + " the converter takes (a bit an 8 x 8 block)";
  else
    *why = cut_short("JPEG", width, height);
  return false;
}

bool size_accepted(uint64_t width, uint64_t height, std::string* why) {
  std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width == 0 || height == 0) {
    *why = "a picture of no pixels (" + size + ")";
    return false;
  }
  if (width > kMaxSourcePixels || height > kMaxSourcePixels || width * height > kMaxSourcePixels) {
    *why = size + " is beyond the " + std::to_string(kMaxSourcePixels >> 20) +
           " megapixels accepted";
    return false;
  }
  return true;
}

std::string cut_short(const char* format, uint64_t width, uint64_t height) {
  return std::string("cut short: the file ends before the ") + format + " picture's " +
         std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string damaged(const char* format, const std::string& reason) {
  return std::string("a damaged ") + format + " picture (" + util::escaped(reason) + ")";
}

void make_source(int width, int height, bool wide, Source* out) {
  out->width = width, out->height = height, out->wide = wide;
  out->bytes.assign(size_t(width) * size_t(height) * 3 * (wide ? 2 : 1), 0);
}

Input::Input(int fd, std::vector<uint8_t> head) : fd_(fd), head_(std::move(head)) {
  data_ = head_.data(), size_ = head_.size();
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    regular_ = true;
    file_size_ = uint64_t(st.st_size);
  }
}

size_t Input::look(uint64_t offset, void* to, size_t n) const {
  if (fd_ < 0) {
    if (offset >= size_) return 0;
    n = std::min<uint64_t>(n, size_ - offset);
    if (n) std::memcpy(to, data_ + offset, n);
    return n;
  }
  if (!regular_) return 0;
  ssize_t got = pread(fd_, to, n, off_t(offset));
  return got > 0 ? size_t(got) : 0;
}

size_t Input::read(void* to, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(to);
  size_t done = std::min(n, size_ - at_);
  if (done) std::memcpy(p, data_ + at_, done);
  at_ += done;
  while (done < n && fd_ >= 0 && errno_ == 0) {
    ssize_t got = ::read(fd_, p + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) errno_ = errno;
    if (got <= 0) break;
    done += size_t(got);
  }
  taken_ += done;
  return done;
}

bool Input::whole(Encoded* out, std::string* why) {
  if (fd_ >= 0) {
    // The rest after what is in memory, once.
    std::vector<uint8_t> rest;
    int fd = fd_;
    fd_ = -1;
    struct stat st;
    uint64_t hint = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    if (!read_all(fd, hint > head_.size() ? hint - head_.size() : 0, &rest)) {
      *why = errno == EFBIG ? "larger than any picture accepted (more than " +
                                  std::to_string(kMaxInputBytes >> 20) + " MB)"
                            : std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    head_.insert(head_.end(), rest.begin(), rest.end());
    data_ = head_.data(), size_ = head_.size();
  }
  *out = Encoded{data_, size_};
  return true;
}

bool read_input(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string name = shown_name(path);
  int fd = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = name + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st;
  uint64_t size_hint = 0;
  if (fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      if (fd != 0) close(fd);
      *error = name + ": is a directory, not a picture";
      return false;
    }
    if (S_ISREG(st.st_mode)) size_hint = uint64_t(st.st_size);
  }
  bool read = read_all(fd, size_hint, bytes);
  int saved = errno;
  if (fd != 0) close(fd);
  if (!read) {
    *error = name + (saved == EFBIG ? ": larger than any picture accepted (more than " +
                                          std::to_string(kMaxInputBytes >> 20) + " MB)"
                                    : std::string(": cannot read: ") + std::strerror(saved));
    return false;
  }
  if (bytes->empty()) {
    *error = name + ": empty, not a picture";
    return false;
  }
  return true;
}

bool decode_rows(const std::string& path, const std::array<uint8_t, 3>& background,
                 RowSink* out, std::string* error) {
  std::string name = shown_name(path);
  int fd = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = name + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != 0) close(fd);
    }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = name + ": is a directory, not a picture";
    return false;
  }
  // The first bytes, which name the format; a file that none claims is not read further.
  std::vector<uint8_t> head(kHeadBytes);
  Input first(fd, {});
  head.resize(first.read(head.data(), head.size()));
  if (first.read_error()) {
    *error = name + ": cannot read: " + std::strerror(first.read_error());
    return false;
  }
  if (head.empty()) {
    *error = name + ": empty, not a picture";
    return false;
  }
  Input in(fd, std::move(head));
  if (!decode_input(in, background, out, error)) {
    *error = name + ": " + (in.read_error() ? std::string("cannot read: ") +
                                                  std::strerror(in.read_error())
                                            : *error);
    return false;
  }
  return true;
}

bool decode(const std::string& path, const std::array<uint8_t, 3>& background, Source* out,
            std::string* error) {
  SourceSink sink(out);
  if (decode_rows(path, background, &sink, error)) return true;
  *out = Source{};
  return false;
}

bool decode_input(Input& in, const std::array<uint8_t, 3>& background, RowSink* out,
                  std::string* why) {
  std::string formats;
  for (const Decoder* const* entry = kDecoders; *entry; ++entry) {
    const Decoder* d = *entry;
    if (d->claims(in.data(), in.size())) {
      why->clear();
      return d->decode(in, background, out, why);
    }
    formats += std::string(formats.empty() ? "" : entry[1] ? ", " : " or ") + d->format;
  }
  *why = "not a picture that can be read (not " + formats + ")";
  return false;
}

bool decode_bytes(const Encoded& bytes, const std::array<uint8_t, 3>& background, Source* out,
                  std::string* why) {
  Input in(bytes.data, bytes.size);
  SourceSink sink(out);
  if (decode_input(in, background, &sink, why)) return true;
  *out = Source{};
  return false;
}

}  // namespace converter
