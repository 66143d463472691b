#include "machine/video_bios.h"

#include "machine/console.h"
#include "machine/memory.h"
#include "machine/vga.h"

namespace machine {

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7, kDacWriteIndex = 0x3C8, kDacData = 0x3C9;

// AH = 10h, the DAC's colour registers, through the DAC's own ports as the BIOS drives them:
// BL is the register (or the first of a block of CX, the index wrapping from 255 to 0), the
// DAC keeps 6 bits of each value, and a block's table at ES:DX holds red, green, blue for
// each register, its offset wrapping inside the segment.
void dac_function(const VideoBiosDevices& d, REGPACK& regs) {
  const uint8_t first = uint8_t(regs.r_bx);
  auto table = [&](uint32_t i) { return uint16_t(regs.r_dx + i); };
  switch (uint8_t(regs.r_ax)) {
    case 0x10:  // set one register: DH red, CH green, CL blue
      d.vga.write_port(kDacWriteIndex, first);
      d.vga.write_port(kDacData, uint8_t(regs.r_dx >> 8));
      d.vga.write_port(kDacData, uint8_t(regs.r_cx >> 8));
      d.vga.write_port(kDacData, uint8_t(regs.r_cx));
      break;
    case 0x12:  // set a block
      d.vga.write_port(kDacWriteIndex, first);
      for (uint32_t i = 0; i < uint32_t(regs.r_cx) * 3; ++i)
        d.vga.write_port(kDacData, d.memory.read8(regs.r_es, table(i)));
      break;
    case 0x15: {  // read one register into DH, CH, CL
      d.vga.write_port(kDacReadIndex, first);
      const uint8_t red = d.vga.read_port(kDacData), green = d.vga.read_port(kDacData);
      const uint8_t blue = d.vga.read_port(kDacData);
      regs.r_dx = uint16_t((regs.r_dx & 0x00FF) | red << 8);
      regs.r_cx = uint16_t(green << 8 | blue);
      break;
    }
    case 0x17:  // read a block
      d.vga.write_port(kDacReadIndex, first);
      for (uint32_t i = 0; i < uint32_t(regs.r_cx) * 3; ++i)
        d.memory.write8(regs.r_es, table(i), d.vga.read_port(kDacData));
      break;
    default:
      break;
  }
}

}  // namespace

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
    case 0x10:
      dac_function(d, regs);
      break;
    case 0x4F:
      vbe_bios_interrupt(d.memory, d.vga, d.vbe, regs);
      break;
    default:
      break;
  }
}

}  // namespace machine
