// The tick word under the virtual clock: N + floor(polls / polls-per-tick) + waited getch,
// wrapping from 65535 to 0.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/machine_fixture.h"

namespace {

using testing_support::MachineFixture;

struct TickCase {
  uint32_t start;
  uint32_t polls_per_tick;
  const char* keys;
  const char* calls;  // k: kbhit, g: getch
  uint16_t expect;
};

TEST(TickWord, FollowsPollsAndWaitedReads) {
  const TickCase cases[] = {
      {0, 1, "", "", 0},
      {0, 1, "", "kkk", 3},
      {100, 3, "", "kkkkkkk", 102},       // floor(7 / 3) = 2
      {65535, 1, "", "k", 0},              // wraps
      {65534, 1, "", "kkk", 1},
      {65535, 4, "", "kkkk", 0},
      {0, 1, "a", "g", 0},                 // a key that is there: no wait, no poll
      {0, 1, "<up>", "gg", 0},             // the second code of a two-code key is there too
      {0, 1, "a 5:b", "gg", 1},            // the second getch waits for a held-back key
      {10, 1, "3:a", "kg", 12},            // one poll, then a wait
      {0, 2, "5:a", "kkkkkg", 2},          // the key came with the fifth poll: no wait
      {7, 1, "2:a 4:b 9:c", "gggkk", 12},  // three waits, two polls
      {65535, 1, "9:a", "g", 0},           // a waited read across the wrap
      {1573039, 1, "", "k", 176},          // the last tick of a day: 0x1800AF + 1, low word
      {1573039, 1, "", "kk", 177},
      {1573040, 1, "", "", 0},             // a start at the midnight count 0x1800B0 is 0
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::string("keys '") + c.keys + "' calls '" + c.calls + "' start " +
                 std::to_string(c.start));
    auto o = testing_support::headless_options();
    o.ticks = c.start;
    o.polls_per_tick = c.polls_per_tick;
    std::string error;
    o.keys = *machine::parse_key_script(c.keys, &error);
    MachineFixture f(o);
    for (const char* p = c.calls; *p; ++p) {
      if (*p == 'k') kbhit();
      else getch();
    }
    EXPECT_EQ(*my_clock, c.expect);
  }
}

TEST(TickWord, IsTheLowWordOfTheBiosCount) {
  auto o = testing_support::headless_options();
  o.ticks = 65535;
  MachineFixture f(o);
  machine::Memory& mem = f.machine().memory();
  EXPECT_EQ(mem.read16(0x40, 0x6C), 65535);
  EXPECT_EQ(mem.read16(0x40, 0x6E), 0);
  kbhit();
  EXPECT_EQ(*my_clock, 0);
  EXPECT_EQ(mem.read16(0x40, 0x6C), 0);
  EXPECT_EQ(mem.read16(0x40, 0x6E), 1);
  // A far pointer to the same place sees the same word.
  far_ptr<uint16_t> word(0x0040, 0x006C);
  kbhit();
  EXPECT_EQ(*my_clock, 1);
  EXPECT_EQ(*word, 1);
}

TEST(TickWord, UnsignedDifferenceAcrossTheWrap) {
  // What a tick-based delay computes: later - earlier modulo 65536.
  auto o = testing_support::headless_options();
  o.ticks = 65530;
  MachineFixture f(o);
  uint16_t before = *my_clock;
  for (int i = 0; i < 10; ++i) kbhit();
  uint16_t after = *my_clock;
  EXPECT_EQ(after, 4);
  EXPECT_EQ(uint16_t(after - before), 10);
}

// Under the virtual clock a program that reads the tick word over and over without polling
// the keyboard is waiting for it: the first 16 reads since a poll leave it as it is (the
// eleven programs read it at most three times between polls), each further read counts as
// a poll.
TEST(TickWord, ReadsThatWaitForTheClockMoveIt) {
  struct Case {
    uint32_t polls_per_tick;
    int reads;
    uint16_t expect;
  } cases[] = {{1, 16, 0}, {1, 17, 1}, {1, 20, 4}, {3, 18, 0}, {3, 19, 1}, {3, 46, 10}};
  for (const Case& c : cases) {
    auto o = testing_support::headless_options();
    o.polls_per_tick = c.polls_per_tick;
    MachineFixture f(o);
    uint16_t last = 0;
    for (int i = 0; i < c.reads; ++i) last = *my_clock;
    EXPECT_EQ(last, c.expect) << c.reads << " reads, " << c.polls_per_tick << " polls a tick";
  }
}

