// The emulated VESA BIOS, called through int 0x10 the way a program calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/machine_fixture.h"

namespace {

using machine::VbeKind;
using testing_support::MachineFixture;
using testing_support::vbe_options;

// Real-mode address of the caller's info block, linear 0x10200. The offset must be at least 16,
// because fill_block writes guard bytes just below the block.
constexpr uint16_t kBlockSeg = 0x1000, kBlockOff = 0x0200;

// One BIOS call on a fresh machine: optional setup, the registers going in, and what must come
// out. The expected values that can be skipped are int, so that -1 stays distinct from every
// 16-bit register value.
struct RegCase {
  const char* what;
  VbeKind kind;
  uint16_t granularity;
  bool set_10f_first;  // mode 0x10F set through the BIOS before the call
  int move_first;      // window A moved to this position before the call; -1: not moved
  uint16_t ax, bx, cx, dx;
  uint16_t want_ax;
  int want_dx;         // -1: not checked
  int want_window;     // window A position in bytes afterwards; -1: not checked
};

const RegCase kRegCases[] = {
    {"controller info", VbeKind::present, 64, false, -1, 0x4F00, 0, 0, 0, 0x004F, -1, -1},
    {"mode info 0x10F", VbeKind::present, 64, false, -1, 0x4F01, 0, 0x10F, 0, 0x004F, -1, -1},
    {"mode info of a mode it lacks", VbeKind::present, 64, false, -1, 0x4F01, 0, 0x101, 0, 0x014F, -1, -1},
    {"set 0x10F", VbeKind::present, 64, false, -1, 0x4F02, 0x10F, 0, 0, 0x004F, -1, 0},
    {"set a mode it lacks", VbeKind::present, 64, false, -1, 0x4F02, 0x101, 0, 0, 0x014F, -1, -1},
    {"set 0x10F keeping memory", VbeKind::present, 64, false, -1, 0x4F02, 0x810F, 0, 0, 0x004F, -1, 0},
    {"set VGA mode 0x13", VbeKind::present, 64, false, -1, 0x4F02, 0x0013, 0, 0, 0x004F, -1, 0},
    {"set VGA mode 0x03 from 0x10F", VbeKind::present, 64, true, -1, 0x4F02, 0x0003, 0, 0, 0x004F, -1, 0},
    {"set a VGA mode it lacks", VbeKind::present, 64, false, -1, 0x4F02, 0x0012, 0, 0, 0x014F, -1, -1},
    {"display start to line 200", VbeKind::present, 64, true, -1, 0x4F07, 0x0000, 0, 200, 0x004F, -1, -1},
    {"display start at retrace", VbeKind::present, 64, true, -1, 0x4F07, 0x0080, 4, 200, 0x004F, -1, -1},
    {"display start past video memory", VbeKind::present, 64, true, -1, 0x4F07, 0x0000, 0, 1093, 0x014F, -1, -1},
    {"display start read at 0", VbeKind::present, 64, true, -1, 0x4F07, 0x0001, 7, 7, 0x004F, 0, -1},
    {"display start outside 0x10F", VbeKind::present, 64, false, -1, 0x4F07, 0x0000, 0, 1, 0x014F, -1, -1},
    {"set 0x10F linear", VbeKind::present, 64, false, -1, 0x4F02, 0x410F, 0, 0, 0x014F, -1, -1},
    {"current mode in 0x10F", VbeKind::present, 64, true, -1, 0x4F03, 0, 0, 0, 0x004F, -1, -1},
    {"window to 2 at 64 KB", VbeKind::present, 64, true, -1, 0x4F05, 0x0000, 0, 2, 0x004F, -1, 0x20000},
    {"window to 4 at 16 KB", VbeKind::present, 16, true, -1, 0x4F05, 0x0000, 0, 4, 0x004F, -1, 0x10000},
    {"window to 5 at 4 KB", VbeKind::present, 4, true, -1, 0x4F05, 0x0000, 0, 5, 0x004F, -1, 0x5000},
    {"window to the last 64 KB", VbeKind::present, 64, true, -1, 0x4F05, 0x0000, 0, 15, 0x004F, -1, 0xF0000},
    {"window past video memory", VbeKind::present, 64, true, -1, 0x4F05, 0x0000, 0, 16, 0x014F, -1, 0},
    {"window B", VbeKind::present, 64, true, -1, 0x4F05, 0x0001, 0, 1, 0x014F, -1, 0},
    {"window subfunction 2", VbeKind::present, 64, true, -1, 0x4F05, 0x0200, 0, 1, 0x014F, -1, 0},
    {"read window back", VbeKind::present, 64, true, 1, 0x4F05, 0x0100, 0, 7, 0x004F, 1, 0x10000},
    {"granularity 0: position 0", VbeKind::present, 0, true, -1, 0x4F05, 0x0000, 0, 0, 0x004F, -1, 0},
    {"granularity 0: window fixed", VbeKind::present, 0, true, -1, 0x4F05, 0x0000, 0, 1, 0x014F, -1, 0},
    {"granularity 0: read back", VbeKind::present, 0, true, -1, 0x4F05, 0x0100, 0, 9, 0x004F, 0, 0},
    {"function it lacks", VbeKind::present, 64, false, -1, 0x4F06, 0, 0, 0, 0x4F06, -1, -1},
    {"absent: 0x4F00", VbeKind::absent, 64, false, -1, 0x4F00, 0, 0, 0, 0x4F00, -1, -1},
    {"absent: 0x4F01", VbeKind::absent, 64, false, -1, 0x4F01, 0, 0x10F, 0, 0x4F01, -1, -1},
    {"absent: 0x4F02", VbeKind::absent, 64, false, -1, 0x4F02, 0x10F, 0, 0, 0x4F02, -1, -1},
    {"absent: 0x4F05", VbeKind::absent, 64, false, -1, 0x4F05, 0, 0, 1, 0x4F05, 1, 0},
    {"no-10f: 0x4F00", VbeKind::no_10f, 64, false, -1, 0x4F00, 0, 0, 0, 0x004F, -1, -1},
    {"no-10f: 0x4F01", VbeKind::no_10f, 64, false, -1, 0x4F01, 0, 0x10F, 0, 0x014F, -1, -1},
    {"no-10f: 0x4F02", VbeKind::no_10f, 64, false, -1, 0x4F02, 0x10F, 0, 0, 0x014F, -1, -1},
    {"no-10f: 0x4F05", VbeKind::no_10f, 64, false, -1, 0x4F05, 0, 0, 1, 0x004F, -1, 0x10000},
    {"no-info: 0x4F00", VbeKind::no_info, 64, false, -1, 0x4F00, 0, 0, 0, 0x014F, -1, -1},
    {"no-info: 0x4F01", VbeKind::no_info, 64, false, -1, 0x4F01, 0, 0x10F, 0, 0x004F, -1, -1},
    {"no-info: 0x4F02", VbeKind::no_info, 64, false, -1, 0x4F02, 0x10F, 0, 0, 0x004F, -1, 0},
};

TEST(VbeBios, RegistersInAndOut) {
  for (const RegCase& c : kRegCases) {
    SCOPED_TRACE(c.what);
    // A new machine for each row keeps the mode and window position of one row from reaching the
    // next.
    MachineFixture f(vbe_options(c.kind, c.granularity));
    if (c.set_10f_first) {
      REGPACK s{};
      s.r_ax = 0x4F02, s.r_bx = 0x10F;
      intr(0x10, &s);
      // A failed setup ends the whole test here, so the rows after it do not run.
      ASSERT_EQ(s.r_ax, 0x004F);
    }
    // This has to follow the mode set, which puts the window back to position 0. BX stays zero,
    // which selects "set position" for window A.
    if (c.move_first >= 0) {
      REGPACK s{};
      s.r_ax = 0x4F05, s.r_dx = uint16_t(c.move_first);
      intr(0x10, &s);
      ASSERT_EQ(s.r_ax, 0x004F);
    }
    REGPACK r{};
    r.r_ax = c.ax, r.r_bx = c.bx, r.r_cx = c.cx, r.r_dx = c.dx;
    // SI and BP carry marker values. ES:DI points at the block for every function, including those
    // that take no block.
    r.r_es = kBlockSeg, r.r_di = kBlockOff, r.r_si = 0x1111, r.r_bp = 0x2222;
    intr(0x10, &r);
    EXPECT_EQ(r.r_ax, c.want_ax);
    if (c.want_dx >= 0) {
      EXPECT_EQ(r.r_dx, c.want_dx);
    }
    // The mode number comes back in BX, which the table has no column for; the one row with this
    // function sets 0x10F first.
    if (c.ax == 0x4F03) {
      EXPECT_EQ(r.r_bx, 0x10F);
    }
    // The position is read from the VGA itself, so a refused move that still shifted the window
    // would show up even though AX reports the refusal.
    if (c.want_window >= 0) {
      EXPECT_EQ(f.machine().vga().window_position(), uint32_t(c.want_window));
    }
    // These four registers must survive every call in the table, whether it succeeds, is refused
    // or is not answered.
    EXPECT_EQ(r.r_si, 0x1111);
    EXPECT_EQ(r.r_bp, 0x2222);
    EXPECT_EQ(r.r_es, kBlockSeg);
    EXPECT_EQ(r.r_di, kBlockOff);
  }
}

// Fills a block through the BIOS at ES:DI and checks that only its 256 bytes changed.
std::vector<uint8_t> fill_block(MachineFixture& f, uint16_t ax, uint16_t cx, uint16_t* out_ax) {
  machine::Memory& mem = f.machine().memory();
  // The guards cover offsets 0x1F0 to 0x1FF and 0x300 to 0x30F. The block between them is not
  // cleared, so whatever the caller put there is still visible if the BIOS writes nothing;
  // RefusedBlockIsLeftAlone depends on that.
  std::memset(mem.at(kBlockSeg, kBlockOff - 16), 0xEE, 16);
  std::memset(mem.at(kBlockSeg, kBlockOff + 256), 0xEE, 16);
  REGPACK r{};
  r.r_ax = ax, r.r_cx = cx, r.r_es = kBlockSeg, r.r_di = kBlockOff;
  intr(0x10, &r);
  *out_ax = r.r_ax;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(mem.read8(kBlockSeg, uint16_t(kBlockOff - 16 + i)), 0xEE) << "before the block";
    EXPECT_EQ(mem.read8(kBlockSeg, uint16_t(kBlockOff + 256 + i)), 0xEE) << "after the block";
  }
  const uint8_t* b = mem.at(kBlockSeg, kBlockOff);
  // The result is a copy, independent of later changes to emulated memory.
  return {b, b + 256};
}

