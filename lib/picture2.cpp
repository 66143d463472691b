#include "lib/picture2.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lib/vector_path.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

// One byte at video-memory byte pos, after a bank switch when its bank is not CurBank.
inline void put_byte(uint32_t pos, uint8_t value) {
  uint16_t bank = uint16_t(pos >> 16);
  if (int16_t(CurBank) != int16_t(bank)) VESASwitchBank(bank);
  VGA[uint16_t(pos & 0xFFFF)] = value;
}

#if defined(__x86_64__)
// Byte p of reversed pixels comes from byte 3 * (p / 3) + 2 - p % 3: two before it, itself
// or two after. So 16 bytes of output from byte p0 on take theirs from the 20 from p0 - 2
// on: those before p0 + 14 from a load at p0 - 2, the others from a load at p0 + 2, each
// through a byte shuffle whose other bytes are zero (index 0x80), the two then or'ed. The
// shuffles depend on p0 % 3 only; a 32-byte step is two such lanes, the second from
// p0 + 16 on, of the next phase.
template <int kLanes>
struct StepOrder {
  alignas(16 * kLanes) uint8_t low[16 * kLanes];  // for the load at p0 - 2
  alignas(16 * kLanes) uint8_t high[16 * kLanes];  // for the load at p0 + 2
};
template <int kLanes>
constexpr StepOrder<kLanes> step_order(int phase) {
  StepOrder<kLanes> o{};
  for (int lane = 0; lane < kLanes; ++lane) {
    const int q = (phase + lane) % 3;  // the lane's phase
    for (int k = 0; k < 16; ++k) {
      const int p = q + k;
      const int from_low = 3 * (p / 3) + 2 - p % 3 - (q - 2);
      o.low[16 * lane + k] = uint8_t(from_low < 16 ? from_low : 0x80);
      o.high[16 * lane + k] = uint8_t(from_low < 16 ? 0x80 : from_low - 4);
    }
  }
  return o;
}
template <int kLanes>
constexpr StepOrder<kLanes> kStepOrder[3] = {step_order<kLanes>(0), step_order<kLanes>(1),
                                             step_order<kLanes>(2)};

// The first and the last pixel byte by byte; the steps between them keep their loads
// inside the source.
inline void reverse_end_pixels(uint8_t* dst, const uint8_t* src, uint32_t bytes) {
  dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
  const uint32_t l = bytes - 3;
  dst[l] = src[l + 2], dst[l + 1] = src[l + 1], dst[l + 2] = src[l];
}

// Reverses a row of whole pixels with the steps of Steps (kStep bytes each, from byte o on,
// by the order of phase o % 3): the end pixels, then from byte 3 on rounds of three steps
// (back at the same phase, their orders held in registers), single steps, and a last step
// moved back to end two bytes short of the row (overlapping the one before: the bytes are
// the same). Returns the bytes done: all of them, or none for a row too short.
template <class Steps>
[[gnu::always_inline]] inline uint32_t reverse_in_steps(uint8_t* dst, const uint8_t* src,
                                                        uint32_t bytes) {
  constexpr uint32_t kStep = Steps::kStep;
  if (bytes < 3 + kStep + 2) return 0;
  reverse_end_pixels(dst, src, bytes);
  uint32_t o = 3;
  for (; o + 3 * kStep + 2 <= bytes; o += 3 * kStep) {
    Steps::step(dst, src, o, 0);
    Steps::step(dst, src, o + kStep, kStep % 3);
    Steps::step(dst, src, o + 2 * kStep, 2 * kStep % 3);
  }
  for (; o + kStep + 2 <= bytes; o += kStep) Steps::step(dst, src, o, o % 3);
  o = bytes - kStep - 2;
  Steps::step(dst, src, o, o % 3);
  return bytes;
}

// 16 bytes of output from byte o on: two loads, two shuffles, an or, one store.
inline __attribute__((target("ssse3"))) void step_ssse3(uint8_t* dst, const uint8_t* src,
                                                        uint32_t o, const StepOrder<1>& order) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + o - 2));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + o + 2));
  const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(order.low));
  const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(order.high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o),
                   _mm_or_si128(_mm_shuffle_epi8(a, low), _mm_shuffle_epi8(b, high)));
}

// 32 bytes.
inline __attribute__((target("avx2"))) void step_avx2(uint8_t* dst, const uint8_t* src,
                                                      uint32_t o, const StepOrder<2>& order) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + o - 2));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + o + 2));
  const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(order.low));
  const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(order.high));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + o),
                      _mm256_or_si256(_mm256_shuffle_epi8(a, low), _mm256_shuffle_epi8(b, high)));
}

