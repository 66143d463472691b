// Filter for 256-colour pictures that allocates the destination's pixel block.
#pragma once
#include <cstdint>

#include "lib/filters_table.h"
#include "lib/picture_record.h"

namespace vgakit::filter {

// Allocates a Source.x x Source.y block into Dest.picture (also when that fails: null) and
// fills it with Source through the kernel of `Filters` that `Filt` selects: the first and
// last row and column copied, every other pixel the kernel's sum divided by its divisor, 0
// when that is zero or less, else its low eight bits. Dest.x and Dest.y become Source's on
// success; Dest.palette is never touched; an earlier block of Dest is not released.
// Dest may be the same record as Source.
// Returns 0, or 1 when the block cannot be allocated (also for more than 65535 pixels).
int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt);

}  // namespace vgakit::filter
