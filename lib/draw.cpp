#include "lib/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "lib/picture2.h"
#include "lib/video_mode.h"

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7, kDacWriteIndex = 0x3C8, kDacData = 0x3C9;

enum class Screen : uint8_t { indexed, direct, text };
Screen g_screen = Screen::indexed;
uint16_t g_mode = 0x13;

bool on_screen(int32_t x, int32_t y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// Byte `pos` of the true-colour screen, read through window A at the bank that holds it.
uint8_t direct_byte(uint32_t pos) {
  const uint16_t bank = uint16_t(pos >> 16);
  if (int16_t(CurBank) != int16_t(bank)) VESASwitchBank(bank);
  return VGA[uint16_t(pos)];
}

// A pixel known to be on the screen. The true-colour screen holds blue, green, red, which
// Draw24PixelRaw writes in the order given.
void put(int32_t x, int32_t y, uint32_t colour) {
  const uint16_t n = uint16_t(y * kScreenWidth + x);
  if (g_screen == Screen::indexed)
    VGA[n] = uint8_t(colour);
  else if (g_screen == Screen::direct)
    Draw24PixelRaw(n, uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
}

void plot(int32_t x, int32_t y, uint32_t colour) {
  if (on_screen(x, y)) put(x, y, colour);
}

// Row y from x1 to x2, both included, clipped.
void row(int32_t x1, int32_t x2, int32_t y, uint32_t colour) {
  if (g_screen == Screen::text || y < 0 || y >= kScreenHeight) return;
  x1 = std::max<int32_t>(x1, 0);
  x2 = std::min<int32_t>(x2, kScreenWidth - 1);
  if (x1 > x2) return;
  if (g_screen == Screen::indexed) {
    _fmemset(VGA + uint16_t(y * kScreenWidth + x1), uint8_t(colour), uint32_t(x2 - x1 + 1));
    return;
  }
  // The true-colour screen: blue, green, red over and over, a bank's stretch at a time (the
  // window moved where a byte needs it, as Draw24PixelRaw moves it).
  const uint8_t bytes[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
  uint32_t pos = uint32_t(y * kScreenWidth + x1) * 3;
  const uint32_t end = uint32_t(y * kScreenWidth + x2 + 1) * 3;
  for (int k = 0; pos < end;) {
    const uint16_t bank = uint16_t(pos >> 16);
    if (int16_t(CurBank) != int16_t(bank)) VESASwitchBank(bank);
    // The stretch lies inside window A's 64 KB, which the host holds in one piece.
    uint8_t* window = &VGA[uint16_t(pos)];
    for (const uint32_t stop = std::min(end, (uint32_t(bank) + 1) << 16); pos < stop; ++pos) {
      *window++ = bytes[k];
      k = k == 2 ? 0 : k + 1;
    }
  }
}

// The whole number nearest to sqrt(v), v >= 0 (never halfway: v is whole).
int32_t nearest_root(int64_t v) {
  int64_t b = int64_t(std::sqrt(double(v)));
  while (b * b > v) --b;
  while ((b + 1) * (b + 1) <= v) ++b;
  if (v - b * b > b) ++b;  // v is past (b + 1/2)^2 = b^2 + b + 1/4
  return int32_t(b);
}

// Calls visit(a, b) for the circle's steps: a from 0 while a <= b.
template <typename Visit>
void circle_steps(int32_t radius, Visit visit) {
  const int64_t r2 = int64_t(radius) * radius;
  for (int32_t a = 0; a <= radius; ++a) {
    const int32_t b = nearest_root(r2 - int64_t(a) * a);
    if (a > b) break;
    visit(a, b);
  }
}

// A DAC entry's three values, through the read or write index and the data port.
void dac_write(uint8_t first, uint16_t count, const uint8_t* rgb) {
  count = std::min<uint16_t>(count, uint16_t(256 - first));
  outp(kDacWriteIndex, first);
  for (uint32_t i = 0; i < uint32_t(count) * 3; ++i) outp(kDacData, rgb[i]);
}

// The pixels of a width x height picture, byte i from `at(i)`: one a pixel on the 256-colour
// screen, three (red, green, blue) on the true-colour one.
template <typename At>
void blit(int16_t x0, int16_t y0, uint16_t width, uint16_t height, At at, int32_t transparent) {
  const uint32_t size = g_screen == Screen::direct ? 3 : 1;
  if (g_screen == Screen::text) return;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t sy = y0 + y;
    if (sy < 0 || sy >= kScreenHeight) continue;
    for (int32_t x = std::max<int32_t>(0, -x0); x < width && x0 + x < kScreenWidth; ++x) {
      const uint32_t i = (uint32_t(y) * width + uint32_t(x)) * size;
      const uint32_t colour =
          size == 1 ? at(i) : uint32_t(at(i)) << 16 | uint32_t(at(i + 1)) << 8 | at(i + 2);
      if (int64_t(colour) != transparent) put(x0 + x, sy, colour);
    }
  }
}

}  // namespace

int8_t SetScreen(uint16_t mode) {
  switch (mode) {
    case 0x13:
    case 0x03:
      SetVideoMode(uint8_t(mode));
      g_screen = mode == 0x13 ? Screen::indexed : Screen::text;
      break;
    case 0x10F:
      if (!IsVBE() || !SupportVideoMode(0x10F) || !VESASetMode(0x10F)) return 0;
      VESASwitchBank(0);  // the window where CurBank says it is
      g_screen = Screen::direct;
      break;
    default:
      return 0;
  }
  g_mode = mode;
  return 1;
}

uint16_t ScreenMode() { return g_mode; }

void PutPixel(int16_t x, int16_t y, uint32_t colour) { plot(x, y, colour); }

uint32_t GetPixel(int16_t x, int16_t y) {
  if (!on_screen(x, y)) return 0;
  const uint16_t n = uint16_t(y * kScreenWidth + x);
  switch (g_screen) {
    case Screen::indexed:
      return VGA[n];
    case Screen::direct: {
      const uint32_t pos = uint32_t(n) * 3;
      const uint8_t blue = direct_byte(pos), green = direct_byte(pos + 1);
      return Rgb(direct_byte(pos + 2), green, blue);
    }
    default:
      return 0;
  }
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour) {
  const int32_t dx = std::abs(int32_t(x2) - x1), dy = -std::abs(int32_t(y2) - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int32_t x = x1, y = y1, error = dx + dy;
  for (;;) {
    plot(x, y, colour);
    if (x == x2 && y == y2) break;
    const int32_t twice = 2 * error;
    if (twice >= dy) error += dy, x += sx;
    if (twice <= dx) error += dx, y += sy;
  }
}

void DrawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  row(left, right, top, colour);
  row(left, right, bottom, colour);
  for (int32_t y = std::max<int32_t>(top + 1, 0); y < bottom && y < kScreenHeight; ++y) {
    plot(left, y, colour);
    plot(right, y, colour);
  }
}

void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::max<int32_t>(std::min(y1, y2), 0);
  const int32_t bottom = std::min<int32_t>(std::max(y1, y2), kScreenHeight - 1);
  for (int32_t y = top; y <= bottom; ++y) row(left, right, y, colour);
}