struct Ssse3Steps {
  static constexpr uint32_t kStep = 16;
  __attribute__((target("ssse3"))) static void step(uint8_t* dst, const uint8_t* src, uint32_t o,
                                                    uint32_t phase) {
    step_ssse3(dst, src, o, kStepOrder<1>[phase]);
  }
};

struct Avx2Steps {
  static constexpr uint32_t kStep = 32;
  __attribute__((target("avx2"))) static void step(uint8_t* dst, const uint8_t* src, uint32_t o,
                                                   uint32_t phase) {
    step_avx2(dst, src, o, kStepOrder<2>[phase]);
  }
};

// 16 bytes a step: rows of 7 pixels or more.
__attribute__((target("ssse3"))) uint32_t reverse_pixels_ssse3(uint8_t* dst, const uint8_t* src,
                                                              uint32_t bytes) {
  return reverse_in_steps<Ssse3Steps>(dst, src, bytes);
}
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
const bool kHaveVbmi = vgakit::vector_path::has_vbmi();

// 32 bytes a step (each 128-bit lane its own 16 bytes): rows of 12 pixels or more.
__attribute__((target("avx2"))) uint32_t reverse_pixels_avx2(uint8_t* dst, const uint8_t* src,
                                                             uint32_t bytes) {
  return reverse_in_steps<Avx2Steps>(dst, src, bytes);
}

// Byte k of 21 reversed pixels comes from byte 3 * (k / 3) + 2 - k % 3; byte 63 stays.
struct VbmiOrder {
  alignas(64) uint8_t bytes[64];
};
constexpr VbmiOrder make_vbmi_order() {
  VbmiOrder o{};
  for (int k = 0; k < 64; ++k) o.bytes[k] = uint8_t(k < 63 ? 3 * (k / 3) + 2 - k % 3 : 63);
  return o;
}
constexpr VbmiOrder kVbmiOrder = make_vbmi_order();

