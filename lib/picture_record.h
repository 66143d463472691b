// The in-memory picture and the 256-colour frame-buffer pointer, shared by the headers
// `picture` and `picture2`.
#pragma once
#include <cstdint>

#include "machine/dos.h"

// Rows top first, no padding: one palette index per pixel, or red, green, blue.
// The record owns nothing; whoever fills it allocates the blocks and the program frees them.
struct Picture {
  uint16_t x;                 // width in pixels
  uint16_t y;                 // height in pixels
  far_ptr<uint8_t> picture;   // pixel block, at most 65535 bytes
  far_ptr<uint8_t> palette;   // 256 x red, green, blue, each 0..63
};

// Releases P's pixel block and palette, each only when set, and leaves both null.
void Release(Picture& P);

// The 256-colour frame buffer at A000:0000; also the start of the VESA window.
extern far_ptr<uint8_t> VGA;
