#include "machine/video_bios.h"

#include <cstring>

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
bool dac_function(const VideoBiosDevices& d, REGPACK& regs) {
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
      return false;
  }
  return true;
}

// Bit 7 of 0040:0087: the last mode set kept video memory (AL bit 7 at the set).
constexpr uint16_t kVideoOptionsOff = 0x0087;

// AX = 1130h, the font information: ES:BP the table BH asks for (03h the 8 x 8 font's first
// 128 characters, 04h its last 128, 06h the 8 x 16 font), CX the bytes per character of the
// font the current mode draws with (16 in text mode, 8 in mode 13h), DL the screen's rows
// less one. The tables lie in the video BIOS ROM; another BH (a font this BIOS does not have)
// is not answered and leaves ES:BP as they were.
constexpr uint16_t kFont8x16Off = 0x1000;  // 256 x 16 bytes
constexpr uint16_t kFont8x8Off = 0x2000;   // 256 x 8 bytes, the second half at 0x2400

bool font_information(const VideoBiosDevices& d, REGPACK& regs) {
  for (int ch = 0; ch < 256; ++ch) {
    const uint8_t c = uint8_t(ch);
    std::memcpy(d.memory.at(kVideoBiosSeg, uint16_t(kFont8x16Off + ch * 16)), font8x16(c), 16);
    std::memcpy(d.memory.at(kVideoBiosSeg, uint16_t(kFont8x8Off + ch * 8)), font8x8(c), 8);
  }
  switch (uint8_t(regs.r_bx >> 8)) {
    case 0x03: regs.r_es = kVideoBiosSeg, regs.r_bp = kFont8x8Off; break;
    case 0x04: regs.r_es = kVideoBiosSeg, regs.r_bp = kFont8x8Off + 128 * 8; break;
    case 0x06: regs.r_es = kVideoBiosSeg, regs.r_bp = kFont8x16Off; break;
    default: return false;
  }
  regs.r_cx = d.vga.mode() == DisplayMode::text80x25 ? 16 : 8;
  regs.r_dx = uint16_t((regs.r_dx & 0xFF00) | 24);
  return true;
}

}  // namespace

bool video_bios_interrupt(const VideoBiosDevices& d, REGPACK& regs) {
  uint8_t ah = uint8_t(regs.r_ax >> 8);
  uint8_t al = uint8_t(regs.r_ax);
  switch (ah) {
    case 0x00: {  // set video mode; bit 7 of AL keeps video memory
      bool keep = (al & 0x80) != 0;
      switch (al & 0x7F) {
        case 0x03: d.vga.set_mode(DisplayMode::text80x25, keep); break;
        case 0x13: d.vga.set_mode(DisplayMode::indexed320x200, keep); break;
        default: return true;  // modes this adapter does not have are ignored
      }
      const uint8_t options = d.memory.read8(kBiosDataSeg, kVideoOptionsOff);
      d.memory.write8(kBiosDataSeg, kVideoOptionsOff,
                      uint8_t((options & 0x7F) | (keep ? 0x80 : 0)));
      return true;
    }
    case 0x02:  // set cursor position: DH row, DL column
      d.console.set_cursor(regs.r_dx & 0xFF, regs.r_dx >> 8);
      return true;
    case 0x03:  // read cursor position
      regs.r_dx = uint16_t((d.console.row() << 8) | d.console.column());
      regs.r_cx = 0x0607;
      return true;
    case 0x09:  // character AL and attribute BL, CX times, at the cursor
      d.console.put_repeated(al, uint8_t(regs.r_bx), regs.r_cx);
      return true;
    case 0x0E:  // teletype output; in graphics modes in colour BL
      d.console.put(char(al), uint8_t(regs.r_bx));
      return true;
    case 0x0F:  // current mode: AL mode (bit 7: the set kept video memory), AH columns, BH page
      regs.r_ax = uint16_t((d.vga.mode() == DisplayMode::text80x25 ? 80 : 40) << 8 |
                           d.memory.read8(kBiosDataSeg, kVideoModeOff) |
                           (d.memory.read8(kBiosDataSeg, kVideoOptionsOff) & 0x80));
      regs.r_bx &= 0x00FF;
      return true;
    case 0x10:
      return dac_function(d, regs);
    case 0x11:
      return al == 0x30 && font_information(d, regs);
    case 0x4F:
      return vbe_bios_interrupt(d.memory, d.vga, d.vbe, regs);
    default:
      return false;
  }
}

}  // namespace machine
