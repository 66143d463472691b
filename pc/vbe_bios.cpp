#include "pc/machine.h"
#include "pc/video_bios.h"

namespace pc {

// No VESA BIOS Extension answers yet: AX comes back unchanged, which callers read as
// "function not supported".
void vbe_bios_interrupt(Machine&, REGPACK&) {}

}  // namespace pc
