// vesa1: detection, the mode list, the mode set with its bank table, the bank switch.
#include <gtest/gtest.h>

#include <vector>

#include "tests/lib/vesa_support.h"

namespace {

using machine::VbeKind;
using testing_support::vbe_options;
using testing_support::VesaMachine;

// Copies the 16 entries of the global table into a vector, which gtest can compare and print
// whole.
std::vector<uint16_t> bank_table() { return {BankAddr, BankAddr + 16}; }

TEST(IsVBE, AnswersAsTheBiosDoes) {
  const struct { VbeKind kind; int8_t want; } cases[] = {
      {VbeKind::present, 1}, {VbeKind::absent, 0}, {VbeKind::no_10f, 1}, {VbeKind::no_info, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    VesaMachine m(vbe_options(c.kind));
    EXPECT_EQ(IsVBE(), c.want);
    // VesaMachine sets VBEInfo to null, so IsVBE has to aim it at a block itself, and does so even
    // when it answers 0.
    ASSERT_FALSE(VBEInfo == nullptr);
    // Fatal on a mismatch, since calls[0] is read next.
    ASSERT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(m.calls[0].in.r_ax, 0x4F00);
    EXPECT_EQ(m.calls[0].in.r_es, FP_SEG(VBEInfo));
    EXPECT_EQ(m.calls[0].in.r_di, FP_OFF(VBEInfo));
  }
}

TEST(IsVBE, TwiceUsesOneBlock) {
  VesaMachine m;
  ASSERT_EQ(IsVBE(), 1);
  far_ptr<VBE_Info> first = VBEInfo;
  ASSERT_EQ(IsVBE(), 1);
  // The first call left VBEInfo set, and the second must hand the BIOS that same block rather than
  // a new one.
  EXPECT_TRUE(VBEInfo == first);
  ASSERT_EQ(m.calls.size(), 2u);
  EXPECT_EQ(m.calls[1].in.r_es, m.calls[0].in.r_es);
  EXPECT_EQ(m.calls[1].in.r_di, m.calls[0].in.r_di);
  // The four letters read as a little-endian number, 'V' in the lowest byte: 0x41534556.
  EXPECT_EQ(VBEInfo->VESASignature, int32_t('V' | 'E' << 8 | 'S' << 16 | 'A' << 24));
}

TEST(IsVBE, KeepsABlockAlreadyAimedAt) {
  VesaMachine m;
  // Set after the machine is built, because its constructor resets VBEInfo to null.
  VBEInfo = MK_FP<VBE_Info>(0x3000, 0x0010);
  ASSERT_EQ(IsVBE(), 1);
  EXPECT_EQ(FP_SEG(VBEInfo), 0x3000);
  EXPECT_EQ(FP_OFF(VBEInfo), 0x0010);
  EXPECT_EQ(m.machine().memory().read8(0x3000, 0x0010), 'V');
}

TEST(SupportVideoMode, ListFromTheBios) {
  // The last case asks for 0xFFFF, the value that ends the list: the walk must stop there before
  // it compares, or the marker would count as a mode.
  const struct { VbeKind kind; uint16_t mode; int8_t want; } cases[] = {
      {VbeKind::present, 0x10F, 1}, {VbeKind::present, 0x110, 0},
      {VbeKind::no_10f, 0x10F, 0},  {VbeKind::no_10f, 0xFFFF, 0}};
  for (const auto& c : cases) {
    VesaMachine m(vbe_options(c.kind));
    // SupportVideoMode reads the list through VBEInfo, so the block has to be filled first.
    ASSERT_EQ(IsVBE(), 1);
    EXPECT_EQ(SupportVideoMode(c.mode), c.want) << std::hex << c.mode;
  }
}

TEST(SupportVideoMode, WalksAListUpToItsEndMarker) {
  const struct { std::vector<uint16_t> list; uint16_t mode; int8_t want; } cases[] = {
      {{0xFFFF, 0x10F}, 0x10F, 0},  // the marker first: nothing after it counts
      {{0xFFFF}, 0x100, 0},
      {{0x100, 0x10F, 0xFFFF}, 0x10F, 1},
      {{0x100, 0x10F, 0xFFFF}, 0x100, 1},
      {{0x100, 0x10F, 0xFFFF, 0x101}, 0x101, 0},
  };
  for (const auto& c : cases) {
    VesaMachine m;
    ASSERT_EQ(IsVBE(), 1);
    far_ptr<ModeList> list(0x3000, 0x0040);
    for (uint16_t i = 0; i < c.list.size(); ++i) list[i].Modes = c.list[i];
    // Replaces the BIOS's list only after IsVBE, whose call fills the block and would overwrite
    // this pointer.
    VBEInfo->VideoModePTR = list;
    EXPECT_EQ(SupportVideoMode(c.mode), c.want) << std::hex << c.mode;
  }
}

// A list without its end marker: after the 32768 entries that 16-bit offsets reach from the
// list's start, the walk would only meet them again, so the mode is not in it.
TEST(SupportVideoMode, AListWithoutEndMarkerEnds) {
  {
    SCOPED_TRACE("a whole segment of mode 0x100, no end marker");
    VesaMachine m;
    ASSERT_EQ(IsVBE(), 1);
    // Entries take two bytes, so entry i lies at offset 2 + 2i and entry 0x7FFF at 65536, which
    // wraps to offset 0, just below the list's start. The search has to look at all 32768 entries
    // to find it.
    far_ptr<ModeList> list(0x3000, 0x0002);
    for (uint32_t i = 0; i < 0x8000; ++i) list[uint16_t(i)].Modes = 0x100;
    list[0x7FFF].Modes = 0x10F;  // the last entry before the offsets wrap
    VBEInfo->VideoModePTR = list;
    EXPECT_EQ(SupportVideoMode(0x10F), 1);
    // Mode 0x110 is nowhere in the segment, so only a limit on the number of entries ends this
    // walk.
    EXPECT_EQ(SupportVideoMode(0x110), 0);
  }
  {
    SCOPED_TRACE("no VESA BIOS: the block was never filled and the list pointer is null");
    VesaMachine m(vbe_options(VbeKind::absent));
    ASSERT_EQ(IsVBE(), 0);
    far_ptr<ModeList> list = VBEInfo->VideoModePTR;
    bool marker = false;
    for (uint32_t i = 0; i < 0x8000; ++i) marker = marker || list[uint16_t(i)].Modes == 0xFFFF;
    // A chance 0xFFFF in low memory would end the walk early and the case would pass without
    // testing the limit.
    ASSERT_FALSE(marker) << "the test wants a list that never ends";
    EXPECT_EQ(SupportVideoMode(0x10F), 0);
  }
}

TEST(VESASetMode, BuildsTheBankTableFromTheGranularity) {
  // Entry i is i * 64 / granularity, multiplied before dividing. At 24 KB entry 2 is 128 / 24 = 5;
  // doubling the truncated 64 / 24 would give 4.
  const struct { uint16_t granularity; std::vector<uint16_t> want; } cases[] = {
      {64, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {16, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60}},
      {4, {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240}},
      {24, {0, 2, 5, 8, 10, 13, 16, 18, 21, 24, 26, 29, 32, 34, 37, 40}},  // truncated
      {0, std::vector<uint16_t>(16, 7)},                                   // left as it was
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.granularity);
    VesaMachine m(vbe_options(VbeKind::present, c.granularity));
    // A value that shows whether the table was written: granularity 0 must leave all sixteen at 7.
    for (uint16_t& a : BankAddr) a = 7;
    CurBank = 5;
    // Starts from another display mode, so that the change to rgb320x200 below is the work of
    // VESASetMode.
    m.set_mode(0x13);
    ASSERT_EQ(IsVBE(), 1);
    // Drops the calls made during setup, so that calls[0] and calls[1] are VESASetMode's own: the
    // mode set first, then the query.
    m.calls.clear();
    EXPECT_EQ(VESASetMode(0x10F), 1);
    EXPECT_EQ(bank_table(), c.want);
    EXPECT_EQ(WinASegment, 0xA000);
    // 320 pixels of three bytes each.
    EXPECT_EQ(BytesPerScanLine, 960);
    EXPECT_EQ(CurrentMode, 0x10F);
    // The mode set leaves CurBank alone, so a caller that compares it with the bank it needs still
    // sees the old value.
    EXPECT_EQ(CurBank, 5);
    EXPECT_EQ(m.machine().vga().mode(), machine::DisplayMode::rgb320x200);
    ASSERT_EQ(m.calls.size(), 2u);
    EXPECT_EQ(m.calls[0].in.r_ax, 0x4F02);
    EXPECT_EQ(m.calls[0].in.r_bx, 0x10F);
    EXPECT_EQ(m.calls[1].in.r_ax, 0x4F01);
    EXPECT_EQ(m.calls[1].in.r_cx, 0x10F);
    EXPECT_EQ(m.calls[1].in.r_es, FP_SEG(ModeInfo));
    EXPECT_EQ(m.calls[1].in.r_di, FP_OFF(ModeInfo));
  }
}

// A refused mode still queries the mode and rebuilds the table from whatever the mode block
// then holds; the display stays as it was.
TEST(VESASetMode, RefusedModeStillQueriesAndRebuilds) {
  {
    SCOPED_TRACE("no-10f: the BIOS refuses 0x4F01 too; the block keeps what it held");
    VesaMachine m(vbe_options(VbeKind::no_10f));
    m.set_mode(0x13);
    // Aims the block by hand at known contents. The refused query writes nothing there, so these
    // three values are what the globals must pick up.
    ModeInfo = MK_FP<Mode_Info>(0x3000, 0);
    ModeInfo->WinGranularity = 16;
    ModeInfo->WinASegment = 0x1234;
    ModeInfo->BytesPerScanLine = 777;
    EXPECT_EQ(VESASetMode(0x10F), 0);
    // AL 0x4F says the function is supported, AH 1 that the call failed.
    EXPECT_EQ(Regs.r_ax, 0x014F);
    EXPECT_EQ(m.calls_with(0x4F01).size(), 1u);
    EXPECT_EQ(bank_table(), (std::vector<uint16_t>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44,
                                                   48, 52, 56, 60}));
    EXPECT_EQ(WinASegment, 0x1234);
    EXPECT_EQ(BytesPerScanLine, 777);
    EXPECT_EQ(CurrentMode, 0x10F);
    EXPECT_EQ(m.machine().vga().mode(), machine::DisplayMode::indexed320x200);
  }
  {
    SCOPED_TRACE("present: a mode it lacks after 0x10F at granularity 16");
    VesaMachine m(vbe_options(VbeKind::present, 16));
    ASSERT_EQ(VESASetMode(0x10F), 1);
    // Overwrites the table left by the first mode set, so that the 4 and 60 below prove it was
    // rebuilt: 64 / 16 = 4 and 15 * 4 = 60.
    for (uint16_t& a : BankAddr) a = 99;
    m.calls.clear();
    EXPECT_EQ(VESASetMode(0x101), 0);
    ASSERT_EQ(m.calls.size(), 2u);
    EXPECT_EQ(m.calls[1].in.r_ax, 0x4F01);
    EXPECT_EQ(m.calls[1].in.r_cx, 0x101);
    EXPECT_EQ(BankAddr[1], 4);
    EXPECT_EQ(BankAddr[15], 60);
    EXPECT_EQ(CurrentMode, 0x101);
    EXPECT_EQ(m.machine().vga().mode(), machine::DisplayMode::rgb320x200);
  }
}

