/*
 * Switches video modes through one BIOS interrupt.
 */
#include "lib/video_mode.h"

#include "machine/dos.h"

void SetVideoMode(uint8_t mode) {
  REGPACK regs{};
  // The 8-bit mode zero-extends, so AH stays 0: set mode.
  regs.r_ax = mode;
  intr(0x10, &regs);
}
