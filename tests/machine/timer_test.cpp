// The tick word under the virtual clock: N + floor(polls / polls-per-tick) + waited getch,
// wrapping from 65535 to 0.
#include <gtest/gtest.h>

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