// 21 pixels (63 bytes) per 64-byte step with one byte permute across the vector (stored
// under a mask of 63 bytes: a tenth quicker than letting each store overlap the next), and the
// rest (fewer than 64 bytes, whole pixels) with masked loads and stores: every byte.
__attribute__((target("avx512bw,avx512vbmi"))) void reverse_pixels_vbmi(uint8_t* dst,
                                                                      const uint8_t* src,
                                                                      uint32_t bytes) {
  const __m512i order = _mm512_load_si512(kVbmiOrder.bytes);
  const __mmask64 all = ~__mmask64(0);  // the zero-masked form: GCC 12 warns on the plain one
  uint32_t i = 0;
  const __mmask64 first63 = all >> 1;
  for (; i + 64 <= bytes; i += 63) {
    const __m512i v = _mm512_loadu_si512(src + i);
    _mm512_mask_storeu_epi8(dst + i, first63, _mm512_maskz_permutexvar_epi8(all, order, v));
  }
  const uint32_t rest = bytes - i;
  if (rest == 0) return;
  const __mmask64 mask = (__mmask64(1) << rest) - 1;  // rest < 64
  const __m512i v = _mm512_maskz_loadu_epi8(mask, src + i);
  _mm512_mask_storeu_epi8(dst + i, mask, _mm512_maskz_permutexvar_epi8(all, order, v));
}
#elif defined(__wasm_simd128__)
// Five pixels (15 bytes) per 16-byte load and store with WebAssembly's byte swizzle (the
// browser build), four steps a turn of the loop; the 16th byte stored is written again by
// the next step or the caller's tail. Unlike the x86 paths the stores overlap: with one
// constant order the engine makes each swizzle a single byte shuffle, where the two-load
// form (each order loaded, each swizzle with its range fix-up) took twice the time, and it
// checks for interrupts at every turn of a loop, as dear as a step. Returns the bytes done.
uint32_t reverse_pixels_simd128(uint8_t* dst, const uint8_t* src, uint32_t bytes) {
  const v128_t order = wasm_i8x16_make(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  uint32_t i = 0;
  for (; i + 61 <= bytes; i += 60) {
    const v128_t a = wasm_v128_load(src + i), b = wasm_v128_load(src + i + 15),
                 c = wasm_v128_load(src + i + 30), d = wasm_v128_load(src + i + 45);
    wasm_v128_store(dst + i, wasm_i8x16_swizzle(a, order));
    wasm_v128_store(dst + i + 15, wasm_i8x16_swizzle(b, order));
    wasm_v128_store(dst + i + 30, wasm_i8x16_swizzle(c, order));
    wasm_v128_store(dst + i + 45, wasm_i8x16_swizzle(d, order));
  }
  for (; i + 16 <= bytes; i += 15) wasm_v128_store(dst + i, wasm_i8x16_swizzle(wasm_v128_load(src + i), order));
  return i;
}
#endif

// Reverses `count` pixels from src into dst, two blocks apart from each other, with the
// vector loop of `path` (vector_path.h); the plain path byte by byte.
inline void reverse_apart(vgakit::vector_path::Path path, uint8_t* dst, const uint8_t* src,
                          uint32_t count) {
  using vgakit::vector_path::Path;
  uint32_t bytes = count * 3;
  uint32_t i = 0;
  if (path != Path::plain) {
#if defined(__x86_64__)
    if (path == Path::avx512 && kHaveVbmi) {
      reverse_pixels_vbmi(dst, src, bytes);
      return;
    }
    if (path == Path::avx512 || path == Path::avx2) i = reverse_pixels_avx2(dst, src, bytes);
    else if (kHaveSsse3) i = reverse_pixels_ssse3(dst, src, bytes);
#elif defined(__wasm_simd128__)
    i = reverse_pixels_simd128(dst, src, bytes);
#endif
    // The rest four pixels (12 bytes) at a time as three little-endian words.
    // In s0 .. s11, out s2 s1 s0 s5 | s4 s3 s8 s7 | s6 s11 s10 s9.
    static_assert(std::endian::native == std::endian::little);
    for (; i + 12 <= bytes; i += 12) {
      uint32_t a, b, c;
      std::memcpy(&a, src + i, 4);
      std::memcpy(&b, src + i + 4, 4);
      std::memcpy(&c, src + i + 8, 4);
      uint32_t x = (__builtin_bswap32(a) >> 8) | ((b & 0x0000FF00u) << 16);
      uint32_t y = (b & 0xFF0000FFu) | ((a >> 16) & 0x0000FF00u) | ((c & 0xFFu) << 16);
      uint32_t z = (__builtin_bswap32(c) << 8) | ((b >> 16) & 0xFFu);
      std::memcpy(dst + i, &x, 4);
      std::memcpy(dst + i + 4, &y, 4);
      std::memcpy(dst + i + 8, &z, 4);
    }
  }
  for (; i < bytes; i += 3) {
    uint8_t r = src[i], g = src[i + 1], b = src[i + 2];
    dst[i] = b;
    dst[i + 1] = g;
    dst[i + 2] = r;
  }
}

// Reverses `count` pixels from src into dst. Pixel by pixel, each read before its writes,
// so that even a picture that lies in the window is copied as the byte writer would; two
// blocks apart from each other with the vector loop of the chosen path.
void reverse_pixels(uint8_t* dst, const uint8_t* src, uint32_t count) {
  using vgakit::vector_path::Path;
  const uint32_t bytes = count * 3;
  const bool apart = dst + bytes <= src || src + bytes <= dst;
  reverse_apart(apart ? vgakit::vector_path::current_path() : Path::plain, dst, src, count);
}

// The screen's rows are 320 pixels apart.
constexpr uint32_t kScreenRowBytes = 320 * 3;

// The rows of the copy from pixel number `first` on (rows 320 pixels apart, `width` pixels
// each, at most `rows_left`) that need no window move and no wrap: every byte of them in
// the bank CurBank stands at, and, from picture index `pos` on, their pixels in one host
// range outside window A, so that they are copied with host pointers, the bank boundary
// worked out once. The byte writer's bank checks all pass there and it reads each pixel
// before writing it to a block apart from the picture: the same bytes and no window move.
// Returns how many rows were copied, 0 when the first of them does not qualify.
uint16_t copy_band(uint16_t first, uint16_t width, uint16_t rows_left, far_ptr<uint8_t> picture,
                   uint16_t pos) {
  const uint32_t row_bytes = uint32_t(width) * 3;
  const uint32_t byte = uint32_t(first) * 3;
  const uint32_t bank = byte >> 16;
  if (width == 0 || int16_t(CurBank) != int16_t(bank)) return 0;
  // Rows whose bytes end by the bank's end (0x30000 at most, so no pixel number of them
  // passes 65535 either) and by the end of VGA's segment.
  const uint32_t dst_off = uint32_t(FP_OFF(VGA)) + (byte & 0xFFFF);
  if (dst_off >= 0x10000) return 0;
  const uint32_t room = std::min((bank + 1) << 16, byte + (0x10000 - dst_off)) - byte;
  if (room < row_bytes) return 0;
  uint32_t rows = std::min<uint32_t>(rows_left, (room - row_bytes) / kScreenRowBytes + 1);
  // Source rows that do not reach the end of the picture's segment.
  const uint32_t src_off = uint16_t(FP_OFF(picture) + pos);
  rows = std::min(rows, (0x10000 - src_off) / row_bytes);
  if (rows == 0) return 0;
  const uint32_t src = (uint32_t(FP_SEG(picture)) << 4) + src_off;
  const uint32_t src_end = src + rows * row_bytes;
  const uint32_t dst = (uint32_t(FP_SEG(VGA)) << 4) + dst_off;
  const uint32_t dst_end = dst + (rows - 1) * kScreenRowBytes + row_bytes;
  const bool src_outside = src_end <= machine::kWindowLinear ||
                           src >= machine::kWindowLinear + machine::kWindowSpan;
  const bool dst_inside = dst >= machine::kWindowLinear &&
                          dst_end <= machine::kWindowLinear + machine::kWindowSpan;
  if (!src_outside || !dst_inside) return 0;
  uint8_t* to = machine::host_address(dst);
  const uint8_t* from = machine::host_address(src);
  const auto path = vgakit::vector_path::current_path();
  for (uint32_t r = 0; r < rows; ++r, to += kScreenRowBytes, from += row_bytes)
    reverse_apart(path, to, from, width);
  return uint16_t(rows);
}

// Pixels first .. first + count - 1 (no 16-bit wrap among them) from picture byte pos on.
// Runs of whole pixels inside one bank, and inside the 64 KB of both segments, go in one
// copy while the window already stands at their bank; a pixel that needs a window move or
// straddles a boundary goes byte by byte, read before the move as the byte writer reads it.
// The bank switches fall where the byte writer's would, with the same arguments. Returns
// the picture index after the run.
uint16_t copy_run(uint16_t first, uint32_t count, far_ptr<uint8_t> picture, uint16_t pos) {
  uint32_t byte = uint32_t(first) * 3;
  const uint32_t end = byte + count * 3;
  while (byte < end) {
    uint16_t bank = uint16_t(byte >> 16);
    uint32_t in_bank = std::min(end, (uint32_t(bank) + 1) << 16) - byte;
    uint16_t dst_off = uint16_t(FP_OFF(VGA) + (byte & 0xFFFF));
    uint16_t src_off = uint16_t(FP_OFF(picture) + pos);
    uint32_t room = std::min({in_bank, 0x10000u - dst_off, 0x10000u - src_off});
    uint32_t pixels = room / 3;
    if (pixels > 0 && int16_t(CurBank) == int16_t(bank)) {
      reverse_pixels(&VGA[uint16_t(byte & 0xFFFF)], &picture[pos], pixels);
      byte += pixels * 3;
      pos = uint16_t(pos + pixels * 3);
    } else {
      uint8_t r = picture[uint16_t(pos + 2)], g = picture[uint16_t(pos + 1)], b = picture[pos];
      put_byte(byte, r);
      put_byte(byte + 1, g);
      put_byte(byte + 2, b);
      byte += 3;
      pos = uint16_t(pos + 3);
    }
  }
  return pos;
}

}  // namespace

