// rowedge's own horizontal-edge filter and its 32-entry kernel table.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"

namespace rowedge {

// 0..8: the 3 x 3 window; 10..30: the 3 x 7 window; 9 and 31 are never read.
extern const int8_t Filters[32];

// Allocates Dest's pixel block and fills it with Source seen through the window that starts
// at Filters[Filt]: Filt 0 the 3 x 3 window, anything else a 3 x 7 window. Margin pixels are
// copied; a positive sum stores its low eight bits, anything else 0. Returns 1 (Dest's size
// unchanged, its block null) when the block cannot be allocated, else 0.
int16_t Filter(Picture& Source, Picture& Dest, uint16_t Filt);

}  // namespace rowedge