// Low byte first: bytes 0x02, 0x01 give 0x0102. Both at and at + 1 must lie inside the block.
uint16_t le16(const std::vector<uint8_t>& b, int at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(VbeBios, ControllerBlockPointsIntoTheVideoBios) {
  // Both kinds answer 0x4F00; they differ in the mode list, which is empty for no_10f.
  for (VbeKind kind : {VbeKind::present, VbeKind::no_10f}) {
    MachineFixture f(vbe_options(kind));
    uint16_t ax;
    std::vector<uint8_t> b = fill_block(f, 0x4F00, 0, &ax);
    ASSERT_EQ(ax, 0x004F);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "VESA");
    EXPECT_EQ(le16(b, 4), 0x0102);
    EXPECT_EQ(le16(b, 8), machine::kVideoBiosSeg);   // OEM string segment
    EXPECT_EQ(le16(b, 16), machine::kVideoBiosSeg);  // mode list segment
    EXPECT_EQ(le16(b, 18), 16);                 // 1 MB in 64 KB units
    machine::Memory& mem = f.machine().memory();
    // Far pointers in the block hold the offset first and the segment two bytes later, hence 6
    // with 8 here and 14 with 16 for the mode list.
    std::string oem(reinterpret_cast<const char*>(mem.at(le16(b, 8), le16(b, 6))));
    EXPECT_FALSE(oem.empty());
    EXPECT_LT(oem.size(), 256u);
    std::vector<uint16_t> modes;
    for (uint16_t off = le16(b, 14);; off += 2) {
      uint16_t m = mem.read16(le16(b, 16), off);
      // 0xFFFF ends the list. The size limit stops a list without that end mark after 17 entries,
      // which then fails the comparison below.
      if (m == 0xFFFF || modes.size() > 16) break;
      modes.push_back(m);
    }
    std::vector<uint16_t> want;
    if (kind == VbeKind::present) want = {0x10F};
    EXPECT_EQ(modes, want);
  }
}

