// The BIOS keyboard as a DOS program reaches it: int 16h, port 0x60's make and break codes,
// the key script's held keys, and the handlers a program installs on 09h, 08h and 1Ch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::MachineFixture;

constexpr uint16_t kZeroFlag = 0x40;

using testing_support::with_keys;

REGPACK int16(uint16_t ax, uint16_t flags = 0) {
  REGPACK r{};
  r.r_ax = ax;
  r.r_flags = flags;
  intr(0x16, &r);
  return r;
}

TEST(BiosKeyboard, WaitingReadsGiveScanCodeAndCharacter) {
  // AH=00h and 10h: AH the scan code, AL the character (0 for keys without one).
  struct Case {
    const char* script;
    uint16_t function;
    std::vector<uint16_t> words;
  } cases[] = {
      {"a A <enter> <esc>", 0x0000, {0x1E61, 0x1E41, 0x1C0D, 0x011B}},
      {"<up> <f1> <f12> <del>", 0x1000, {0x4800, 0x3B00, 0x8600, 0x5300}},
      {"down=z up=z", 0x0000, {0x2C7A}},  // a held key types once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MachineFixture f(with_keys(c.script));
    for (uint16_t word : c.words) EXPECT_EQ(int16(c.function).r_ax, word);
  }
}

TEST(BiosKeyboard, AWaitAfterTheScriptEndsTheRunAsGetchDoes) {
  MachineFixture f(with_keys("a"));
  EXPECT_EQ(int16(0x0000).r_ax, 0x1E61);
  try {
    int16(0x0000);
    ADD_FAILURE() << "the wait returned";
  } catch (const host::ProgramExit& e) {
    EXPECT_EQ(e.status, 125);
  }
}

TEST(BiosKeyboard, PeekSetsZeroFlagOnlyWhenNoKeyAndLeavesTheKey) {
  MachineFixture f(with_keys("3:x"));
  for (uint16_t function : {0x0100, 0x1100}) {
    REGPACK r = int16(function, 0);
    EXPECT_NE(r.r_flags & kZeroFlag, 0) << "no key yet";
    EXPECT_EQ(r.r_ax, function) << "AX untouched without a key";
  }
  REGPACK r = int16(0x0100, kZeroFlag);  // the third poll: the key is there
  EXPECT_EQ(r.r_flags & kZeroFlag, 0);
  EXPECT_EQ(r.r_ax, 0x2D78);
  EXPECT_EQ(int16(0x1100, kZeroFlag).r_ax, 0x2D78) << "a peek leaves the key";
  EXPECT_EQ(getch(), 'x') << "int 16h and getch share one buffer";
  EXPECT_NE(int16(0x0100).r_flags & kZeroFlag, 0);
}

TEST(BiosKeyboard, GetchAndInt16hTakeFromOneBuffer) {
  MachineFixture f(with_keys("a <left> b"));
  EXPECT_EQ(getch(), 'a');
  EXPECT_EQ(int16(0x0000).r_ax, 0x4B00);
  EXPECT_EQ(getch(), 'b');
  // A two-code key half read by getch gives its scan code to int 16h.
  MachineFixture g(with_keys("<right>"));
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(int16(0x0000).r_ax, 0x4D00);
}

TEST(BiosKeyboard, ShiftFlagsAreTheFrontEndsModifiers) {
  MachineFixture f;
  struct Case {
    uint8_t flags;
  } cases[] = {{0}, {machine::kShiftLeft}, {machine::kShiftRight | machine::kShiftCtrl}, {machine::kShiftAlt | machine::kShiftCapsLock}};
  for (const Case& c : cases) {
    f.machine().keyboard().set_shift_flags(c.flags);
    REGPACK r = int16(0x02FF);
    EXPECT_EQ(r.r_ax & 0xFF, c.flags);
    EXPECT_EQ(r.r_ax >> 8, 0x02) << "AH kept";
    EXPECT_EQ(f.machine().memory().read8(machine::kBiosDataSeg, machine::kShiftFlagsOff), c.flags);
    // AH=12h: AH the extended flags, bit 0 left Ctrl, bit 1 left Alt (the host does not say
    // which Ctrl or Alt: the left).
    const int extended = (c.flags & machine::kShiftCtrl ? 1 : 0) | (c.flags & machine::kShiftAlt ? 2 : 0);
    EXPECT_EQ(int16(0x12FF).r_ax, extended << 8 | c.flags);
  }
}

TEST(BiosKeyboard, Port60GivesEachMakeAndBreakCode) {
  struct Case {
    const char* script;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"a", {0x1E, 0x9E}},
      {"down=<up> down=<left> up=<up> up=<left>", {0x48, 0x4B, 0xC8, 0xCB}},
      {"<f11> <f12> <esc>", {0x57, 0xD7, 0x58, 0xD8, 0x01, 0x81}},
      {"down=<space> 5:up=<space>", {0x39, 0xB9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MachineFixture f(with_keys(c.script));
    std::vector<uint8_t> seen;
    // A program polling the port; the keyboard is polled too, so that the script goes on.
    for (int i = 0; i < 40; ++i) {
      kbhit();
      uint8_t code = inp(0x60);
      if (i == 0 || code != seen.back()) seen.push_back(code);
    }
    if (!seen.empty() && seen.front() == 0) seen.erase(seen.begin());
    EXPECT_EQ(seen, c.codes);
  }
}

TEST(BiosKeyboard, FrontEndPressesAndReleases) {
  MachineFixture f;
  machine::Keyboard& k = f.machine().keyboard();
  EXPECT_TRUE(k.key_down(machine::kScanLeftShift, 0));  // a shift key puts nothing in the buffer
  EXPECT_TRUE(k.key_down(0x1E41));
  k.key_up(0x1E);
  k.key_up(machine::kScanLeftShift);
  std::vector<uint8_t> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(inp(0x60));
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x2A, 0x1E, 0x9E, 0xAA}));
  EXPECT_EQ(getch(), 'A');
  EXPECT_EQ(kbhit(), 0);
}

