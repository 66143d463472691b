// The header `draw`: drawing on the 256-colour screen (mode 0x13) and the true-colour screen
// (VESA mode 0x10F) alike: pixels, lines, rectangles, circles, pictures with a transparent
// colour, text in the BIOS fonts, the palette and the vertical retrace. Both screens are
// 320 x 200; every call is clipped to them, so a shape partly or wholly off the screen draws
// what is on it and nothing else (no wrap to another row, no write outside the screen).
//
// A colour is a palette index (0 to 255) on the 256-colour screen and 0xRRGGBB (Rgb) on the
// true-colour one. The calls draw on the screen SetScreen last set (the 256-colour one until
// then). It brings WaitRetrace and the Picture record of `screen256` with it.
#pragma once
#include <cstdint>

#include "lib/screen256.h"

inline constexpr int16_t kScreenWidth = 320;
inline constexpr int16_t kScreenHeight = 200;
// No colour: a picture without a transparent one, text without a background.
inline constexpr int32_t kNoColour = -1;

// Sets BIOS mode 0x13 or 0x03, or VESA mode 0x10F, and draws on it from then on; 1 when the
// mode is set, 0 when it is none of these or the BIOS has no VESA mode 0x10F (the screen is
// left as it was). On the text screen (0x03) the drawing calls draw nothing.
int8_t SetScreen(uint16_t mode);
// The mode SetScreen last set (0x13 before any).
uint16_t ScreenMode();

// 0xRRGGBB from red, green and blue, each 0 to 255, for the true-colour screen.
constexpr uint32_t Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

void PutPixel(int16_t x, int16_t y, uint32_t colour);
// The pixel's colour; 0 off the screen.
uint32_t GetPixel(int16_t x, int16_t y);
// From (x1, y1) to (x2, y2), both ends drawn, one pixel for each step along the longer axis.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour);
// Corners (x1, y1) and (x2, y2) in any order, both included: the outline, or all of it.
void DrawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour);
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour);
// The circle of `radius` around (x, y): for each a from 0 while a <= b, the eight pixels
// (x +- a, y +- b) and (x +- b, y +- a), where b is the whole number nearest to
// sqrt(radius^2 - a^2). Radius 0 is the centre alone; a negative radius draws nothing.
void DrawCircle(int16_t x, int16_t y, int16_t radius, uint32_t colour);
// DrawCircle's pixels and every pixel between two of them on the same row.
void FillCircle(int16_t x, int16_t y, int16_t radius, uint32_t colour);

// The picture with its top-left pixel at (x, y); its pixels of colour `transparent` are not
// drawn (kNoColour: all are). On the 256-colour screen each byte is a palette index, on the
// true-colour screen each three bytes are red, green, blue. The picture's palette is not used.
void Blit(int16_t x, int16_t y, const Picture& picture, int32_t transparent);
// The same for `width` x `height` pixels in memory of the program's own, rows top first.
void BlitPixels(int16_t x, int16_t y, uint16_t width, uint16_t height, const uint8_t* pixels,
                int32_t transparent);

// `text` (code page 437 bytes) with the top-left of its first character at (x, y), in the
// BIOS font `height` pixels high (8 or 16; another height draws nothing), 8 pixels a
// character; the pixels of a glyph in `colour`, the rest of its cell in `background`
// (kNoColour: left as they were). A '\n' goes on below, from x. Returns the x after the last
// character of the last line.
int16_t DrawText(int16_t x, int16_t y, const char* text, uint32_t colour, int32_t background,
                 uint8_t height);

// The DAC's entries `first` to first + count - 1, red, green, blue each (0 to 63, the DAC
// keeps six bits); entries past 255 are left out. The 256-colour screen shows its pixels
// through them; the true-colour screen does not.
void SetPalette(uint8_t first, uint16_t count, const uint8_t* rgb);
void GetPalette(uint8_t first, uint16_t count, uint8_t* rgb);
// From the DAC's colours to black in `steps` steps, one a vertical retrace: step s of steps
// sets each value v to v * (steps - s) / steps. 0 steps: black at once.
void FadeToBlack(uint16_t steps);
// From black to `palette` (all 256 entries) in `steps` steps, one a vertical retrace: step s
// sets v * s / steps, the last the palette itself. 0 steps: the palette at once.
void FadeFromBlack(const uint8_t* palette, uint16_t steps);
// Turns entries first to last (nothing when first > last) by `by`: the colour of entry i
// goes to entry first + (i - first + by) modulo their number, so a positive `by` moves the
// colours to higher entries.
void RotatePalette(uint8_t first, uint8_t last, int16_t by);