TEST(TickWord, APollStartsTheCountOfReadsAgain) {
  MachineFixture f;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(*my_clock, 0);
  kbhit();  // a tick of its own
  for (int i = 0; i < 16; ++i) ASSERT_EQ(*my_clock, 1);
  EXPECT_EQ(*my_clock, 2);
  // The reads stand for polls of the clock only: the key script still waits for its poll.
  EXPECT_EQ(f.machine().timer().polls(), 1u);
}

TEST(TickWord, AWaitForEighteenTicksEnds) {
  MachineFixture f;
  uint16_t start = *my_clock;
  int reads = 1;  // 16 that wait, then one a tick
  for (; uint16_t(*my_clock - start) < 18; ++reads) {
  }
  EXPECT_EQ(reads + 1, 16 + 18);
}

// Status reads are a microsecond each: one tick is 54925.4 of them.
TEST(TickWord, StatusReadsMoveTheVirtualClock) {
  MachineFixture f;
  for (int i = 0; i < 54925; ++i) inp(0x3DA);
  EXPECT_EQ(*my_clock, 0);
  inp(0x3DA);
  EXPECT_EQ(*my_clock, 1);
}

// The real clock counts host time: ten seconds of it (the start moved back, as a resume
// after a pause moves it forward) are 182 ticks, plus whatever the test itself took.
TEST(TickWord, RealClockCountsHostTime) {
  auto o = testing_support::headless_options();
  o.clock = machine::ClockKind::real;
  o.ticks = 1000;
  MachineFixture f(o);
  auto begin = std::chrono::steady_clock::now();
  uint16_t start = *my_clock;
  EXPECT_GE(start, 1000);
  f.machine().timer().hold(-10.0);
  uint16_t ticks = uint16_t(*my_clock - start);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_GE(ticks, 182);  // 10 s x 18.2065 ticks a second, whole ticks
  EXPECT_LE(ticks, int((10.0 + took) * machine::kTicksPerSecond) + 1);
}

// The real clock read at only some tick reads while they come quickly: a wait for a key
// between two reads (ten seconds of host time, moved on by the front end) is seen by the next
// read, however many quick reads came before it.
class WaitingFrontEnd : public host::FrontEnd {
 public:
  explicit WaitingFrontEnd(machine::Timer* const* timer) : timer_(timer) {}
  void present(const machine::Frame&) override {}
  void pump(machine::Keyboard&) override {}
  void wait(machine::Keyboard& keyboard, double) override {
    (*timer_)->hold(-10.0);
    keyboard.type(machine::KeyWord('a'));
  }
  bool quit_requested() const override { return false; }
  void restore() override {}

 private:
  machine::Timer* const* timer_;
};

TEST(TickWord, RealClockReadAfreshAfterAWait) {
  auto o = testing_support::headless_options();
  o.clock = machine::ClockKind::real;
  o.ticks = 1000;
  machine::Timer* timer = nullptr;
  host::Machine machine(o, std::make_unique<WaitingFrontEnd>(&timer));
  timer = &machine.timer();
  uint16_t before = 0;
  for (int i = 0; i < 5000; ++i) before = *my_clock;
  getch();
  EXPECT_GE(uint16_t(*my_clock - before), 182);  // 10 s x 18.2065 ticks a second
}

}  // namespace