TEST(VESASwitchBank, MovesWindowAToTheBanksPosition) {
  // The window's byte position is DX times the granularity: bank 2 at 16 KB asks for position 8,
  // and 8 * 16 KB is 0x20000, the same place as position 2 at 64 KB.
  const struct { uint16_t granularity; uint16_t bank; uint16_t want_dx; uint32_t want_window; } cases[] = {
      {64, 1, 1, 0x10000}, {64, 2, 2, 0x20000}, {16, 2, 8, 0x20000}, {4, 15, 240, 0xF0000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.granularity * 100 + c.bank);
    VesaMachine m(vbe_options(VbeKind::present, c.granularity));
    ASSERT_EQ(VESASetMode(0x10F), 1);
    m.calls.clear();
    // A leftover value in BX, so that the 0 seen by the BIOS, which selects window A, must have
    // been put there by VESASwitchBank.
    Regs.r_bx = 0x1234;
    EXPECT_EQ(VESASwitchBank(c.bank), 1);
    EXPECT_EQ(CurBank, int8_t(c.bank));
    ASSERT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(m.calls[0].in.r_ax, 0x4F05);
    EXPECT_EQ(m.calls[0].in.r_bx, 0);
    EXPECT_EQ(m.calls[0].in.r_dx, c.want_dx);
    EXPECT_EQ(m.calls[0].cur_bank, int8_t(c.bank));  // set before the BIOS is asked
    EXPECT_EQ(m.machine().vga().window_position(), c.want_window);
  }
}

