/*
 * Serves two in-memory pictures under fixed file names, and puts a BMP loader's exit status into
 * words. PictureFiles::open gets the buffer from bytes and wraps it in a read-only stream, or
 * gives null. explain_load_status works apart from the class, reading header fields through le.
 */
#include "pc/picture_files.h"

#include "pc/printable.h"

namespace pc {

const std::vector<uint8_t>* PictureFiles::bytes(const std::string& name) const {
  // One leading ./ is dropped; beyond that the match is exact, so BUTR24.BMP gives null.
  std::string base = name.rfind("./", 0) == 0 ? name.substr(2) : name;
  if (base == "butrscrn.bmp") return &screen_;
  if (base == "butr24.bmp") return &small_;
  return nullptr;
}

std::FILE* PictureFiles::open(const char* name, const char* mode) const {
  const std::vector<uint8_t>* file = bytes(name);
  // rb passes; w, r+ and rb+ do not. The stream reads the vector's own memory, which must stay
  // unchanged until it is closed.
  if (!file || mode[0] != 'r' || std::string(mode).find('+') != std::string::npos) return nullptr;
  // The stream only reads, so the const buffer is never written.
  return fmemopen(const_cast<uint8_t*>(file->data()), file->size(), "r");
}

namespace {

// Little-endian: bytes 40 01 (hex) give 0x140, or 320. Bytes past the end count as 0xFF, so a
// short file is never read out of bounds.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | (at + i < b.size() ? b[at + i] : 0xFF);
  return v;
}

}  // namespace

std::string explain_load_status(const std::string& name, int status,
                                const std::vector<uint8_t>& head) {
  if (status < 1 || status > 5) return "";
  // As the loader reads the headers: the info header's fields, or the core header's.
  uint32_t header = le(head, 14, 4);
  bool core = header == 12;
  uint32_t width = core ? le(head, 18, 2) : le(head, 18, 4) & 0xFFFF;
  uint32_t height = core ? le(head, 20, 2) : le(head, 22, 4) & 0xFFFF;
  uint32_t bits = core ? le(head, 24, 2) : le(head, 28, 2);
  std::string why;
  switch (status) {
    case 1:
      why = head.empty() ? "cannot be opened" : "cannot be read";
      break;
    case 2:
      why = bits == 8 ? "a 256-colour BMP where this program shows a 24-bit one"
                      : "not a 256-colour or 24-bit BMP (" + std::to_string(bits) + " bits per pixel)";
      break;
    case 3: {
      // 64-bit, since 65535 x 65535 x 3 exceeds 32 bits. A 320 x 200 picture takes 64000 bytes at
      // 8 bits, so the heap is named; at 24 bits its 192000 bytes break the limit.
      uint64_t bytes = uint64_t(width) * height * (bits == 24 ? 3 : 1);
      why = bytes > 65535 ? std::to_string(width) + " x " + std::to_string(height) + " pixels take " +
                                std::to_string(bytes) + " bytes, beyond the 65535 a picture may have"
                          : "no room in the heap for its " + std::to_string(bytes) + " bytes of pixels";
      break;
    }
    case 4:
      why = "no room in the heap for its palette";
      break;
    case 5:
      why = "a BMP header of " + std::to_string(header) +
            " bytes; the loader reads the 40-byte info and 12-byte core headers";
      break;
  }
  return escaped(name) + ": " + why + " (status " + std::to_string(status) +
         "); vgakit-picture converts any picture";
}

}  // namespace pc
