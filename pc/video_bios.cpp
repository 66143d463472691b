#include "pc/video_bios.h"

#include "pc/console.h"
#include "pc/memory.h"
#include "pc/vga.h"

namespace pc {

void video_bios_interrupt(const VideoBiosDevices& d, REGPACK& regs) {
  uint8_t ah = uint8_t(regs.r_ax >> 8);
  uint8_t al = uint8_t(regs.r_ax);
  switch (ah) {
    case 0x00: {  // set video mode; bit 7 of AL keeps video memory
      bool keep = (al & 0x80) != 0;
      switch (al & 0x7F) {
        case 0x03: d.vga.set_mode(DisplayMode::text80x25, keep); break;
        case 0x13: d.vga.set_mode(DisplayMode::indexed320x200, keep); break;
        default: break;  // modes this adapter does not have are ignored
      }
      break;
    }
    case 0x02:  // set cursor position: DH row, DL column
      d.console.set_cursor(regs.r_dx & 0xFF, regs.r_dx >> 8);
      break;
    case 0x03:  // read cursor position
      regs.r_dx = uint16_t((d.console.row() << 8) | d.console.column());
      regs.r_cx = 0x0607;
      break;
    case 0x0E:  // teletype output
      d.console.put(char(al));
      break;
    case 0x0F:  // current mode: AL mode, AH columns, BH page
      regs.r_ax = uint16_t((d.vga.mode() == DisplayMode::text80x25 ? 80 : 40) << 8 |
                           d.memory.read8(kBiosDataSeg, kVideoModeOff));
      regs.r_bx &= 0x00FF;
      break;
    case 0x4F:
      vbe_bios_interrupt(d.memory, d.vga, d.vbe, regs);
      break;
    default:
      break;
  }
}

}  // namespace pc