TEST(VESASwitchBank, RefusedSwitchStillChangesCurBank) {
  VesaMachine m;
  ASSERT_EQ(VESASetMode(0x10F), 1);
  BankAddr[3] = 99;  // past video memory: the BIOS refuses
  EXPECT_EQ(VESASwitchBank(3), 0);
  // After a return of 0, CurBank names the bank asked for and not the one in view, so it cannot be
  // used to tell where the window stands.
  EXPECT_EQ(CurBank, 3);
  EXPECT_EQ(m.machine().vga().window_position(), 0u);
}

// A bank past the 16 of the table reads nothing beyond it: the BIOS is asked for position
// 0xFFFF, which no window reaches, so it refuses and the window stays; CurBank still changes.
TEST(VESASwitchBank, BankPastTheTableAsksForAPositionNoWindowHas) {
  // Granularity 0 leaves the table at the zeros set by VesaMachine, so a position taken from it
  // would be 0; the request must be 0xFFFF there as well.
  for (uint16_t granularity : {64, 4, 0}) {
    for (uint16_t bank : {16, 200, 0xFFFF}) {
      SCOPED_TRACE(testing::Message() << granularity << " KB, bank " << bank);
      VesaMachine m(vbe_options(VbeKind::present, granularity));
      ASSERT_EQ(VESASetMode(0x10F), 1);
      m.calls.clear();
      EXPECT_EQ(VESASwitchBank(bank), 0);
      // CurBank keeps only the low eight bits, signed: 200 becomes -56 and 0xFFFF becomes -1.
      EXPECT_EQ(CurBank, int8_t(bank));
      ASSERT_EQ(m.calls.size(), 1u);
      EXPECT_EQ(m.calls[0].in.r_ax, 0x4F05);
      EXPECT_EQ(m.calls[0].in.r_bx, 0);
      EXPECT_EQ(m.calls[0].in.r_dx, 0xFFFF);
      EXPECT_EQ(m.machine().vga().window_position(), 0u);
    }
  }
}

}  // namespace
