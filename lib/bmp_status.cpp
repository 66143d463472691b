// The words for LoadBMP's results, beside the loader that gives them.
#include <cstdio>

#include "lib/bmp.h"

namespace {

// A little-endian field of the file's first bytes; bytes past them read 255, as the loader
// reads bytes past the end of a file.
uint32_t head_field(const uint8_t* head, uint32_t head_size, uint32_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | (at + i < head_size ? head[at + i] : 0xFF);
  return v;
}

}  // namespace

int bmp_status_words(int status, const uint8_t* head, uint32_t head_size, char* text,
                   uint32_t text_size) {
  if (text_size == 0) return 0;
  text[0] = '\0';
  // As the loader reads the headers: the info header's fields, or the core header's.
  const uint32_t header = head_field(head, head_size, 14, 4);
  const bool core = header == 12;
  const uint32_t width = core ? head_field(head, head_size, 18, 2) : head_field(head, head_size, 18, 4) & 0xFFFF;
  const uint32_t height = core ? head_field(head, head_size, 20, 2) : head_field(head, head_size, 22, 4) & 0xFFFF;
  const uint32_t bits = core ? head_field(head, head_size, 24, 2) : head_field(head, head_size, 28, 2);
  const unsigned long long bytes = 1ull * width * height * (bits == 24 ? 3 : 1);
  switch (status) {
    case 1:
      return std::snprintf(text, text_size, "%s", head_size == 0 ? "cannot be opened" : "cannot be read");
    case 2:
      if (bits == 8)
        return std::snprintf(text, text_size, "a 256-colour BMP where this program shows a 24-bit one");
      return std::snprintf(text, text_size, "not a 256-colour or 24-bit BMP (%u bits per pixel)", unsigned(bits));
    case 3:
      if (bytes > 65535)
        return std::snprintf(text, text_size, "%u x %u pixels take %llu bytes, beyond the 65535 a picture may have",
                             unsigned(width), unsigned(height), bytes);
      return std::snprintf(text, text_size, "no room in the heap for its %llu bytes of pixels", bytes);
    case 4:
      return std::snprintf(text, text_size, "no room in the heap for its palette");
    case 5:
      return std::snprintf(text, text_size,
                           "a BMP header of %u bytes; the loader reads the 40-byte info and 12-byte core headers",
                           unsigned(header));
    default:
      return 0;
  }
}
