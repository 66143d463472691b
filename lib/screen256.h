// The 256-colour screen (BIOS mode 0x13): pixels, whole pictures, blank rectangles, the DAC
// palette and the vertical retrace. Shared by the headers `picture` and `picture2`; it brings
// the `Picture` record and the `VGA` pointer with it.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"
#include "machine/dos.h"

// Returns at the start of a vertical retrace; a retrace already under way is let finish.
void WaitRetrace();

// Sets screen byte y * 320 + x, computed in 16 bits: no clipping, a column past 319 lands on
// a following row and the offset wraps inside the 64 KB window.
void DrawPixelXY(int16_t x, uint8_t y, uint8_t color);

// Copies P.x * P.y pixels to the screen at (xoffset, yoffset); the row is taken modulo 256.
// The palette is not touched.
void DrawPicture(uint16_t xoffset, uint16_t yoffset, Picture& P);

// Sets a P.x * P.y rectangle at (xoffset, yoffset) to `color`; P's pixels are not read.
void UnDrawPicture(uint16_t xoffset, uint16_t yoffset, Picture& P, uint8_t color);

// Sends the 768 bytes of `palette` (red, green, blue per entry, 0..63) to the DAC, from
// entry 0, without waiting for the retrace.
void set_palette(far_ptr<uint8_t> palette);
