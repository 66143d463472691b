// What a PNG, JPEG, GIF or BMP file declares, read through its structure without decoding
// it: in the browser build these go to the browser's decoders, which make the whole picture
// at once and fail without a reason, so the sizes, the limits and a file's end come first,
// here, with the words the native decoders use. Compiled natively too, for its tests and the
// fuzzer (the browser build has no sanitizers).
#include <algorithm>
#include <cstring>

#include "converter/decode.h"

namespace converter {

namespace {

uint32_t le16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// A 12-bit LZW code stands for at most 4,097 pixels (9 bits at least): no GIF frame's data is
// smaller than 1/3,641 of its pixels.
constexpr uint64_t kLzwMaxRatio = 3641;

void set_picture(Declared* out, int width, int height) {
  out->decoded_width = out->width = width;
  out->decoded_height = out->height = height;
}

bool read_png(const Encoded& in, Declared* out, std::string* why) {
  bool cut_in_chunk = false;
  if (!png_data_can_fill(in, why, &cut_in_chunk)) return false;
  uint64_t width = be32(in.data + 16), height = be32(in.data + 20);
  if (cut_in_chunk) return *why = cut_short("PNG", width, height), false;
  set_picture(out, int(width), int(height));
  return true;
}

bool is_frame_marker(uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The markers from the start to the end of picture; the entropy-coded data after each scan's
// header runs to the next marker that is neither a stuffed zero nor a restart.
bool read_jpeg(const Encoded& in, Declared* out, std::string* why) {
  const uint8_t* p = in.data + 2;
  const uint8_t* end = in.data + in.size;
  const uint8_t* frame = nullptr;  // the frame header's fields, after its length
  size_t frame_length = 0;
  uint8_t frame_marker = 0;
  const uint8_t* data = nullptr;   // after the first scan's header
  uint64_t width = 0, height = 0;
  auto short_file = [&] {
    *why = frame ? cut_short("JPEG", width, height)
                 : std::string("cut short: the JPEG file ends in its header");
    return false;
  };
  for (;;) {
    while (p < end && *p != 0xFF) ++p;  // bytes between segments are passed over
    while (p < end && *p == 0xFF) ++p;  // and fill bytes
    if (p >= end) return short_file();
    uint8_t marker = *p++;
    if (marker == 0xD9) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (end - p < 2) return short_file();
    size_t length = be16(p);
    if (length < 2) return *why = damaged("JPEG", "a segment shorter than its length"), false;
    if (length > size_t(end - p)) return short_file();
    const uint8_t* body = p + 2;
    p += length;
    if (is_frame_marker(marker) && !frame) {
      if (length < 8) return *why = damaged("JPEG", "a frame header cut short"), false;
      frame = body, frame_length = length - 2, frame_marker = marker;
      height = be16(frame + 1), width = be16(frame + 3);
      if (!size_accepted(width, height, why)) return false;
    }
    if (marker == 0xDA) {
      if (!frame) return *why = damaged("JPEG", "a scan before the frame header"), false;
      if (!data) data = p;
      while (end - p >= 2 && !(p[0] == 0xFF && p[1] != 0 && (p[1] < 0xD0 || p[1] > 0xD7))) ++p;
    }
  }
  if (!frame || !data) return *why = damaged("JPEG", "no picture before its end"), false;
  int components = frame[5];
  if (frame_length < size_t(6 + 3 * components))
    return *why = damaged("JPEG", "a frame header cut short"), false;
  bool arithmetic = frame_marker >= 0xC9;
  uint64_t blocks = 0, max_h = 1, max_v = 1;
  for (int i = 0; i < components; ++i) {
    uint64_t h = frame[7 + 3 * i] >> 4, v = frame[7 + 3 * i] & 15;
    blocks += h * v, max_h = std::max(max_h, h), max_v = std::max(max_v, v);
  }
  uint64_t mcus = ((width + 8 * max_h - 1) / (8 * max_h)) * ((height + 8 * max_v - 1) / (8 * max_v));
  if (!jpeg_data_can_fill(width, height, mcus * blocks, arithmetic, uint64_t(end - data), true, why))
    return false;
  set_picture(out, int(width), int(height));
  return true;
}

// The screen, the blocks to the first frame, and the first frame's data sub-blocks to their
// end: the browser's decoder makes the frame on the screen, so both sizes are limits.
bool read_gif(const Encoded& in, Declared* out, std::string* why) {
  const uint8_t* p = in.data;
  auto before_picture = [&] {
    *why = "cut short: the GIF file ends before its first picture";
    return false;
  };
  if (in.size < 13) return before_picture();
  uint64_t screen_w = le16(p + 6), screen_h = le16(p + 8);
  size_t at = 13 + (p[10] & 0x80 ? 3u << ((p[10] & 7) + 1) : 0);
  // Sub-blocks, each after its length, to the empty one; false when the file ends first.
  auto skip_blocks = [&] {
    while (at < in.size && p[at] != 0) at += 1 + size_t(p[at]);
    if (at >= in.size) return false;
    ++at;
    return true;
  };
  for (;;) {
    if (at >= in.size) return before_picture();
    uint8_t record = p[at++];
    if (record == 0x3B) return *why = "a GIF file with no picture in it", false;
    if (record == 0x21) {
      if (++at > in.size || !skip_blocks()) return before_picture();
      continue;
    }
    if (record != 0x2C) return *why = damaged("GIF", "Wrong record type detected"), false;
    break;
  }
  if (in.size - at < 9) return before_picture();
  uint64_t x = le16(p + at), y = le16(p + at + 2), w = le16(p + at + 4), h = le16(p + at + 6);
  uint8_t flags = p[at + 8];
  at += 9 + (flags & 0x80 ? 3u << ((flags & 7) + 1) : 0);
  if (!size_accepted(w, h, why)) return false;
  uint64_t whole_w = std::max(screen_w, x + w), whole_h = std::max(screen_h, y + h);
  if (!size_accepted(whole_w, whole_h, why)) {
    *why = "its screen of " + *why;
    return false;
  }
  ++at;  // the LZW code size
  if (at > in.size || uint64_t(in.size - at) * kLzwMaxRatio < w * h ||
      !skip_blocks())
    return *why = cut_short("GIF", w, h), false;
  out->decoded_width = int(whole_w), out->decoded_height = int(whole_h);
  out->x = int(x), out->y = int(y), out->width = int(w), out->height = int(h);
  return true;
}

bool read_bmp(const Encoded& in, Declared* out, std::string* why) {
  const uint8_t* p = in.data;
  if (in.size < 26) return *why = "cut short: the BMP file ends in its header", false;
  bool core = (le16(p + 14) | le16(p + 16) << 16) == 12;
  int64_t width = core ? le16(p + 18) : int32_t(le16(p + 18) | le16(p + 20) << 16);
  int64_t height = core ? le16(p + 20) : int32_t(le16(p + 22) | le16(p + 24) << 16);
  if (width < 0) return *why = damaged("BMP", "a negative width"), false;
  height = height < 0 ? -height : height;  // rows stored top first
  if (!size_accepted(uint64_t(width), uint64_t(height), why)) return false;
  uint64_t least = bmp_least_data(in, uint64_t(width), uint64_t(height));
  if (least == 0 || least > in.size) return *why = cut_short("BMP", width, height), false;
  set_picture(out, int(width), int(height));
  return true;
}

struct Format {
  const char* name;
  const char* type;
  const char* signature;
  size_t signature_size;
  bool (*read)(const Encoded&, Declared*, std::string*);
};

const Format kFormats[] = {
    {"PNG", "image/png", "\x89PNG\r\n\x1a\n", 8, read_png},
    {"JPEG", "image/jpeg", "\xFF\xD8\xFF", 3, read_jpeg},
    {"GIF", "image/gif", "GIF87a", 6, read_gif},
    {"GIF", "image/gif", "GIF89a", 6, read_gif},
    {"BMP", "image/bmp", "BM", 2, read_bmp},
};

const Format* format_named(const uint8_t* head, size_t n) {
  for (const Format& f : kFormats)
    if (n >= f.signature_size && std::memcmp(head, f.signature, f.signature_size) == 0) return &f;
  return nullptr;
}

}  // namespace

const char* declared_format(const uint8_t* head, size_t n) {
  const Format* f = format_named(head, n);
  return f ? f->name : nullptr;
}

bool read_declared(const Encoded& in, Declared* out, std::string* why) {
  why->clear();
  *out = Declared{};
  const Format* f = format_named(in.data, in.size);
  if (!f) return false;
  out->format = f->name, out->type = f->type;
  return f->read(in, out, why);
}

}  // namespace converter