namespace {

using testing_support::MachineFixture;

// The ways a DOS program reads the tick count, each with the bits of the word it gives.
struct Way {
  const char* name;
  uint16_t (*read)();
  uint16_t mask;
};
uint16_t int1a_low_word() {
  REGPACK r{};
  intr(0x1A, &r);
  return r.r_dx;
}
const Way kWays[] = {
    {"my_clock", [] { return uint16_t(*my_clock); }, 0xFFFF},
    {"far pointer 0040:006C", [] { return uint16_t(*far_ptr<volatile uint16_t>(0x40, 0x6C)); }, 0xFFFF},
    {"far pointer 0000:046C", [] { return uint16_t(*MK_FP<volatile uint16_t>(0, 0x46C)); }, 0xFFFF},
    {"32-bit far pointer", [] { return uint16_t(*far_ptr<volatile uint32_t>(0x40, 0x6C)); }, 0xFFFF},
    {"byte far pointer, indexed", [] { return uint16_t(far_ptr<volatile uint8_t>(0x40, 0x60)[12]); }, 0x00FF},
    {"int 1Ah", int1a_low_word, 0xFFFF},
};

// Under the virtual clock a loop that only reads the count waits for it, whichever way it
// reads: the first 16 reads since the last poll leave it, each further read is a poll's tick.
TEST(TickCount, EveryWayOfReadingItIsAReadThatWaits) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    auto o = testing_support::headless_options();
    o.ticks = 1000;
    MachineFixture f(o);
    uint16_t last = 0;
    for (int i = 0; i < 20; ++i) last = way.read();
    EXPECT_EQ(last, (1000 + 20 - 16) & way.mask);
    EXPECT_EQ(f.machine().memory().read16(0x40, 0x6C), 1000 + 20 - 16);
  }
}

// Only an access that reaches a byte of the count or the midnight flag (0x46C to 0x470) is a
// read of the tick count; its neighbours in the BIOS data area are plain memory.
TEST(TickCount, OnlyAccessesThatReachTheTimerBytesAreReads) {
  struct Case {
    uint16_t off;  // in segment 0
    int size;
    bool is_read;
  } cases[] = {
      {0x46B, 1, false}, {0x46C, 1, true}, {0x470, 1, true}, {0x471, 1, false},
      {0x46A, 2, false}, {0x46C, 2, true}, {0x470, 2, true}, {0x472, 2, false},
      {0x468, 4, false}, {0x46C, 4, true}, {0x470, 4, true}, {0x474, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes at 0000:" << std::hex << c.off);
    MachineFixture f;
    uint32_t sink = 0;
    for (int i = 0; i < 40; ++i) {
      if (c.size == 1) sink += *MK_FP<volatile uint8_t>(0, c.off);
      else if (c.size == 2) sink += *MK_FP<volatile uint16_t>(0, c.off);
      else sink += *MK_FP<volatile uint32_t>(0, c.off);
    }
    (void)sink;
    EXPECT_EQ(f.machine().memory().read32(0x40, 0x6C), c.is_read ? 40u - 16u : 0u);
  }
}

// On the host's clock, a spin over any way of reading ends once a tick's time has passed
// (here a host second, moved on by the test at each read, as a tick-read observer can).
TEST(TickCount, EveryWayOfReadingItSeesTheRealClockMove) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    auto o = testing_support::headless_options();
    o.clock = machine::ClockKind::real;
    o.ticks = 1000;
    MachineFixture f(o);
    machine::Timer& timer = f.machine().timer();
    const uint16_t start = way.read();
    f.machine().on_tick_read = [&] { timer.hold(-1.0); };
    int reads = 0;
    while (way.read() == start && ++reads < 100) {
    }
    EXPECT_LT(reads, 100);
    f.machine().on_tick_read = nullptr;
    EXPECT_EQ(way.read(), f.machine().memory().read16(0x40, 0x6C) & way.mask);
  }
}