TEST(VbeBios, ModeBlockDescribes10F) {
  // A granularity of 16 differs from the 64 KB window size, so swapping the two fields would be
  // noticed.
  MachineFixture f(vbe_options(VbeKind::present, 16));
  uint16_t ax;
  std::vector<uint8_t> b = fill_block(f, 0x4F01, 0x10F, &ax);
  ASSERT_EQ(ax, 0x004F);
  // The mask picks bits 0, 3 and 4; the remaining attribute bits may have any value.
  EXPECT_EQ(le16(b, 0) & 0x19, 0x19);  // supported, colour, graphics
  EXPECT_EQ(b[2], 0x07);               // window A exists, readable, writable
  EXPECT_EQ(le16(b, 4), 16);           // granularity, KB
  EXPECT_EQ(le16(b, 6), 64);           // window size, KB
  EXPECT_EQ(le16(b, 8), 0xA000);
  // Bytes per line: 320 pixels of 3 bytes each.
  EXPECT_EQ(le16(b, 16), 960);
  EXPECT_EQ(le16(b, 18), 320);
  EXPECT_EQ(le16(b, 20), 200);
  EXPECT_EQ(b[25], 24);
  EXPECT_EQ(b[27], 6);                 // direct colour
}

TEST(VbeBios, RefusedBlockIsLeftAlone) {
  for (VbeKind kind : {VbeKind::no_info, VbeKind::no_10f}) {
    MachineFixture f(vbe_options(kind));
    machine::Memory& mem = f.machine().memory();
    std::memset(mem.at(kBlockSeg, kBlockOff), 0x5A, 256);
    // Each kind is asked for the function it refuses: no_info the controller block, no_10f the
    // mode block.
    uint16_t fn = kind == VbeKind::no_info ? 0x4F00 : 0x4F01;
    uint16_t ax;
    std::vector<uint8_t> b = fill_block(f, fn, 0x10F, &ax);
    EXPECT_EQ(ax, 0x014F);
    // Together with the guard checks in fill_block, this shows that a refusal writes neither in
    // the block nor next to it.
    EXPECT_EQ(b, std::vector<uint8_t>(256, 0x5A));
  }
}