// A keyboard handler of the program's, and what it saw.
struct KeyboardLog {
  std::vector<uint8_t> codes;
  bool chain = true;
  InterruptHandler old = nullptr;
};
KeyboardLog g_keys;

void keyboard_handler() {
  g_keys.codes.push_back(inp(0x60));
  if (g_keys.chain) g_keys.old();
  else outp(0x20, 0x20);  // the end of interrupt a handler that does not chain writes
}

TEST(InterruptHandlers, AKeyboardHandlerSeesEveryCodeAndChainingBuffersTheKeys) {
  for (bool chain : {true, false}) {
    SCOPED_TRACE(chain ? "chains" : "does not chain");
    MachineFixture f(with_keys("a down=<up> up=<up> b"));
    g_keys = {};
    g_keys.chain = chain;
    g_keys.old = getvect(0x09);
    ASSERT_NE(g_keys.old, nullptr);
    setvect(0x09, keyboard_handler);
    EXPECT_EQ(getvect(0x09), keyboard_handler);
    std::vector<int> keys;
    for (int i = 0; i < 20; ++i)
      while (kbhit()) keys.push_back(getch());
    EXPECT_EQ(g_keys.codes, (std::vector<uint8_t>{0x1E, 0x9E, 0x48, 0xC8, 0x30, 0xB0}));
    if (chain) EXPECT_EQ(keys, (std::vector<int>{'a', 0, 0x48, 'b'}));
    else EXPECT_TRUE(keys.empty()) << "the BIOS's handler never ran";
    setvect(0x09, g_keys.old);
  }
}

TEST(InterruptHandlers, AWaitingGetchGivesTheHandlerTheScriptsKeys) {
  MachineFixture f(with_keys("x"));
  g_keys = {};
  g_keys.old = getvect(0x09);
  setvect(0x09, keyboard_handler);
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(g_keys.codes, (std::vector<uint8_t>{0x2D, 0xAD}));
  setvect(0x09, g_keys.old);
}

// The order of timer and keyboard interrupts as the handlers saw them.
std::string g_order;
InterruptHandler g_old_timer;
void timer_handler() {
  g_order += 'T';
  g_old_timer();  // the BIOS's: raises 1Ch
}
void user_tick_handler() { g_order += 'U'; }
void key_order_handler() {
  g_order += 'K';
  inp(0x60);
  g_keys.old();
}

TEST(InterruptHandlers, TimerComesBeforeKeyboardAndChainsTo1Ch) {
  MachineFixture f(with_keys("3:a"));
  g_order.clear();
  g_keys = {};
  g_keys.old = getvect(0x09);
  g_old_timer = getvect(0x08);
  setvect(0x08, timer_handler);
  setvect(0x1C, user_tick_handler);
  setvect(0x09, key_order_handler);
  // Each poll moves time on by a tick, which raises the timer's interrupt; the key the
  // third poll lets in comes after that poll's tick.
  for (int i = 0; i < 4; ++i) kbhit();
  EXPECT_EQ(g_order, "TUTUTUKKTU");
  setvect(0x08, g_old_timer);
  setvect(0x09, g_keys.old);
  setvect(0x1C, nullptr);
}

int g_user_ticks = 0;
void count_user_tick() { ++g_user_ticks; }

TEST(InterruptHandlers, ReprogrammedTimerRaisesAtItsRateWhileTheTickWordKeeps18Hz) {
  struct Case {
    uint16_t divisor;  // 0: 65536
    int per_tick;      // interrupts in a tick of 65536 clocks
  } cases[] = {{0, 1}, {16384, 4}, {8192, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor);
    MachineFixture f;
    g_user_ticks = 0;
    outp(0x43, 0x36);  // channel 0, low then high byte, square wave
    outp(0x40, uint8_t(c.divisor));
    outp(0x40, uint8_t(c.divisor >> 8));
    setvect(0x1C, count_user_tick);
    const uint16_t ticks_before = *my_clock;
    constexpr int kTicks = 20;
    for (int i = 0; i < kTicks; ++i) kbhit();
    EXPECT_EQ(uint16_t(*my_clock - ticks_before), kTicks) << "the tick word counts 18.2 Hz";
    // Machine time moved on by 20 ticks (and a few microseconds): within one interrupt.
    EXPECT_NEAR(g_user_ticks, kTicks * c.per_tick, 1);
    setvect(0x1C, nullptr);
  }
}

TEST(InterruptHandlers, AHandlerEndToEndSeesTheScriptsMakeAndBreakCodes) {
  // The keys after 'k' are gated (the program does not poll: each comes when a getch waits),
  // so that they come once the handler is in place; typed ahead, the BIOS would take them.
  auto r = testing_support::run_program("devices_probe",
                                        {"--keys=k 1:a 1:down=<up> 1:up=<up> 1:q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "codes 1E 9E 48 C8 10 90\nkeys 97 0 72 113\n");
}

}  // namespace
