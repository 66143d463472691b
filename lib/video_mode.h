// The BIOS video mode set that every program starts and ends with.
#pragma once
#include <cstdint>

// Sets BIOS video mode `mode` (int 0x10, AH = 0): 0x13 for 320 x 200 in 256 colours, 0x03
// for the 80 x 25 text screen.
void SetVideoMode(uint8_t mode);