void Draw24PixelRaw(int32_t offset, uint8_t R, uint8_t G, uint8_t B) {
  uint32_t pos = uint32_t(offset) * 3u;  // the 32-bit product, as bits
  put_byte(pos, R);
  put_byte(pos + 1, G);
  put_byte(pos + 2, B);
}

namespace vgakit::picture2 {

void DrawPictureRGB(int16_t x1, int16_t y1, Picture& P1) {
  uint16_t pos = 0;
  const uint16_t width = P1.x, height = P1.y;
  for (uint16_t y = 0; y < height; ++y) {
    uint16_t row = uint16_t(uint16_t(y1 + y) * 320u + uint16_t(x1));
    if (uint16_t rows = copy_band(row, width, uint16_t(height - y), P1.picture, pos)) {
      y = uint16_t(y + rows - 1);
      pos = uint16_t(pos + rows * width * 3u);
      continue;
    }
    uint32_t x = 0;
    while (x < width) {
      uint16_t n = uint16_t(row + x);
      // Up to the row's end or to where the 16-bit pixel number wraps to 0.
      uint32_t count = std::min<uint32_t>(width - x, 0x10000u - n);
      pos = copy_run(n, count, P1.picture, pos);
      x += count;
    }
  }
}

void DrawPictureRGB(Picture& P1) { DrawPictureRGB(0, 0, P1); }

}  // namespace vgakit::picture2
