// Filter for 256-colour pictures into a destination the caller has prepared.
#pragma once
#include <cstdint>

#include "lib/filters_table.h"
#include "lib/picture_record.h"

namespace vgakit::filtern2 {

// Fills the pixel block of Dest with Source through the kernel of `Filters` that `Filt`
// selects, exactly as the allocating filter does; nothing of Dest but its pixel bytes is
// written and nothing is allocated.
// Returns 0 when done. Writes nothing and returns 1 when Dest is not the size of Source,
// has more than 65535 pixels, has no block, or shares a byte of its block with Source's.
int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt);

}  // namespace vgakit::filtern2