TEST(VbeBios, ModeSetClearsAndRefusalKeepsTheScreen) {
  MachineFixture f(vbe_options());
  f.set_mode(0x13);
  far_ptr<uint8_t> window(0xA000, 0);
  window[100] = 42;
  REGPACK r{};
  // A mode the BIOS lacks: both the current mode and the pixel written above must outlive the
  // refusal.
  r.r_ax = 0x4F02, r.r_bx = 0x101;
  intr(0x10, &r);
  EXPECT_EQ(r.r_ax, 0x014F);
  EXPECT_EQ(f.machine().vga().mode(), machine::DisplayMode::indexed320x200);
  EXPECT_EQ(f.screen()[100], 42);

  // Bit 15 keeps video memory; the window still goes back to position 0.
  r.r_ax = 0x4F05, r.r_bx = 0, r.r_dx = 1;
  intr(0x10, &r);
  r.r_ax = 0x4F02, r.r_bx = 0x810F;
  intr(0x10, &r);
  EXPECT_EQ(r.r_ax, 0x004F);
  EXPECT_EQ(f.machine().vga().mode(), machine::DisplayMode::rgb320x200);
  EXPECT_EQ(f.machine().vga().window_position(), 0u);
  // Offset 100 reaches the byte written in mode 0x13 only because the window is back at position
  // 0.
  EXPECT_EQ(window[100], 42);

  // The machine is already in 0x10F, so this shows that clearing depends on bit 15 and not on a
  // change of mode.
  r.r_ax = 0x4F02, r.r_bx = 0x10F;
  intr(0x10, &r);
  EXPECT_EQ(r.r_ax, 0x004F);
  EXPECT_EQ(f.screen()[100], 0);
}

// Window A shows video memory from position x granularity, and writes land there.
TEST(VbeBios, WindowShowsVideoMemoryAtPositionTimesGranularity) {
  // Position 3 at 16 KB starts at 0xC000, inside the first 64 KB, so that window overlaps the one
  // at position 0. Position 33 at 4 KB starts at 0x21000, which is no multiple of 64 KB.
  const struct { uint16_t granularity, position; } cases[] = {{64, 1}, {64, 2}, {16, 3}, {4, 33}};
  for (const auto& c : cases) {
    // Packs both values into one number for the failure message: 16 and 3 show as 16003.
    SCOPED_TRACE(c.granularity * 1000 + c.position);
    MachineFixture f(vbe_options(VbeKind::present, c.granularity));
    REGPACK r{};
    r.r_ax = 0x4F02, r.r_bx = 0x10F;
    intr(0x10, &r);
    far_ptr<uint8_t> window(0xA000, 0);
    window[0] = 0x11;  // at position 0: video memory byte 0
    r.r_ax = 0x4F05, r.r_bx = 0, r.r_dx = c.position;
    intr(0x10, &r);
    ASSERT_EQ(r.r_ax, 0x004F);
    // Widened before multiplying, since the result can exceed 16 bits: 2 x 64 x 1024 is 131072.
    uint32_t base = uint32_t(c.position) * c.granularity * 1024;
    EXPECT_EQ(window[0], 0);  // video memory at base, not the 0x11 at byte 0
    window[5] = 0x22;
    // The window spans a full 64 KB at every granularity, so its last offset must land at base +
    // 0xFFFF.
    window[0xFFFF] = 0x33;
    // Reading video memory directly shows where the writes went without relying on the window
    // mapping being tested.
    const uint8_t* v = f.machine().vga().video_memory();
    EXPECT_EQ(v[0], 0x11);
    EXPECT_EQ(v[base + 5], 0x22);
    EXPECT_EQ(v[base + 0xFFFF], 0x33);
    // Moving back shows byte 0 again.
    r.r_ax = 0x4F05, r.r_bx = 0, r.r_dx = 0;
    intr(0x10, &r);
    EXPECT_EQ(window[0], 0x11);
  }
}

}  // namespace