void DrawCircle(int16_t x, int16_t y, int16_t radius, uint32_t colour) {
  if (radius < 0) return;
  circle_steps(radius, [&](int32_t a, int32_t b) {
    for (int32_t sa : {-a, a})
      for (int32_t sb : {-b, b}) {
        plot(x + sa, y + sb, colour);
        plot(x + sb, y + sa, colour);
      }
  });
}

void FillCircle(int16_t x, int16_t y, int16_t radius, uint32_t colour) {
  if (radius < 0) return;
  // The half-width of each row (its offset from y) among the outline's pixels; -1: none.
  std::vector<int32_t> half(size_t(radius) + 1, -1);
  circle_steps(radius, [&](int32_t a, int32_t b) {
    half[size_t(b)] = std::max(half[size_t(b)], a);
    half[size_t(a)] = std::max(half[size_t(a)], b);
  });
  for (int32_t k = 0; k <= radius; ++k) {
    if (half[size_t(k)] < 0) continue;
    row(x - half[size_t(k)], x + half[size_t(k)], y - k, colour);
    if (k) row(x - half[size_t(k)], x + half[size_t(k)], y + k, colour);
  }
}

void Blit(int16_t x, int16_t y, const Picture& picture, int32_t transparent) {
  far_ptr<uint8_t> pixels = picture.picture;
  blit(x, y, picture.x, picture.y, [&](uint32_t i) { return pixels[uint16_t(i)]; },
       transparent);
}

