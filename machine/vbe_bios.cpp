// The VESA BIOS Extension (VBE 1.2) on int 0x10, AH = 0x4F, with the one mode it offers:
// 0x10F, 320 x 200 direct colour, 24 bits per pixel, banked through window A at A000.
//
// The --vbe option picks the BIOS: present answers every function below; absent leaves
// every register as it was (AL is not 0x4F: "not supported"); no-10f answers but knows no
// mode (empty mode list, 0x4F01 and 0x4F02 refuse 0x10F); no-info fails only 0x4F00.
// Success is AX = 0x004F, failure AX = 0x014F.
#include "machine/vbe_bios.h"

#include <cstring>

#include "machine/memory.h"
#include "machine/vga.h"

namespace machine {

namespace {

constexpr uint16_t kOk = 0x004F;
constexpr uint16_t kFailed = 0x014F;
constexpr uint16_t kMode10F = 0x10F;

// Where the video BIOS ROM keeps the OEM string and the mode list.
constexpr uint16_t kOemStringOff = 0x0100;
constexpr uint16_t kModeListOff = 0x0140;
constexpr char kOemString[] = "vgakit emulated VGA with VBE 1.2";
static_assert(kOemStringOff + sizeof kOemString <= kModeListOff);

constexpr uint16_t kBytesPerLine = 960;

// What the functions work on.
struct Bios {
  Memory& memory;
  Vga& vga;
  const VbeConfig& config;
};

bool offers_10f(const Bios& m) { return m.config.kind != VbeKind::no_10f; }

uint32_t granularity_bytes(const Bios& m) { return uint32_t(m.config.granularity_kb) * 1024; }

// A 256-byte block at ES:DI; offsets wrap inside the segment as the BIOS's would.
class Block {
 public:
  Block(Memory& memory, uint16_t seg, uint16_t off) : memory_(memory), seg_(seg), off_(off) {
    for (uint16_t i = 0; i < 256; ++i) put8(i, 0);
  }
  void put8(uint16_t at, uint8_t v) { memory_.write8(seg_, uint16_t(off_ + at), v); }
  void put16(uint16_t at, uint16_t v) { put8(at, uint8_t(v)), put8(at + 1, uint8_t(v >> 8)); }
  void put_far(uint16_t at, uint16_t seg, uint16_t off) { put16(at, off), put16(at + 2, seg); }

