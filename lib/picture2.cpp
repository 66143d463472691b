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
// Five pixels (15 bytes) per 16-byte load and store; the 16th byte stored is written again
// by the next step or by the caller's tail, so only the first i bytes are done. Returns i.
__attribute__((target("ssse3"))) uint32_t reverse_pixels_ssse3(uint8_t* dst, const uint8_t* src,
                                                              uint32_t bytes) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  uint32_t i = 0;
  for (; i + 16 <= bytes; i += 15) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi8(v, order));
  }
  return i;
}
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
const bool kHaveVbmi = vgakit::vector_path::has_vbmi();

// Eight pixels (24 bytes) per 32-byte load and store: the four pixels of each half spread
// to their own 128-bit lane, reversed there, and packed together again; the last 8 bytes
// stored are written again by the next step or the caller's tail. Returns the bytes done.
__attribute__((target("avx2"))) uint32_t reverse_pixels_avx2(uint8_t* dst, const uint8_t* src,
                                                             uint32_t bytes) {
  const __m256i spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15,
                                         2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  uint32_t i = 0;
  for (; i + 32 <= bytes; i += 24) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    v = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, spread), order), pack);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
  }
  return i;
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
// The same five pixels per step with WebAssembly's byte swizzle (the browser build).
uint32_t reverse_pixels_simd128(uint8_t* dst, const uint8_t* src, uint32_t bytes) {
  const v128_t order = wasm_i8x16_make(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  uint32_t i = 0;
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
  const bool src_outside = src_end <= pc::kWindowLinear ||
                           src >= pc::kWindowLinear + pc::kWindowSpan;
  const bool dst_inside = dst >= pc::kWindowLinear &&
                          dst_end <= pc::kWindowLinear + pc::kWindowSpan;
  if (!src_outside || !dst_inside) return 0;
  uint8_t* to = pc::host_address(dst);
  const uint8_t* from = pc::host_address(src);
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
