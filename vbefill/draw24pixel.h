// vbefill's own pixel writer for the banked true-colour screen.
#pragma once
#include <cstdint>

// Pixel number offset (320 * y + x) gets blue B, green G, red R in screen order, moving
// window A only when a byte lies in another bank than CurBank.
void Draw24Pixel(int32_t offset, uint8_t R, uint8_t G, uint8_t B);