 private:
  Memory& memory_;
  uint16_t seg_, off_;
};

// The ROM's data, written where the controller block points.
void write_rom_tables(const Bios& m) {
  Memory& mem = m.memory;
  std::memcpy(mem.at(kVideoBiosSeg, kOemStringOff), kOemString, sizeof kOemString);
  uint16_t at = kModeListOff;
  if (offers_10f(m)) mem.write16(kVideoBiosSeg, at, kMode10F), at += 2;
  mem.write16(kVideoBiosSeg, at, 0xFFFF);
}

// 0x4F00: controller information.
uint16_t controller_info(const Bios& m, const REGPACK& regs) {
  if (m.config.kind == VbeKind::no_info) return kFailed;
  write_rom_tables(m);
  Block b(m.memory, regs.r_es, regs.r_di);
  b.put8(0, 'V'), b.put8(1, 'E'), b.put8(2, 'S'), b.put8(3, 'A');
  b.put16(4, 0x0102);                                       // version 1.2
  b.put_far(6, kVideoBiosSeg, kOemStringOff);
  // Capabilities (offset 10): 0, a 6-bit DAC.
  b.put_far(14, kVideoBiosSeg, kModeListOff);
  b.put16(18, uint16_t(kVideoMemoryBytes / 0x10000));       // 64 KB units
  return kOk;
}

// 0x4F01: mode information for CX.
uint16_t mode_info(const Bios& m, const REGPACK& regs) {
  if (regs.r_cx != kMode10F || !offers_10f(m)) return kFailed;
  Block b(m.memory, regs.r_es, regs.r_di);
  b.put16(0, 0x001B);    // supported, optional fields present, colour, graphics; no teletype
  b.put8(2, 0x07);       // window A: exists, readable, writable
  b.put8(3, 0x00);       // no window B
  b.put16(4, m.config.granularity_kb);
  b.put16(6, uint16_t(kWindowBytes / 1024));
  b.put16(8, kWindowSeg);
  b.put16(10, 0);
  b.put_far(12, 0, 0);   // no direct window routine: 0x4F05 is the only way
  b.put16(16, kBytesPerLine);
  b.put16(18, 320);
  b.put16(20, 200);
  b.put8(22, 8), b.put8(23, 8);
  b.put8(24, 1);         // planes
  b.put8(25, 24);        // bits per pixel
  b.put8(26, 1);         // banks
  b.put8(27, 6);         // direct colour
  b.put8(28, 0);         // bank size
  b.put8(29, uint8_t(kVideoMemoryBytes / (kBytesPerLine * 200u) - 1));  // further pages
  b.put8(30, 1);
  // Direct-colour fields: red bits 16..23, green 8..15, blue 0..7.
  b.put8(31, 8), b.put8(32, 16), b.put8(33, 8), b.put8(34, 8), b.put8(35, 8), b.put8(36, 0);
  return kOk;
}

// 0x4F02: set mode BX, 0x10F or a VGA mode (0x03, 0x13); bit 15 keeps video memory. No
// linear-buffer form (bit 14).
uint16_t set_mode(const Bios& m, const REGPACK& regs) {
  const uint16_t mode = regs.r_bx & 0x7FFF;
  const bool keep = (regs.r_bx & 0x8000) != 0;
  if (mode == 0x03 || mode == 0x13) {
    m.vga.set_mode(mode == 0x03 ? DisplayMode::text80x25 : DisplayMode::indexed320x200, keep);
    return kOk;
  }
  if (mode != kMode10F || !offers_10f(m)) return kFailed;
  // Window A back at 0; video memory cleared unless bit 15 asks to keep it.
  m.vga.set_mode(DisplayMode::rgb320x200, (regs.r_bx & 0x8000) != 0);
  return kOk;
}

// 0x4F03: current mode in BX.
uint16_t current_mode(const Bios& m, REGPACK& regs) {
  regs.r_bx = m.vga.mode() == DisplayMode::rgb320x200 ? kMode10F
                                                         : m.memory.read8(kBiosDataSeg, kVideoModeOff);
  return kOk;
}

// 0x4F05: BL window (only A, 0), BH 0 set position DX, BH 1 read it into DX. Positions are
// in granularity units; with granularity 0 the window cannot move, so only position 0 is
// accepted. A position past the end of video memory is refused.
uint16_t window_control(const Bios& m, REGPACK& regs) {
  uint8_t bh = uint8_t(regs.r_bx >> 8), bl = uint8_t(regs.r_bx);
  if (bl != 0) return kFailed;
  uint32_t unit = granularity_bytes(m);
  if (bh == 0) {
    uint32_t bytes = uint32_t(regs.r_dx) * unit;
    if ((unit == 0 && regs.r_dx != 0) || bytes >= kVideoMemoryBytes) return kFailed;
    m.vga.set_window_position(bytes);
    return kOk;
  }
  if (bh == 1) {
    regs.r_dx = unit == 0 ? 0 : uint16_t(m.vga.window_position() / unit);
    return kOk;
  }
  return kFailed;
}

// 0x4F07 in 0x10F: BL 00h (or 80h, at the next retrace) sets the display start to pixel CX
// of line DX; BL 01h reads it back into CX and DX (BH 0). A start past the end of video
// memory is refused.
uint16_t display_start(const Bios& m, REGPACK& regs) {
  if (m.vga.mode() != DisplayMode::rgb320x200) return kFailed;
  const uint8_t bl = uint8_t(regs.r_bx);
  if (bl == 0x00 || bl == 0x80) {
    const uint32_t bytes = uint32_t(regs.r_dx) * kBytesPerLine + uint32_t(regs.r_cx) * 3;
    if (bytes >= kVideoMemoryBytes) return kFailed;
    m.vga.set_display_start(bytes);
    return kOk;
  }
  if (bl == 0x01) {
    const uint32_t start = m.vga.display_start();
    regs.r_bx &= 0x00FF;
    regs.r_dx = uint16_t(start / kBytesPerLine);
    regs.r_cx = uint16_t(start % kBytesPerLine / 3);
    return kOk;
  }
  return kFailed;
}

}  // namespace

bool vbe_bios_interrupt(Memory& memory, Vga& vga, const VbeConfig& config, REGPACK& regs) {
  const Bios m{memory, vga, config};
  if (m.config.kind == VbeKind::absent) return true;  // a machine without it: nothing answers
  switch (uint8_t(regs.r_ax)) {
    case 0x00: regs.r_ax = controller_info(m, regs); return true;
    case 0x01: regs.r_ax = mode_info(m, regs); return true;
    case 0x02: regs.r_ax = set_mode(m, regs); return true;
    case 0x03: regs.r_ax = current_mode(m, regs); return true;
    case 0x05: regs.r_ax = window_control(m, regs); return true;
    case 0x07: regs.r_ax = display_start(m, regs); return true;
    default: return false;  // AL is not 0x4F: not supported
  }
}

}  // namespace machine