void BlitPixels(int16_t x, int16_t y, uint16_t width, uint16_t height, const uint8_t* pixels,
                int32_t transparent) {
  blit(x, y, width, height, [&](uint32_t i) { return pixels[i]; }, transparent);
}

int16_t DrawText(int16_t x, int16_t y, const char* text, uint32_t colour, int32_t background,
                 uint8_t height) {
  if (height != 8 && height != 16) return x;
  // Where the BIOS keeps the font (int 10h AX = 1130h): the 8 x 8 font in two tables of 128
  // characters, the 8 x 16 one in one.
  far_ptr<uint8_t> tables[2];
  for (int half = 0; half < (height == 8 ? 2 : 1); ++half) {
    REGPACK r{};
    r.r_ax = 0x1130;
    r.r_bx = uint16_t((height == 8 ? 0x03 + half : 0x06) << 8);
    intr(0x10, &r);
    tables[half] = far_ptr<uint8_t>(r.r_es, r.r_bp);
  }
  int32_t cx = x, cy = y;
  for (const char* p = text; *p; ++p) {
    const uint8_t ch = uint8_t(*p);
    if (ch == '\n') {
      cx = x, cy += height;
      continue;
    }
    far_ptr<uint8_t> glyph = height == 8 ? tables[ch >> 7] + uint16_t((ch & 0x7F) * 8)
                                         : tables[0] + uint16_t(ch * 16);
    for (int32_t gy = 0; gy < height; ++gy) {
      const uint8_t bits = glyph[uint16_t(gy)];
      for (int32_t gx = 0; gx < 8; ++gx) {
        if (bits & (0x80 >> gx))
          plot(cx + gx, cy + gy, colour);
        else if (background != kNoColour)
          plot(cx + gx, cy + gy, uint32_t(background));
      }
    }
    cx += 8;
  }
  return int16_t(cx);
}

void SetPalette(uint8_t first, uint16_t count, const uint8_t* rgb) { dac_write(first, count, rgb); }

void GetPalette(uint8_t first, uint16_t count, uint8_t* rgb) {
  count = std::min<uint16_t>(count, uint16_t(256 - first));
  outp(kDacReadIndex, first);
  for (uint32_t i = 0; i < uint32_t(count) * 3; ++i) rgb[i] = inp(kDacData);
}

void FadeToBlack(uint16_t steps) {
  uint8_t from[768], now[768];
  GetPalette(0, 256, from);
  for (uint32_t s = 1; s <= steps; ++s) {
    for (int i = 0; i < 768; ++i) now[i] = uint8_t(from[i] * (steps - s) / steps);
    WaitRetrace();
    SetPalette(0, 256, now);
  }
  if (steps == 0) {
    std::fill(std::begin(now), std::end(now), 0);
    SetPalette(0, 256, now);
  }
}

void FadeFromBlack(const uint8_t* palette, uint16_t steps) {
  uint8_t now[768];
  for (uint32_t s = 1; s <= steps; ++s) {
    for (int i = 0; i < 768; ++i) now[i] = uint8_t((palette[i] & 63) * s / steps);
    WaitRetrace();
    SetPalette(0, 256, now);
  }
  if (steps == 0) SetPalette(0, 256, palette);
}

void RotatePalette(uint8_t first, uint8_t last, int16_t by) {
  if (first > last) return;
  const int32_t n = last - first + 1;
  uint8_t was[768], turned[768];
  GetPalette(first, uint16_t(n), was);
  const int32_t shift = ((by % n) + n) % n;
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) turned[(i + shift) % n * 3 + k] = was[i * 3 + k];
  SetPalette(first, uint16_t(n), turned);
}
