// Interrupt 0x10, the video BIOS: mode set, cursor, teletype output, the DAC's colour
// registers (AH = 10h: AL = 10h, 12h, 15h, 17h), where the fonts are (AX = 1130h); AH = 0x4F
// goes to the VESA BIOS Extension. It reaches only the devices it drives.
#pragma once
#include "machine/dos.h"
#include "machine/vbe_bios.h"

namespace machine {

class Console;
class Memory;
class Vga;

struct VideoBiosDevices {
  Memory& memory;
  Vga& vga;
  Console& console;
  VbeConfig vbe;
};

// False for a function the BIOS does not answer.
bool video_bios_interrupt(const VideoBiosDevices& devices, REGPACK& regs);

}  // namespace machine
