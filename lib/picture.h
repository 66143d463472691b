// The header `picture`: the picture record, the 256-colour screen, and the masked
// DrawPictureRGB that shows one channel of a true-colour picture as palette indices.
#pragma once
#include <cstdint>

#include "lib/screen256.h"

namespace vgakit::picture {

// Draws channel `which` (0 red, 1 green, 2 blue) of the true-colour picture P at
// (xoffset, yoffset): the walk of DrawPicture, pixel i taking byte 3 * i + which.
void DrawPictureRGB(uint16_t xoffset, uint16_t yoffset, Picture& P, uint8_t which);

}  // namespace vgakit::picture
