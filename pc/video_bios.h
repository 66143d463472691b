// Interrupt 0x10, the video BIOS: mode set, cursor, teletype output; AH = 0x4F goes to the
// VESA BIOS Extension.
#pragma once
#include "pc/dos.h"

namespace pc {

class Machine;

void video_bios_interrupt(Machine& machine, REGPACK& regs);
// AH = 0x4F: the VBE functions, as the machine's --vbe option configures them.
void vbe_bios_interrupt(Machine& machine, REGPACK& regs);

}  // namespace pc