// A program that sets the count (int 1Ah AH=01h, or a write through a far pointer) counts on
// from what it set; the others see it.
TEST(TickCount, ASetCountCountsOn) {
  struct Case {
    const char* how;
    void (*set)(uint32_t);
  } cases[] = {
      {"int 1Ah", [](uint32_t v) {
         REGPACK r{};
         r.r_ax = 0x0100, r.r_cx = uint16_t(v >> 16), r.r_dx = uint16_t(v);
         intr(0x1A, &r);
       }},
      {"far pointer", [](uint32_t v) { *far_ptr<uint32_t>(0x40, 0x6C) = v; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto o = testing_support::headless_options();
    o.ticks = 77;
    MachineFixture f(o);
    kbhit();
    kbhit();
    c.set(0x0002FFFE);
    EXPECT_EQ(*my_clock, 0xFFFE);
    kbhit();
    kbhit();
    kbhit();
    EXPECT_EQ(*my_clock, 0x0001);
    EXPECT_EQ(f.machine().memory().read32(0x40, 0x6C), 0x00030001u);
  }
}

TEST(TimeBios, ReadsAndClearsTheMidnightFlag) {
  auto o = testing_support::headless_options();
  o.ticks = machine::kTicksPerDay - 2;  // 0x1800AE
  MachineFixture f(o);
  auto read = [] {
    REGPACK r{};
    r.r_ax = 0x0000, r.r_bx = 0x1234, r.r_flags = 0;
    intr(0x1A, &r);
    EXPECT_EQ(r.r_bx, 0x1234);
    EXPECT_EQ(r.r_flags, 0);
    return r;
  };
  REGPACK r = read();
  EXPECT_EQ(r.r_cx, 0x0018);
  EXPECT_EQ(r.r_dx, 0x00AE);
  EXPECT_EQ(r.r_ax, 0x0000);
  kbhit();  // the day's last tick
  r = read();
  EXPECT_EQ(r.r_dx, 0x00AF);
  EXPECT_EQ(r.r_ax, 0x0000);
  kbhit();  // midnight: the count runs on to 0x1800B0, the flag is set
  EXPECT_EQ(*far_ptr<uint8_t>(0x40, 0x70), 1);
  r = read();
  EXPECT_EQ(r.r_cx, 0x0018);
  EXPECT_EQ(r.r_dx, 0x00B0);
  EXPECT_EQ(r.r_ax, 0x0001);
  EXPECT_EQ(read().r_ax, 0x0000) << "the read clears the flag";
  kbhit();
  EXPECT_EQ(read().r_ax, 0x0000) << "one midnight, one flag";
}

TEST(TimeBios, TheClocksFunctionsAreNotThere) {
  MachineFixture f;
  for (uint16_t ah : {0x02, 0x03, 0x04, 0x05, 0x0A, 0xB1}) {
    REGPACK r{};
    r.r_ax = uint16_t(ah << 8), r.r_cx = 0x1111, r.r_dx = 0x2222, r.r_flags = 0x0200;
    intr(0x1A, &r);
    EXPECT_EQ(r.r_flags, 0x0201) << ah;
    EXPECT_EQ(r.r_ax, uint16_t(ah << 8)) << ah;
    EXPECT_EQ(r.r_cx, 0x1111) << ah;
    EXPECT_EQ(r.r_dx, 0x2222) << ah;
  }
}

// A retrace-paced loop under the virtual clock: waits for the vertical retrace, then does
// what it does once a frame. Its frames take the beam's time, 1 / 70.086 s, while what it
// polls stays within what a frame's work may hold (16 polls, 16 tick reads); a 17th
// poll or a 17th read is a program waiting on its own again, a tick on top, and the next
// retrace comes four frames after the last (a tick is 3.85 frames).
TEST(VirtualClock, ARetracePacedProgramIsPacedByTheBeam) {
  struct Case {
    int polls, tick_reads;
    bool int1a;
    int frames_per_pass;
  } cases[] = {
      {0, 0, false, 1}, {1, 0, false, 1},  {1, 1, true, 1},  {16, 15, true, 1},
      {17, 0, false, 4}, {0, 17, false, 4}, {1, 17, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.polls << " polls, " << c.tick_reads << " tick reads");
    MachineFixture f;
    machine::Timer& timer = f.machine().timer();
    auto wait_retrace = [] {
      while (inp(0x3DA) & 8) {
      }
      while (!(inp(0x3DA) & 8)) {
      }
    };
    wait_retrace();
    const double start = timer.display_seconds();
    const uint64_t start_ticks = timer.elapsed_ticks();
    constexpr int kPasses = 700;
    for (int pass = 0; pass < kPasses; ++pass) {
      for (int i = 0; i < c.polls; ++i) kbhit();
      for (int i = 0; i < c.tick_reads; ++i) (void)*my_clock;
      if (c.int1a) int1a_low_word();
      wait_retrace();
    }
    const double frames = (timer.display_seconds() - start) * machine::kRefreshHz;
    EXPECT_NEAR(frames, kPasses * c.frames_per_pass, 0.01);
    const double ticks = frames / machine::kRefreshHz * machine::kTicksPerSecond;
    EXPECT_NEAR(double(timer.elapsed_ticks() - start_ticks), ticks, 1.0);
  }
}

// What a replay on the virtual clock counts is what the run counted: the status reads' ticks
// too (54,926 microseconds are one tick), and a waited getch starts the count of tick reads
// that wait again, as a poll does.
TEST(VirtualClock, AReplayCountsWhatTheRunCounted) {
  auto o = testing_support::headless_options();
  o.ticks = 100;
  MachineFixture f(o);
  for (int i = 0; i < 54926; ++i) inp(0x3DA);
  EXPECT_EQ(*my_clock, 101);
  EXPECT_EQ(f.machine().timer().virtual_elapsed_ticks(), 1u);
  EXPECT_EQ(f.machine().replay_start_ticks(), 100u);
}

TEST(VirtualClock, AWaitedGetchStartsTheReadsThatWaitAgain) {
  auto o = testing_support::headless_options();
  std::string error;
  o.keys = *machine::parse_key_script("9:a", &error);
  MachineFixture f(o);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(*my_clock, 0);
  getch();  // waits: a tick
  for (int i = 0; i < 16; ++i) ASSERT_EQ(*my_clock, 1) << i;
  EXPECT_EQ(*my_clock, 2);
}

// Machine time for the devices: PIT input clocks, a tick exactly 65536 of them.
TEST(MachineTime, CountsPitClocks) {
  struct Case {
    uint32_t polls_per_tick;
    int polls, status_reads;
    uint64_t expect;
  } cases[] = {
      {1, 0, 0, 0},
      {1, 1, 0, 65536},
      {4, 1, 0, 16384},
      {3, 1, 0, 21845},          // 65536 / 3, rounded down
      {3, 2, 0, 43690},
      {1, 0, 1, 1},              // a microsecond is 1.193182 clocks
      {1, 0, 1000000, 1193182},  // a second
      {1, 2, 5, 131072 + 5},     // 5.96591 clocks
      {3, 1, 1, 21846},          // 21845.33 + 1.19
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.polls << " polls of " << c.polls_per_tick << ", "
                                    << c.status_reads << " status reads");
    auto o = testing_support::headless_options();
    o.polls_per_tick = c.polls_per_tick;
    MachineFixture f(o);
    for (int i = 0; i < c.polls; ++i) kbhit();
    for (int i = 0; i < c.status_reads; ++i) inp(0x3DA);
    EXPECT_EQ(f.machine().timer().pit_clocks(), c.expect);
    EXPECT_EQ(f.machine().timer().elapsed_ticks(), c.expect / 65536);
  }
}

TEST(MachineTime, RealClockPitClocksFollowHostTime) {
  auto o = testing_support::headless_options();
  o.clock = machine::ClockKind::real;
  MachineFixture f(o);
  machine::Timer& timer = f.machine().timer();
  const uint64_t before = timer.pit_clocks();
  timer.hold(-2.0);
  const uint64_t after = timer.pit_clocks();
  EXPECT_GE(after - before, 2 * machine::kPitHz);
  EXPECT_LT(after - before, 3 * machine::kPitHz);  // a second more for the test itself: generous
  EXPECT_EQ(timer.elapsed_ticks(), timer.pit_clocks() / machine::kPitClocksPerTick);
}

// After a spin on the tick word (its reads quick, so the host clock is read at few of them),
// a loop that reads the status port between tick reads has the word follow the time the
// status reads saw: the host clock moved on a millisecond past a tick edge (the edge put
// there by moving the start), the status read sees it, and the next tick read shows the tick.
TEST(TickWord, RealClockFollowsTheTimeStatusReadsSaw) {
  auto o = testing_support::headless_options();
  o.clock = machine::ClockKind::real;
  MachineFixture f(o);
  machine::Timer& timer = f.machine().timer();
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    for (int i = 0; i < 20000; ++i) (void)*my_clock;
    const uint16_t before = *my_clock;
    const uint64_t pit = timer.pit_clocks_at(timer.latest_host_time());
    const uint64_t to_edge = machine::kPitClocksPerTick - pit % machine::kPitClocksPerTick;
    timer.hold(-(double(to_edge) / machine::kPitHz - 0.001));  // the edge 1 ms after that
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    inp(0x3DA);
    EXPECT_NE(*my_clock, before);
  }
}

}  // namespace
