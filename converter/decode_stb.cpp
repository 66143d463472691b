// BMP, TGA, PSD and PNM (binary P5 and P6), which libpng, libjpeg and giflib do not read,
// with stb_image compiled here (only these four loaders, its functions private to this unit)
// so that the sanitizer build and the fuzzer instrument it. The browser build has the same
// loaders but BMP, which the browser's own decoders read there (decode_browser.cpp). Radiance HDR and Softimage PIC,
// which stb also reads, are not taken: HDR decodes to floats (16 bytes a pixel) and needs a
// tone mapping that would choose the picture's look for the user, and PIC is a format
// nobody has today.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#ifndef VGAKIT_BROWSER_DECODERS
#define STBI_ONLY_BMP
#endif
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#define STBI_ONLY_PNM
#define STBI_FAILURE_USERMSG  // the longer of its two reasons
#ifdef __EMSCRIPTEN__
#define STBI_NO_THREAD_LOCALS  // the module has one thread, and no WebAssembly atomics
#endif
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

#include "converter/decode.h"
#include "converter/fit.h"

namespace converter {

namespace {

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// The fewest bytes of pixel data a picture of this format and header can be stored in
// (PNM is stored uncompressed, BMP as bmp_least_data says; TGA and PSD runs cover at most
// 128 pixels); 0 when the header cannot be read.
uint64_t least_data(const char* format, const Encoded& in, uint64_t w, uint64_t h, int comp,
                    bool wide) {
  const uint8_t* p = in.data;
  size_t n = in.size;
  uint64_t pixels = w * h;
  if (std::strcmp(format, "BMP") == 0) return bmp_least_data(in, w, h);
  if (std::strcmp(format, "PNM") == 0) return pixels * comp * (wide ? 2 : 1);
  if (std::strcmp(format, "PSD") == 0) {
    if (n < 26) return 0;
    uint64_t channels = std::min<uint32_t>(be16(p + 12), 4), bytes = be16(p + 22) == 16 ? 2 : 1;
    // After the header: the colour data, the resources and the layers, each after its length.
    uint64_t at = 26;
    for (int section = 0; section < 3; ++section) {
      if (at + 4 > n) return 0;
      at += 4 + uint64_t(be32(p + at));
    }
    if (at + 2 > n) return 0;
    if (be16(p + at) == 0) return pixels * channels * bytes;
    return h * channels * 2 + (w + 127) / 128 * 2 * h * channels;
  }
  // TGA: image types 9 to 11 are run-length coded.
  if (n < 18) return 0;
  uint64_t bytes = (p[16] + 7) / 8 ? (p[16] + 7) / 8 : 1;
  return p[2] >= 9 ? (pixels + 127) / 128 * (1 + bytes) : pixels * bytes;
}

const char* format_of(const uint8_t* head, size_t n) {
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return "BMP";
  if (n >= 4 && std::memcmp(head, "8BPS", 4) == 0) return "PSD";
  if (n >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6')) return "PNM";
  return "TGA";
}

// stb reads through these, so that a loader asking for bytes beyond the end is seen: it
// fills its buffer 128 bytes at a time, and a short read is the file's normal end only for
// that request, and only once.
struct Reader {
  const Encoded* in;
  size_t at = 0;
  bool at_end = false, past_end = false;
};

int read_bytes(void* user, char* to, int n) {
  auto* r = static_cast<Reader*>(user);
  size_t left = r->in->size - r->at, count = std::min(size_t(n), left);
  if (r->at_end || (count < size_t(n) && n != 128)) r->past_end = true;
  if (count < size_t(n)) r->at_end = true;
  std::memcpy(to, r->in->data + r->at, count);
  r->at += count;
  return int(count);
}

void skip_bytes(void* user, int n) {
  auto* r = static_cast<Reader*>(user);
  if (n < 0) return;
  size_t left = r->in->size - r->at;
  if (size_t(n) > left) r->past_end = true, n = int(left);
  r->at += size_t(n);
}

int at_eof(void* user) {
  auto* r = static_cast<Reader*>(user);
  return r->at >= r->in->size;
}

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

#ifndef VGAKIT_BROWSER_DECODERS
bool claims_bmp(const uint8_t* head, size_t n) { return std::strcmp(format_of(head, n), "BMP") == 0; }
#endif
bool claims_psd(const uint8_t* head, size_t n) { return std::strcmp(format_of(head, n), "PSD") == 0; }
bool claims_pnm(const uint8_t* head, size_t n) { return std::strcmp(format_of(head, n), "PNM") == 0; }
// TGA has no signature: stb's test of its header's fields, tried after every other format.
bool claims_tga(const uint8_t* head, size_t n) {
  int w, h, comp;
  return stbi_info_from_memory(head, int(std::min<size_t>(n, 1 << 30)), &w, &h, &comp) != 0;
}

// Whether stb's PNM loader may be given the file: each of the header's three numbers has at
// most 9 digits (stb's reading of a longer one overflows an int), and the largest sample
// value (`maxval`, which stb reads but does not scale by) is not 0.
bool pnm_safe_for_stb(const Encoded& in, uint32_t* maxval, std::string* why) {
  size_t at = 2;
  for (int number = 0; number < 3; ++number) {
    while (at < in.size && (std::isspace(in.data[at]) || in.data[at] == '#')) {
      if (in.data[at] == '#')
        while (at < in.size && in.data[at] != '\n' && in.data[at] != '\r') ++at;
      else
        ++at;
    }
    size_t digits = 0;
    uint32_t value = 0;
    while (at < in.size && std::isdigit(in.data[at])) {
      if (++digits <= 9) value = value * 10 + uint32_t(in.data[at] - '0');
      ++at;
    }
    if (digits > 9) {
      *why = damaged("PNM", "a number of more than 9 digits in its header");
      return false;
    }
    if (number == 2) *maxval = value;
  }
  if (*maxval == 0) {
    *why = damaged("PNM", "a largest sample value of 0");
    return false;
  }
  return true;
}

// Samples of a PNM whose largest value is `maxval` brought to the full range of their size
// (`full`: 255 or 65535); a sample above maxval counts as maxval.
template <typename T>
void scale_samples(T* samples, size_t count, uint32_t maxval, uint32_t full) {
  if (maxval == full) return;
  for (size_t i = 0; i < count; ++i) {
    uint64_t v = std::min<uint32_t>(samples[i], maxval);
    samples[i] = T((v * full + maxval / 2) / maxval);
  }
}

// Whether stb's PSD loader may be given the file: at most three channels. With a fourth it
// takes the colours as matted on white and divides by the alpha, and a dark colour under a
// small alpha then leaves the range of a byte (undefined behaviour in its conversion).
bool psd_safe_for_stb(const Encoded& in, std::string* why) {
  if (in.size < 14) return true;  // too short for its header: stb reports it
  uint32_t channels = be16(in.data + 12);
  if (channels <= 3) return true;
  *why = "a PSD picture of " + std::to_string(channels) +
         " channels, which is not read (at most 3: save it as PNG to keep its transparency)";
  return false;
}

bool decode_stb(Input& input, const std::array<uint8_t, 3>& background, RowSink* out,
                std::string* why) {
  Encoded in;
  if (!input.whole(&in, why)) return false;
  const char* format = format_of(in.data, in.size);
  bool pnm = std::strcmp(format, "PNM") == 0;
  uint32_t maxval = 0;
  if (pnm && !pnm_safe_for_stb(in, &maxval, why)) return false;
  if (std::strcmp(format, "PSD") == 0 && !psd_safe_for_stb(in, why)) return false;
  int size = int(std::min<size_t>(in.size, 1 << 30));
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(in.data, size, &w, &h, &comp))
    return *why = damaged(format, stbi_failure_reason()), false;
  // A BMP of rows stored top first says so by a negative height (stb's loader knows).
  if (std::strcmp(format, "BMP") == 0 && h < 0 && h > INT32_MIN) h = -h;
  if (!size_accepted(uint64_t(uint32_t(w)), uint64_t(uint32_t(h)), why)) return false;
  bool wide = stbi_is_16_bit_from_memory(in.data, size) != 0;
  uint64_t least = least_data(format, in, uint64_t(w), uint64_t(h), comp, wide);
  if (least == 0 || least > in.size) return *why = cut_short(format, w, h), false;
  Reader reader{&in};
  stbi_io_callbacks io{read_bytes, skip_bytes, at_eof};
  int got_w = 0, got_h = 0, channels = 0;
  // The file's own channels (no conversion in stb): 1 grey, 2 grey and alpha, 3, 4.
  std::unique_ptr<void, StbFree> pixels(
      wide ? static_cast<void*>(stbi_load_16_from_callbacks(&io, &reader, &got_w, &got_h, &channels, 0))
           : static_cast<void*>(stbi_load_from_callbacks(&io, &reader, &got_w, &got_h, &channels, 0)));
  if (!pixels) return *why = damaged(format, stbi_failure_reason()), false;
  if (reader.past_end) return *why = cut_short(format, w, h), false;
  if (got_w != w || got_h != h || channels < 1 || channels > 4)
    return *why = damaged(format, "its header reads two ways"), false;
  size_t count = size_t(w) * size_t(h);
  if (pnm && wide) {
    // stb hands a 16-bit PNM's samples over as the file stores them, most significant byte
    // first: in host order here.
    uint16_t* samples = static_cast<uint16_t*>(pixels.get());
    for (size_t i = 0; i < count * channels; ++i) {
      const uint8_t* b = reinterpret_cast<const uint8_t*>(&samples[i]);
      samples[i] = uint16_t(b[0] << 8 | b[1]);
    }
    scale_samples(samples, count * channels, maxval, 65535);
  }
  else if (pnm)
    scale_samples(static_cast<uint8_t*>(pixels.get()), count * channels, maxval, 255);
  if (!out->begin(w, h, wide, true, why)) return false;
  // Row by row into the fit (stb has no row interface: the picture is whole by now).
  std::vector<uint8_t> rgb(size_t(w) * 3 * (wide ? 2 : 1));
  size_t in_row = size_t(w) * channels * (wide ? 2 : 1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(pixels.get()) + size_t(y) * in_row;
    if (wide)
      composite_row(reinterpret_cast<const uint16_t*>(from), channels, size_t(w), background,
                    65535, reinterpret_cast<uint16_t*>(rgb.data()));
    else
      composite_row(from, channels, size_t(w), background, 255, rgb.data());
    out->row(y, 0, 1, w, rgb.data(), wide);
  }
  return true;
}

}  // namespace

#ifndef VGAKIT_BROWSER_DECODERS
extern const Decoder kBmpDecoder{"BMP", claims_bmp, decode_stb};
#endif
extern const Decoder kPsdDecoder{"PSD", claims_psd, decode_stb};
extern const Decoder kPnmDecoder{"PNM", claims_pnm, decode_stb};
extern const Decoder kTgaDecoder{"TGA", claims_tga, decode_stb};

}  // namespace converter
