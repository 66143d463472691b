// The VESA BIOS Extension on int 0x10, AH = 0x4F: which BIOS the machine has, and the
// functions it answers. It works on video memory and the adapter only.
#pragma once
#include <cstdint>

#include "machine/dos.h"

namespace machine {

class Memory;
class Vga;

enum class VbeKind { present, absent, no_10f, no_info };

struct VbeConfig {
  VbeKind kind = VbeKind::present;
  uint16_t granularity_kb = 64;  // window granularity reported for 0x10F
};

// AH = 0x4F: the VBE functions, as `config` has them. False for a function the BIOS does
// not have (AL is not 0x4F after it).
bool vbe_bios_interrupt(Memory& memory, Vga& vga, const VbeConfig& config, REGPACK& regs);

}  // namespace machine
